// Marking for deletion and restoring: one hidden-mark change per accepted
// document in id order; documents checked out here are never marked, and
// only read-only copies are wiped with the mark or the restore.
#include "deletion_fixture.h"

#include "ui/shell/options/user_options.h"

#include <QFile>
#include <gtest/gtest.h>

namespace vc::test::set_hidden_status_test {
namespace {

using deletion_fixture::DeletionDoc;
using deletion_fixture::DeletionFixture;
using deletion_fixture::ReadBytes;
using Ids = std::vector<std::int64_t>;

const QString kCannotMarkLocked =
    QStringLiteral("You cannot mark documents for deletion which you have locked.");

// Documents 2 and 3 are both locked here, yet one message covers them. It comes before the
// question about marking, so Cancel leaves even the unlocked document 1 unmarked.
TEST(SetHiddenStatus, CheckedOutDocumentsAreLeftOutAfterOneMessage)
{
    struct Case
    {
        const char* name;
        PromptAnswer answer;
        bool queued;
    };
    for (const Case& c : {Case{"OK: the others are marked", PromptAnswer::Ok, true},
                          Case{"Cancel: nothing", PromptAnswer::Cancel, false}}) {
        SCOPED_TRACE(c.name);
        DeletionFixture f;
        ASSERT_TRUE(f.Begin());
        f.Know(1, {.name = "A.odt"});
        f.Know(2, {.name = "B.odt", .locked_here = true});
        f.Know(3, {.name = "C.odt", .locked_here = true});
        f.harness.prompter.Answer(c.answer);
        // An answer to the marking question is prepared only for the OK row, because after Cancel
        // that question must not appear at all.
        if (c.queued)
            f.dialogs.deletion_answers = {kPromptOk};
        EXPECT_EQ(f.doc.SetHiddenStatus(true, {1, 2, 3}, 0), c.queued);
        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{kCannotMarkLocked});
        if (!c.queued) {
            EXPECT_TRUE(f.dialogs.mark_hidden_prompts.empty());
            EXPECT_TRUE(f.Queue().IsEmpty());
            continue;
        }
        ASSERT_EQ(f.dialogs.mark_hidden_prompts.size(), 1u);
        EXPECT_EQ(f.dialogs.mark_hidden_prompts[0].document_name, "A.odt");
        ASSERT_EQ(f.Queue().Count(), 1u);
        EXPECT_EQ(f.Queue().At(0).object_ids, Ids{1});
    }
}

TEST(SetHiddenStatus, MarksInIdOrderAskingUnlessTheUserTurnedTheQuestionOff)
{
    struct Case
    {
        const char* name;
        bool ask;
        // The first answer falls on document 3, not on document 1: skip, OK, OK leaves 1 and 2
        // marked. The queued ids are in ascending order all the same.
        std::vector<int> answers;
        Ids marked;
        // A document that is already hidden costs no question, so the last row expects 2 for three
        // ids, and Yes to All ends the asking after 1.
        std::size_t asked;
    };
    const Case cases[] = {
        {"question off: none shown, all taken", false, {}, {1, 2, 3}, 0},
        {"Yes to All at the first question", true, {kIdYesToAll}, {1, 2, 3}, 1},
        {"No to the last, Yes to the others", true, {kIdSkipFile, kPromptOk, kPromptOk}, {1, 2}, 3},
        {"already marked ones are passed over", true, {kPromptOk, kPromptOk}, {1, 3}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeletionFixture f;
        ASSERT_TRUE(f.Begin());
        f.central->GetUserOptions().SetItem(&COptions::StoredItems::confirm_document_deletion, c.ask);
        f.Know(1, {.name = "A.odt"});
        // The expected result also drives the setup: document 2 starts hidden only in the row that
        // expects 1 and 3. A new row with that same list would get a hidden document 2 as well.
        f.Know(2, {.name = "B.odt", .hidden = c.marked == Ids{1, 3}});
        f.Know(3, {.name = "C.odt"});
        f.dialogs.deletion_answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_TRUE(f.doc.SetHiddenStatus(true, {1, 2, 3}, 0));
        EXPECT_EQ(f.dialogs.mark_hidden_prompts.size(), c.asked);
        // All accepted documents share one request, rather than one request each.
        ASSERT_EQ(f.Queue().Count(), 1u);
        const Action& queued = f.Queue().At(0);
        EXPECT_EQ(queued.type, 8);
        EXPECT_EQ(queued.object_ids, c.marked);
        // The changes run parallel to the ids, the change at index i belonging to the id at index
        // i, so both lists must have the same length before the loop walks them.
        ASSERT_EQ(queued.private_data_changes.size(), c.marked.size());
        for (std::size_t i = 0; i < c.marked.size(); ++i) {
            // QueuedChange gives null for a missing change or one of another type, so this has to
            // stop the test before the next line dereferences it.
            ASSERT_NE(f.QueuedChange(0, i), nullptr);
            EXPECT_TRUE(f.QueuedChange(0, i)->Hidden);
        }
        // The number counts the documents marked, not those selected: the row that skips one of
        // three expects "Marking 2 documents for delete...". The cast is needed because %d reads
        // an int, while size() returns a wider unsigned type.
        EXPECT_EQ(queued.start_text,
                  QString::asprintf("Marking %d documents for delete...", static_cast<int>(c.marked.size())));
        EXPECT_EQ(f.PumpMessages(), 1u);
    }
}

TEST(SetHiddenStatus, AVanishedDocumentStopsEverything)
{
    DeletionFixture f;
    ASSERT_TRUE(f.Begin());
    f.Know(1);
    f.harness.prompter.Answer(PromptAnswer::Ok);
    // Document 99 was never made known, so its object info lookup fails. Document 1 could be
    // marked on its own, but the whole command ends before any marking question and nothing is
    // queued for it either.
    EXPECT_FALSE(f.doc.SetHiddenStatus(true, {1, 99}, 0));
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{QStringLiteral(
                                   "One of the documents you have selected no longer exists.")});
    EXPECT_TRUE(f.dialogs.mark_hidden_prompts.empty());
    EXPECT_TRUE(f.Queue().IsEmpty());
    EXPECT_EQ(f.PumpMessages(), 0u);
}

TEST(RestoreDeletedDocument, WipesReadOnlyCopiesAndKeepsACheckedOutWorkFile)
{
    DeletionFixture f;
    ASSERT_TRUE(f.Begin());
    // Marked on another computer while checked out and edited here.
    f.Know(1, {.name = "Edited.odt", .hidden = true, .locked_here = true});
    // Unlike document 1 this one is not locked here, and its copy below is written read-only with
    // checksums of the same content, so it counts as unchanged and is wiped without a question.
    f.Know(2, {.name = "Copy.odt", .hidden = true});
    const QString edited = f.WorkFile(1, QStringLiteral("Edited.odt"), true, "my edits");
    const QString copy = f.WorkFile(2, QStringLiteral("Copy.odt"), false, "version 2");
    // Restore takes its ids from the pane's selection, not from an argument, so the selection must
    // be set first.
    f.pane.selected = {1, 2};
    EXPECT_TRUE(f.doc.RestoreDeletedDocument());

    EXPECT_FALSE(f.Wiped(edited));
    EXPECT_EQ(ReadBytes(edited), "my edits");
    // For document 1 both the file and its work record survive, since wiping would destroy edits
    // that exist only here; for document 2 file and record go together.
    EXPECT_TRUE(f.doc.GetStateObject().HasWork(1));
    EXPECT_TRUE(f.Wiped(copy));
    EXPECT_FALSE(f.doc.GetStateObject().HasWork(2));

    ASSERT_EQ(f.Queue().Count(), 1u);
    const Action& queued = f.Queue().At(0);
    // Keeping the work file doesn't exclude document 1 from the restore: both ids are sent.
    EXPECT_EQ(queued.object_ids, (Ids{1, 2}));
    // Index 1 is document 2, the second id in the request.
    ASSERT_NE(f.QueuedChange(0, 1), nullptr);
    EXPECT_FALSE(f.QueuedChange(0, 1)->Hidden);
    EXPECT_EQ(queued.start_text, "Restoring 2 deleted documents...");
    EXPECT_EQ(queued.completion_text, "Restore complete");
    EXPECT_TRUE(f.dialogs.mark_hidden_prompts.empty());
}

} // namespace
} // namespace vc::test::set_hidden_status_test
