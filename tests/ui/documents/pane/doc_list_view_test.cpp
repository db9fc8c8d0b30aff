// The documents list: its columns, rows written only when they change,
// the tool tip, double clicks, the rename in place, the filter state and the
// row menu.
#include "doc_pane_fixture.h"
#include "support/fatal_cases.h"

#include "ui/components/list/list_display.h"
#include "ui/components/list/vellum_list_model.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/profile/profile.h"
#include "ui/documents/pane/doc_row_cells.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace doc_list_view_test {

using vc::documents::CDocListView;
using vc::documents::DocFilterStateData;
using vc::test::DocPaneFixture;
using vc::test::SampleRow;
namespace cols = vc::documents;

// Checks the documents list through a pane fixture with a recording host: records go in with Fill
// or FillRow, and the tests read back cells, images, tool tips, selection and the calls the host
// received. FillRow compares a record with the row shown and marks the list changed only if it
// writes; Redisplay then completes the update. Selection is set by document id and read back in
// row order. Commands, renames and the enabling of menu items are left to the host, so the tests
// check what it was told or asked. Most cases build a new fixture, so that no rows or recorded
// calls carry over.
TEST(DocListColumns, TheTimestampColumnNeedsExactlyTrue)
{
    const struct
    {
        const char* value; // nullptr: absent
        int columns;
    } cases[] = {{nullptr, 17}, {"True", 17}, {"true", 18}};
    // The absent case has to run first: the later ones write the setting, and it outlasts the
    // fixture. The comparison is case-sensitive, so "True" still gives 17 columns and only "true"
    // adds the eighteenth.
    for (const auto& c : cases) {
        if (c.value != nullptr)
            Profile().WriteProfileString(QStringLiteral("Main Window Settings"),
                                         QStringLiteral("Show Timestamp Column"), QString::fromUtf8(c.value));
        DocPaneFixture f;
        EXPECT_EQ(f.Ctrl().ListModel()->columnCount(), c.columns) << (c.value ? c.value : "absent");
        EXPECT_EQ(f.Ctrl().GetSortColumn(), 0);
        EXPECT_TRUE(f.Ctrl().GetSortAscending());
    }
}

TEST(DocListColumns, TheLayoutIsSavedAndLoadedBack)
{
    {
        // This fixture has to be gone before the next one is built: the second reads the width of
        // 222 and the descending sort by status that the first left in the stored settings.
        DocPaneFixture f;
        f.Ctrl().header()->resizeSection(cols::kColFolder, 222);
        f.Ctrl().SortAndDisplay(cols::kColStatus, false);
    }
    DocPaneFixture f;
    EXPECT_EQ(f.Ctrl().header()->sectionSize(cols::kColFolder), 222);
    EXPECT_EQ(f.Ctrl().GetSortColumn(), cols::kColStatus);
    EXPECT_FALSE(f.Ctrl().GetSortAscending());
}

// ---- FillRow ----

TEST(DocListFillRow, CellsFollowTheRecord)
{
    struct Case
    {
        const char* what;
        void (*edit)(DocumentRowData&);
        int column;
        std::int32_t image; // kCheckText: compare text instead
        const char* text;
    };
    // An image of -1 already means a cell without an image, so the marker must be a number that no
    // case expects as an image.
    constexpr std::int32_t kCheckText = -100;
    // The unread bit alone shows no tasks image: it only alters the image of a state that is not
    // zero. A flag kind of 6 gives no image either, while 3 gives image 25.
    const Case cases[] = {
        {"no extension", [](DocumentRowData& r) { r.name = "report"; }, cols::kColType, kCheckText, "File"},
        {"trailing dot", [](DocumentRowData& r) { r.name = "report."; }, cols::kColType, kCheckText, "File"},
        {"unknown extension", [](DocumentRowData& r) { r.name = "x.zzq"; }, cols::kColType, kCheckText,
         "ZZQ File"},
        {"folders", [](DocumentRowData&) {}, cols::kColFolder, kCheckText, "Reports\\2024"},
        {"flag 3", [](DocumentRowData& r) { r.flag_kind = 3; }, cols::kColFlag, 25, nullptr},
        {"flag 6", [](DocumentRowData& r) { r.flag_kind = 6; }, cols::kColFlag, -1, nullptr},
        {"tasks 2 unread", [](DocumentRowData& r) { r.tasks_state = 2 | DocumentRowData::kUnreadBit; },
         cols::kColTasks, 10, nullptr},
        {"tasks 3", [](DocumentRowData& r) { r.tasks_state = 3; }, cols::kColTasks, 44, nullptr},
        {"no tasks, unread bit", [](DocumentRowData& r) { r.tasks_state = DocumentRowData::kUnreadBit; },
         cols::kColTasks, -1, nullptr},
        {"notes unread", [](DocumentRowData& r) { r.notes_state = 1 | DocumentRowData::kUnreadBit; },
         cols::kColNotes, 12, nullptr},
        {"locked here",
         [](DocumentRowData& r) {
             r.locked = true;
             // Only this field separates the two lock images: with it the cell shows 13, without
             // it 5.
             r.locked_here = true;
         },
         cols::kColLockedBy, 13, nullptr},
        {"locked elsewhere", [](DocumentRowData& r) { r.locked = true; }, cols::kColLockedBy, 5, nullptr},
        {"upload running",
         [](DocumentRowData& r) {
             r.upload_pending = true;
             r.upload_progress = 0.5;
         },
         cols::kColTotalSize, 41, nullptr},
        {"upload waiting",
         [](DocumentRowData& r) {
             r.upload_pending = true;
             // The sign tells a waiting upload from a running one: -0.5 gives image 42, while 0.5
             // above gives 41.
             r.upload_progress = -0.5;
         },
         cols::kColTotalSize, 42, nullptr},
        {"download waiting",
         [](DocumentRowData& r) {
             r.download_pending = true;
             r.download_size = 10;
         },
         cols::kColDownloadSize, 40, nullptr},
        {"working file", [](DocumentRowData& r) { r.working_file = true; }, cols::kColWorkingFile, 30,
         nullptr},
    };
    for (const Case& c : cases) {
        DocPaneFixture f;
        DocumentRowData row = SampleRow(7);
        c.edit(row);
        f.Fill({row});
        ASSERT_EQ(f.Ctrl().GetRowCount(), 1);
        if (c.image == kCheckText)
            EXPECT_EQ(f.Ctrl().GetItemText(0, c.column), c.text) << c.what;
        else
            EXPECT_EQ(f.Ctrl().GetItemImage(0, c.column), c.image) << c.what;
    }
}

TEST(DocListFillRow, ADownloadSizeOfZeroShowsNothing)
{
    DocPaneFixture f;
    DocumentRowData row = SampleRow(7);
    row.download_size = 0;
    f.Fill({row});
    // A size of -1 is the cell's "no value", which displays as empty text. A stored 0 would be
    // shown as a size, and the tool tip would gain a line for it.
    EXPECT_EQ(f.Ctrl().GetItemSize(0, cols::kColDownloadSize), -1);
    EXPECT_EQ(f.Ctrl().ListModel()->DisplayText(0, cols::kColDownloadSize), QString());
    QString tip;
    f.List().GetToolTipText(0, 0, tip);
    EXPECT_FALSE(tip.contains(QStringLiteral("Download Size"))) << tip.toStdString();
}

TEST(DocListFillRow, UnchangedValuesLeaveTheRowAlone)
{
    // Progress counts as changed from a thousandth on: from 0.5 to 0.5004 is a step of 0.0004 and
    // is ignored, while 0.502 is a step of 0.002 and is written. A new status or lock holder does
    // not cause a write by itself.
    const struct
    {
        const char* what;
        void (*edit)(DocumentRowData&);
        bool writes;
    } cases[] = {
        {"the same record", [](DocumentRowData&) {}, false},
        {"progress below a thousandth", [](DocumentRowData& r) { r.download_progress = 0.5004; }, false},
        {"status only", [](DocumentRowData& r) { r.status = QStringLiteral("Draft"); }, false},
        {"lock holder only", [](DocumentRowData& r) { r.lock_holder = QStringLiteral("carol"); }, false},
        {"progress by a thousandth", [](DocumentRowData& r) { r.download_progress = 0.502; }, true},
        {"bold", [](DocumentRowData& r) { r.bold = true; }, true},
        {"folder", [](DocumentRowData& r) { r.folders = {QStringLiteral("Other")}; }, true},
    };
    for (const auto& c : cases) {
        DocPaneFixture f;
        DocumentRowData row = SampleRow(7);
        row.download_pending = true;
        row.download_progress = 0.5;
        f.Fill({row, SampleRow(8, QStringLiteral("b.txt"))});
        // Filling must have resumed the redraw, or the check after FillRow could not tell who
        // suspended it.
        ASSERT_FALSE(f.Ctrl().IsRedrawSuspended());
        DocumentRowData again = row;
        c.edit(again);
        // FillRow is called without the closing Redisplay, so that the changed-row mark and the
        // suspended redraw are still there to be seen.
        f.pane.FillRow(again);
        EXPECT_EQ(f.Ctrl().GetChangedRowMark() != CVellumListCtrl::kNoRowChanged, c.writes) << c.what;
        EXPECT_EQ(f.Ctrl().IsRedrawSuspended(), c.writes) << c.what;
        if (!c.writes) {
            // The status-only case passes "Draft", yet the cell stays empty, which shows that the
            // whole row was skipped and not just its mark.
            EXPECT_EQ(f.Ctrl().GetItemText(f.pane.FindRow(7), cols::kColStatus), "") << c.what;
        }
        // Ends the update that a write began. Two rows afterwards mean the record for id 7 went
        // into its existing row and was not appended.
        f.pane.Redisplay();
        EXPECT_EQ(f.Ctrl().GetRowCount(), 2) << c.what;
    }
}

TEST(DocListFillRow, TextsBeyondAsciiAreKeptAndComparedAlike)
{
    DocPaneFixture f;
    DocumentRowData row = SampleRow(7, QStringLiteral("Übersicht é.txt"));
    row.folders = {QStringLiteral("Größe"), QStringLiteral("2024")};
    row.modifier = QStringLiteral("zoë");
    f.Fill({row});
    EXPECT_EQ(f.Ctrl().GetItemText(0, cols::kColName), "Übersicht é.txt");
    EXPECT_EQ(f.Ctrl().GetItemText(0, cols::kColFolder), "Größe\\2024");
    EXPECT_EQ(f.Ctrl().GetItemText(0, cols::kColModifiedBy), "zoë");
    // The same record again must compare equal to the stored texts. If the two sides were encoded
    // differently, each refresh would rewrite rows with such names.
    f.pane.FillRow(row);
    EXPECT_EQ(f.Ctrl().GetChangedRowMark(), CVellumListCtrl::kNoRowChanged);
}

// ---- tool tip ----

TEST(DocListToolTip, ShowsEveryLineOfTheRow)
{
    DocPaneFixture f;
    DocumentRowData row = SampleRow(7);
    // Bold stands for an unread version, so together with the unread bit of the notes it yields
    // "Unread: version(s), note(s)".
    row.bold = true;
    row.notes_state = 1 | DocumentRowData::kUnreadBit;
    row.locked = true;
    row.locked_here = true;
    row.lock_holder = QStringLiteral("alice");
    row.download_pending = true;
    row.download_size = 512;
    row.download_progress = 0.25;
    row.upload_pending = true;
    row.upload_progress = 0.5;
    // The resumed part is a fraction of the whole, like the progress: 0.125 is printed as "12.5%
    // resumed" beside the 50.0%.
    row.upload_resumed_from = 0.125;
    row.status = QStringLiteral("Draft");
    f.Fill({row});
    QString tip;
    // Asked for column 3, the list still describes the whole row; the other tests ask for column 0
    // and look for their lines in the same way.
    f.List().GetToolTipText(0, 3, tip);
    // Formatted by the list's own function, so the expected text holds in any time zone. The
    // number has to equal the modification time that SampleRow sets.
    const QString date = QString::fromStdString(ListValueText(ColumnDateTime, 1700000000, 0));
    const QString expected = QStringLiteral("Document Name: report.txt\n"
                                            "Unread: version(s), note(s)\n"
                                            "Type: %1\n"
                                            "Locked By: alice (local)\n"
                                            "Total Size: 2 KB\n"
                                            "Download Size: 512 bytes\n"
                                            "Download: 25.0%\n"
                                            "Upload: 50.0% (12.5% resumed)\n"
                                            "Access Level: Manager\n"
                                            "Folder: Reports\\2024\n"
                                            "Last Modified: %2\n"
                                            "Modified By: bob\n"
                                            "Status: Draft")
                                 .arg(QString::fromStdString(f.Ctrl().GetItemText(0, cols::kColType)), date);
    EXPECT_EQ(tip.toStdString(), expected.toStdString());
}

TEST(DocListToolTip, ProgressBelowOneNeverReadsAHundred)
{
    const struct
    {
        double progress;
        // The percentage is cut, not rounded, to one decimal: 0.9996 is 99.96%, which rounding
        // would turn into 100.0% before the transfer is complete.
        const char* text;
    } cases[] = {{1.0, "Download: 100.0%"}, {0.9996, "Download: 99.9%"}, {0.5, "Download: 50.0%"}};
    for (const auto& c : cases) {
        DocPaneFixture f;
        DocumentRowData row = SampleRow(7);
        row.download_pending = true;
        row.download_progress = c.progress;
        f.Fill({row});
        QString tip;
        f.List().GetToolTipText(0, 0, tip);
        // The tip is split into lines so that the text has to match a whole line and not a part of
        // one.
        EXPECT_TRUE(tip.split(QLatin1Char('\n')).contains(QString::fromUtf8(c.text))) << c.progress << "\n"
                                                                                      << tip.toStdString();
    }
}

// ---- double click ----

TEST(DocListDoubleClick, TheCellDecidesTheCommand)
{
    // A cell with an image opens what the image stands for; the same cell without one falls back
    // to the default command. The name column gives the default even when other cells of its row
    // have images.
    const struct
    {
        int column;
        bool with_image;
        const char* call;
    } cases[] = {
        {cols::kColTasks, true, "tasks"},
        {cols::kColTasks, false, "default"},
        {cols::kColNotes, true, "notes"},
        {cols::kColNotes, false, "default"},
        {cols::kColFlag, true, "flag"},
        {cols::kColFlag, false, "default"},
        {cols::kColUnreadShareList, true, "sharelist"},
        {cols::kColLockedBy, true, "lock"},
        {cols::kColLockedBy, false, "default"},
        {cols::kColName, true, "default"},
        {cols::kColStatus, false, "default"},
    };
    for (const auto& c : cases) {
        DocPaneFixture f;
        DocumentRowData row = SampleRow(7);
        // All image cases share these values, so only the clicked column decides which command
        // comes out.
        if (c.with_image) {
            row.tasks_state = 2;
            row.notes_state = 1;
            row.flag_kind = 1;
            row.unread_share_list = true;
            row.locked = true;
        }
        f.Fill({row});
        // Emitting the signal names the cell directly, so the test needs no visible row and no
        // mouse position.
        emit f.Ctrl().doubleClicked(f.Ctrl().model()->index(0, c.column));
        EXPECT_EQ(f.host.calls, std::vector<std::string>{c.call}) << c.column << " " << c.with_image;
    }
}

// ---- rename in place ----

QLineEdit* OpenEditor(DocPaneFixture& f)
{
    // Shows the pane and selects the row before asking for the editor. The result is null if the
    // list refuses the edit, which the permission test relies on.
    f.pane.show();
    f.pane.SelectRows({7});
    if (!f.Ctrl().EditLabel(0))
        return nullptr;
    // Qt's item views make an open editor a child of their viewport, so it is searched for there.
    return f.Ctrl().viewport()->findChild<QLineEdit*>();
}

TEST(DocListRename, BeginNeedsPropertiesAndPermission)
{
    const struct
    {
        bool properties;
        bool permission;
        bool opens;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        DocPaneFixture f;
        f.Fill({SampleRow(7)});
        f.host.properties_enabled = c.properties;
        f.host.may_modify = c.permission;
        EXPECT_EQ(OpenEditor(f) != nullptr, c.opens) << c.properties << c.permission;
        EXPECT_EQ(f.pane.IsLabelEditing(), c.opens);
        EXPECT_EQ(f.pane.HasFocus(), c.opens);
        // With properties enabled the host is asked about id 7 even when the permission then
        // refuses the edit. The case without properties makes no claim about this request.
        if (c.properties) {
            EXPECT_EQ(f.host.metadata_asked, std::vector<std::int64_t>{7});
        }
    }
}

TEST(DocListRename, TheTrimmedNameGoesToPropertiesAndTheCellKeepsItsText)
{
    // Only a name that is not blank after trimming and is confirmed with Return reaches the host:
    // " New " is sent as "New", while three spaces or Escape send nothing.
    const struct
    {
        const char* typed;
        int key;
        std::vector<QString> renames;
    } cases[] = {
        {" New ", Qt::Key_Return, {QStringLiteral("New")}},
        {"   ", Qt::Key_Return, {}},
        {"Other", Qt::Key_Escape, {}},
    };
    for (const auto& c : cases) {
        DocPaneFixture f;
        f.Fill({SampleRow(7)});
        QLineEdit* editor = OpenEditor(f);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QStringLiteral("report.txt"));
        editor->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(editor, static_cast<Qt::Key>(c.key));
        // Runs pending events first, so that a commit or close queued by the key press has
        // happened before the checks.
        QApplication::processEvents();
        EXPECT_EQ(f.host.renames, c.renames) << c.typed;
        EXPECT_FALSE(f.pane.IsLabelEditing());
        // Even an accepted rename leaves the old text in the cell. The new name goes to the host
        // alone, and the list shows it once a changed record is filled in.
        EXPECT_EQ(f.Ctrl().GetItemText(0, cols::kColName), "report.txt");
    }
}

// ---- filter state ----

TEST(DocListFilterState, RoundTripSkipsVanishedRows)
{
    DocPaneFixture f;
    f.Fill({SampleRow(7, "a.txt"), SampleRow(8, "b.txt"), SampleRow(9, "c.txt")});
    // Selected as 9, 7 but stored as 7, 9: the ids are collected in row order, not in the order of
    // the request.
    f.pane.SelectRows({9, 7});
    std::unique_ptr<vc::shell::FilterStateData> state = f.pane.GetFilterStateData();
    auto* documents = dynamic_cast<DocFilterStateData*>(state.get());
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(documents->selected_ids, (std::vector<std::int64_t>{7, 9}));

    const std::uint32_t filters[] = {102, 1100, 1234};
    for (const std::uint32_t filter : filters) {
        // One saved state is restored under several filter ids, all of which the documents list
        // accepts; the death test below uses 201, which it refuses.
        state->filter_id = filter;
        // Emptying drops the selection too, so whatever is selected afterwards comes from the
        // restored state. Id 7 has no row by then and has to be skipped without an error.
        f.pane.EmptyList();
        f.Fill({SampleRow(8, "b.txt"), SampleRow(9, "c.txt")}); // 7 is gone
        f.pane.SetFilterStateData(*state);
        std::vector<std::int64_t> selected;
        f.pane.GetSelectedObjectIDs(selected);
        EXPECT_EQ(selected, std::vector<std::int64_t>{9}) << filter;
        EXPECT_EQ(f.Ctrl().currentIndex().row(), f.pane.FindRow(9)) << "the first found id is focused";
    }
}

TEST(DocListFilterState, ALargeSelectionComesBackInOneChangeAsRunsOfRows)
{
    DocPaneFixture f;
    std::vector<DocumentRowData> rows;
    // Padding the number to three digits keeps the order by name equal to the order by id ("doc
    // 002" before "doc 010"), so consecutive ids are neighbouring rows and form one run.
    for (int id = 1; id <= 300; ++id)
        rows.push_back(SampleRow(id, QStringLiteral("doc %1.txt").arg(id, 3, 10, QLatin1Char('0'))));
    f.Fill(rows);
    // A block, scattered rows and an id without a row, in no order.
    std::vector<std::int64_t> ids{404};
    // Descending, so the first id that has a row is 299. The focus check at the end would fail if
    // the topmost selected row were taken instead.
    for (std::int64_t id = 299; id >= 150; --id)
        ids.push_back(id);
    for (std::int64_t id = 1; id <= 60; id += 3)
        ids.push_back(id);
    std::vector<std::int64_t> expected;
    for (const std::int64_t id : ids)
        if (id != 404)
            expected.push_back(id);
    // The list reports ids in row order, which here is ascending order, so the expected ids are
    // sorted to match.
    std::sort(expected.begin(), expected.end());

    const int status_before = f.host.status_requests;
    f.pane.SelectRows(ids);
    EXPECT_LE(f.host.status_requests - status_before, 2)
        << "the selection changes once or twice, not per row";
    // Ids 150 to 299 form one run, and 1, 4, ... 58 are 20 single rows, which makes 21 ranges for
    // 170 rows.
    EXPECT_EQ(f.Ctrl().selectionModel()->selection().size(), 21) << "one range per run of rows";
    std::vector<std::int64_t> selected;
    f.pane.GetSelectedObjectIDs(selected);
    EXPECT_EQ(selected, expected);
    EXPECT_EQ(f.pane.SelectedCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(f.Ctrl().currentIndex().row(), f.pane.FindRow(299)) << "the first found id is focused";
}

TEST(DocListFilterState, SelectedRowsAnchorShiftRangesAtTheFirst)
{
    DocPaneFixture f;
    f.pane.show();
    f.Fill({SampleRow(7, "a.txt"), SampleRow(8, "b.txt"), SampleRow(9, "c.txt")});
    f.Ctrl().setFocus();
    // Id 404 has no row and must not disturb the anchor, which belongs on the row of 8.
    f.pane.SelectRows({8, 404});
    QTest::keyClick(&f.Ctrl(), Qt::Key_Down, Qt::ShiftModifier);
    std::vector<std::int64_t> selected;
    f.pane.GetSelectedObjectIDs(selected);
    EXPECT_EQ(selected, (std::vector<std::int64_t>{8, 9}));
    // The first Shift+Up shrinks the range from 8-9 back to 8, and the second extends it upwards
    // to 7-8. That only works out if the anchor stayed on 8.
    QTest::keyClick(&f.Ctrl(), Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&f.Ctrl(), Qt::Key_Up, Qt::ShiftModifier);
    f.pane.GetSelectedObjectIDs(selected);
    EXPECT_EQ(selected, (std::vector<std::int64_t>{7, 8}));
    EXPECT_EQ(f.pane.SelectedCount(), 2);
}

TEST(DocListSelectionGeneration, ChangesWithTheSelectionAndTheRowsOnly)
{
    DocPaneFixture f;
    f.pane.show();
    f.Fill({SampleRow(7, "a.txt"), SampleRow(8, "b.txt"), SampleRow(9, "c.txt")});
    f.Ctrl().setFocus();
    const auto generation = [&f] {
        const std::optional<std::uint64_t> told = f.pane.SelectionGeneration();
        EXPECT_TRUE(told.has_value());
        return told.value_or(0);
    };
    // The steps run in order on one list, each building on the last: 8 is selected, Shift+Down
    // adds 9, row 10 arrives, 9 is deleted, and then row 0, which holds the unselected id 7.
    // Losing an unselected row changes the generation too. Reordering the cases would change what
    // they test.
    const struct
    {
        const char* what;
        std::function<void()> act;
        bool changes;
    } cases[] = {
        {"selecting rows", [&f] { f.pane.SelectRows({8}); }, true},
        {"reading the selection",
         [&f] {
             std::vector<std::int64_t> ids;
             f.pane.GetSelectedObjectIDs(ids);
             f.pane.SelectedCount();
         },
         false},
        {"an unchanged row filled again", [&f] { f.Fill({SampleRow(8, "b.txt")}); }, false},
        {"the user extends the selection",
         [&f] { QTest::keyClick(&f.Ctrl(), Qt::Key_Down, Qt::ShiftModifier); }, true},
        {"a new row", [&f] { f.Fill({SampleRow(10, "d.txt")}); }, true},
        {"a row deleted", [&f] { f.pane.DeleteRow(9); }, true},
        {"a row removed by the list itself", [&f] { f.Ctrl().DeleteRow(0); }, true},
        {"the list emptied", [&f] { f.pane.EmptyList(); }, true},
    };
    for (const auto& c : cases) {
        // Read just before each step, so a case answers for its own effect and not for that of
        // earlier steps.
        const std::uint64_t before = generation();
        c.act();
        EXPECT_EQ(generation() != before, c.changes) << c.what;
    }

    // Both lists are empty here and still differ, so a generation kept from one list cannot match
    // another's.
    DocPaneFixture other;
    EXPECT_NE(other.pane.SelectionGeneration(), f.pane.SelectionGeneration()) << "two lists never share one";
}

// The status text follows the selection when rows leave the list in a
// batch: asked again once when a selected row goes, not when only others do.
TEST(DocListStatusText, ABatchRemovingASelectedRowAsksForItOnce)
{
    // The number of requests does not grow with the number of selected rows removed: one or two of
    // them give a single request, and none gives no request.
    const struct
    {
        const char* what;
        std::vector<std::int64_t> removed;
        int requests;
    } cases[] = {
        {"the selected row and another", {8, 9}, 1},
        {"two selected rows and another", {7, 8, 9}, 1},
        {"rows not selected", {9, 10}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DocPaneFixture f;
        f.pane.show();
        f.Fill({SampleRow(7, "a.txt"), SampleRow(8, "b.txt"), SampleRow(9, "c.txt"), SampleRow(10, "d.txt")});
        f.pane.SelectRows({7, 8});
        // Read after SelectRows, whose own requests must not be counted.
        const int before = f.host.status_requests;
        f.pane.DeleteRows(c.removed);
        EXPECT_EQ(f.host.status_requests - before, c.requests);
    }
}

TEST(DocListFilterStateDeathTest, AnotherAreasStateIsFatal)
{
    // Each case breaks one condition only: the first has the right type with filter id 201, the
    // second has the accepted id 102 with the base type instead of the documents state.
    const vc::test::FatalCase cases[] = {
        {"a message filter", &vc::test::RestoreStateOf<DocPaneFixture, DocFilterStateData, 201>,
         "CDocListView::SetFilterStateData"},
        {"not a documents state", &vc::test::RestoreStateOf<DocPaneFixture, vc::shell::FilterStateData, 102>,
         "CDocListView::SetFilterStateData"},
    };
    vc::test::expect_fatal_cases(cases);
}

// ---- keys and the row menu ----

TEST(DocListKeys, TabMovesToTheFilterTree)
{
    // Shift makes no difference: both directions ask the host to focus the tree, and neither walks
    // through the pane's own widgets.
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        DocPaneFixture f;
        f.Fill({SampleRow(7)});
        QTest::keyClick(&f.Ctrl(), Qt::Key_Tab, modifiers);
        EXPECT_EQ(f.host.calls, std::vector<std::string>{"focus tree"});
    }
}

TEST(DocListMenu, ItemsInOrderWithTheirCommandsAndTheDefault)
{
    DocPaneFixture f;
    const std::unique_ptr<OwMenu> menu = f.List().MakeRowMenu();
    // The returned menu is only a holder with a single entry; the popup for the row is that
    // entry's submenu.
    ASSERT_EQ(menu->actions().size(), 1);
    auto* popup = qobject_cast<OwMenu*>(menu->actions().first()->menu());
    ASSERT_NE(popup, nullptr);
    QStringList items;
    for (const QAction* action : popup->actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    const QStringList expected = {"&Edit",
                                  "&View",
                                  "&Work with Latest Version",
                                  "-",
                                  "Check &Out",
                                  "Check &In",
                                  "&Undo Check Out",
                                  "-",
                                  "&Jump to Folder",
                                  "-",
                                  "Send Email Notifi&cation...",
                                  "-",
                                  "&Properties...",
                                  "&Sharing...",
                                  "Ve&rsions...",
                                  "&Audit...",
                                  "-",
                                  "&Notes...",
                                  "&Tasks...",
                                  "-",
                                  "&Flag...",
                                  "Mar&k as Read",
                                  "-",
                                  "Down&load",
                                  "-",
                                  "&Move...",
                                  "Cop&y...",
                                  "-",
                                  "&Delete",
                                  "-",
                                  "More"};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(OwMenu::CommandIdOf(popup->actions().at(0)), 32788u);
    EXPECT_EQ(OwMenu::CommandIdOf(popup->actions().at(1)), 32785u);
    ASSERT_NE(popup->defaultAction(), nullptr);
    // The list does not fix the default itself: the host names the command, and the item carrying
    // it, here the second, is made the default.
    EXPECT_EQ(OwMenu::CommandIdOf(popup->defaultAction()), 32785u) << "the host chose View";
    const QMenu* more = popup->actions().last()->menu();
    ASSERT_NE(more, nullptr);
    // Qt counts separators as actions, so adding or removing one changes this number as well.
    EXPECT_EQ(more->actions().size(), 13);
    EXPECT_EQ(OwMenu::CommandIdOf(more->actions().last()), 32781u);
}

TEST(DocListMenu, EachMenuHasTheHostEnableItsItemsAsItOpens)
{
    DocPaneFixture f;
    // View, Download and Lock Information (in More) are enabled.
    f.host.enabled_commands = {32785, 32809, 32828};
    const std::unique_ptr<OwMenu> menu = f.List().MakeRowMenu();
    auto* popup = qobject_cast<OwMenu*>(menu->actions().first()->menu());
    ASSERT_NE(popup, nullptr);
    QMenu* more = popup->actions().last()->menu();
    ASSERT_NE(more, nullptr);
    // Opening is imitated by the signal alone. The submenu has its own signal, so the host is
    // asked once for each menu, and the items in More are updated only when More itself opens.
    emit popup->aboutToShow();
    emit more->aboutToShow();
    EXPECT_EQ(f.host.updated_menus, (std::vector<const QMenu*>{popup, more}));
    struct Case
    {
        std::uint32_t command;
        bool enabled;
    };
    const Case cases[] = {
        {32785, true},  {32809, true},  {32828, true},  // enabled by the host
        {32790, false}, {32791, false}, {32787, false}, // Check Out, Check In, Undo Check Out
        {32865, false},                                 // Override Check Out, in More
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The search starting at the popup also finds commands inside More, such as 32828 and
        // 32865.
        const QAction* action = popup->FindCommand(c.command);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->isEnabled(), c.enabled);
    }
    // This entry opens a submenu and is not a command the host enables. Disabling it would put
    // every item in More out of reach.
    EXPECT_TRUE(popup->actions().last()->isEnabled()) << "the More submenu itself";

    // Opened again, the menu follows what changed meanwhile.
    f.host.enabled_commands = {32790};
    emit popup->aboutToShow();
    EXPECT_TRUE(popup->FindCommand(32790)->isEnabled());
    // Enabling is worked out anew at each opening: 32785 was enabled before and is off now that
    // the host no longer lists it.
    EXPECT_FALSE(popup->FindCommand(32785)->isEnabled());
}

TEST(DocListMenu, WithoutItsEnablingTheNullHostEnablesNoItem)
{
    vc::documents::NullDocumentsPaneHost quiet;
    OwMenu menu;
    menu.AppendODMenu(QStringLiteral("&View"), {}, 32785);
    QMenu* more = menu.addMenu(QStringLiteral("More"));
    // Without a callback the host turns off the command items but leaves the entry of the submenu
    // usable.
    quiet.UpdateRowMenu(menu);
    EXPECT_FALSE(menu.FindCommand(32785)->isEnabled());
    EXPECT_TRUE(more->menuAction()->isEnabled());

    std::vector<const QMenu*> asked;
    // The last member is the enabling callback. It receives the menu that was passed in, once; the
    // nested More is not reported separately, since it is updated when it opens itself.
    vc::documents::NullDocumentsPaneHost given(
        {nullptr, nullptr, {}, [&asked](QMenu& each) { asked.push_back(&each); }});
    given.UpdateRowMenu(menu);
    EXPECT_EQ(asked, std::vector<const QMenu*>{&menu});
}

} // namespace doc_list_view_test
