// Many rows at once: DeleteRows ends where one DeleteRow after another ends
// (the rows left, the id map, the selection and the current row) in one
// change of the model, told once to the selection's listeners when a
// selected or the current row goes, and the selected rows read from the
// selection's ranges are the view's own answer.
#include "list_fixture.h"
#include "ui/components/list/vellum_list_model.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using vc::test::MakeTextList;
using vc::test::UserDataInOrder;

// Zero padding makes the order of the texts that of the numbers: row 15 reads "row 0015" and row 2
// "row 0002". The padding length is 4 minus the digit count, an unsigned difference that would
// wrap at five digits, so the function is good for at most 10000 rows.
std::unique_ptr<CVellumListCtrl> NumberedList(int rows)
{
    std::vector<std::string> texts;
    for (int i = 0; i < rows; ++i)
        texts.push_back("row " + std::string(4 - std::to_string(i).size(), '0') + std::to_string(i));
    return MakeTextList(texts);
}

// Select without Clear adds to what is already selected, so the rows can be given in any order and
// the selection grows call by call. Rows widens the one index in column 0 to all columns of its
// row.
void SelectRows(CVellumListCtrl& list, const std::vector<int>& rows)
{
    for (const int row : rows)
        list.selectionModel()->select(list.ListModel()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The start is included and the end is not: Every(3, 1, 40) gives 1, 4, 7 and so on to 37. The
// step must be positive, or the loop would not come to its end.
std::vector<int> Every(int step, int from, int to)
{
    std::vector<int> rows;
    for (int row = from; row < to; row += step)
        rows.push_back(row);
    return rows;
}

// What is compared between the two lists after the removal. The entry found[i] is the row of id i
// + 1, or -1 when no row carries that id.
struct ListState
{
    std::vector<std::uint64_t> order;
    std::vector<std::uint64_t> selected;
    int current = -1;
    std::vector<int> found;
};

ListState StateOf(const CVellumListCtrl& list, int ids)
{
    ListState state;
    state.order = UserDataInOrder(list);
    list.GetSelectedObjectIDs(state.selected);
    state.current = list.currentIndex().row();
    // Ids start at 1 because FindRow does not find 0. Ids of removed rows are asked for as well,
    // so an entry left behind in the id map shows up as a difference.
    for (int id = 1; id <= ids; ++id)
        state.found.push_back(list.FindRow(static_cast<std::uint64_t>(id)));
    return state;
}

// Two lists get the same rows, selection and current row. One loses its rows through DeleteRows,
// the other through DeleteRow calls, and the second list's state is the expected value for the
// first, so no case has to spell out its own result.
TEST(ListBatch, ManyRowsRemovedAtOnceEndAsOneRemovalAfterAnother)
{
    struct Case
    {
        const char* what;
        // 600 rows of two columns: more cells than the view's shortcut for
        // a selection of the whole table needs.
        int rows;
        std::vector<int> removed;
        std::function<void(CVellumListCtrl&)> select;
        int current; // -1: none
        bool add_unplaced;
    };
    const auto none = [](CVellumListCtrl&) {};
    // The row count is read when the selector runs, which is after the extra row of the last case
    // has been added.
    const auto scattered = [](CVellumListCtrl& list) { SelectRows(list, Every(3, 1, list.GetRowCount())); };
    // Rows 10 to 29. The case that uses it removes 9 and 30 just outside the block, 10 and 29 at
    // its ends and 15 within it.
    const auto block = [](CVellumListCtrl& list) { SelectRows(list, Every(1, 10, 30)); };
    const auto everything = [](CVellumListCtrl& list) { list.selectAll(); };
    const Case cases[] = {
        {"scattered rows, nothing selected", 40, {3, 17, 5, 39, 0}, none, -1, false},
        {"the current row and the one above it", 40, {12, 11, 30}, none, 12, false},
        {"the current row at the top and the one below it", 40, {0, 1, 20}, none, 0, false},
        {"a current row that stays", 40, {2, 8, 9}, none, 25, false},
        {"every row", 40, Every(1, 0, 40), none, 7, false},
        {"a row named twice", 40, {6, 6, 7}, none, 6, false},
        {"into a scattered selection", 40, Every(2, 0, 40), scattered, 4, false},
        {"through a selected block", 40, {9, 10, 15, 29, 30}, block, 15, false},
        {"from a selection of the whole table", 600, Every(7, 0, 600), everything, 0, false},
        {"the first and last of the whole table", 600, {0, 599}, everything, 599, false},
        {"with a row added and not yet placed", 40, {0, 13, 22}, scattered, 13, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto batch = NumberedList(c.rows);
        auto single = NumberedList(c.rows);
        for (CVellumListCtrl* list : {batch.get(), single.get()}) {
            if (c.add_unplaced) {
                const int row = list->AddRow();
                // The ids asked for later run to c.rows + 1, so this row's id is covered by the
                // comparison of the found rows.
                list->SetRowUserData(row, static_cast<std::uint64_t>(c.rows + 1));
                // As text this falls between "row 0015" and "row 0016", while the row itself was
                // just added. No Redisplay follows here, so the removal meets a list whose order
                // is not settled.
                list->SetText(row, 0, "row 0015a");
            }
            c.select(*list);
            // NoUpdate moves the current row and leaves the selection alone, so a case can have a
            // current row that is not selected.
            if (c.current >= 0)
                list->selectionModel()->setCurrentIndex(list->ListModel()->index(c.current, 0),
                                                        QItemSelectionModel::NoUpdate);
        }
        // The spies are made after the setup, so that selecting rows and setting the current one
        // do not count.
        QSignalSpy relaid(batch->ListModel(), &QAbstractItemModel::layoutChanged);
        QSignalSpy removed(batch->ListModel(), &QAbstractItemModel::rowsRemoved);
        // The selection's listeners hear of a selected or current row going.
        const std::vector<int> selected = batch->GetSelectedRows();
        // Either reason is enough for the one signal expected below: the current row may go
        // without being selected, and a selected row may go without being current.
        const bool tells = c.current >= 0 && std::count(c.removed.begin(), c.removed.end(), c.current) > 0;
        const bool selected_goes = std::any_of(c.removed.begin(), c.removed.end(), [&selected](int row) {
            // The binary search relies on GetSelectedRows giving its rows in ascending order,
            // which the second test of this suite checks.
            return std::binary_search(selected.begin(), selected.end(), row);
        });
        QSignalSpy told(batch->selectionModel(), &QItemSelectionModel::selectionChanged);

        batch->DeleteRows(c.removed);
        // Removing from the bottom up keeps the remaining numbers valid, since a removal shifts
        // only the rows below it. Duplicates must go too: {6, 6, 7} becomes 7, 6, and a second
        // DeleteRow(6) would take the row that began as row 8.
        std::vector<int> descending = c.removed;
        std::sort(descending.rbegin(), descending.rend());
        descending.erase(std::unique(descending.begin(), descending.end()), descending.end());
        for (const int row : descending)
            single->DeleteRow(row);

        // Both ways of announcing the removal are accepted, a new layout or removed rows, but the
        // two together may come to one signal only.
        EXPECT_EQ(relaid.count() + removed.count(), 1) << "one change of the model for every row";
        EXPECT_EQ(told.count(), tells || selected_goes ? 1 : 0) << "selection changes told";
        const int ids = c.rows + 1;
        const ListState expected = StateOf(*single, ids);
        const ListState got = StateOf(*batch, ids);
        EXPECT_EQ(got.order, expected.order);
        EXPECT_EQ(got.selected, expected.selected);
        EXPECT_EQ(got.current, expected.current);
        EXPECT_EQ(got.found, expected.found);
        EXPECT_EQ(batch->GetChangedRowMark(), CVellumListCtrl::kSeveralRowsChanged);

        // Redisplay puts the added row of the last case in its place. For the other cases it
        // checks that the removal left nothing behind that makes the two lists sort differently.
        batch->Redisplay();
        single->Redisplay();
        EXPECT_EQ(UserDataInOrder(*batch), UserDataInOrder(*single)) << "after Redisplay";
        EXPECT_FALSE(batch->IsRedrawSuspended());
    }
}

// Qt's selectedRows is the reference: it names a row only when all its columns are selected.
// GetSelectedRows must come to the same rows from whatever set of ranges the steps leave.
TEST(ListBatch, SelectedRowsAreTheViewsOwnWhateverTheRangesAre)
{
    using Flags = QItemSelectionModel::SelectionFlags;
    // One select call on a rectangle of cells; all four bounds are included.
    struct Step
    {
        int top;
        int bottom;
        int left;
        int right;
        Flags flags;
    };
    const Flags rows_select = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    const Flags rows_deselect = QItemSelectionModel::Deselect | QItemSelectionModel::Rows;
    const Flags cells = QItemSelectionModel::Select;
    const struct Case
    {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"nothing", {}},
        {"one row", {{4, 4, 0, 0, rows_select}}},
        {"runs given backwards and overlapping",
         {{20, 25, 0, 0, rows_select}, {2, 3, 0, 0, rows_select}, {22, 30, 0, 0, rows_select}}},
        {"a run split by deselection", {{5, 30, 0, 0, rows_select}, {10, 12, 0, 0, rows_deselect}}},
        {"one cell only", {{7, 7, 1, 1, cells}}},
        {"a row made of two cells", {{8, 8, 0, 0, cells}, {8, 8, 1, 1, cells}, {3, 3, 0, 0, rows_select}}},
    };
    // Traced by hand, the overlapping runs give 2, 3 and 20 to 30 with no row twice, and the split
    // run gives 5 to 9 and 13 to 30. The single cell in row 7 selects no whole row, while the two
    // cells of row 8 together do.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = NumberedList(40);
        QItemSelectionModel* selection = list->selectionModel();
        for (const Step& step : c.steps)
            selection->select(QItemSelection(list->ListModel()->index(step.top, step.left),
                                             list->ListModel()->index(step.bottom, step.right)),
                              step.flags);
        std::vector<int> expected;
        for (const QModelIndex& index : selection->selectedRows())
            expected.push_back(index.row());
        // Qt gives the rows in no promised order. Sorting only the expected side means that
        // GetSelectedRows itself has to answer in ascending order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(list->GetSelectedRows(), expected);
    }
}

} // namespace
