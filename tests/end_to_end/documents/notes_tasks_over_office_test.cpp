// The notes and tasks pages between users over the stand-in office: each
// page runs over the snapshot the properties command fetches from the
// user's own window, under the document's lock, and its OK sends the
// changed header and metadata as one metadata update, which releases the
// lock. Alice assigns bob a task and writes a note; bob finds the task meant
// for him, completes it and answers the note; alice sees both.
#include "documents_over_office.h"
#include "support/ui/modal_script.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/dialog.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/documents/model/document_note.h"
#include "ui/documents/model/document_task.h"
#include "ui/documents/properties/doc_notes_dlg.h"
#include "ui/documents/properties/doc_properties_context.h"
#include "ui/documents/properties/doc_tasks_dlg.h"
#include "ui/documents/properties/new_note_dlg.h"
#include "ui/documents/properties/new_task_dlg.h"
#include "ui/documents/properties/notes_tree.h"
#include "ui/documents/properties/task_pictures.h"
#include "ui/documents/properties/tasks_list_ctrl.h"
#include "ui/shell/actions/action_pump.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vc::test::notes_tasks_over_office_test {
namespace {

// The two page titles go to RunPage, which waits for the page itself. The two item dialog titles
// are expected by the `nested` scripts, for the dialogs a page opens on top of itself.
const QString kTasksPage = QString::fromLatin1(kTasksTitle);
const QString kNotesPage = QString::fromLatin1(kNotesTitle);
const QString kTaskDialog = QString::fromLatin1(kTaskTitle);
const QString kNoteDialog = QString::fromLatin1(kNoteTitle);

template <typename Control> Control* NotesTasksControl(QWidget* window, int id)
{
    // The cast is unchecked, so the caller must name the class the control with this id really
    // has.
    return static_cast<Control*>(FindControl(window, id));
}

// What the window's engine holds of the document's notes and tasks.
struct NotesTasksSeen
{
    int notes = 0;
    int tasks = 0;
    bool first_task_complete = false;
    // Memberwise comparison, so WaitForItems holds only when both counts and the completion mark
    // match at once.
    bool operator==(const NotesTasksSeen&) const = default;
};

// The document as the properties command hands it to the notes and tasks
// pages, with the users snapshot the page may read.
struct NotesTasksSnapshot
{
    // `context` keeps raw pointers to `info` and to the object `users` owns, so a filled snapshot
    // must stay at one address and outlive the page run over it.
    vellumcrest_object_info info;
    std::unique_ptr<vellumcrest_user_info> users;
    DocPropertiesContext context;
};

class NotesTasksOverOffice : public DocumentsOverOffice
{
protected:
    static NotesTasksSeen ItemsOf(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        // A failed fetch, absent metadata and metadata of another class all yield the default
        // value, the same as a document without notes and tasks. The states the test waits for
        // have nonzero counts, so none of these can pass for success.
        if (!window.client().get_object_info(id, vellumcrest_object_info::kMetadataObject, info) ||
            !info.has(vellumcrest_object_info::kMetadataObject))
            return {};
        const auto* metadata = dynamic_cast<const VellumcrestDocumentMetadata*>(info.get_metadata_object());
        if (metadata == nullptr)
            return {};
        // The count is tested first, so task 0 is read only when it exists.
        return {metadata->GetNoteCount(), metadata->GetTaskCount(),
                metadata->GetTaskCount() > 0 && metadata->GetTask(0)->Complete};
    }
    static bool WaitForItems(UserWindow& window, std::int64_t id, const NotesTasksSeen& expected)
    {
        // The match is exact, not "at least": waiting for {1, 1, false} runs into the timeout if a
        // second note is already there.
        return WaitUntil([&] { return ItemsOf(window, id) == expected; }, kDocumentWait);
    }

    // Takes the document's lock for an edit, as the command does before
    // it shows a page that may change the document.
    static void LockForPage(UserWindow& window, std::int64_t id)
    {
        // The helper returns void because the fatal gtest assertions below need that. They leave
        // only this function, not the test that called it.
        auto lock = std::make_unique<Action>();
        lock->SetLock(window.pump().NewOwnerID(), 1, {id});
        lock->start_text = QStringLiteral("Locking document...");
        lock->completion_text = QStringLiteral("Document locked");
        // Ownership of the action passes to the pump here, so its lock data and texts have to be
        // set before this call.
        ASSERT_TRUE(window.pump().EnqueueAction(std::move(lock), true));
        window.pump().PostPumpActions();
        // The window must see the lock as its own and under its own user's name; SendPageChanges
        // later waits for the empty state `{}`, meaning no lock.
        ASSERT_TRUE(WaitForLock(window, id, {true, false, window.user}));
        ASSERT_TRUE(Settles(window.app));
    }

    // The snapshot the command fetches for the notes and tasks pages.
    static std::unique_ptr<NotesTasksSnapshot> SnapshotFor(UserWindow& window, std::int64_t id, int page_kind,
                                                           bool read_only)
    {
        // Allocated on the heap so that the pointers put into `context` below stay valid when the
        // snapshot is returned.
        auto snapshot = std::make_unique<NotesTasksSnapshot>();
        // The permissions feed the switch below, and the header and metadata are the objects
        // SendPageChanges later takes out of the snapshot. Without the header bit it would have no
        // name and folders to build the unique id from.
        constexpr std::uint32_t kPageMask =
            vellumcrest_object_info::kCurrentUserPermissions | vellumcrest_object_info::kShareList |
            vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kMetadataObject |
            vellumcrest_object_info::kPrivateData;
        // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(window.client().get_object_info(id, kPageMask, snapshot->info));
        EXPECT_TRUE(window.client().get_local_users_info(snapshot->users));
        DocPropertiesContext& context = snapshot->context;
        context.page_kind = page_kind;
        context.controller = &window.documents();
        context.object_info = &snapshot->info;
        // Taken only after get_local_users_info has filled the pointer; read earlier, it would be
        // null.
        context.user_info = snapshot->users.get();
        // Translates the share permission into the page's own access level. In this test alice is
        // kManager on the document and gets kDocAccessManager, while bob is kAuthor and gets
        // kDocAccessAuthor.
        switch (snapshot->info.current_user_permissions) {
        case kReader:
            context.access_level = kDocAccessReader;
            break;
        case kAuthor:
            context.access_level = kDocAccessAuthor;
            break;
        case kManager:
            context.access_level = kDocAccessManager;
            break;
        default:
            ADD_FAILURE() << "permission word " << snapshot->info.current_user_permissions;
        }
        // False for the edits, which hold the lock, and true when alice only looks at the result
        // without taking one.
        context.read_only = read_only;
        context.parent = window.app.MainWindow();
        return snapshot;
    }

    // Runs the page over the snapshot: `inside` in the page, then OK, or
    // Cancel when the page is only viewed; `nested` answers the item
    // dialogs `inside` opens. The page's result.
    template <typename Page>
    static int RunPage(NotesTasksSnapshot& snapshot, const QString& title, bool press_ok,
                       const std::function<void(Page&)>& inside,
                       const std::function<void(ModalScript&)>& nested = {})
    {
        // The whole script is laid out before DoModal, since that call does not return until the
        // page has closed.
        ModalScript script;
        ModalScript& page_step = script.Expect(title).Run([&](QWidget* modal) {
            inside(*static_cast<Page*>(modal));
            // A viewed page has no button press scripted, so the step ends the dialog itself and
            // DoModal returns kIdCancel.
            if (!press_ok)
                static_cast<Dialog*>(modal)->EndDialog(kIdCancel);
        });
        if (press_ok)
            page_step.Press(QStringLiteral("OK"));
        // Calling an empty std::function would throw, so pages that open no item dialog skip this.
        if (nested)
            nested(script);
        Page page(snapshot.context);
        const int result = page.DoModal();
        // Catches a dialog that was expected but never opened, for example when `inside` stopped
        // at a failed assertion before its click.
        EXPECT_TRUE(script.finished());
        return result;
    }

    // What the command queues after OK: one metadata update carrying the
    // page's header and metadata, which also releases the lock.
    static void SendPageChanges(UserWindow& window, std::int64_t id, NotesTasksSnapshot& snapshot)
    {
        MetadataChangeEntry entry;
        entry.fields.object_id = id;
        // This makes the update give the lock back; the wait for an empty lock state at the end
        // depends on it.
        entry.fields.keep_locked = false;
        const auto* header = dynamic_cast<const VellumcrestDocument*>(snapshot.info.header_object.get());
        ASSERT_NE(header, nullptr);
        std::vector<std::string> key;
        // The key comes from the document's name and folders in the page's header, here "Plan.txt"
        // in "Projects". It is built before the header is moved into the entry.
        VellumcrestDocument::BuildUniqueIDFolders(header->GetDocumentName(), header->GetPathFolders(), key);
        ASSERT_TRUE(window.client().make_object_unique_id(entry.fields.unique_id, key));
        // The snapshot gives up both objects, so it can serve neither another page nor a second
        // update after this.
        entry.header = std::move(snapshot.info.header_object);
        entry.metadata = std::move(snapshot.info.metadata_object);
        std::vector<MetadataChangeEntry> entries;
        entries.push_back(std::move(entry));
        auto update = std::make_unique<Action>();
        // Sends the timestamp of the snapshot the page worked on, not one fetched afresh.
        update->SetModifyMetadata(0, 1, {id}, {snapshot.info.timestamp}, std::move(entries));
        update->start_text = QStringLiteral("Updating document...");
        update->completion_text = QStringLiteral("Document update complete");
        ASSERT_TRUE(window.pump().EnqueueAction(std::move(update), true));
        window.pump().PostPumpActions();
        ASSERT_TRUE(WaitForLock(window, id, {}));
        ASSERT_TRUE(Settles(window.app));
    }

    // One edit as the command runs it: lock, the page over a fresh snapshot
    // ended with OK, and the update.
    template <typename Page>
    void EditThroughPage(UserWindow& window, std::int64_t id, int page_kind, const QString& title,
                         const std::function<void(Page&)>& inside,
                         const std::function<void(ModalScript&)>& nested)
    {
        // The lock comes before the snapshot, so the page starts from the state the document has
        // once the lock is held.
        LockForPage(window, id);
        const std::unique_ptr<NotesTasksSnapshot> snapshot = SnapshotFor(window, id, page_kind, false);
        // Any result but OK stops here, before an update is sent.
        ASSERT_EQ(RunPage<Page>(*snapshot, title, true, inside, nested), kIdOk);
        SendPageChanges(window, id, *snapshot);
    }

    static void ChooseTaskFilter(CDocTasksDlg& page, int id, int data)
    {
        auto* combo = NotesTasksControl<QComboBox>(&page, id);
        // Looks the entry up by its data value, not its text; findData gives -1 when there is
        // none, which the assertion catches.
        const int index = combo->findData(data);
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        // Qt emits `activated` only for a choice made by the user, not for setCurrentIndex, so it
        // is emitted by hand for a page that listens to that signal.
        emit combo->activated(index);
    }

    static std::vector<int> TaskRows(const CDocTasksDlg& page)
    {
        // Collects the task index stored in each row, not the row number, since a filter may hide
        // tasks. {0} means that just the document's first task is listed.
        std::vector<int> indices;
        for (int row = 0; row < page.List().topLevelItemCount(); ++row)
            indices.push_back(page.List().topLevelItem(row)->data(0, kTaskIndexRole).toInt());
        return indices;
    }
};

TEST_F(NotesTasksOverOffice, BobCompletesAlicesTaskAndAnswersHerNoteAndAliceSeesBoth)
{
    // Both windows open before the document exists, so bob has to learn of it and of each later
    // change while logged in.
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    const std::int64_t plan =
        MakeDocuments(*alice, {{"Plan.txt", {"Projects"}, {{"alice", kManager}, {"bob", kAuthor}}}}).at(0);
    ASSERT_NE(plan, 0);

    // Alice assigns bob a task and writes a note, each page with its own update.
    EditThroughPage<CDocTasksDlg>(
        *alice, plan, kDocPropertiesTasks, kTasksPage,
        [](CDocTasksDlg& page) {
            NotesTasksControl<QPushButton>(&page, kIdTasksNew)->click();
            // The click returns once the nested task dialog has been answered, so the new row can
            // be checked at once.
            EXPECT_EQ(TaskRows(page), std::vector<int>{0});
        },
        [](ModalScript& script) {
            script.Expect(kTaskDialog)
                .Run([](QWidget* modal) {
                    QTest::keyClicks(NotesTasksControl<QLineEdit>(modal, kIdTaskDescription),
                                     QStringLiteral("Sign the plan"));
                    auto* recipients = NotesTasksControl<CszListCtrl>(modal, kIdTaskRecipients);
                    bool listed = false;
                    for (int row = 0; row < recipients->topLevelItemCount(); ++row)
                        if (recipients->topLevelItem(row)->text(0) == QStringLiteral("bob")) {
                            recipients->topLevelItem(row)->setCheckState(0, Qt::Checked);
                            listed = true;
                        }
                    // Without this check, a recipients list lacking bob would show up only later,
                    // as an empty task list on his page.
                    EXPECT_TRUE(listed);
                })
                .Press(QStringLiteral("OK"));
        });
    // The first update released the lock, so this edit takes its own. Its fresh snapshot already
    // holds the task, and the metadata sent back with the note therefore carries it too.
    EditThroughPage<CDocNotesDlg>(
        *alice, plan, kDocPropertiesNotes, kNotesPage,
        [](CDocNotesDlg& page) { NotesTasksControl<QPushButton>(&page, kIdNotesNew)->click(); },
        [](ModalScript& script) {
            script.Expect(kNoteDialog)
                .Run([](QWidget* modal) {
                    QTest::keyClicks(NotesTasksControl<QLineEdit>(modal, kIdNoteSubject),
                                     QStringLiteral("Budget"));
                    QTest::keyClicks(NotesTasksControl<QPlainTextEdit>(modal, kIdNoteText),
                                     QStringLiteral("Figures by Friday."));
                })
                .Press(QStringLiteral("OK"));
        });
    ASSERT_TRUE(WaitForItems(*alice, plan, {1, 1, false}));

    // Bob, online all along, finds the task meant for him and completes it
    // as its recipient, then answers the note.
    ASSERT_TRUE(WaitForItems(*bob, plan, {1, 1, false}));
    // Set inside the task dialog and checked after the edit; starting as false, it also fails the
    // test if the dialog step never runs.
    bool opened_editable = false;
    EditThroughPage<CDocTasksDlg>(
        *bob, plan, kDocPropertiesTasks, kTasksPage,
        [](CDocTasksDlg& page) {
            auto* role = NotesTasksControl<QComboBox>(&page, kIdTasksRoleFilter);
            EXPECT_EQ(role->itemText(role->findData(kTasksForYou)), QStringLiteral("Tasks Assigned For You"));
            // Alice wrote the only task, so the list by bob must be empty. Switching back to the
            // tasks for him must then bring up index 0, which shows that both filter choices take
            // effect.
            ChooseTaskFilter(page, kIdTasksRoleFilter, kTasksByYou);
            EXPECT_TRUE(TaskRows(page).empty());
            ChooseTaskFilter(page, kIdTasksRoleFilter, kTasksForYou);
            ASSERT_EQ(TaskRows(page), std::vector<int>{0});
            EXPECT_EQ(page.List().topLevelItem(0)->text(0), QStringLiteral("Sign the plan"));
            page.List().setCurrentItem(page.List().topLevelItem(0));
            EXPECT_EQ(NotesTasksControl<QPushButton>(&page, kIdTasksEdit)->text(),
                      QStringLiteral("&Edit..."));
            NotesTasksControl<QPushButton>(&page, kIdTasksEdit)->click();
            // Checked while the page is still open and before any update is sent, so the row
            // reflects the page's own edited copy.
            EXPECT_EQ(page.List().topLevelItem(0)->data(0, kTaskImageRole).toInt(), kTaskImageCompleted);
        },
        [&opened_editable](ModalScript& script) {
            script.Expect(kTaskDialog)
                .Run([&opened_editable](QWidget* modal) {
                    auto* completed = NotesTasksControl<QCheckBox>(modal, kIdTaskCompleted);
                    // Read before the click, so it records the state in which the dialog opened
                    // for bob as a recipient.
                    opened_editable =
                        !NotesTasksControl<QLineEdit>(modal, kIdTaskDescription)->isReadOnly() &&
                        completed->isEnabled();
                    completed->click();
                    // Nobody types this name: ticking the box has to fill in the user who
                    // completes the task.
                    EXPECT_EQ(NotesTasksControl<QLineEdit>(modal, kIdTaskCompletor)->text(),
                              QStringLiteral("bob"));
                })
                .Press(QStringLiteral("OK"));
        });
    EXPECT_TRUE(opened_editable);
    EditThroughPage<CDocNotesDlg>(
        *bob, plan, kDocPropertiesNotes, kNotesPage,
        [](CDocNotesDlg& page) {
            ASSERT_NE(page.ItemOfNote(0), nullptr);
            // The selection decides which note is answered, so it has to come before Reply.
            page.Tree().SelectItem(page.ItemOfNote(0));
            NotesTasksControl<QPushButton>(&page, kIdNotesReply)->click();
        },
        [](ModalScript& script) {
            script.Expect(kNoteDialog)
                .Run([](QWidget* modal) {
                    EXPECT_EQ(NotesTasksControl<QLineEdit>(modal, kIdNoteSubject)->text(),
                              QStringLiteral("Re: Budget"));
                    QTest::keyClicks(NotesTasksControl<QPlainTextEdit>(modal, kIdNoteText),
                                     QStringLiteral("Sent on Thursday."));
                })
                .Press(QStringLiteral("OK"));
        });

    // Alice's pages, over her own window's snapshot, show the task completed
    // and bob's reply below her note.
    ASSERT_TRUE(WaitForItems(*alice, plan, {2, 1, true}));
    {
        // The users snapshots go before the windows and their engines.
        const std::unique_ptr<NotesTasksSnapshot> tasks =
            SnapshotFor(*alice, plan, kDocPropertiesTasks, true);
        // Only viewed: no lock is taken, the page ends with Cancel and nothing is sent.
        EXPECT_EQ(RunPage<CDocTasksDlg>(*tasks, kTasksPage, false,
                                        [](CDocTasksDlg& page) {
                                            ASSERT_EQ(TaskRows(page), std::vector<int>{0});
                                            EXPECT_EQ(
                                                page.List().topLevelItem(0)->data(0, kTaskImageRole).toInt(),
                                                kTaskImageCompleted);
                                        }),
                  kIdCancel);
        const std::unique_ptr<NotesTasksSnapshot> notes =
            SnapshotFor(*alice, plan, kDocPropertiesNotes, true);
        EXPECT_EQ(RunPage<CDocNotesDlg>(
                      *notes, kNotesPage, false,
                      [](CDocNotesDlg& page) {
                          const HTREEITEM note = page.ItemOfNote(0);
                          const HTREEITEM reply = page.ItemOfNote(1);
                          ASSERT_NE(note, nullptr);
                          ASSERT_NE(reply, nullptr);
                          // A null parent marks alice's note as top level, while the reply's
                          // parent must be that very note. Column 0 holds the subject and column 1
                          // the author.
                          EXPECT_EQ(page.Tree().GetParentItem(note), nullptr);
                          EXPECT_EQ(page.Tree().GetParentItem(reply), note);
                          EXPECT_EQ(page.Tree().GetItemText(note, 1), "alice");
                          EXPECT_EQ(page.Tree().GetItemText(reply, 0), "Re: Budget");
                          EXPECT_EQ(page.Tree().GetItemText(reply, 1), "bob");
                          // The preview follows the selected note, so the reply is selected before
                          // its text is compared.
                          page.Tree().SelectItem(reply);
                          EXPECT_EQ(NotesTasksControl<QPlainTextEdit>(&page, kIdNotesPreview)->toPlainText(),
                                    QStringLiteral("Sent on Thursday."));
                      }),
                  kIdCancel);
    }

    // Neither user was asked anything through the prompter during the whole exchange.
    EXPECT_TRUE(alice->prompter.asked().empty());
    EXPECT_TRUE(bob->prompter.asked().empty());
    CloseWindow(bob);
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::notes_tasks_over_office_test
