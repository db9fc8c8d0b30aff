// The small document queries and the pieces every document command shares:
// file name parts, the status texts met, viewing and editing copies, a
// document's name, the counted texts, the owner of a command's requests and
// the per-document confirmation.
#include "commands_fixture.h"
#include "support/fatal_cases.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/commands/file_name_part.h"
#include "ui/documents/prompts/prompt_results.h"

#include <gtest/gtest.h>

namespace vc::test::doc_queries_test {
namespace {

using commands_fixture::CommandsFixture;
using Ids = std::vector<std::int64_t>;

// A path ending in a slash has an empty name part, and a text without a slash is a name as a
// whole.
TEST(DocQueries, FileNamePartIsTheTextAfterTheLastSlash)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"/a/b.doc", "b.doc"}, {"b.doc", "b.doc"}, {"/a/", ""}, {"", ""}, {"/a/b/c d.txt", "c d.txt"}};
    for (const auto& [path, part] : cases)
        EXPECT_EQ(GetFileNamePart(path), part) << path.toStdString();
}

TEST(DocQueries, StatusTextsAreKeptOnceInTheOrderMetIgnoringAsciiCase)
{
    CommandsFixture f;
    ASSERT_TRUE(f.Begin());
    // The empty text is not kept. "draft" and "DRAFT" match the "Draft" met first, and that first
    // spelling is the one that stays.
    for (const char* status : {"Draft", "", "draft", "Final", "DRAFT", "Überprüft", "überprüft"})
        f.doc.AddStatusString(QString::fromUtf8(status));
    // Only ASCII letters fold: the two spellings of the last stay apart.
    EXPECT_EQ(f.doc.GetStatusTexts(), (QStringList{"Draft", "Final", QString::fromUtf8("Überprüft"),
                                                   QString::fromUtf8("überprüft")}));
}

// A copy in the work records is either for viewing or for editing, never both, and a document
// without a record is neither.
TEST(DocQueries, ViewingAndEditingCopiesFollowTheWorkRecordsLock)
{
    CommandsFixture f;
    ASSERT_TRUE(f.Begin());
    CDocState& state = f.doc.GetStateObject();
    const std::string viewing = (f.WorkFolder() + "view.txt").toStdString();
    const std::string editing = (f.WorkFolder() + "edit.txt").toStdString();
    // The third argument is the lock. Without it the copy is for viewing, with it for editing.
    state.AddWork(1, 1, false, viewing, {});
    state.AddWork(2, 1, true, editing, {});
    struct Case
    {
        std::int64_t id;
        bool viewing;
        bool editing;
        std::string work_file;
    };
    for (const Case& c :
         {Case{1, true, false, ""}, Case{2, false, true, editing}, Case{3, false, false, ""}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(f.doc.IsOpenForViewing(c.id), c.viewing);
        EXPECT_EQ(f.doc.IsOpenForEditing(c.id), c.editing);
        std::string work_file;
        // The second form of the query also hands out the path of the work file. The path is
        // compared only for the editing copy, the one case that promises it.
        EXPECT_EQ(f.doc.IsOpenForEditing(c.id, work_file), c.editing);
        if (c.editing) {
            EXPECT_EQ(work_file, c.work_file);
        }
    }
}

TEST(DocQueries, HeaderNameOfAKnownAVanishedAndAnUnreadableDocument)
{
    CommandsFixture f;
    ASSERT_TRUE(f.Begin());
    f.KnowDocument(1, "Plan.odt", false);
    // The engine knows that document 2 exists but no header was set up for it, which sets it apart
    // from document 3, unknown to both.
    f.harness.engine.script.known_objects.insert(2);
    EXPECT_EQ(f.doc.GetHeaderName(1), "Plan.odt");
    // A header that did not decrypt names nothing and ends nothing.
    EXPECT_EQ(f.doc.GetHeaderName(2), "");
    EXPECT_TRUE(f.pane.deleted_rows.empty());
    // A vanished document leaves the list.
    EXPECT_EQ(f.doc.GetHeaderName(3), "");
    // Asking for the name has a side effect here: the row of a document that is gone is removed.
    // Document 2 also gave an empty name but kept its row, so an empty result alone does not mean
    // that a document has vanished.
    EXPECT_EQ(f.pane.deleted_rows, Ids{3});
}

// The plural "s" comes only with counts above 1, so 0 reads "0 document".
TEST(DocCommandPattern, CountTexts)
{
    EXPECT_EQ(vc::documents::DocumentCountText("Locking %d document%s...", 1), "Locking 1 document...");
    EXPECT_EQ(vc::documents::DocumentCountText("Locking %d document%s...", 2), "Locking 2 documents...");
    EXPECT_EQ(vc::documents::DocumentCountText("%d document%s", 0), "0 document");
}

// A command started with owner 0 gets an id of its own and has to start the pump itself. One that
// was given an id belongs to a larger command and leaves the pumping to it.
TEST(DocCommandPattern, AnOwnCommandPumpsOnlyAfterQueuingAndAGivenOwnerNever)
{
    CommandsFixture f;
    ASSERT_TRUE(f.Begin());
    vc::shell::ActionPump& pump = f.central->Pump();
    {
        // The inner block ends this owner before the messages are counted, so the count of 0 also
        // covers its destruction.
        vc::documents::CommandOwner nothing(pump, 0);
        EXPECT_TRUE(nothing.IsOwn());
        nothing.PumpIfOwn();
    }
    EXPECT_EQ(f.PumpMessages(), 0u);
    const std::uint32_t given = pump.NewOwnerID();
    vc::documents::CommandOwner caller(pump, given);
    EXPECT_EQ(caller.id(), given);
    auto lock = std::make_unique<Action>();
    lock->SetLock(caller.id(), 1, {1});
    ASSERT_TRUE(caller.Enqueue(std::move(lock), true));
    // The lock is in the queue, but this owner was given its id, so the call posts nothing.
    caller.PumpIfOwn();
    EXPECT_EQ(f.PumpMessages(), 0u);
    vc::documents::CommandOwner own(pump, 0);
    EXPECT_NE(own.id(), given);
    auto unlock = std::make_unique<Action>();
    unlock->SetUnlock(own.id(), 1, {2});
    ASSERT_TRUE(own.Enqueue(std::move(unlock), false));
    own.PumpIfOwn();
    // One message comes from the own command alone, since the count was still 0 before it.
    EXPECT_EQ(f.PumpMessages(), 1u);
    // The unlock stands first although the lock was queued before it. The two were queued with
    // different second arguments.
    EXPECT_EQ(f.Queue().At(0).owner_id, own.id());
}

// The documents are asked about from the last to the first, so the first answer belongs to
// document 3. A refused document leaves the list, and a cancel returns false with the list as it
// was.
TEST(DocCommandPattern, ConfirmationRunsFromTheLastDocumentAndCancelKeepsEverything)
{
    struct Case
    {
        const char* name;
        std::vector<int> answers;
        bool confirmed;
        Ids ids;
        std::size_t asked;
    };
    // In the third case 3 is refused, then "yes to all" at 2 also covers 1 without asking, which
    // leaves 1 and 2 after two questions. In the cancel case 3 is accepted and 2 cancelled, and
    // all three ids stay.
    const std::vector<Case> cases = {
        {"yes to each", {kPromptOk, kPromptOk, kPromptOk}, true, {1, 2, 3}, 3},
        {"no to the middle", {kPromptOk, kIdSkipFile, kPromptOk}, true, {1, 3}, 3},
        {"yes to all after the last", {kIdSkipFile, kIdYesToAll}, true, {1, 2}, 2},
        {"no to every one", {kIdSkipFile, kIdSkipFile, kIdSkipFile}, true, {}, 3},
        {"cancel", {kPromptOk, kPromptCancel}, false, {1, 2, 3}, 2},
        {"session ended", {kPromptKilled}, false, {1, 2, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ids ids{1, 2, 3};
        Ids asked;
        std::size_t next = 0;
        const bool confirmed = vc::documents::ConfirmEachDocument(
            ids,
            [&](std::int64_t id) {
                asked.push_back(id);
                // The checked access throws when more questions are asked than the case has
                // answers, so an extra question cannot go unnoticed.
                return c.answers.at(next++);
            },
            "Test");
        EXPECT_EQ(confirmed, c.confirmed);
        EXPECT_EQ(ids, c.ids);
        ASSERT_EQ(asked.size(), c.asked);
        EXPECT_EQ(asked.front(), 3);
    }
}

// An answer that belongs to another prompt must not pass for a yes or a no. The program ends
// instead, and the message names the operation that was passed in.
TEST(DocCommandPatternDeathTest, AnUnknownConfirmationAnswerIsFatal)
{
    static const FatalCase cases[] = {
        {"keep changes is no confirmation answer",
         [] {
             Ids ids{1};
             vc::documents::ConfirmEachDocument(
                 ids, [](std::int64_t) { return kIdKeepChanges; }, "CDocInterface::TestOperation");
         },
         "CDocInterface::TestOperation"},
    };
    expect_fatal_cases(cases);
}

} // namespace
} // namespace vc::test::doc_queries_test
