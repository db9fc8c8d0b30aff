// The tasks page and the task dialog: the filters, the state icons against
// the clock, who may edit or remove a task, completion, recipients in
// view-only mode, removal renumbering and the dialog's refusals.
#include "item_pages_bench.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/documents/properties/doc_tasks_dlg.h"
#include "ui/documents/properties/new_task_dlg.h"
#include "ui/documents/properties/task_pictures.h"
#include "ui/documents/properties/tasks_list_ctrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vc::test::doc_tasks_dlg_test {
namespace {

// Drives the tasks page and its task dialog as real modal windows over a fixture whose task 0 is
// alice's for bob, and checks rows, buttons, icons and the stored tasks. Steps for the page and
// for the dialogs it opens are queued before DoModal blocks, and a test's body then works inside
// the page. Rows carry the index of their task, which is how filtering and renumbering are
// checked. The clock comes from the bench, so overdue and completion times are exact. Results are
// read from the metadata after the page has closed, and its Cancel doesn't undo them.
const QString kTitle = QString::fromLatin1(kTasksTitle);
const QString kTaskDialogTitle = QString::fromLatin1(kTaskTitle);

CDocTasksDlg& Page(QWidget* modal)
{
    return *static_cast<CDocTasksDlg*>(modal);
}

QPushButton* Button(QWidget* window, int id)
{
    return FindIn<QPushButton>(window, id);
}

// Queues the page's step, then those of the dialogs that body will open, and builds the page last.
// Ending through EndModal avoids the page's Cancel button, so a modified page needs no scripted
// answer.
int RunPage(ItemPagesBench& bench, const std::function<void(CDocTasksDlg&)>& body)
{
    bench.script.Expect(kTitle).Run([body](QWidget* modal) {
        body(Page(modal));
        EndModal(modal, kIdCancel);
    });
    bench.AddLaterSteps();
    CDocTasksDlg page(bench.context);
    return page.DoModal();
}

// Gives the task index stored in each row, not the row's position. With a filter on, row 0 may
// stand for task 1, and comparing these lists shows both which tasks are listed and in what order.
std::vector<int> RowIndices(const CDocTasksDlg& page)
{
    std::vector<int> indices;
    for (int row = 0; row < page.List().topLevelItemCount(); ++row)
        indices.push_back(page.List().topLevelItem(row)->data(0, kTaskIndexRole).toInt());
    return indices;
}

// The row is a position in the list as filtered now, not a task index.
int RowImage(const CDocTasksDlg& page, int row)
{
    return page.List().topLevelItem(row)->data(0, kTaskImageRole).toInt();
}

// Chooses the filter entry with the item data as a user does.
void ChooseFilter(CDocTasksDlg& page, int id, int data)
{
    auto* combo = FindIn<QComboBox>(&page, id);
    // Looks the entry up by its data, because the entries' order on screen need not follow the
    // constants.
    const int index = combo->findData(data);
    combo->setCurrentIndex(index);
    // setCurrentIndex doesn't send activated, which Qt keeps for the user's own choice, so it is
    // sent by hand.
    emit combo->activated(index);
}

// Makes the row current, which Edit and Remove then act on. It counts rows as listed, so a filter
// changes which task is meant.
void SelectRow(CDocTasksDlg& page, int row)
{
    page.List().setCurrentItem(page.List().topLevelItem(row));
}

// Two more tasks: bob's for alice (complete), and alice's for "Bob".
void AddTwoTasks(ItemPagesBench& bench)
{
    // Both start as copies of the fixture's open task, so fields not set here keep its values: the
    // second one is still assigned by alice and incomplete.
    auto by_bob = std::make_unique<CTask>(OpenTask());
    by_bob->AssignedBy = "bob";
    by_bob->Recipients = {"alice"};
    by_bob->Complete = true;
    bench.Metadata().AddTask(std::move(by_bob));
    auto for_capital_bob = std::make_unique<CTask>(OpenTask());
    // Differs from the user "bob" in case alone, to show that recipients are compared exactly.
    for_capital_bob->Recipients = {"Bob"};
    bench.Metadata().AddTask(std::move(for_capital_bob));
}

TEST(DocTasksDlg, FiltersListByExactRecipientAssignerAndCompletionWithoutMarkingThePage)
{
    // Task 0 alice for bob, open; 1 carol for bob and dave, complete; 2 bob
    // for alice, complete; 3 alice for "Bob", open. The user is bob.
    const struct
    {
        int role;
        int completion;
        // Task indices in row order. For tasks for bob that are complete, 0 and 1 are his and of
        // these just 1 is complete, giving {1}. Task 3 is for "Bob" and stays out.
        std::vector<int> listed;
    } cases[] = {
        {kAllTasks, kCompleteAndIncomplete, {0, 1, 2, 3}},
        {kTasksForYou, kCompleteAndIncomplete, {0, 1}},
        {kTasksByYou, kCompleteAndIncomplete, {2}},
        {kAllTasks, kIncompleteOnly, {0, 3}},
        {kAllTasks, kCompleteOnly, {1, 2}},
        {kTasksForYou, kCompleteOnly, {1}},
    };
    ItemPagesBench bench("bob");
    AddTwoTasks(bench);
    RunPage(bench, [&cases](CDocTasksDlg& page) {
        auto* role = FindIn<QComboBox>(&page, kIdTasksRoleFilter);
        EXPECT_EQ(role->itemText(0), QStringLiteral("All Tasks"));
        EXPECT_EQ(role->itemText(1), QStringLiteral("Tasks Assigned By You"));
        EXPECT_EQ(FindIn<QComboBox>(&page, kIdTasksCompletionFilter)->itemText(2),
                  QStringLiteral("Incomplete only"));
        for (const auto& test : cases) {
            SCOPED_TRACE(testing::Message() << test.role << " " << test.completion);
            // Both filters are set for each case, so the result doesn't depend on what the case
            // before left behind.
            ChooseFilter(page, kIdTasksRoleFilter, test.role);
            ChooseFilter(page, kIdTasksCompletionFilter, test.completion);
            EXPECT_EQ(RowIndices(page), test.listed);
        }
        // Choosing a filter changes what is shown, not the document, so it must not mark the page.
        EXPECT_FALSE(page.IsModified());
    });
}

TEST(DocTasksDlg, StateIconsFollowTheClockAndCompletionAfterOk)
{
    {
        ItemPagesBench bench("bob");
        // One minute past the due time is enough for the overdue icon.
        bench.services.clock.SetNow(kOpenTaskDue + 60);
        bench.Later([&](ModalScript& script) {
            script.Expect(kTaskDialogTitle)
                .Run([](QWidget* modal) {
                    FindIn<QCheckBox>(modal, kIdTaskCompleted)->click();
                    // Ticking the box fills in the current user as the one who completed the task.
                    EXPECT_EQ(FindIn<QLineEdit>(modal, kIdTaskCompletor)->text(), QStringLiteral("bob"));
                })
                .Press(QStringLiteral("OK"));
        });
        RunPage(bench, [](CDocTasksDlg& page) {
            EXPECT_EQ(RowImage(page, 0), kTaskImageOverdue);
            EXPECT_EQ(RowImage(page, 1), kTaskImageCompleted);
            SelectRow(page, 0);
            Button(&page, kIdTasksEdit)->click();
            // The clock is still past the due time, so completion takes precedence over being
            // overdue.
            EXPECT_EQ(RowImage(page, 0), kTaskImageCompleted);
            EXPECT_FALSE(page.List().topLevelItem(0)->text(2).isEmpty());
            EXPECT_TRUE(page.IsModified());
        });
        const CTask& task = *bench.Metadata().GetTask(0);
        EXPECT_TRUE(task.Complete);
        EXPECT_EQ(task.CompletedBy.str(), "bob");
        // Compared by calendar day, not by second, as the dialog takes the completion as a date.
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(task.CompletionTime).date(),
                  QDateTime::fromSecsSinceEpoch(kOpenTaskDue + 60).date());
    }

    ItemPagesBench early("bob");
    // Exactly at the due time the task is still open; it becomes overdue after that moment, not on
    // it.
    early.services.clock.SetNow(kOpenTaskDue);
    RunPage(early, [](CDocTasksDlg& page) { EXPECT_EQ(RowImage(page, 0), kTaskImageOpen); });
}

TEST(DocTasksDlg, ButtonsFollowTheAccessLevelAndTheUsersPartInTheTask)
{
    // Task 0 is alice's for bob.
    const struct
    {
        const char* user;
        int access;
        bool read_only;
        // Follows the access level and the user's part: bob as recipient and alice as assigner get
        // Edit, dave gets it as manager, and a reader or a read-only page gets View.
        const char* edit_caption;
        // Stricter than editing: an author-level recipient such as bob may edit but not remove,
        // while the assigner and a manager may.
        bool remove_enabled;
        bool new_enabled;
        // Not the same as the caption. For dave as manager the button reads "&Edit..." and Remove
        // works, yet the dialog opens view-only, because he neither gave nor received the task.
        bool opens_view_only;
    } cases[] = {
        {"bob", kDocAccessAuthor, false, "&Edit...", false, true, false},
        {"alice", kDocAccessAuthor, false, "&Edit...", true, true, false},
        {"dave", kDocAccessAuthor, false, "&View...", false, true, true},
        {"dave", kDocAccessManager, false, "&Edit...", true, true, true},
        {"bob", kDocAccessReader, false, "&View...", false, false, true},
        {"bob", kDocAccessManager, true, "&View...", false, false, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.user << " " << test.access << " " << test.read_only);
        ItemPagesBench bench(test.user, test.access);
        bench.context.read_only = test.read_only;
        // Queued in each case, as row 0 exists and its button opens the dialog whether it reads
        // Edit or View.
        bench.Later([&](ModalScript& script) {
            script.Expect(kTaskDialogTitle)
                .Run([&test](QWidget* modal) {
                    EXPECT_EQ(FindIn<QLineEdit>(modal, kIdTaskDescription)->isReadOnly(),
                              test.opens_view_only);
                    EXPECT_EQ(FindIn<QCheckBox>(modal, kIdTaskCompleted)->isEnabled(), !test.opens_view_only);
                })
                .Press(QStringLiteral("Cancel"));
        });
        RunPage(bench, [&test](CDocTasksDlg& page) {
            SelectRow(page, 0);
            EXPECT_EQ(Button(&page, kIdTasksEdit)->text().toStdString(), test.edit_caption);
            EXPECT_EQ(Button(&page, kIdTasksRemove)->isEnabled(), test.remove_enabled);
            EXPECT_EQ(Button(&page, kIdTasksNew)->isEnabled(), test.new_enabled);
            // The menu belongs to the caller. Its entries 1 and 2 must say the same as the Edit
            // and Remove buttons, so the two ways to a command can't disagree.
            const std::unique_ptr<QMenu> menu = page.List().MakeMenu();
            ASSERT_EQ(menu->actions().size(), 3);
            EXPECT_EQ(menu->actions()[1]->text().toStdString(), test.edit_caption);
            EXPECT_EQ(menu->actions()[2]->isEnabled(), test.remove_enabled);
            Button(&page, kIdTasksEdit)->click();
        });
    }

    ItemPagesBench empty("bob");
    empty.context.read_only = true;
    empty.ClearItems();
    RunPage(empty, [](CDocTasksDlg& page) {
        // With nothing to select the caption has two dots and the button is disabled, unlike the
        // "&View..." of a selected task.
        EXPECT_EQ(Button(&page, kIdTasksEdit)->text(), QStringLiteral("&View.."));
        EXPECT_FALSE(Button(&page, kIdTasksEdit)->isEnabled());
        EXPECT_FALSE(Button(&page, kIdTasksNew)->isEnabled());
    });
}

TEST(DocTasksDlg, ANewTaskStaysListedOutsideTheFiltersAndTheDialogRefusesWhatIsMissing)
{
    ItemPagesBench bench("alice");
    // The new task takes its due time from this clock, which makes the stored value predictable.
    bench.services.clock.SetNow(kOpenTaskDue);
    bench.Later([&](ModalScript& script) {
        script.Expect(kTaskDialogTitle)
            .Run([](QWidget* modal) {
                auto& dialog = *static_cast<CNewTaskDlg*>(modal);
                auto* tabs = FindIn<QTabWidget>(modal, kIdTaskTabs);
                EXPECT_EQ(tabs->count(), 3);
                // Moves away from the details first, so the check below proves that the refusal
                // brings the person back to the tab with the faulty field.
                tabs->setCurrentIndex(kTaskTabTime);
                FindIn<QPushButton>(modal, kIdOk)->click();
                EXPECT_EQ(dialog.LastWarning().title, QStringLiteral("Invalid Task Description"));
                EXPECT_EQ(dialog.LastWarning().text, QStringLiteral("Task description cannot be empty"));
                EXPECT_EQ(tabs->currentIndex(), kTaskTabDetails);
                QTest::keyClicks(FindIn<QLineEdit>(modal, kIdTaskDescription), QStringLiteral("Sign off"));
                FindIn<QCheckBox>(modal, kIdTaskCompleted)->click();
                // Ticking had filled in the user's name, so it has to be cleared to reach the
                // second refusal.
                FindIn<QLineEdit>(modal, kIdTaskCompletor)->clear();
                FindIn<QPushButton>(modal, kIdOk)->click();
                EXPECT_EQ(dialog.LastWarning().title, QStringLiteral("Invalid Completor"));
                EXPECT_EQ(dialog.LastWarning().text, QStringLiteral("Completor name cannot be empty"));
                // The completor stands on the time tab, so this refusal leads there and not to the
                // details.
                EXPECT_EQ(tabs->currentIndex(), kTaskTabTime);
                // Unticked again, so the task is saved as incomplete and with no name left in
                // CompletedBy.
                FindIn<QCheckBox>(modal, kIdTaskCompleted)->click();
                auto* recipients = FindIn<CszListCtrl>(modal, kIdTaskRecipients);
                ASSERT_EQ(recipients->topLevelItemCount(), 3);
                EXPECT_EQ(recipients->topLevelItem(0)->text(1), QStringLiteral("Bob Smith"));
                // A person without a full name is still listed, with that column empty.
                EXPECT_EQ(recipients->topLevelItem(2)->text(1), QString());
                // The last row is ticked before the first, yet the task stores bob and then dave:
                // recipients follow the list's order, not the order of ticking.
                recipients->topLevelItem(2)->setCheckState(0, Qt::Checked);
                recipients->topLevelItem(0)->setCheckState(0, Qt::Checked);
            })
            .Press(QStringLiteral("OK"));
    });
    RunPage(bench, [](CDocTasksDlg& page) {
        ChooseFilter(page, kIdTasksCompletionFilter, kCompleteOnly);
        EXPECT_EQ(RowIndices(page), std::vector<int>{1});
        Button(&page, kIdTasksNew)->click();
        // The new task 2 is incomplete and the filter asks for complete ones, but it stays visible
        // so that the person sees what was just added.
        EXPECT_EQ(RowIndices(page), (std::vector<int>{1, 2}));
        // Row 1 holds task 2 here. It is due exactly now, which still counts as open.
        EXPECT_EQ(RowImage(page, 1), kTaskImageOpen);
        EXPECT_TRUE(page.IsModified());
    });
    ASSERT_EQ(bench.Metadata().GetTaskCount(), 3);
    const CTask& task = *bench.Metadata().GetTask(2);
    EXPECT_EQ(task.Description.str(), "Sign off");
    EXPECT_EQ(task.AssignedBy.str(), "alice");
    EXPECT_EQ(PlainTexts(task.Recipients), (std::vector<std::string>{"bob", "dave"}));
    EXPECT_FALSE(task.Complete);
    EXPECT_TRUE(task.CompletedBy.empty());
    EXPECT_EQ(task.DueTime, kOpenTaskDue);
    // No time of day was chosen for the due date, so the flag stays 0 although DueTime itself
    // holds one.
    EXPECT_EQ(task.DueTimeOfDayGiven, 0U);
}

TEST(DocTasksDlg, CompletedFillsAndEmptiesByAndViewOnlyRecipientsCannotBeTicked)
{
    {
        ItemPagesBench bench("bob");
        // Three days of 86400 seconds after the due time, so a completion date taken from the due
        // date instead of the clock would fail the check below.
        bench.services.clock.SetNow(kOpenTaskDue + 86400 * 3);
        bench.Later([&](ModalScript& script) {
            script.Expect(kTaskDialogTitle)
                .Run([](QWidget* modal) {
                    auto* completed = FindIn<QCheckBox>(modal, kIdTaskCompleted);
                    auto* by = FindIn<QLineEdit>(modal, kIdTaskCompletor);
                    // The name can't be typed while the task is incomplete; the tick both enables
                    // the field and fills it.
                    EXPECT_FALSE(by->isEnabled());
                    completed->click();
                    EXPECT_TRUE(by->isEnabled());
                    EXPECT_EQ(by->text(), QStringLiteral("bob"));
                    EXPECT_EQ(FindIn<QDateEdit>(modal, kIdTaskCompletionDate)->date(),
                              QDateTime::fromSecsSinceEpoch(kOpenTaskDue + 86400 * 3).date());
                    completed->click();
                    // Taking the tick back empties the name, so it can't stay behind on an
                    // incomplete task.
                    EXPECT_EQ(by->text(), QString());
                })
                .Press(QStringLiteral("Cancel"));
        });
        // The discard question of the task dialog.
        bench.services.prompter.Answer(PromptAnswer::Yes);
        // Ticking twice ends where it began, but the dialog counts as edited, so its Cancel asks
        // and gets the Yes queued above.
        RunPage(bench, [](CDocTasksDlg& page) {
            SelectRow(page, 0);
            Button(&page, kIdTasksEdit)->click();
            EXPECT_FALSE(page.IsModified());
        });
        EXPECT_FALSE(bench.Metadata().GetTask(0)->Complete);
    }

    // dave neither gave nor received task 0, so the dialog opens view-only for him.
    ItemPagesBench viewer("dave");
    viewer.Later([&](ModalScript& script) {
        script.Expect(kTaskDialogTitle)
            .Run([](QWidget* modal) {
                auto* recipients = FindIn<CszListCtrl>(modal, kIdTaskRecipients);
                ASSERT_EQ(recipients->topLevelItemCount(), 3);
                EXPECT_EQ(recipients->topLevelItem(0)->checkState(0), Qt::Checked);
                // Set from code, this gets past any block on clicks, so the list has to put the
                // old state back itself. It is tried both ways: ticking an empty row and clearing
                // a ticked one.
                recipients->topLevelItem(1)->setCheckState(0, Qt::Checked);
                recipients->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
                EXPECT_EQ(recipients->topLevelItem(1)->checkState(0), Qt::Unchecked);
                EXPECT_EQ(recipients->topLevelItem(0)->checkState(0), Qt::Checked);
                FindIn<QPushButton>(modal, kIdTaskSelectAll)->click();
                // Select All must do nothing in view-only mode either, or it would be a way round
                // the check on single rows.
                EXPECT_EQ(recipients->topLevelItem(2)->checkState(0), Qt::Unchecked);
            })
            .Press(QStringLiteral("Cancel"));
    });
    RunPage(viewer, [](CDocTasksDlg& page) {
        SelectRow(page, 0);
        Button(&page, kIdTasksEdit)->click();
        EXPECT_FALSE(page.IsModified());
    });
}

TEST(DocTasksDlg, ATimeThePersonLeftAloneStaysAsStoredWhateverThePickersCanShow)
{
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    // The first day of 1600 in UTC, 135,140 days of 86400 seconds before 1970, so the value is
    // negative.
    constexpr std::int64_t kFirstOf1600 = -11'676'096'000;
    const struct
    {
        const char* name;
        std::int64_t stored;
        // With 0 the due date isn't touched at all; setting it to its own value would be a
        // different case.
        int days_moved; // what the person does to the due date
    } cases[] = {
        {"seconds the pickers do not show", kOpenTaskDue, 0},
        {"before the calendar's first day", kFirstOf1600, 0},
        {"after its last", kLargest, 0},
        {"the smallest", std::numeric_limits<std::int64_t>::min(), 0},
        {"a date the person moved on by a day", kOpenTaskDue, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemPagesBench bench("bob");
        auto stored = std::make_unique<CTask>(OpenTask());
        stored->DueTime = c.stored;
        // The task is complete, so both the due and the completion time hold the extreme value and
        // go through the dialog together.
        stored->Complete = true;
        stored->CompletedBy = "bob";
        stored->CompletionTime = c.stored;
        stored->CompletionTimeOfDayGiven = 1;
        bench.Metadata().ReplaceTask(std::move(stored), 0);
        bench.Later([&](ModalScript& script) {
            script.Expect(kTaskDialogTitle)
                .Run([&c](QWidget* modal) {
                    // A real edit makes OK write the task, so the times do pass through the
                    // dialog's saving.
                    QTest::keyClicks(FindIn<QLineEdit>(modal, kIdTaskDescription), QStringLiteral(" again"));
                    auto* due = FindIn<QDateEdit>(modal, kIdTaskDueDate);
                    // For the extreme values the picker shows some date within its own range.
                    // Touching it would turn that date into the person's choice.
                    if (c.days_moved != 0)
                        due->setDate(due->date().addDays(c.days_moved));
                })
                .Press(QStringLiteral("OK"));
        });
        RunPage(bench, [](CDocTasksDlg& page) {
            SelectRow(page, 0);
            Button(&page, kIdTasksEdit)->click();
        });
        const CTask& task = *bench.Metadata().GetTask(0);
        EXPECT_EQ(task.Description.str(), "Check totals again");
        // Holds in the last case too: moving the due date must not make the dialog rewrite the
        // completion time.
        EXPECT_EQ(task.CompletionTime, c.stored);
        EXPECT_EQ(task.CompletionTimeOfDayGiven, 1U);
        EXPECT_EQ(task.DueTimeOfDayGiven, 1U);
        if (c.days_moved == 0) {
            // Exact to the second. A value rebuilt from the pickers would lose the seconds, or be
            // forced into their range.
            EXPECT_EQ(task.DueTime, c.stored);
        } else {
            // Compared as local date and time instead of adding 86400, because a day on which the
            // clocks change is an hour shorter or longer.
            const QDateTime before = QDateTime::fromSecsSinceEpoch(c.stored);
            const QDateTime after = QDateTime::fromSecsSinceEpoch(task.DueTime);
            EXPECT_EQ(after.date(), before.date().addDays(c.days_moved));
            // Moving the date replaces the day alone; the time of day, seconds included, is
            // carried over from the stored value.
            EXPECT_EQ(after.time(), before.time());
        }
    }
}

TEST(DocTasksDlg, RemovingTheFirstOfThreeRenumbersTheRows)
{
    ItemPagesBench bench("alice", kDocAccessManager);
    // The fixture has two tasks, so this third one leaves two rows to be renumbered after the
    // removal.
    bench.Metadata().AddTask(std::make_unique<CTask>(OpenTask()));
    bench.services.prompter.Answer(PromptAnswer::Yes);
    RunPage(bench, [&bench](CDocTasksDlg& page) {
        SelectRow(page, 0);
        Button(&page, kIdTasksRemove)->click();
        // The former tasks 1 and 2 must become 0 and 1. With the old numbers kept, the last row
        // would point at index 2 in a list of two tasks.
        EXPECT_EQ(RowIndices(page), (std::vector<int>{0, 1}));
        EXPECT_EQ(bench.Metadata().GetTaskCount(), 2);
        // The text shows that the first task went and that the former task 1 moved up, which the
        // indices alone would not.
        EXPECT_EQ(page.List().topLevelItem(0)->text(0), QStringLiteral("Collect receipts"));
        EXPECT_TRUE(page.IsModified());
    });
    // One removal asks once; the size is asserted before the first question is read.
    ASSERT_EQ(bench.services.prompter.asked().size(), 1U);
    EXPECT_EQ(bench.services.prompter.asked()[0].text,
              QStringLiteral("Are you sure you want to delete the selected task?"));
}

} // namespace
} // namespace vc::test::doc_tasks_dlg_test
