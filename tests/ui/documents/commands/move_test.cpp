// Move, folder moves and Jump to Folder: which documents can be moved and
// what the user is told, the lock first for documents not locked here, and
// the header changes the dialog's OK queues.
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "commands_fixture.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"

#include <gtest/gtest.h>

namespace vc::test::move_test {
namespace {

using commands_fixture::CommandsFixture;
using Ids = std::vector<std::int64_t>;
using Names = std::vector<std::string>;

// Documents alice may move; each unique id is the digest of its parts, as
// the engine makes it. The filter tree lists every document made.
class MoveFixture : public CommandsFixture
{
public:
    // The crypto session is started before the unique_id script is installed, because the script
    // digests a document's parts through this crypto object. The lambda holds this, so the script
    // is tied to one fixture instance, and the copy operations are deleted.
    MoveFixture()
    {
        crypto.initialize_session();
        harness.engine.script.unique_id = [this](const Names& parts, vellumcrest_object_unique_id& id) {
            id.calculate(0, crypto, parts);
        };
        filter_tree = &tree.view;
    }
    // The tree is a member of this class and is destroyed before the CommandsFixture base.
    // Clearing the pointer here keeps it from dangling into a destroyed view while the base is
    // torn down.
    ~MoveFixture() { filter_tree = nullptr; }
    MoveFixture(const MoveFixture&) = delete;
    MoveFixture& operator=(const MoveFixture&) = delete;

    // Sets up what a move needs: a known document, a header object, the modify permission and a
    // place in the filter tree. With locked_here left false, MoveDocuments has to queue a lock
    // first; with true it can go straight to the dialog.
    void Movable(std::int64_t id, const std::string& name, const Names& folders, bool locked_here = false)
    {
        KnowDocument(id, name, locked_here, folders);
        // A factory rather than a stored object: each request gets its own header, owned by the
        // caller through the unique_ptr.
        harness.engine.script.metadata_objects[id] = [] {
            return std::make_unique<VellumcrestDocumentMetadata>();
        };
        // Permissions are pairs of a name and a document id, so a test can take the right away
        // from one document by erasing its pair.
        harness.engine.script.permissions.insert({"can_modify_object_metadata", id});
        QStringList path;
        for (const std::string& folder : folders)
            path.append(QString::fromStdString(folder));
        // MoveFolderToFolder is given only folder paths, so the documents below a folder have to
        // be found through this tree.
        tree.view.AddPath(id, false, path);
    }
    // Only the work entry is recorded, with its locked flag false. No file is written at the path.
    void Viewing(std::int64_t id)
    {
        doc.GetStateObject().AddWork(id, 1, false, (WorkFolder() + QString::number(id)).toStdString(), {});
    }
    // Checked out means two things at once: the engine holds the local lock, and the work entry
    // carries the locked flag. Setting just one would leave the two states disagreeing.
    void Editing(std::int64_t id)
    {
        harness.engine.script.locally_locked_objects.insert(id);
        doc.GetStateObject().AddWork(id, 1, true, (WorkFolder() + QString::number(id)).toStdString(), {});
    }
    // The folders the queued change gives its documents, in order.
    static std::vector<Names> NewFolders(const Action& modify)
    {
        // Gives one folder list for each entry of metadata_changes. The cast is unchecked, so this
        // may only be used on changes whose headers are VellumcrestDocument objects.
        std::vector<Names> folders;
        for (const MetadataChangeEntry& entry : modify.metadata_changes)
            folders.push_back(static_cast<const VellumcrestDocument&>(*entry.header).GetPathFolders());
        return folders;
    }

    vellumcrest_crypto_manager crypto{0};
    FilterTreeFixture tree;
};

// Runs MoveDocuments on documents that are not locked here, with one obstacle per case. Documents
// that remain after the prompts must end up in a lock followed by the step that resumes the move;
// if none remain, the call returns false and the queue stays empty.
TEST(Move, DocumentsThatCannotMoveAreNamedWithTheirReasons)
{
    struct Case
    {
        const char* name;
        Ids ids;
        // Runs after all three documents have been made movable, so it can undo part of that
        // setup.
        std::function<void(MoveFixture&)> arrange;
        // Scripted replies, used in order, one for each prompt expected below.
        std::vector<PromptAnswer> answers;
        std::vector<QString> prompts;
        // The documents locked for the move, when it goes on.
        Ids locked;
    };
    const std::vector<Case> cases = {
        {"one locked by another user",
         {1},
         [](MoveFixture& f) { f.LockedBy(1, "bob"); },
         {PromptAnswer::Ok},
         {QStringLiteral("You cannot move this document because:\n  - it is locked by other users (or locked "
                         "by you non-locally)\n")},
         {}},
        {"three with one checked out, OK",
         {1, 2, 3},
         [](MoveFixture& f) { f.Editing(2); },
         {PromptAnswer::Ok},
         {QStringLiteral("You cannot move 1 of these documents because:\n  - they are currently on disk for "
                         "editing\n\nDo you wish to continue without these documents?")},
         {1, 3}},
        {"two viewing copies, No",
         {1, 2},
         [](MoveFixture& f) {
             // Answering No leaves both copies on disk, so both documents are still barred and a
             // second prompt follows. That is why this case needs two answers.
             f.Viewing(1);
             f.Viewing(2);
         },
         {PromptAnswer::No, PromptAnswer::Ok},
         {QStringLiteral("2 of these documents are currently on disk for viewing.\nThey must be removed from "
                         "disk before they can be moved.\n\nDo you wish to remove them from disk?"),
          QStringLiteral(
              "You cannot move any of these documents because:\n  - they are currently on disk for "
              "viewing\n")},
         {}},
        {"no permission for one of two, OK",
         {1, 2},
         [](MoveFixture& f) {
             // Takes back what Movable granted to document 1. Document 2 remains, so the case
             // expects {2} and the singular "Locking 1 document...".
             f.harness.engine.script.permissions.erase({"can_modify_object_metadata", 1});
         },
         {PromptAnswer::Ok},
         {QStringLiteral("You cannot move 1 of these documents because:\n  - you do not have sufficient "
                         "permissions to move them\n\nDo you wish to continue without these documents?")},
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveFixture f;
        ASSERT_TRUE(f.Begin());
        f.Movable(1, "a.odt", {"A"});
        f.Movable(2, "b.odt", {"A"});
        f.Movable(3, "c.odt", {"A"});
        c.arrange(f);
        for (const PromptAnswer answer : c.answers)
            f.harness.prompter.Answer(answer);

        // The null second argument means no lock has been taken for this move yet. True is
        // expected exactly when a document remains: {1, 2, 3} with 2 checked out leaves {1, 3}, so
        // the move goes on.
        EXPECT_EQ(f.doc.MoveDocuments(c.ids, nullptr, {"B"}, nullptr), !c.locked.empty());

        EXPECT_EQ(f.PromptTexts(), c.prompts);
        if (c.locked.empty()) {
            EXPECT_TRUE(f.Queue().IsEmpty());
            continue;
        }
        // Order matters here: the lock has to come before the step that moves the documents.
        ASSERT_EQ(f.Queue().Count(), 2u);
        EXPECT_EQ(f.Queue().At(0).type, 10);
        EXPECT_EQ(f.Queue().At(0).object_ids, c.locked);
        EXPECT_EQ(f.Queue().At(0).start_text,
                  c.locked.size() == 1 ? "Locking 1 document..." : "Locking 2 documents...");
        EXPECT_EQ(f.Queue().At(0).completion_text, "Documents locked");
        // The second action carries what is needed to take up the move again after the lock: the
        // remaining ids, the target folder and one flag per document. The flags are all false
        // because none of these documents was locked beforehand.
        const Action& step = f.Queue().At(1);
        EXPECT_EQ(step.type, 47);
        EXPECT_EQ(step.object_ids, c.locked);
        EXPECT_EQ(step.selection_flags, std::vector<bool>(c.locked.size(), false));
        EXPECT_EQ(step.folder_path, QStringList{"B"});
        EXPECT_TRUE(step.second_folder_path.isEmpty());
    }
}

// Plays the call made once the locks are granted: the documents are locked here and the flags are
// passed in, so the dialog opens and no further lock is queued.
TEST(Move, TheStepAfterTheLockMovesTheDocumentsAsOneChange)
{
    MoveFixture f;
    ASSERT_TRUE(f.Begin());
    f.Movable(1, "a.odt", {"A"}, true);
    f.Movable(3, "c.odt", {"A"}, true);
    f.dialogs.move_answer = kIdOk;
    // Differs from the proposed {"B"}, so the result shows that the dialog's choice decides the
    // target, not the argument.
    f.dialogs.move_to = {"C", "D"};
    // False means the document was not locked before the move, so its lock was taken for the move
    // and is given up with the change.
    const std::vector<bool> locked_for_move{false, false};

    EXPECT_TRUE(f.doc.MoveDocuments({1, 3}, &locked_for_move, {"B"}, nullptr));

    ASSERT_EQ(f.dialogs.move_prompts.size(), 1u);
    EXPECT_EQ(f.dialogs.move_prompts[0].proposed, QStringList{"B"});
    EXPECT_FALSE(f.dialogs.move_prompts[0].moving_folder);
    ASSERT_EQ(f.Queue().Count(), 1u);
    const Action& modify = f.Queue().At(0);
    EXPECT_EQ(modify.type, 12);
    EXPECT_NE(modify.owner_id, 0u);
    EXPECT_EQ(modify.object_ids, (Ids{1, 3}));
    EXPECT_EQ(modify.start_text, "Updating properties for 2 documents...");
    EXPECT_EQ(modify.completion_text, "Properties update complete");
    EXPECT_EQ(MoveFixture::NewFolders(modify), (std::vector<Names>{{"C", "D"}, {"C", "D"}}));
    // The lock taken for the move goes with the change.
    for (const MetadataChangeEntry& entry : modify.metadata_changes)
        EXPECT_FALSE(entry.fields.keep_locked);
    EXPECT_EQ(f.PumpMessages(), 1u);
}

// The moved folder's path is replaced at the front and the rest is kept: {"A", "X", "Y"} becomes
// {"B", "X", "Y"}. Documents 1 and 2 share an old folder and form one action, 3 forms another, and
// 4 in {"A", "Z"} lies outside the moved folder and is left out.
TEST(Move, AFolderMoveGroupsTheDocumentsByTheirOldFolderUnderOneOwner)
{
    MoveFixture f;
    ASSERT_TRUE(f.Begin());
    f.Movable(1, "a.odt", {"A", "X"}, true);
    f.Movable(2, "b.odt", {"A", "X"}, true);
    f.Movable(3, "c.odt", {"A", "X", "Y"}, true);
    f.Movable(4, "d.odt", {"A", "Z"}, true);
    f.dialogs.move_answer = kIdOk;

    // The target comes first and the folder being moved second. No move_to is set, so the proposed
    // path is the one used.
    EXPECT_TRUE(f.doc.MoveFolderToFolder({"B", "X"}, {"A", "X"}));

    ASSERT_EQ(f.dialogs.move_prompts.size(), 1u);
    EXPECT_EQ(f.dialogs.move_prompts[0].proposed, (QStringList{"B", "X"}));
    EXPECT_TRUE(f.dialogs.move_prompts[0].moving_folder);
    ASSERT_EQ(f.Queue().Count(), 2u);
    const Action& first = f.Queue().At(0);
    const Action& second = f.Queue().At(1);
    // The shared owner id, which must not be zero, ties the separate actions together as one move.
    EXPECT_EQ(first.owner_id, second.owner_id);
    EXPECT_NE(first.owner_id, 0u);
    EXPECT_EQ(first.object_ids, (Ids{1, 2}));
    EXPECT_EQ(MoveFixture::NewFolders(first), (std::vector<Names>{{"B", "X"}, {"B", "X"}}));
    EXPECT_EQ(first.start_text, "Updating properties for 2 documents...");
    // Only the last action of the move has a completion text, so the user is told once that the
    // update is complete.
    EXPECT_TRUE(first.completion_text.isEmpty());
    EXPECT_EQ(second.object_ids, Ids{3});
    EXPECT_EQ(MoveFixture::NewFolders(second), (std::vector<Names>{{"B", "X", "Y"}}));
    EXPECT_EQ(second.start_text, "Updating properties for 1 document...");
    EXPECT_EQ(second.completion_text, "Properties update complete");
    // Documents locked before the move keep their lock.
    EXPECT_TRUE(first.metadata_changes[0].fields.keep_locked);
}

// Names are compared without regard to case. Without a source folder, all documents land directly
// in the target, so plan.doc from {"A"} and PLAN.doc from {"A", "B"} meet in {"C"}.
TEST(Move, TheSameNameInOneFolderIsAConflictAndNothingIsQueued)
{
    struct Case
    {
        const char* name;
        bool folder_move;
    };
    for (const Case& c : {Case{"documents", false}, Case{"a folder", true}}) {
        SCOPED_TRACE(c.name);
        MoveFixture f;
        ASSERT_TRUE(f.Begin());
        f.Movable(1, "plan.doc", {"A"}, true);
        f.Movable(2, "other.doc", {"A"}, true);
        f.Movable(3, "PLAN.doc", {"A", "B"}, true);
        f.dialogs.move_answer = kIdOk;
        f.dialogs.move_to = {"C"};
        f.harness.prompter.Answer(PromptAnswer::Ok);
        // The step after the lock the move took.
        const std::vector<bool> locked_for_move{false, false, false};
        const QStringList source{"A"};
        if (c.folder_move)
            // [A] to [C] keeps [A, B] apart as [C, B]: make the conflict in one group.
            f.Movable(4, "Plan.DOC", {"A"}, true);
        // Both lists have three ids to match the three flags. In the folder case, 1 and 4 both go
        // from {"A"} to {"C"} and collide as plan.doc and Plan.DOC, while 2 has a name of its own.
        const Ids ids = c.folder_move ? Ids{1, 4, 2} : Ids{1, 2, 3};

        EXPECT_FALSE(f.doc.MoveDocuments(ids, &locked_for_move, {"C"}, c.folder_move ? &source : nullptr));

        EXPECT_EQ(
            f.PromptTexts(),
            std::vector<QString>{QStringLiteral(
                "The changes you have attempted to make will result in multiple\ndocuments with the same "
                "folder and name. This is not allowed.\n\nYou will have to resolve this conflict before "
                "moving these documents.")});
        // Nothing queued, not even the unlock: the documents stay locked.
        EXPECT_TRUE(f.Queue().IsEmpty());
    }
}

// Document 1 forms a group without conflict, going to {"C"}. Documents 2 and 3 both go to {"C",
// "X"}, where b.odt and B.odt collide. A move is all or nothing, so the first group must not stay
// queued either.
TEST(Move, AConflictInALaterGroupWithdrawsTheGroupsQueuedBefore)
{
    MoveFixture f;
    ASSERT_TRUE(f.Begin());
    f.Movable(1, "a.odt", {"A"}, true);
    f.Movable(2, "b.odt", {"A", "X"}, true);
    f.Movable(3, "B.odt", {"A", "X"}, true);
    f.dialogs.move_answer = kIdOk;
    f.harness.prompter.Answer(PromptAnswer::Ok);
    const QStringList source{"A"};
    EXPECT_FALSE(f.doc.MoveDocuments({1, 2, 3}, nullptr, {"C"}, &source));
    EXPECT_EQ(f.PromptTexts().size(), 1u);
    EXPECT_TRUE(f.Queue().IsEmpty());
}

// No move_answer is set, so the dialog does not return OK. The call still returns true, because
// cancelling is not a refusal, and what remains to be done is giving back the locks.
TEST(Move, CancelUnlocksOnlyTheDocumentsLockedForTheMove)
{
    MoveFixture f;
    ASSERT_TRUE(f.Begin());
    f.Movable(1, "a.odt", {"A"}, true);
    f.Movable(2, "b.odt", {"A"}, true);
    // Matched to the ids by position: document 1 was locked before and keeps its lock, document 2
    // was locked for the move. Hence the unlock names {2} alone.
    const std::vector<bool> locked_before{true, false};
    const QStringList source{"A"};

    // A folder renamed in place: the new path is proposed.
    EXPECT_TRUE(f.doc.MoveDocuments({1, 2}, &locked_before, {"Renamed"}, &source));

    ASSERT_EQ(f.dialogs.move_prompts.size(), 1u);
    EXPECT_EQ(f.dialogs.move_prompts[0].proposed, QStringList{"Renamed"});
    ASSERT_EQ(f.Queue().Count(), 1u);
    const Action& unlock = f.Queue().At(0);
    EXPECT_EQ(unlock.type, 11);
    EXPECT_EQ(unlock.object_ids, Ids{2});
    EXPECT_EQ(unlock.start_text, "Unlocking 1 document...");
    EXPECT_EQ(unlock.completion_text, "Documents unlocked");
}

TEST(Move, AFolderWithoutDocumentsIsRefusedWithItsMessage)
{
    MoveFixture f;
    ASSERT_TRUE(f.Begin());
    // Registers the folder with no document below it, so it exists in the tree but yields nothing
    // to move.
    f.tree.view.RegisterFolderPath({"Empty"});
    f.harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(f.doc.MoveFolderToFolder({}, {"Empty"}));
    EXPECT_EQ(f.PromptTexts(),
              std::vector<QString>{QStringLiteral("There are no documents in this folder.")});
    EXPECT_TRUE(f.Queue().IsEmpty());
}

TEST(JumpToFolder, AFolderWithoutATreeItemGetsOneAndTheRowIsSelected)
{
    MoveFixture f;
    ASSERT_TRUE(f.Begin());
    // KnowDocument is used instead of Movable because Movable would add the folder to the tree,
    // which has to be missing at the start.
    f.KnowDocument(5, "Deep.odt", false, {"Deep", "Down"});
    f.pane.rows[5] = DocumentRowData{};
    f.pane.rows[5].object_id = 5;
    // JumpToFolder takes no argument and works from the pane's selection, so the row must exist
    // and be selected first.
    f.pane.selected = {5};
    // Checks the starting point: only if the item is missing now does finding it later prove that
    // the jump created it.
    ASSERT_EQ(f.tree.Folder({"Deep", "Down"}), nullptr);

    EXPECT_TRUE(f.doc.JumpToFolder());

    EXPECT_NE(f.tree.Folder({"Deep", "Down"}), nullptr);
    // One selection holding just document 5 is expected, and that row is also scrolled into view.
    EXPECT_EQ(f.pane.selected_rows, std::vector<Ids>{Ids{5}});
    EXPECT_EQ(f.pane.made_visible, Ids{5});
}

} // namespace
} // namespace vc::test::move_test
