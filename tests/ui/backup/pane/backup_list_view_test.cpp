// The job list: the cells of a job (progress while it runs), the job names,
// the tool tip, the filter state, the row menu, the gestures and the column
// layout kept across a rebuilt view.
#include "backup_pane_fixture.h"
#include "support/fatal_cases.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/profile/profile.h"
#include "ui/shell/commands/command_table.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace backup_list_view_test {

using vc::backup::BackupFilterStateData;
using vc::backup::BackupJobRow;
using vc::backup::CBackupListView;
using vc::test::BackupPaneFixture;
using vc::test::RunningJob;
using vc::test::SampleJob;

// Each case puts one job with id 1 into a pane of its own and compares its cells. The size cell
// takes its unit from the total: from 1024 bytes on, both numbers are divided by 1024 and cut
// down, so 2500 of 10000 bytes shows as 2/9 KB. Elapsed minutes show as hours and minutes, 125 as
// 02:05.
TEST(BackupListRows, CellsOfAJob)
{
    // The 64-bit operand matters: 4 << 30 is 2 to the power of 32, which a 32-bit int cannot hold.
    constexpr std::int64_t kFourGiB = std::int64_t{4} << 30;
    const struct
    {
        const char* what;
        BackupJobRow job;
        // The icon follows the job's local flag, 47 for a local job and 48 for a remote one;
        // running or idle makes no difference to it.
        std::int32_t image;
        std::string local, status, files, size, elapsed, last_run;
    } cases[] = {
        {"running", RunningJob(1, "Daily"), 47, "Local", "In progress", "3/10", "2/9 KB", "02:05",
         DateTimeFormat(1700000000)},
        {"small run",
         [] {
             BackupJobRow job = RunningJob(1, "Daily");
             // A total of 900 is under 1024, so both numbers stay in bytes. Zero elapsed minutes
             // still prints 00:00, because an empty cell is kept for jobs that do not run.
             job.total_bytes = 900;
             job.bytes_done = 600;
             job.elapsed_minutes = 0;
             return job;
         }(),
         47, "Local", "In progress", "3/10", "600/900 bytes", "00:00", DateTimeFormat(1700000000)},
        {"a total of 1023 bytes",
         [] {
             BackupJobRow job = RunningJob(1, "Daily");
             // The largest total still shown in bytes; one byte more and the next case switches to
             // KB.
             job.total_bytes = 1023;
             job.bytes_done = 1023;
             return job;
         }(),
         47, "Local", "In progress", "3/10", NumberFormat(1023) + "/" + NumberFormat(1023) + " bytes",
         "02:05", DateTimeFormat(1700000000)},
        {"a total of one KB",
         [] {
             BackupJobRow job = RunningJob(1, "Daily");
             // The total alone picks the unit: 1024 gives 1 KB, and the 1000 bytes done, though
             // below the limit themselves, are cut down to 0 KB.
             job.total_bytes = 1024;
             job.bytes_done = 1000;
             return job;
         }(),
         47, "Local", "In progress", "3/10", "0/1 KB", "02:05", DateTimeFormat(1700000000)},
        {"beyond 32 bits",
         [] {
             BackupJobRow job = RunningJob(1, "Daily");
             // Both counts lie past the 32-bit range, so a narrowed value would show here.
             // 4294967296 / 1024 is 4194304, and the extra 100 bytes of the total vanish in the
             // division, which makes the two sides equal.
             job.total_bytes = kFourGiB + 100;
             job.bytes_done = kFourGiB;
             return job;
         }(),
         47, "Local", "In progress", "3/10", NumberFormat(4194304) + "/" + NumberFormat(4194304) + " KB",
         "02:05", DateTimeFormat(1700000000)},
        {"before the first file",
         [] {
             BackupJobRow job = RunningJob(1, "Daily");
             // An index of -1 means no file has been reached, and the cell must show 0/10 rather
             // than the raw number.
             job.file_index = -1;
             // 1509 minutes, to show that the hours run on past a day: 25:09 and not 01:09.
             job.elapsed_minutes = 60 * 25 + 9;
             return job;
         }(),
         47, "Local", "In progress", "0/10", "2/9 KB", "25:09", DateTimeFormat(1700000000)},
        {"never ran",
         [] {
             BackupJobRow job = SampleJob(1, "Daily");
             job.last_status = "Never Run";
             // A last run time of 0 stands for no run and leaves the cell empty instead of
             // printing a date for time zero.
             job.last_run_time = 0;
             return job;
         }(),
         47, "Local", "Never Run", "", "", "", ""},
        {"remote",
         [] {
             BackupJobRow job = SampleJob(1, "Daily");
             job.local = false;
             return job;
         }(),
         48, "Remote", "Success", "", "", "", DateTimeFormat(1700000000)},
    };
    for (const auto& c : cases) {
        BackupPaneFixture f;
        f.Fill({c.job});
        ASSERT_EQ(f.Ctrl().GetRowCount(), 1) << c.what;
        // The row carries the job id as its user data, which ties a row back to its job wherever
        // sorting puts it.
        EXPECT_EQ(f.Ctrl().GetRowUserData(0), 1u) << c.what;
        EXPECT_EQ(f.Ctrl().GetItemImage(0, CBackupListView::kColJobName), c.image) << c.what;
        EXPECT_EQ(f.Cell(1, CBackupListView::kColJobName), "Daily") << c.what;
        EXPECT_EQ(f.Cell(1, CBackupListView::kColLocal), c.local) << c.what;
        EXPECT_EQ(f.Cell(1, CBackupListView::kColStatus), c.status) << c.what;
        EXPECT_EQ(f.Cell(1, CBackupListView::kColSchedule), "Every day at 02:00") << c.what;
        EXPECT_EQ(f.Cell(1, CBackupListView::kColFiles), c.files) << c.what;
        EXPECT_EQ(f.Cell(1, CBackupListView::kColSize), c.size) << c.what;
        EXPECT_EQ(f.Cell(1, CBackupListView::kColElapsedTime), c.elapsed) << c.what;
        EXPECT_EQ(f.Cell(1, CBackupListView::kColLastRunTime), c.last_run) << c.what;
    }
}

// SetJobRow is keyed by job id: a second write for id 5 replaces the whole row, so the progress of
// the earlier write must not linger. The names come back in the order of the displayed rows, not
// in the order of insertion or of ids.
TEST(BackupListRows, AJobWrittenAgainKeepsItsRowAndTheNamesFollowTheRows)
{
    BackupPaneFixture f;
    // Weekly goes in first and has the lower id, so only sorting by name can put Daily ahead of it
    // below.
    f.Fill({RunningJob(5, "Weekly"), SampleJob(9, "Daily")});
    // The run ended: its progress goes.
    f.Fill({SampleJob(5, "Weekly")});
    ASSERT_EQ(f.Ctrl().GetRowCount(), 2);
    EXPECT_EQ(f.Cell(5, CBackupListView::kColStatus), "Success");
    EXPECT_EQ(f.Cell(5, CBackupListView::kColFiles), "");
    // The stale entry shows that GetJobNames replaces the caller's list and does not append to it.
    QStringList names{QStringLiteral("stale")};
    f.List().GetJobNames(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Daily"), QStringLiteral("Weekly")}));

    f.pane.ClearList();
    // The list still holds two names from the call above, so an empty result also proves that it
    // is cleared when there are no rows.
    f.List().GetJobNames(names);
    EXPECT_TRUE(names.isEmpty());
}

// Name, status and schedule are in both tips, while the progress lines and the last run time
// appear only when their cells have text. The idle remote job therefore gets three lines and the
// running one seven.
TEST(BackupListToolTip, TheFixedLinesAndTheCellsThatAreNotEmpty)
{
    BackupPaneFixture f;
    BackupJobRow idle = SampleJob(1, "Daily");
    idle.local = false;
    idle.last_status = "Never Run";
    idle.last_run_time = 0;
    f.Fill({idle, RunningJob(2, "Weekly")});
    QString tip;
    // The row is looked up by id because sorting decides its place. The two calls pass different
    // columns, 3 and 0, and both get the tip of the whole row.
    f.List().GetToolTipText(f.List().FindRowOf(1), 3, tip);
    EXPECT_EQ(tip, QStringLiteral("Job Name: Daily (Remote)\n"
                                  "Status: Never Run\n"
                                  "Schedule: Every day at 02:00"));
    f.List().GetToolTipText(f.List().FindRowOf(2), 0, tip);
    EXPECT_EQ(tip, QStringLiteral("Job Name: Weekly (Local)\n"
                                  "Status: In progress\n"
                                  "Schedule: Every day at 02:00\n"
                                  "Files: 3/10\n"
                                  "Size: 2/9 KB\n"
                                  "Elapsed Time: 02:05\n"
                                  "Last Run Time: %1")
                       .arg(QString::fromStdString(DateTimeFormat(1700000000))));
    // With two rows, -1 lies before the first and 2 just past the last. Both must empty the
    // caller's string, or the tip of another row would stay on show.
    for (const int outside : {-1, 2}) {
        QString none = QStringLiteral("stale");
        f.List().GetToolTipText(outside, 0, none);
        EXPECT_TRUE(none.isEmpty()) << outside;
    }
}

// Saves the selection through the pane, then restores hand-made states in which some or all of the
// ids have no row. Such ids are skipped silently; the rest are selected and one of them becomes
// the current row.
TEST(BackupListState, RestoringSelectsTheJobsThatStillHaveRows)
{
    BackupPaneFixture f;
    f.pane.show();
    f.Fill({SampleJob(1, "A"), SampleJob(2, "B"), SampleJob(3, "C")});
    // Selected as 3, 1 but saved as 1, 3: the saved ids do not keep the order in which they were
    // selected.
    f.List().SelectRows({3, 1});
    std::unique_ptr<vc::shell::FilterStateData> saved = f.pane.GetFilterStateData();
    auto* own = dynamic_cast<BackupFilterStateData*>(saved.get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->top_index, 0);
    EXPECT_EQ(own->selected_ids, (std::vector<std::int64_t>{1, 3}));

    const struct
    {
        const char* what;
        std::vector<std::int64_t> ids;
        std::vector<std::int64_t> selected;
        // 0 means that the current row is not checked, as when nothing could be selected. For the
        // ids 3, 7, 1 the current row is that of 3, the first id in the saved list.
        std::int64_t current;
    } cases[] = {
        {"all gone", {7, 8}, {}, 0},
        {"some gone", {3, 7, 1}, {1, 3}, 3},
    };
    for (const auto& c : cases) {
        // Starts each case with nothing selected, so that the result comes from the restored state
        // alone.
        f.Ctrl().clearSelection();
        BackupFilterStateData state;
        // The state has to carry a backup filter's id; the death test below shows that 201 is
        // fatal.
        state.filter_id = 301;
        state.top_index = 5; // beyond the rows: no scrolling
        state.selected_ids = c.ids;
        f.pane.SetFilterStateData(state);
        std::vector<std::int64_t> selected;
        f.pane.GetSelectedObjectIDs(selected);
        EXPECT_EQ(selected, c.selected) << c.what;
        if (c.current != 0)
            EXPECT_EQ(f.Ctrl().currentIndex().row(), f.List().FindRowOf(c.current)) << c.what;
    }
}

// The fixture always supplies a host, so this case builds the bare pane itself. It is a plain
// function because the case table takes its address.
void InitializeWithoutHost()
{
    vc::backup::CBackupView pane;
    pane.Initialize(nullptr);
}

// GoogleTest runs suites whose names end in DeathTest before the others, hence the separate suite
// name.
TEST(BackupListStateDeathTest, MisusesAreFatal)
{
    // The first two cases differ from a valid restore in one thing each: the right type with
    // filter 201, then filter 301 with the base class instead of the backup state. The last string
    // names the method that must report the misuse.
    static const vc::test::FatalCase cases[] = {
        {"a messages filter", &vc::test::RestoreStateOf<BackupPaneFixture, BackupFilterStateData, 201>,
         "CBackupListView::SetFilterStateData"},
        {"not a backup state", &vc::test::RestoreStateOf<BackupPaneFixture, vc::shell::FilterStateData, 301>,
         "CBackupListView::SetFilterStateData"},
        {"no controller", &InitializeWithoutHost, "CBackupView::Initialize"},
    };
    vc::test::expect_fatal_cases(cases);
}

// The row menu is a wrapper whose first entry holds the real popup, so the items, the default and
// the enabling are all checked on that submenu.
TEST(BackupListMenu, CreateAboveTheWindowsBackupLabelsWithEditAsDefault)
{
    BackupPaneFixture f;
    std::unique_ptr<OwMenu> menu = f.List().MakeRowMenu();
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("&Backup Right Button"));
    auto* popup = qobject_cast<OwMenu*>(menu->actions().first()->menu());
    ASSERT_NE(popup, nullptr);
    std::vector<std::pair<std::uint32_t, QString>> items;
    // Separators are entered as id 0 with empty text, which lets one comparison cover the items,
    // their order and the grouping.
    for (const QAction* action : popup->actions())
        items.emplace_back(OwMenu::CommandIdOf(action), action->isSeparator() ? QString() : action->text());
    const std::vector<std::pair<std::uint32_t, QString>> expected{
        {32868, QStringLiteral("&Create New Backup Job")},
        {0, QString()},
        {32829, QStringLiteral("&Edit...")},
        {32772, QStringLiteral("&View Report...")},
        {0, QString()},
        {32869, QStringLiteral("&Delete")}};
    EXPECT_EQ(items, expected);
    // The same labels are looked up in the command table by id, so a label changed in only one of
    // the two places fails here.
    for (const auto& [id, label] : expected) {
        if (id != 0)
            EXPECT_EQ(label.toStdString(),
                      vc::shell::CommandLabelOf(vc::shell::FindCommandRow(static_cast<int>(id))->text).label);
    }
    ASSERT_NE(popup->defaultAction(), nullptr);
    EXPECT_EQ(OwMenu::CommandIdOf(popup->defaultAction()), 32829u);
    // Without the window's enabling every item shows disabled as the menu opens.
    emit popup->aboutToShow();
    // The signal was sent by hand, so the items are in the state a user would see on opening;
    // separators have no command to enable.
    for (const QAction* action : popup->actions()) {
        if (!action->isSeparator())
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
}

// Walks through the four places a menu can open: the list's corner with no selection, inside the
// selected row, at the top visible row when the selected one is scrolled away, and at the mouse.
TEST(BackupListMenu, TheMenuOpensAtTheSelectedOrTopVisibleRowAndWithoutSelectionAtTheListsCorner)
{
    BackupPaneFixture f;
    f.pane.show();
    std::vector<BackupJobRow> jobs;
    // Sixty rows overflow the pane, so it can scroll. Adding 100 gives every name three digits,
    // which makes the order by text equal the order by id: id 2 sits in row 1.
    for (std::int64_t id = 1; id <= 60; ++id)
        jobs.push_back(SampleJob(id, "Job " + std::to_string(100 + id)));
    f.Fill(jobs);
    std::vector<QPoint> shown;
    // The tracker receives the point in place of a popup on screen, so the test can compare
    // positions without a menu waiting for input.
    f.List().SetMenuTracker([&shown](OwMenu&, const QPoint& point) { shown.push_back(point); });
    CVellumListCtrl& list = f.Ctrl();
    const auto menu_key = [&list] {
        // Both points are null, so the place of the menu has to come from the list's own state and
        // not from the event.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(&list, &key);
    };

    // Create New Backup Job needs no row.
    menu_key();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.back(), list.viewport()->mapToGlobal(QPoint(0, 0)));
    shown.clear();

    f.List().SelectRows({2});
    menu_key();
    ASSERT_EQ(shown.size(), 1u);
    const QRect second = list.visualRect(list.model()->index(1, 0));
    // The menu opens half a row height to the right and down from the row's corner; a row 20
    // pixels high gives an offset of 10, 10.
    const int half = second.height() / 2;
    EXPECT_EQ(shown.back(), list.viewport()->mapToGlobal(second.topLeft() + QPoint(half, half)));

    list.scrollToBottom();
    const QModelIndex top = list.indexAt(QPoint(0, 0));
    ASSERT_TRUE(top.isValid());
    // Row 1 is the selected one. If it were still visible, the menu would rightly open there and
    // the next check would test the wrong branch.
    ASSERT_GT(top.row(), 1) << "the selected row is scrolled away";
    menu_key();
    ASSERT_EQ(shown.size(), 2u);
    // The top visible row is only a substitute for the selected one, and its corner is used
    // without the half-row offset.
    EXPECT_EQ(shown.back(), list.viewport()->mapToGlobal(list.visualRect(top).topLeft()));

    const QPoint on_row = list.visualRect(top).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, on_row, list.viewport()->mapToGlobal(on_row));
    QApplication::sendEvent(list.viewport(), &click);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown.back(), list.viewport()->mapToGlobal(on_row));
}

TEST(BackupListGestures, DoubleClickTabAndSelectionReachTheController)
{
    BackupPaneFixture f;
    f.pane.show();
    f.Fill({SampleJob(4, "A"), SampleJob(6, "B")});
    // Nothing selected: no job to edit.
    emit f.Ctrl().doubleClicked(f.Ctrl().model()->index(0, 2));
    EXPECT_TRUE(f.area.edited.empty());

    // Filling the list may already have updated the status text, so only the growth after the
    // selection counts.
    const int before = f.area.status_updates;
    f.List().SelectRows({6});
    EXPECT_GT(f.area.status_updates, before);
    // The controller must get job id 6, not the row number; the clicked column plays no part in
    // it.
    emit f.Ctrl().doubleClicked(f.Ctrl().model()->index(f.List().FindRowOf(6), 2));
    EXPECT_EQ(f.area.edited, std::vector<std::int64_t>{6});

    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&f.Ctrl(), &tab);
    EXPECT_EQ(f.host.tree_focus, 1);
}

// The first pane starts from the defaults and is changed, the second must come up with those
// changes. The profile is the only thing that passes between them.
TEST(BackupListLayout, TheColumnsComeBackAfterTheViewIsRebuilt)
{
    const QString section = QStringLiteral("Backup Type Settings");
    const QString entry = QStringLiteral("Backup List");
    // Empties the stored layout first, since one left by an earlier run would hide the default
    // widths and sorting checked below.
    Profile().WriteProfileBinary(section, entry, {});
    {
        BackupPaneFixture f;
        QHeaderView& header = *f.Ctrl().header();
        ASSERT_EQ(header.count(), CBackupListView::kColumnCount);
        const QStringList titles{"Job Name", "Local", "Status",       "Schedule",
                                 "Files",    "Size",  "Elapsed Time", "Last Run Time"};
        const int widths[] = {150, 100, 100, 250, 100, 300, 100, 150};
        for (int column = 0; column < header.count(); ++column) {
            EXPECT_EQ(f.Ctrl().ListModel()->headerData(column, Qt::Horizontal).toString(), titles[column]);
            // Only the job name column has an icon in its header.
            EXPECT_EQ(f.Ctrl().ListModel()->headerData(column, Qt::Horizontal, Qt::DecorationRole).isValid(),
                      column == CBackupListView::kColJobName)
                << column;
            // The last column may stretch to the pane's edge.
            if (column + 1 < header.count())
                EXPECT_EQ(header.sectionSize(column), widths[column]) << column;
        }
        EXPECT_EQ(f.Ctrl().GetSortColumn(), CBackupListView::kColJobName);
        EXPECT_TRUE(f.Ctrl().GetSortAscending());
        // Changes one thing of each kind: a width, a position and the sorting. moveSection takes
        // visual positions, so the column constant fits only because no column has been moved yet.
        header.resizeSection(CBackupListView::kColSchedule, 177);
        header.moveSection(CBackupListView::kColLastRunTime, 1);
        f.Ctrl().SortAndDisplay(CBackupListView::kColStatus, false);
    }
    // The first pane is destroyed by now, so the layout has to be in the profile before the second
    // one is built.
    ASSERT_TRUE(Profile().GetProfileBinary(section, entry).has_value());
    {
        BackupPaneFixture f;
        const QHeaderView& header = *f.Ctrl().header();
        EXPECT_EQ(header.sectionSize(CBackupListView::kColSchedule), 177);
        EXPECT_EQ(header.visualIndex(CBackupListView::kColLastRunTime), 1);
        EXPECT_EQ(f.Ctrl().GetSortColumn(), CBackupListView::kColStatus);
        EXPECT_FALSE(f.Ctrl().GetSortAscending());
    }
    // Leaves no changed layout behind for other tests that build this pane.
    Profile().WriteProfileBinary(section, entry, {});
}

} // namespace backup_list_view_test
