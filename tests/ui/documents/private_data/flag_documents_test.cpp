// Flags: the common flag the prompt opens with, the read-only prompt while
// offline, and the one change per document that Set Flag and Clear Flag queue.
#include "private_data_fixture.h"
#include "ui/documents/prompts/prompt_results.h"

#include <gtest/gtest.h>

namespace vc::test::flag_documents_test {
namespace {

using private_data_fixture::Changes;
using private_data_fixture::PrivateDataFixture;
using Ids = std::vector<std::int64_t>;

// Compared as a whole, so a change to the wording or line breaks of the prompt must be made here
// too.
const QString kCannotBeDisplayedText = QStringLiteral(
    "The flag data for the documents you have selected cannot be displayed.\n\nThis is because either:\n  a) "
    "you have selected a document with no flag set; or\n  b) you have selected multiple documents with "
    "non-identical flag data.\n\nBecause you are currently not online, you can only view the flag data in "
    "read-only mode.\n\nSelect a single document which is already flagged,\nor select multiple documents "
    "with identical flag data,\nor go online, and try again.\n");

// Writes the flag straight into the document's private data, without going through the controller
// or its queue.
void Flag(PrivateDataFixture& f, std::int64_t id, std::uint32_t colour, const char* note)
{
    f.DataOf(id).FlagColour = colour;
    f.DataOf(id).FlagText = note;
}

// The controller's session started offline.
bool BeginOffline(PrivateDataFixture& f)
{
    // Takes the place of Begin. The harness goes offline before the central part and the
    // controller start, and the chain stops at the first step that fails.
    return f.harness.StartOffline() && f.central->Start({}) && f.doc.Start({});
}

TEST(FlagDocuments, DifferentFlagsOpenThePromptMixedWithNoFlagAndNoNote)
{
    PrivateDataFixture f;
    ASSERT_TRUE(f.Begin());
    Flag(f, 1, VellumcrestDocumentPrivateData::kRed, "call bob");
    // Documents 1 and 2 differ in the note alone, 1 and 3 in the colour alone, so flags count as
    // the same only when both agree.
    Flag(f, 2, VellumcrestDocumentPrivateData::kRed, "call carol");
    Flag(f, 3, VellumcrestDocumentPrivateData::kBlue, "call bob");
    // No flag_answer is set, and the call returns false with nothing queued; opening the prompt
    // changes no data by itself.
    EXPECT_FALSE(f.doc.FlagDocuments({1, 2, 3}, 0));
    ASSERT_EQ(f.dialogs.flag_prompts.size(), 1u);
    const auto& shown = f.dialogs.flag_prompts[0];
    // The prompt must not borrow the first document's red or its note when the selection
    // disagrees.
    EXPECT_EQ(shown.flag, 0u);
    EXPECT_TRUE(shown.note.isEmpty());
    EXPECT_TRUE(shown.mixed);
    EXPECT_FALSE(shown.read_only);
    EXPECT_TRUE(f.Queue().IsEmpty());
}

TEST(FlagDocuments, SameFlagsOpenThePromptWithTheirFlag)
{
    PrivateDataFixture f;
    ASSERT_TRUE(f.Begin());
    Flag(f, 1, VellumcrestDocumentPrivateData::kGreen, "due Friday");
    Flag(f, 2, VellumcrestDocumentPrivateData::kGreen, "due Friday");
    // Colour and note both match, so the prompt can show them as the common flag.
    EXPECT_FALSE(f.doc.FlagDocuments({1, 2}, 0));
    ASSERT_EQ(f.dialogs.flag_prompts.size(), 1u);
    EXPECT_EQ(f.dialogs.flag_prompts[0].flag, VellumcrestDocumentPrivateData::kGreen);
    EXPECT_EQ(f.dialogs.flag_prompts[0].note, "due Friday");
    EXPECT_FALSE(f.dialogs.flag_prompts[0].mixed);
}

TEST(FlagDocuments, OfflineAFlaggedDocumentOpensReadOnlyAndAnUnflaggedOneIsExplained)
{
    {
        PrivateDataFixture f;
        ASSERT_TRUE(BeginOffline(f));
        Flag(f, 1, VellumcrestDocumentPrivateData::kYellow, "check");
        EXPECT_FALSE(f.doc.FlagDocuments({1}, 0));
        ASSERT_EQ(f.dialogs.flag_prompts.size(), 1u);
        // A flag that exists can still be viewed offline, so the prompt opens but allows no
        // change.
        EXPECT_TRUE(f.dialogs.flag_prompts[0].read_only);
        EXPECT_EQ(f.dialogs.flag_prompts[0].flag, VellumcrestDocumentPrivateData::kYellow);
        EXPECT_TRUE(f.harness.prompter.asked().empty());
    }
    {
        PrivateDataFixture f;
        ASSERT_TRUE(BeginOffline(f));
        // Called for its effect: the document has private data but no flag, which leaves nothing
        // to view offline.
        f.DataOf(1);
        // The answer is set beforehand because the message is asked during the call below.
        f.harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_FALSE(f.doc.FlagDocuments({1}, 0));
        EXPECT_TRUE(f.dialogs.flag_prompts.empty());
        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{kCannotBeDisplayedText});
    }
}

TEST(FlagDocuments, SetFlagAndClearFlagQueueOneFlagChangePerDocument)
{
    // The button that closes the prompt, and the colour and note expected in the queued changes.
    struct Case
    {
        int answer;
        std::uint32_t flag;
        const char* note;
    };
    for (const Case& test : {Case{kIdSetFlag, VellumcrestDocumentPrivateData::kRed, "ask Bob"},
                             Case{kIdClearFlag, VellumcrestDocumentPrivateData::kNoFlag, ""}}) {
        SCOPED_TRACE(test.answer);
        PrivateDataFixture f;
        ASSERT_TRUE(f.Begin());
        // Document 1 starts with a flag and document 2 without one; both must still get a change.
        Flag(f, 1, VellumcrestDocumentPrivateData::kBlue, "old");
        f.DataOf(2);
        // The prompt hands over its fields by reference, so the lambda plays the user by writing
        // to them and returning the button.
        f.dialogs.flag_answer = [](std::uint32_t& flag, QString& note) {
            // What the user chose; Clear Flag ignores it.
            flag = VellumcrestDocumentPrivateData::kRed;
            note = QStringLiteral("ask Bob");
            return kIdSetFlag;
        };
        // Clear Flag returns without writing to the fields; the queued change must hold no flag
        // and an empty note, whatever the prompt opened with.
        if (test.answer == kIdClearFlag)
            f.dialogs.flag_answer = [](std::uint32_t&, QString&) { return kIdClearFlag; };
        EXPECT_TRUE(f.doc.FlagDocuments({2, 1}, 0));
        ASSERT_EQ(f.Queue().Count(), 1u);
        const Action& action = f.Queue().At(0);
        EXPECT_EQ(action.type, 8);
        // The ids keep the order of the call, 2 before 1, and the changes are stored in a parallel
        // list.
        EXPECT_EQ(action.object_ids, (Ids{2, 1}));
        EXPECT_EQ(action.start_text, "Updating flag for 2 documents...");
        EXPECT_EQ(action.completion_text, "Flag update complete");
        ASSERT_EQ(action.private_data_changes.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const Changes* change = f.QueuedChange(0, i);
            ASSERT_NE(change, nullptr);
            // The mask names the flag alone, so this change does not claim to update read marks or
            // other private data.
            EXPECT_EQ(change->ChangeMask, Changes::kFlag);
            EXPECT_EQ(change->FlagColour, test.flag);
            EXPECT_EQ(change->FlagText, std::string_view(test.note));
        }
        // The call passed 0 as its last argument, and one message follows. The Mark as Read tests
        // show that an owner id given by the caller brings none here.
        EXPECT_EQ(f.PumpMessages(), 1u);
    }
}

TEST(FlagDocuments, AVanishedDocumentIsNamedAndThePromptNeverOpens)
{
    PrivateDataFixture f;
    ASSERT_TRUE(f.Begin());
    Flag(f, 1, VellumcrestDocumentPrivateData::kRed, "x");
    f.harness.prompter.Answer(PromptAnswer::Ok);
    // Document 99 was not set up. One missing document stops the whole command, even though
    // document 1 is flagged and could be shown.
    EXPECT_FALSE(f.doc.FlagDocuments({1, 99}, 0));
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{QStringLiteral(
                                   "One of the documents you have selected no longer exists.")});
    EXPECT_TRUE(f.dialogs.flag_prompts.empty());
}

} // namespace
} // namespace vc::test::flag_documents_test
