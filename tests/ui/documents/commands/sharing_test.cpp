// Sharing under the edit-lock cycle: which documents and mode the command
// takes, the lock before the dialog, and what the dialog's outcome queues
// (the changed lists, the unlock of what the edit locked, the read marks).
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "../private_data/private_data_fixture.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace vc::test::sharing_test {
namespace {

using Ids = std::vector<std::int64_t>;
namespace permission = vc::share_permission;

const QString kSubFolderQuestion =
    QStringLiteral("Do you wish to edit the share lists of documents in all sub-folders as well?");
const QString kNoneChangeable = QStringLiteral(
    "You cannot change the share lists of any of the selected documents\nbecause either you do not have "
    "sufficient permissions or because they are\ncurrently locked by other users.\n\nDo you wish to proceed "
    "in "
    "read-only mode?");
const QString kUnchanged =
    QStringLiteral("The share list was not changed. The selected documents will not be modified.");

// Documents alice manages (her list: alice Manager), each known to the
// engine, locked here or by bob as a test says.
class SharingFixture : public private_data_fixture::PrivateDataFixture
{
public:
    SharingFixture()
    {
        harness.engine.script.local_users_info = [] { return std::make_unique<vellumcrest_user_info>(); };
    }

    // Locked here by default, so that a test reaches the dialog without a lock step. Pass false to
    // see the lock and its step queued first.
    void Doc(std::int64_t id, std::vector<std::string> folders = {}, bool locked_here = true)
    {
        documents[id].folders = std::move(folders);
        documents[id].locked_here = locked_here;
        harness.engine.script.known_objects.insert(id);
        // The right to change the list is a row of its own, so a test can take it away and leave
        // the lock state alone.
        harness.engine.script.permissions.insert({"can_modify_object_share_list", id});
        // Every list starts with alice as manager, so adding bob changes it and alice must still
        // be in the list that is sent.
        harness.engine.script.share_lists[id].set_share("alice", permission::kManager);
    }
    // Call it after Doc, which would set locked_here again. The permission row stays, so the lock
    // by itself is what blocks the document.
    void LockedByBob(std::int64_t id)
    {
        documents[id].locked_here = false;
        documents[id].locked_elsewhere = true;
        documents[id].lock_holder = "bob";
    }
    // The dialog's OK after the user added bob as a Reader.
    void AddBobOnOk()
    {
        // The dialog hands over its list for editing in place. A list that already has bob as a
        // reader comes out the same, which the test of unchanged lists uses.
        dialogs.security = [](DocSecurityDlgParams& params) {
            params.share_list->set_share("bob", permission::kReader);
            return kIdOk;
        };
    }
    // Gives the matching actions in queue order. The pointers lead into the queue, so use them
    // before anything adds to it or empties it.
    std::vector<const Action*> OfType(std::int32_t type)
    {
        std::vector<const Action*> found;
        for (std::size_t i = 0; i < Queue().Count(); ++i)
            if (Queue().At(i).type == type)
                found.push_back(&Queue().At(i));
        return found;
    }
};

// Projects holds 1 and 2, Drafts below it 3.
class SharingTreeFixture : public SharingFixture
{
public:
    // Each path is entered twice, in the documents and in the tree: the tree decides which ids a
    // folder holds, the documents' headers decide which path is shown.
    SharingTreeFixture()
    {
        Doc(1, {"Projects"});
        Doc(2, {"Projects"});
        Doc(3, {"Projects", "Drafts"});
        tree.view.AddPath(1, false, {"Projects"});
        tree.view.AddPath(2, false, {"Projects"});
        tree.view.AddPath(3, false, {"Projects", "Drafts"});
        filter_tree = &tree.view;
    }
    // The tree is a member of this class and dies before the base does, so the base's pointer to
    // it is cleared first.
    ~SharingTreeFixture() { filter_tree = nullptr; }
    // A copy would carry a pointer to the other fixture's tree.
    SharingTreeFixture(const SharingTreeFixture&) = delete;
    SharingTreeFixture& operator=(const SharingTreeFixture&) = delete;

    // Gives false when the folder is not in the tree or the window does not become active, so that
    // a test stops there instead of running the command on a wrong selection.
    bool FocusFolder(const QStringList& path)
    {
        QTreeWidgetItem* item = tree.Folder(path);
        if (item == nullptr)
            return false;
        // The folder is made current before the view gets the focus. A widget has the focus only
        // in an active window, hence show, activate and the wait before HasFocus is asked.
        tree.view.setCurrentItem(item);
        tree.view.show();
        tree.view.activateWindow();
        tree.view.setFocus();
        return QTest::qWaitForWindowActive(&tree.view) && tree.view.HasFocus();
    }

    FilterTreeFixture tree;
};

TEST(Sharing, AFolderWithSubFoldersAsksAndCancelEnds)
{
    struct Case
    {
        PromptAnswer answer;
        // No value means that the dialog must not open.
        std::optional<std::uint32_t> mode;
        QStringList folder_path;
    };
    // Yes takes the sub-folders along as mode 3, which has no single path to show. No stays with
    // the folder itself as mode 2 and shows its path.
    const std::vector<Case> cases = {
        {PromptAnswer::Yes, 3u, {}},
        {PromptAnswer::No, 2u, {"Projects"}},
        {PromptAnswer::Cancel, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        SharingTreeFixture f;
        ASSERT_TRUE(f.Begin());
        // The focus in the tree makes the command work on the folder; the test selects nothing in
        // the list.
        ASSERT_TRUE(f.FocusFolder({"Projects"}));
        f.harness.prompter.Answer(c.answer);
        f.doc.EditDocumentShareListCommand();
        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{kSubFolderQuestion});
        ASSERT_EQ(f.dialogs.security_dialogs.size(), c.mode ? 1u : 0u);
        if (c.mode) {
            EXPECT_EQ(f.dialogs.security_dialogs[0].edit_mode, *c.mode);
            EXPECT_EQ(f.dialogs.security_dialogs[0].folder_path, c.folder_path);
            EXPECT_FALSE(f.dialogs.security_dialogs[0].read_only);
        }
        // The three documents are locked here already, so there is neither a lock to queue first
        // nor one to give back.
        EXPECT_TRUE(f.Queue().IsEmpty());
    }
}

TEST(Sharing, DocumentsLockedByOthersAreCountedAndEditGoesOnWithoutThem)
{
    for (const int answer : {kIdEdit, kIdView, vc::shell::kResultCancel}) {
        SCOPED_TRACE(answer);
        SharingFixture f;
        ASSERT_TRUE(f.Begin());
        // Not locked here, so that going on with the edit has to queue a lock.
        for (const std::int64_t id : {1, 2, 3, 4, 5})
            f.Doc(id, {"Projects"}, false);
        f.LockedByBob(2);
        f.LockedByBob(4);
        f.pane.selected = {1, 2, 3, 4, 5};
        f.dialogs.sharing_mode_answer = answer;
        f.doc.EditDocumentShareListCommand();
        // 2 and 4 are bob's, so the question is asked once, with the count 2.
        EXPECT_EQ(f.dialogs.sharing_mode_counts, std::vector<int>{2});
        if (answer == kIdEdit) {
            ASSERT_EQ(f.Queue().Count(), 2u);
            const Action& lock = f.Queue().At(0);
            EXPECT_EQ(lock.type, 10);
            EXPECT_TRUE(lock.lock_flag);
            // Five selected without 2 and 4 leave 1, 3 and 5. The text of the lock and the step
            // after it must speak of the same three.
            EXPECT_EQ(lock.object_ids, (Ids{1, 3, 5}));
            EXPECT_EQ(lock.start_text, "Locking 3 documents for sharelist editing...");
            EXPECT_EQ(lock.completion_text, "Documents locked");
            const Action& step = f.Queue().At(1);
            EXPECT_EQ(step.type, 43);
            EXPECT_EQ(step.owner_id, lock.owner_id);
            EXPECT_EQ(step.object_ids, (Ids{1, 3, 5}));
            // Mode 1 stands for several selected documents; the step carries it so that the dialog
            // opens later in the same mode.
            EXPECT_EQ(step.sharing_argument, 1u);
            // One flag for each id, in the same order, telling whether the document was already
            // locked here before the edit. None was, so all three locks are the edit's to release.
            EXPECT_EQ(step.selection_flags, (std::vector<bool>{false, false, false}));
            // The dialog waits for the step that follows the lock.
            EXPECT_TRUE(f.dialogs.security_dialogs.empty());
        } else {
            EXPECT_TRUE(f.Queue().IsEmpty());
            // View opens the dialog at once and read-only, with no lock. Cancel opens nothing.
            ASSERT_EQ(f.dialogs.security_dialogs.size(), answer == kIdView ? 1u : 0u);
            if (answer == kIdView) {
                EXPECT_TRUE(f.dialogs.security_dialogs[0].read_only);
            }
        }
    }
}

TEST(Sharing, ADocumentThatVanishedLeavesItsFiltersAndTheEdit)
{
    SharingFixture f;
    ASSERT_TRUE(f.Begin());
    for (const std::int64_t id : {1, 2, 3})
        f.Doc(id, {"Projects"}, false);
    // Erased after Doc, while the list still has the row selected: the document goes between the
    // choice and the command.
    f.documents.erase(2);
    f.pane.selected = {1, 2, 3};
    f.doc.EditDocumentShareListCommand();
    // Looks for the id anywhere in the rows removed, since more than one walk over the selection
    // may report it.
    EXPECT_NE(std::find(f.pane.deleted_rows.begin(), f.pane.deleted_rows.end(), 2),
              f.pane.deleted_rows.end());
    ASSERT_EQ(f.Queue().Count(), 2u);
    EXPECT_EQ(f.Queue().At(0).object_ids, (Ids{1, 3})) << "the lock";
    EXPECT_EQ(f.Queue().At(1).object_ids, (Ids{1, 3})) << "the step after it";
    // The flags shrink with the ids. A third flag left over from document 2 would shift the one
    // for 3.
    EXPECT_EQ(f.Queue().At(1).selection_flags, (std::vector<bool>{false, false}));
}

TEST(Sharing, TheRowsOfDocumentsThatVanishedLeaveTheListTogether)
{
    // A colleague's deletion may take thousands of a big selection: each
    // walk that finds them gone removes their rows in one batch.
    SharingFixture f;
    ASSERT_TRUE(f.Begin());
    for (const std::int64_t id : {1, 2, 3, 4, 5, 6})
        f.Doc(id, {"Projects"}, false);
    // A gap at 3 keeps the missing ids from forming one block, so the batch has to be gathered
    // across the whole walk.
    const Ids gone{2, 4, 5};
    for (const std::int64_t id : gone)
        f.documents.erase(id);
    f.pane.selected = {1, 2, 3, 4, 5, 6};
    f.doc.EditDocumentShareListCommand();
    EXPECT_EQ(f.pane.single_deletions, 0) << "no row alone";
    // Without this the loop below would pass with no batch to look at.
    ASSERT_FALSE(f.pane.deleted_batches.empty());
    // Each batch must hold the full set in order; a walk that split it in parts would fail here.
    for (const Ids& batch : f.pane.deleted_batches)
        EXPECT_EQ(batch, gone);
    ASSERT_EQ(f.Queue().Count(), 2u);
    EXPECT_EQ(f.Queue().At(0).object_ids, (Ids{1, 3, 6})) << "the lock";
    EXPECT_EQ(f.Queue().At(1).object_ids, (Ids{1, 3, 6})) << "the step after it";
}

TEST(Sharing, EveryDocumentBlockedAsksForReadOnly)
{
    for (const PromptAnswer answer : {PromptAnswer::Yes, PromptAnswer::No}) {
        SharingFixture f;
        ASSERT_TRUE(f.Begin());
        f.Doc(1);
        f.Doc(2);
        // The two documents are blocked for different reasons, 1 by bob's lock and 2 by the
        // missing permission, and the one question covers both. Document 2 stays locked here, so
        // the permission is what counts for it.
        f.LockedByBob(1);
        f.harness.engine.script.permissions.erase({"can_modify_object_share_list", 2});
        f.pane.selected = {1, 2};
        f.harness.prompter.Answer(answer);
        f.doc.EditDocumentShareListCommand();
        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{kNoneChangeable});
        ASSERT_EQ(f.dialogs.security_dialogs.size(), answer == PromptAnswer::Yes ? 1u : 0u);
        if (answer == PromptAnswer::Yes) {
            EXPECT_TRUE(f.dialogs.security_dialogs[0].read_only);
        }
        // The read-only view leaves nothing behind, and the lock that 2 already had is not given
        // back.
        EXPECT_TRUE(f.Queue().IsEmpty());
    }
}

TEST(Sharing, NoDocumentsSaysSo)
{
    SharingFixture f;
    ASSERT_TRUE(f.Begin());
    f.harness.prompter.Answer(PromptAnswer::Ok);
    // No rows are selected, and the command answers with the box about folders instead of an empty
    // dialog.
    f.doc.EditDocumentShareListCommand();
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{"There are no documents in the selected folder(s)."});
    EXPECT_EQ(f.harness.prompter.asked()[0].icon, PromptIcon::None);
}

TEST(Sharing, AnUnchangedListOrCancelUnlocksOnlyWhatTheEditLocked)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "unchanged" : "cancel");
        SharingFixture f;
        ASSERT_TRUE(f.Begin());
        f.Doc(1);
        f.Doc(2);
        f.Doc(3);
        // 3 is checked out for editing by now: it keeps its lock too.
        f.doc.GetStateObject().AddWork(3, 1, true, "/elsewhere/Plan.odt", {});
        // Cancel needs no callback, as the fake dialog then ends as cancelled by itself. It also
        // raises no box, so an answer is lined up just for OK.
        if (ok) {
            f.dialogs.security = [](DocSecurityDlgParams&) { return kIdOk; };
            f.harness.prompter.Answer(PromptAnswer::Ok);
        }
        // True means locked before the edit. 1 keeps its lock for that reason and 3 because it is
        // checked out, so of the two false ones only 2 is unlocked.
        const std::vector<bool> flags{true, false, false};
        EXPECT_TRUE(f.doc.EditDocumentShareList({1, 2, 3}, 1, false, &flags));
        EXPECT_EQ(f.PromptTexts(), ok ? std::vector<QString>{kUnchanged} : std::vector<QString>{});
        ASSERT_EQ(f.Queue().Count(), 1u);
        const Action& unlock = f.Queue().At(0);
        EXPECT_EQ(unlock.type, 11);
        EXPECT_EQ(unlock.object_ids, Ids{2});
        // The owner is a real one here, unlike the 0 that a lone properties change carries.
        EXPECT_NE(unlock.owner_id, 0u);
        EXPECT_EQ(unlock.start_text, "Unlocking 1 document...");
        EXPECT_EQ(unlock.completion_text, "Document unlocked");
        EXPECT_EQ(f.PumpMessages(), 1u);
    }
}

TEST(Sharing, ChangedListsGoPerDocumentAndTheUnchangedOnesOfTheEditAreUnlocked)
{
    SharingFixture f;
    ASSERT_TRUE(f.Begin());
    for (const std::int64_t id : {1, 2, 3})
        f.Doc(id, {"Projects"});
    // Bob is a reader of 2 beforehand, so the dialog's addition changes the lists of 1 and 3 but
    // not that of 2.
    f.harness.engine.script.share_lists[2].set_share("bob", permission::kReader);
    f.AddBobOnOk();
    // Only 3 was locked before the edit. 2 is unchanged and was locked by the edit, so it is
    // unlocked; 1 is released with its change; 3 keeps its lock.
    const std::vector<bool> flags{false, false, true};
    EXPECT_TRUE(f.doc.EditDocumentShareList({1, 2, 3}, 1, false, &flags));
    // All three lie in Projects, so mode 1 has one common path to show.
    EXPECT_EQ(f.dialogs.security_dialogs[0].folder_path, QStringList{"Projects"});
    ASSERT_EQ(f.Queue().Count(), 2u);
    // The unlock of the unchanged documents comes first and shares its owner with the change
    // behind it.
    const Action& unlock = f.Queue().At(0);
    EXPECT_EQ(unlock.type, 11);
    EXPECT_EQ(unlock.object_ids, Ids{2});
    EXPECT_EQ(unlock.start_text, "Unlocking 1 unchanged document...");
    EXPECT_EQ(unlock.completion_text, "Unlock complete");
    const Action& modify = f.Queue().At(1);
    EXPECT_EQ(modify.type, 13);
    EXPECT_EQ(modify.owner_id, unlock.owner_id);
    EXPECT_EQ(modify.object_ids, (Ids{1, 3}));
    EXPECT_EQ(modify.start_text, "Updating sharelist for 2 documents...");
    EXPECT_EQ(modify.completion_text, "Sharelist update complete");
    ASSERT_EQ(modify.share_list_changes.size(), 2u);
    // 1 was locked for the edit and is released with the change; 3 was locked before.
    EXPECT_FALSE(modify.share_list_changes[0].fields.keep_locked);
    EXPECT_TRUE(modify.share_list_changes[1].fields.keep_locked);
    // Each entry must carry a whole list, with alice still there, and not just the addition of
    // bob.
    for (const ShareListChangeEntry& change : modify.share_list_changes) {
        EXPECT_TRUE(change.fields.share_list.contains("bob"));
        EXPECT_TRUE(change.fields.share_list.contains("alice"));
        EXPECT_TRUE(change.fields.share_list.check_well_formed().ok());
    }
}

// Neighbours in the same folder, ignoring case, form one run: 1 in A and 2 in a go together, 3 in
// A/B and 4 in C each stand alone. Four documents thus give three changes.
TEST(Sharing, AFolderTreeSendsOneChangePerFolderRunUnderOneOwner)
{
    SharingFixture f;
    ASSERT_TRUE(f.Begin());
    f.Doc(1, {"A"});
    f.Doc(2, {"a"});
    f.Doc(3, {"A", "B"});
    f.Doc(4, {"C"});
    f.AddBobOnOk();
    EXPECT_TRUE(f.doc.EditDocumentShareList({1, 2, 3, 4}, 3, false, nullptr));
    EXPECT_EQ(f.dialogs.security_dialogs[0].folder_path, QStringList{});
    const std::vector<const Action*> changes = f.OfType(13);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0]->object_ids, (Ids{1, 2}));
    EXPECT_EQ(changes[1]->object_ids, Ids{3});
    EXPECT_EQ(changes[2]->object_ids, Ids{4});
    EXPECT_EQ(changes[0]->start_text, "Updating sharelist for 2 documents...");
    EXPECT_EQ(changes[2]->start_text, "Updating sharelist for 1 document...");
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i]->owner_id, changes[0]->owner_id);
        // Only the last run has a completion text, so the user reads one message for the whole
        // tree. With three changes the first two are empty (1 < 3, 2 < 3) and the third is not (3
        // < 3 fails).
        EXPECT_EQ(changes[i]->completion_text.isEmpty(), i + 1 < changes.size());
        for (const ShareListChangeEntry& change : changes[i]->share_list_changes) {
            // No flags were passed, and then each document counts as locked before the edit: the
            // locks are kept, and no unlock is queued.
            EXPECT_TRUE(change.fields.keep_locked);
        }
    }
    EXPECT_TRUE(f.OfType(11).empty());
}

// Modes 0 and 2 show the path of the first document without regard to the second. Mode 1 shows a
// path only when both agree in length and, ignoring case, in each folder, so Projects against
// Projects/Old gives none. Mode 3 shows none even for equal paths.
TEST(Sharing, TheDialogShowsTheFolderPathItsModeNames)
{
    struct Case
    {
        const char* name;
        std::uint32_t mode;
        std::vector<std::string> first;
        std::vector<std::string> second;
        bool first_header_unreadable;
        QStringList folder_path;
    };
    const std::vector<Case> cases = {
        {"one document: the first's", 0, {"Projects", "Old"}, {"Drafts"}, false, {"Projects", "Old"}},
        {"a folder: the first's", 2, {"Projects"}, {"Drafts"}, false, {"Projects"}},
        {"equal ignoring case", 1, {"Projects", "Old"}, {"projects", "OLD"}, false, {"Projects", "Old"}},
        {"one folder more", 1, {"Projects"}, {"Projects", "Old"}, false, {}},
        {"other folders", 1, {"Projects"}, {"Drafts"}, false, {}},
        {"a header that did not come", 0, {"Projects"}, {"Projects"}, true, {}},
        {"a folder tree: none", 3, {"Projects"}, {"Projects"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharingFixture f;
        ASSERT_TRUE(f.Begin());
        f.Doc(1, c.first);
        f.Doc(2, c.second);
        // Set after Doc, so the document is there and has folders, but its header cannot be read
        // and no path can be taken from it.
        f.documents[1].header_unreadable = c.first_header_unreadable;
        f.doc.EditDocumentShareList({1, 2}, c.mode, false, nullptr);
        ASSERT_EQ(f.dialogs.security_dialogs.size(), 1u);
        EXPECT_EQ(f.dialogs.security_dialogs[0].folder_path, c.folder_path);
    }
}

TEST(Sharing, AFolderTreeDocumentWhoseHeaderDidNotComeGoesInARunOfItsOwn)
{
    SharingFixture f;
    ASSERT_TRUE(f.Begin());
    f.Doc(1, {"A"});
    f.Doc(2, {"A"});
    f.Doc(3, {"A"});
    // The unreadable one sits between two documents of the same folder. Its folder is unknown, so
    // it joins neither, and 1 and 3 do not come together across it: a run holds neighbours only.
    f.documents[2].header_unreadable = true;
    f.AddBobOnOk();
    EXPECT_TRUE(f.doc.EditDocumentShareList({1, 2, 3}, 3, false, nullptr));
    const std::vector<const Action*> changes = f.OfType(13);
    ASSERT_EQ(changes.size(), 3u);
    // Three runs of one id each, in the order given: index 0 holds document 1, index 2 holds
    // document 3.
    for (std::size_t i = 0; i < changes.size(); ++i)
        EXPECT_EQ(changes[i]->object_ids, Ids{static_cast<std::int64_t>(i + 1)});
}

TEST(Sharing, ReadOnlyStillMarksTheListsSeen)
{
    SharingFixture f;
    ASSERT_TRUE(f.Begin());
    f.Doc(1);
    // A list changed by bob, with nothing yet recorded as seen by alice, is what calls for a read
    // mark.
    f.documents[1].share_list_timestamp = 9;
    f.documents[1].share_list_modifier = "bob";
    // True although the dialog was read-only, as a read mark is queued.
    EXPECT_TRUE(f.doc.EditDocumentShareList({1}, 0, true, nullptr));
    ASSERT_EQ(f.Queue().Count(), 1u);
    const private_data_fixture::Changes* change = f.QueuedChange(0, 0);
    ASSERT_NE(change, nullptr);
    // Equality and not a bit test, so the mark may touch nothing but the share list.
    EXPECT_EQ(change->ChangeMask, private_data_fixture::Changes::kShareListSeen);
    EXPECT_EQ(f.PumpMessages(), 1u);
}

TEST(Sharing, AChangedListMarksTheListsSeenFromTheSameReadOfEachDocument)
{
    for (const bool vanishes : {false, true}) {
        SCOPED_TRACE(vanishes ? "2 vanishes in the dialog" : "both stay");
        SharingFixture f;
        ASSERT_TRUE(f.Begin());
        f.Doc(1);
        f.Doc(2);
        f.documents[1].share_list_timestamp = 9;
        f.documents[1].share_list_modifier = "bob";
        f.dialogs.security = [&f, vanishes](DocSecurityDlgParams& params) {
            params.share_list->set_share("bob", permission::kReader);
            // Cleared inside the dialog, so that the count below holds just the reads made after
            // OK.
            f.harness.engine.ClearCalls();
            // The document is there when the dialog opens and gone when its outcome is worked out.
            if (vanishes)
                f.documents.erase(2);
            return kIdOk;
        };
        // The warning comes only when a document is gone; an answer lined up for the other case
        // would find no question.
        if (vanishes)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_TRUE(f.doc.EditDocumentShareList({1, 2}, 0, false, nullptr));
        const std::vector<const Action*> modify = f.OfType(13);
        ASSERT_EQ(modify.size(), 1u);
        if (vanishes) {
            // The warning of the read marks, and no read mark; the change still goes.
            EXPECT_EQ(f.PromptTexts(),
                      std::vector<QString>{"One of the documents you have selected no longer exists."});
            EXPECT_EQ(f.Queue().Count(), 1u);
            EXPECT_EQ(modify[0]->object_ids, Ids{1});
            // The checks below expect the read mark in front of the change, and this case has no
            // mark.
            continue;
        }
        // One read for each of the two documents. If the change and the read mark each read on
        // their own, the count would be 4.
        EXPECT_EQ(std::count(f.harness.engine.calls().begin(), f.harness.engine.calls().end(),
                             std::string("get_object_info")),
                  2);
        ASSERT_EQ(f.Queue().Count(), 2u);
        // Only 1 has a list changed by bob, so the mark names 1 alone while the change names both.
        EXPECT_EQ(f.Queue().At(0).object_ids, Ids{1});
        const private_data_fixture::Changes* change = f.QueuedChange(0, 0);
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->ChangeMask, private_data_fixture::Changes::kShareListSeen);
        // The seen value is the timestamp of the list as it was read, 9.
        EXPECT_EQ(change->ShareListSeen, 9u);
        EXPECT_EQ(modify[0]->object_ids, (Ids{1, 2}));
        for (const ShareListChangeEntry& entry : modify[0]->share_list_changes)
            EXPECT_TRUE(entry.fields.share_list.contains("bob"));
    }
}

TEST(Sharing, OfflineOnlyYesShowsTheListReadOnlyAndNothingIsQueued)
{
    for (const PromptAnswer answer : {PromptAnswer::Yes, PromptAnswer::No}) {
        SCOPED_TRACE(answer == PromptAnswer::Yes ? "yes" : "no");
        SharingFixture f;
        // Takes the place of Begin, with the engine started offline. The two interfaces must start
        // after it, and && stops at the first that fails.
        ASSERT_TRUE(f.harness.StartOffline() && f.central->Start({}) && f.doc.Start({}));
        // Not locked here: online this would bring a lock step, offline the question comes
        // instead.
        f.Doc(1, {}, false);
        // An unseen list on purpose. Without it the queue would be empty anyway and the last check
        // would prove nothing.
        f.documents[1].share_list_timestamp = 9;
        f.documents[1].share_list_modifier = "bob";
        f.harness.prompter.Answer(answer);
        // False even after Yes, since viewing offline leaves nothing queued.
        EXPECT_FALSE(f.doc.EditDocumentShareList({1}, 0, false, nullptr));
        ASSERT_EQ(f.dialogs.security_dialogs.size(), answer == PromptAnswer::Yes ? 1u : 0u);
        if (answer == PromptAnswer::Yes) {
            EXPECT_TRUE(f.dialogs.security_dialogs[0].read_only);
        }
        // Read marks go to the office only while online.
        EXPECT_TRUE(f.Queue().IsEmpty());
    }
}

TEST(Sharing, OnlyKeySignaturesMadeAreSent)
{
    for (const std::size_t count : {0u, 2u}) {
        SCOPED_TRACE(count);
        SharingFixture f;
        ASSERT_TRUE(f.Begin());
        f.Doc(1);
        f.dialogs.security = [count](DocSecurityDlgParams& params) {
            // With a count of 0 the dialog still hands back a list, but an empty one, so a test
            // for null alone would queue an action with no signatures.
            params.key_signatures = std::make_unique<DocSecurityDlgParams::KeySignatures>();
            for (std::size_t i = 0; i < count; ++i)
                params.key_signatures->push_back(std::make_unique<vellumcrest_user_key_signature>());
            // The share list changes in both cases, so the change has to go whether or not
            // signatures were made.
            params.share_list->set_share("bob", permission::kReader);
            return kIdOk;
        };
        EXPECT_TRUE(f.doc.EditDocumentShareList({1}, 0, false, nullptr));
        const std::vector<const Action*> signatures = f.OfType(5);
        ASSERT_EQ(signatures.size(), count == 0 ? 0u : 1u);
        if (count != 0) {
            // The signatures go under owner 0, apart from the edit of the documents.
            EXPECT_EQ(signatures[0]->owner_id, 0u);
            EXPECT_EQ(signatures[0]->key_signatures.size(), count);
            EXPECT_EQ(signatures[0]->start_text, "Updating key signatures...");
        }
        EXPECT_EQ(f.OfType(13).size(), 1u);
    }
}

} // namespace
} // namespace vc::test::sharing_test
