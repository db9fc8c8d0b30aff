// Undo Check Out: unchanged work files stay for a read-only copy, changed
// ones are wiped once the user agrees, a document without a complete
// version is deleted instead, and a file another program holds is retried,
// skipped or calls everything off.
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "locks_fixture.h"

#include <gtest/gtest.h>

namespace vc::test::undo_check_out_test {
namespace {

using commands_fixture::IsReadOnlyPath;
using locks_fixture::HeldFile;
using locks_fixture::Ids;
using locks_fixture::LockPrompt;
using locks_fixture::LocksFixture;

// Runs the document controller's UndoCheckOut and UndoCheckOutAll against real work files in a
// LocksFixture. A test calls Begin, registers documents, scripts the answers, makes the call, then
// reads the action queue, the secure deleter and the work entries. Two answer sources are kept
// apart: dialogs.lock_answers feeds the lock dialogs, harness.prompter the plain message boxes.
// The call only queues an action, so the one test that goes past the unlock hands that action to
// ServerResponseObjectsUnlocked itself.
const QString kCannotUndoText =
    QStringLiteral("You cannot undo check out for any of these documents (probably "
                   "because they are not locked by you).");
// %1 takes the full path of the work file, not the document name.
const QString kNotFoundText = QStringLiteral(
    "The following file was not found on disk:\n\n%1\n\nThe document will be unlocked, but the "
    "file will not be securely deleted.");

TEST(UndoCheckOut, AnUnchangedDocumentIsUnlockedAndItsFileBecomesReadOnly)
{
    LocksFixture f;
    ASSERT_TRUE(f.Begin());
    const QString path = f.CheckedOut(1, "Plan.odt");
    EXPECT_TRUE(f.doc.UndoCheckOut({1}, 0));

    EXPECT_EQ(f.checks, 1);
    ASSERT_EQ(f.Queue().Count(), 1u);
    // Held by reference and passed to the reply handler further down, so the action has to stay in
    // the queue until then.
    const Action& unlock = f.Queue().At(0);
    EXPECT_EQ(unlock.type, 11);
    EXPECT_EQ(unlock.object_kind, 1);
    EXPECT_EQ(unlock.object_ids, (Ids{1}));
    // The extra ids name the documents whose files were wiped and must be written again. An
    // unchanged file is kept, so there are none.
    EXPECT_TRUE(unlock.extra_ids.empty());
    EXPECT_EQ(unlock.start_text, "Unlocking 1 document...");
    EXPECT_EQ(unlock.completion_text, "Document unlocked");
    EXPECT_EQ(f.PumpMessages(), 1u);
    EXPECT_TRUE(f.harness.secure_deleter.queued.empty());
    // Queuing the unlock changes nothing on disk or in the work entry; both wait for the server's
    // reply.
    EXPECT_TRUE(f.WorkLocked(1));

    // The engine has to stop reporting the lock before the reply is handled, as it would once the
    // server had released it.
    f.harness.engine.script.locally_locked_objects.clear();
    f.doc.ServerResponseObjectsUnlocked(unlock);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(IsReadOnlyPath(path));
    EXPECT_TRUE(f.HasWork(1));
    EXPECT_FALSE(f.WorkLocked(1));
    EXPECT_TRUE(f.harness.secure_deleter.queued.empty());
}

TEST(UndoCheckOut, TwoChangedDocumentsWithYesToAllAreWipedAtOnceAndRewrittenAfterTheUnlock)
{
    LocksFixture f;
    ASSERT_TRUE(f.Begin());
    const QString plan = f.CheckedOut(1, "Plan.odt");
    const QString budget = f.CheckedOut(2, "Budget.ods");
    f.changed_ids = {1, 2};
    // A single answer serves two changed files: the one for Plan.odt also covers Budget.ods, which
    // the prompt count of 1 below confirms.
    f.dialogs.lock_answers = {kIdYesToAll};
    EXPECT_TRUE(f.doc.UndoCheckOut({1, 2}, 0));

    ASSERT_EQ(f.dialogs.lock_prompts.size(), 1u);
    EXPECT_EQ(f.dialogs.lock_prompts[0].kind, LockPrompt::kChangedFile);
    EXPECT_EQ(f.dialogs.lock_prompts[0].subject, plan);
    EXPECT_TRUE(f.dialogs.lock_prompts[0].several);
    // The outer parentheses are needed, because the preprocessor would otherwise split the macro
    // argument at the comma inside the braces.
    EXPECT_EQ(f.harness.secure_deleter.queued, (std::vector<QString>{plan, budget}));
    // The work entries go together with the files, before the server has answered. After that,
    // only the extra ids of the action still say which files to bring back.
    EXPECT_FALSE(f.HasWork(1));
    EXPECT_FALSE(f.HasWork(2));
    ASSERT_EQ(f.Queue().Count(), 1u);
    const Action& unlock = f.Queue().At(0);
    EXPECT_EQ(unlock.object_ids, (Ids{1, 2}));
    EXPECT_EQ(unlock.extra_ids, (Ids{1, 2}));
    EXPECT_EQ(unlock.start_text, "Unlocking 2 documents...");
    EXPECT_EQ(unlock.completion_text, "Documents unlocked");
}

TEST(UndoCheckOut, ChangedFilesAnsweredOneByOne)
{
    // The ids in unlocked are expected as the action's object ids, those in rewritten as its extra
    // ids. Both stay empty where nothing is queued.
    struct Case
    {
        const char* name;
        std::vector<int> answers;
        bool queued;
        Ids unlocked;
        Ids rewritten;
    };
    const std::vector<Case> cases = {
        {"yes then no", {kPromptOk, kIdSkipFile}, true, {1}, {1}},
        {"no then yes", {kIdSkipFile, kPromptOk}, true, {2}, {2}},
        {"all no", {kIdSkipFile, kIdSkipFile}, false, {}, {}},
        {"cancel", {kPromptCancel}, false, {}, {}},
        {"session ended", {kPromptKilled}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocksFixture f;
        ASSERT_TRUE(f.Begin());
        const QString plan = f.CheckedOut(1, "Plan.odt");
        const QString budget = f.CheckedOut(2, "Budget.ods");
        f.changed_ids = {1, 2};
        f.dialogs.lock_answers.assign(c.answers.begin(), c.answers.end());
        // Refusing every file leaves nothing to unlock, which brings up the "cannot undo" message,
        // so that case needs a prompter answer. Cancel and an ended session stop without a
        // message. The std::string makes this a comparison of the text, not of two pointers.
        const bool says_cannot = c.name == std::string("all no");
        if (says_cannot)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_EQ(f.doc.UndoCheckOut({1, 2}, 0), c.queued);
        EXPECT_EQ(f.PromptTexts(),
                  says_cannot ? std::vector<QString>{kCannotUndoText} : std::vector<QString>{});
        // A call that queues nothing must also leave both files and both locks as they were, even
        // after the dialog has been shown.
        if (!c.queued) {
            EXPECT_TRUE(f.Queue().IsEmpty());
            EXPECT_TRUE(f.harness.secure_deleter.queued.empty());
            EXPECT_TRUE(f.WorkLocked(1));
            EXPECT_TRUE(f.WorkLocked(2));
            continue;
        }
        ASSERT_EQ(f.Queue().Count(), 1u);
        // For "yes then no" the action holds only document 1, in both id lists: entry 1 is no
        // longer locked, while entry 2 still is.
        EXPECT_EQ(f.Queue().At(0).object_ids, c.unlocked);
        EXPECT_EQ(f.Queue().At(0).extra_ids, c.rewritten);
        // The one kept stays checked out.
        EXPECT_EQ(f.WorkLocked(1), c.unlocked != Ids{1});
        EXPECT_EQ(f.WorkLocked(2), c.unlocked != Ids{2});
    }
}

TEST(UndoCheckOut, AnIncompleteNewestVersionIsRolledBackOrTheDocumentDeleted)
{
    // A complete_version of 0 means that no version was ever completed. The expected type is 11
    // for an unlock and 14 for a deletion.
    struct Case
    {
        const char* name;
        std::uint32_t complete_version;
        int answer;
        int type; // -1: nothing queued
    };
    const std::vector<Case> cases = {
        {"first version never completed", 0, kPromptOk, 14},
        {"an earlier version complete", 3, kPromptOk, 11},
        {"no", 0, kIdNo, -1},
        {"cancel", 3, kPromptCancel, -1},
        {"session ended", 3, kPromptKilled, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocksFixture f;
        ASSERT_TRUE(f.Begin());
        // The last argument marks the document as checked out here. No work file is made, so the
        // prompt's subject below is the document name and not a path.
        f.KnowDocument(1, "Draft.odt", true);
        f.harness.engine.script.incomplete_version_objects = {1};
        // With 0 the script gets no entry at all and the document has nothing to fall back to, so
        // it is deleted. With 3 it is only unlocked.
        if (c.complete_version != 0)
            f.harness.engine.script.last_complete_versions[1] = c.complete_version;
        f.dialogs.lock_answers = {c.answer};
        // Declining leaves no document to act on and raises a message box; cancelling does not.
        if (c.answer == kIdNo)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_EQ(f.doc.UndoCheckOut({1}, 0), c.type != -1);
        ASSERT_EQ(f.dialogs.lock_prompts.size(), 1u);
        EXPECT_EQ(f.dialogs.lock_prompts[0].kind, LockPrompt::kIncompleteVersion);
        EXPECT_EQ(f.dialogs.lock_prompts[0].subject, "Draft.odt");
        EXPECT_FALSE(f.dialogs.lock_prompts[0].several);
        if (c.type == -1) {
            EXPECT_TRUE(f.Queue().IsEmpty());
            continue;
        }
        ASSERT_EQ(f.Queue().Count(), 1u);
        EXPECT_EQ(f.Queue().At(0).type, c.type);
        EXPECT_EQ(f.QueuedIds(), (Ids{1}));
        if (c.type == 14) {
            EXPECT_EQ(f.Queue().At(0).start_text, "Deleting 1 document...");
            EXPECT_EQ(f.Queue().At(0).completion_text, "Document deleted");
        }
    }
}

TEST(UndoCheckOut, AnAllAnswerToTheIncompleteVersionDecidesTheLaterOnes)
{
    for (const int answer : {kIdYesToAll, kIdNoToAll}) {
        SCOPED_TRACE(answer);
        LocksFixture f;
        ASSERT_TRUE(f.Begin());
        for (const std::int64_t id : {1, 2, 3}) {
            f.KnowDocument(id, "Draft.odt", true);
            f.harness.engine.script.incomplete_version_objects.insert(id);
        }
        // Only document 2 has a complete version. Yes to all therefore splits the call: 2 is
        // unlocked, while 1 and 3 are deleted.
        f.harness.engine.script.last_complete_versions[2] = 1;
        f.dialogs.lock_answers = {answer};
        if (answer == kIdNoToAll)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_EQ(f.doc.UndoCheckOut({1, 2, 3}, 0), answer == kIdYesToAll);
        EXPECT_EQ(f.dialogs.lock_prompts.size(), 1u);
        EXPECT_TRUE(f.dialogs.lock_prompts[0].several);
        if (answer == kIdNoToAll) {
            EXPECT_TRUE(f.Queue().IsEmpty());
            continue;
        }
        ASSERT_EQ(f.Queue().Count(), 2u);
        EXPECT_EQ(f.Queue().At(0).type, 11);
        EXPECT_EQ(f.QueuedIds(0), (Ids{2}));
        EXPECT_EQ(f.Queue().At(1).type, 14);
        EXPECT_EQ(f.QueuedIds(1), (Ids{1, 3}));
        // Both actions come from one call and must carry the same owner id.
        EXPECT_EQ(f.Queue().At(0).owner_id, f.Queue().At(1).owner_id);
    }
}

TEST(UndoCheckOut, DocumentsNotCheckedOutHereAreLeftOut)
{
    LocksFixture f;
    ASSERT_TRUE(f.Begin());
    // Three ways of not being checked out here: 1 is locked by someone else, 2 is not locked, and
    // 9 was never registered with the fixture.
    f.HeldBy(1, "bob");
    f.KnowDocument(2, "Free.odt", false);
    f.harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(f.doc.UndoCheckOut({1, 2, 9}, 0));
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{kCannotUndoText});
    EXPECT_EQ(f.harness.prompter.asked()[0].icon, PromptIcon::Information);
    EXPECT_TRUE(f.Queue().IsEmpty());
}

TEST(UndoCheckOut, AFileStillOpenIsRetriedSkippedOrCallsItOff)
{
    // Each answer stands for one prompt. After a retry the file is still held, so "retry then
    // skip" prompts twice; the size check below relies on this.
    struct Case
    {
        const char* name;
        std::vector<int> answers;
        bool queued;
    };
    const std::vector<Case> cases = {
        {"retry then skip", {kPromptOk, kIdSkipFile}, true},
        {"skip", {kIdSkipFile}, true},
        {"cancel", {kPromptCancel}, false},
        {"session ended", {kPromptKilled}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocksFixture f;
        ASSERT_TRUE(f.Begin());
        const QString open_file = f.CheckedOut(1, "Plan.odt");
        f.CheckedOut(2, "Budget.ods");
        // Lives until the end of the loop pass, so a retry meets the same obstacle. Being declared
        // after the fixture, it is destroyed before it.
        const HeldFile held(open_file);
        ASSERT_TRUE(held.holding());
        f.dialogs.lock_answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(f.doc.UndoCheckOut({1, 2}, 0), c.queued);
        ASSERT_EQ(f.dialogs.lock_prompts.size(), c.answers.size());
        EXPECT_EQ(f.dialogs.lock_prompts[0].kind, LockPrompt::kProblem);
        EXPECT_EQ(f.dialogs.lock_prompts[0].subject, open_file);
        if (!c.queued) {
            EXPECT_TRUE(f.Queue().IsEmpty());
            // No comparison has run yet, which shows that open files are dealt with before the
            // check for changes.
            EXPECT_EQ(f.checks, 0);
            continue;
        }
        // Skipping drops only the held document; the other one goes on to be unlocked.
        EXPECT_EQ(f.QueuedIds(), (Ids{2}));
        EXPECT_TRUE(f.WorkLocked(1));
    }
}

TEST(UndoCheckOut, AMissingWorkFileIsReportedAndTheDocumentStillUnlocked)
{
    LocksFixture f;
    ASSERT_TRUE(f.Begin());
    const QString path = f.CheckedOut(1, "Plan.odt");
    // Deleted behind the controller's back, so its work entry still points to a file that is gone.
    QFile::remove(path);
    f.harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_TRUE(f.doc.UndoCheckOut({1}, 0));
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{kNotFoundText.arg(path)});
    EXPECT_FALSE(f.HasWork(1));
    // With no file left there is nothing to compare, so the change check is not run.
    EXPECT_EQ(f.checks, 0);
    EXPECT_EQ(f.QueuedIds(), (Ids{1}));
}

TEST(UndoCheckOut, ACancelledChangeCheckQueuesNothing)
{
    LocksFixture f;
    ASSERT_TRUE(f.Begin());
    f.CheckedOut(1, "Plan.odt");
    f.check_cancelled = true;
    EXPECT_FALSE(f.doc.UndoCheckOut({1}, 0));
    EXPECT_TRUE(f.Queue().IsEmpty());
    // Cancelling the check must not be taken for "unchanged" or "changed": it neither unlocks nor
    // asks about wiping.
    EXPECT_TRUE(f.dialogs.lock_prompts.empty());
}

TEST(UndoCheckOut, AllTakesTheDocumentsStillCheckedOutHere)
{
    // The tree outlives the controller that reads it.
    FilterTreeFixture tree;
    LocksFixture f;
    f.filter_tree = &tree.view;
    ASSERT_TRUE(f.Begin());
    // An empty list returns false silently, whereas UndoCheckOut shows a message when none of the
    // ids passed to it qualify.
    EXPECT_FALSE(f.doc.UndoCheckOutAll(0)) << "nothing checked out";
    EXPECT_TRUE(f.harness.prompter.asked().empty());

    f.CheckedOut(1, "Plan.odt");
    // Still listed as mine, but the lock went meanwhile.
    f.KnowDocument(2, "Budget.ods", false);
    tree.view.AddObjIDtoFilter(105, 1);
    tree.view.AddObjIDtoFilter(105, 2);
    // Being listed in the filter is not enough. Document 2 is not locked here, so only 1 reaches
    // the queue.
    EXPECT_TRUE(f.doc.UndoCheckOutAll(0));
    ASSERT_EQ(f.Queue().Count(), 1u);
    EXPECT_EQ(f.QueuedIds(), (Ids{1}));
}

} // namespace
} // namespace vc::test::undo_check_out_test
