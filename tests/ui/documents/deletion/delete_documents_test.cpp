// Delete: a first Delete marks documents for deletion, a Delete of marked
// ones (or Shift+Delete) asks per document and deletes them for everyone or,
// without the delete right, unshares them; Empty Deleted destroys what can go.
#include "deletion_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vc::test::delete_documents_test {
namespace {

using deletion_fixture::DeletionDoc;
using deletion_fixture::DeletionFixture;
using Ids = std::vector<std::int64_t>;

// Request types as they appear in Action::type. Marking a document for deletion travels as a
// private data change, not as a delete.
constexpr std::int32_t kSetPrivateData = 8;
constexpr std::int32_t kDelete = 14;
constexpr std::int32_t kUnshare = 15;

// The same command ends in one of three requests, chosen by the hidden mark, the Shift key and the
// delete right. The prompt counts prove which dialog was shown on the way.
TEST(DeleteCommand, MarksUnmarkedDocumentsAndAsksBeforeDestroyingMarkedOnes)
{
    struct Case
    {
        const char* name;
        bool hidden;
        bool may_delete;
        bool shift_held;
        std::int32_t queued_type;
        std::size_t delete_prompts;
        std::size_t mark_prompts;
    };
    const Case cases[] = {
        {"unmarked: marked for deletion", false, true, false, kSetPrivateData, 0, 1},
        {"marked, may delete: deleted", true, true, false, kDelete, 1, 0},
        {"marked, may not delete: unshared", true, false, false, kUnshare, 1, 0},
        {"unmarked with Shift: straight to the delete question", false, true, true, kDelete, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeletionFixture f;
        ASSERT_TRUE(f.Begin());
        f.Know(1, {.name = "Plan.odt", .hidden = c.hidden, .may_delete = c.may_delete});
        f.pane.selected = {1};
        // One OK serves whichever dialog appears, so the answer itself does not steer the case.
        f.dialogs.deletion_answers = {kPromptOk};
        EXPECT_TRUE(f.doc.DeleteCommand(c.shift_held));
        EXPECT_EQ(f.dialogs.delete_prompts.size(), c.delete_prompts);
        EXPECT_EQ(f.dialogs.mark_hidden_prompts.size(), c.mark_prompts);
        ASSERT_EQ(f.Queue().Count(), 1u);
        const Action& queued = f.Queue().At(0);
        EXPECT_EQ(queued.type, c.queued_type);
        EXPECT_EQ(queued.object_ids, Ids{1});
        EXPECT_EQ(f.PumpMessages(), 1u);
        if (c.queued_type == kSetPrivateData) {
            const auto* change = f.QueuedChange(0, 0);
            ASSERT_NE(change, nullptr);
            // The mask must equal kHidden exactly, so marking a document leaves its other private
            // data alone.
            EXPECT_EQ(change->ChangeMask, VellumcrestDocumentPrivateDataChanges::kHidden);
            EXPECT_TRUE(change->Hidden);
            EXPECT_EQ(queued.start_text, "Marking 1 document for delete...");
            EXPECT_EQ(queued.completion_text, "Mark-for-delete complete");
        } else {
            // The dialog is told when the document will be unshared, so the question matches the
            // request that follows it.
            EXPECT_EQ(f.dialogs.delete_prompts[0].unshare, !c.may_delete);
            const QString verb = c.may_delete ? QStringLiteral("Deleting") : QStringLiteral("Unsharing");
            EXPECT_EQ(queued.start_text, verb + " 1 document...");
            EXPECT_EQ(queued.start_details, QStringList{verb + " Plan.odt..."});
            EXPECT_EQ(queued.completion_text, c.may_delete ? "Document deleted" : "Document unshared");
        }
    }
}

TEST(DeleteCommand, TheRowsOfSelectedDocumentsThatVanishedLeaveTheListTogether)
{
    // A colleague's deletion may take thousands of a big selection.
    DeletionFixture f;
    ASSERT_TRUE(f.Begin());
    for (std::int64_t id = 1; id <= 6; ++id)
        f.Know(id, {.name = "Doc" + std::to_string(id) + ".odt"});
    const Ids gone{2, 4, 5};
    for (const std::int64_t id : gone) {
        // Removed from both the fixture's documents and the engine's known objects, so that the
        // selection still names ids which neither of them has.
        f.docs.erase(id);
        f.harness.engine.script.known_objects.erase(id);
    }
    f.pane.selected = {1, 2, 3, 4, 5, 6};
    f.dialogs.deletion_answers = {kIdYesToAll};
    EXPECT_TRUE(f.doc.DeleteCommand(false));
    // The three vanished rows must leave in one batch call. Removing them one by one would give
    // the same list but a separate list update for each row.
    EXPECT_EQ(f.pane.single_deletions, 0) << "no row alone";
    EXPECT_EQ(f.pane.deleted_batches, std::vector<Ids>{gone});
    ASSERT_EQ(f.Queue().Count(), 1u);
    EXPECT_EQ(f.Queue().At(0).type, kSetPrivateData);
    // The vanished ids do not stop the command: of 1 to 6, the remaining 1, 3 and 6 are marked in
    // a single request.
    EXPECT_EQ(f.Queue().At(0).object_ids, (Ids{1, 3, 6}));
}

// A Yes to All given for a delete must not answer for an unshare, which is a different question
// with a different outcome.
TEST(DeleteDocuments, YesToAllHoldsForDeletesAndUnsharesSeparately)
{
    DeletionFixture f;
    ASSERT_TRUE(f.Begin());
    f.Know(1, {.name = "A.odt", .may_delete = false});
    f.Know(2, {.name = "B.odt"});
    f.Know(3, {.name = "C.odt"});
    // Asked from the last: C (Yes to All for deletes), then A (an unshare).
    f.dialogs.deletion_answers = {kIdYesToAll, kPromptOk};
    EXPECT_TRUE(f.doc.DeleteDocuments({1, 2, 3}, 0));
    // Three documents need two questions: the answer for C also covers B, while A is an unshare
    // and is asked about separately.
    ASSERT_EQ(f.dialogs.delete_prompts.size(), 2u);
    EXPECT_EQ(f.dialogs.delete_prompts[0].document_name, "C.odt");
    EXPECT_FALSE(f.dialogs.delete_prompts[0].unshare);
    EXPECT_TRUE(f.dialogs.delete_prompts[0].several);
    EXPECT_EQ(f.dialogs.delete_prompts[1].document_name, "A.odt");
    EXPECT_TRUE(f.dialogs.delete_prompts[1].unshare);

    ASSERT_EQ(f.Queue().Count(), 2u);
    const Action& deletes = f.Queue().At(0);
    EXPECT_EQ(deletes.type, kDelete);
    // Questions run from the last document to the first, but the request keeps the order of the
    // ids passed in, and its detail lines follow the same order.
    EXPECT_EQ(deletes.object_ids, (Ids{2, 3}));
    EXPECT_EQ(deletes.start_text, "Deleting 2 documents...");
    EXPECT_EQ(deletes.start_details, (QStringList{"Deleting B.odt...", "Deleting C.odt..."}));
    EXPECT_EQ(deletes.completion_text, "Documents deleted");
    const Action& unshares = f.Queue().At(1);
    EXPECT_EQ(unshares.type, kUnshare);
    EXPECT_EQ(unshares.object_ids, Ids{1});
    // Both requests share one owner id, and the two together give a single pump message, as
    // checked below.
    EXPECT_EQ(unshares.owner_id, deletes.owner_id);
    EXPECT_EQ(f.PumpMessages(), 1u);
}

TEST(DeleteDocuments, NothingIsQueuedWhenTheUserCancelsOrAnUnshareOnlyDocumentIsLockedElsewhere)
{
    struct Case
    {
        const char* name;
        Ids ids;
        // Doubles as the expected number of delete questions, so an empty list also asserts that
        // no question was asked.
        std::vector<int> answers;
        // Null means that no message box is expected and the call ends silently.
        const char* message;
    };
    const Case cases[] = {
        {"one locked unshare-only document",
         {1},
         {},
         "This document is locked by another user and so cannot be unshared at this time."},
        {"with a deletable one",
         {2, 1},
         {},
         "One or more of these documents is locked by another user and so cannot be unshared at this time."},
        {"cancel at the second question", {2, 3}, {kPromptOk, kPromptCancel}, nullptr},
        {"a question closed by the session's end", {3}, {kKilledResult}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeletionFixture f;
        ASSERT_TRUE(f.Begin());
        // Document 1 is locked and can only be unshared, which blocks the whole call. Document 2
        // is just as locked but may be deleted, so its lock does not matter. Document 3 is free.
        f.Know(1, {.locked_elsewhere = true, .may_delete = false});
        f.Know(2, {.locked_elsewhere = true});
        f.Know(3);
        f.dialogs.deletion_answers.assign(c.answers.begin(), c.answers.end());
        if (c.message != nullptr)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        // All or nothing: in the cancel case document 3 is asked about first and confirmed, then
        // document 2 is cancelled, and not even the confirmed delete is queued. Likewise, document
        // 1 stops the deletable document 2 before any question.
        EXPECT_FALSE(f.doc.DeleteDocuments(c.ids, 0));
        EXPECT_EQ(f.PromptTexts(),
                  c.message != nullptr ? std::vector<QString>{c.message} : std::vector<QString>{});
        EXPECT_EQ(f.dialogs.delete_prompts.size(), c.answers.size());
        EXPECT_TRUE(f.Queue().IsEmpty());
        EXPECT_EQ(f.PumpMessages(), 0u);
    }
}

TEST(EmptyDeletedFilter, DestroysTheMarkedDocumentsThatCanGoAndSaysSoWhenNoneCan)
{
    {
        DeletionFixture f;
        ASSERT_TRUE(f.Begin());
        // Both documents are locked by someone else and can only be unshared, so neither can go.
        // The user gets one message in place of any delete question.
        f.Know(1, {.hidden = true, .locked_elsewhere = true, .may_delete = false});
        f.Know(2, {.hidden = true, .locked_elsewhere = true, .may_delete = false});
        f.tree.view.AddObjIDsToFilter({1, 2}, 108, false);
        f.harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_FALSE(f.doc.EmptyDeletedFilter());
        EXPECT_EQ(
            f.PromptTexts(),
            std::vector<QString>{"There are no documents that can be permanently destroyed at this time."});
        EXPECT_TRUE(f.dialogs.delete_prompts.empty());
        EXPECT_TRUE(f.Queue().IsEmpty());
    }
    {
        // Held by bob but deletable, free and unshare-only; a restored one stays.
        DeletionFixture f;
        ASSERT_TRUE(f.Begin());
        // Four marks, locks and rights, two outcomes: 1 is deleted despite its lock, 2 is
        // unshared, 3 is left alone because it is no longer hidden, and 4 is left out as locked
        // and unshare-only.
        f.Know(1, {.name = "A.odt", .hidden = true, .locked_elsewhere = true});
        f.Know(2, {.name = "B.odt", .hidden = true, .may_delete = false});
        f.Know(3, {.name = "C.odt", .hidden = false});
        f.Know(4, {.name = "D.odt", .hidden = true, .locked_elsewhere = true, .may_delete = false});
        // Document 3 is put in the filter although it is not hidden, so being listed there is not
        // enough to be destroyed.
        f.tree.view.AddObjIDsToFilter({1, 2, 3, 4}, 108, false);
        f.dialogs.deletion_answers = {kPromptOk, kPromptOk};
        // Unlike DeleteDocuments, where one locked unshare-only document refuses the whole call,
        // here document 4 is left out and the others go ahead.
        EXPECT_TRUE(f.doc.EmptyDeletedFilter());
        ASSERT_EQ(f.Queue().Count(), 2u);
        EXPECT_EQ(f.Queue().At(0).type, kDelete);
        EXPECT_EQ(f.Queue().At(0).object_ids, Ids{1});
        EXPECT_EQ(f.Queue().At(1).type, kUnshare);
        EXPECT_EQ(f.Queue().At(1).object_ids, Ids{2});
    }
}

} // namespace
} // namespace vc::test::delete_documents_test
