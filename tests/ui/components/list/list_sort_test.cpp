// Ordering and batches of the list control: the comparison rules, which
// changes re-sort at Redisplay, what is repainted, and a selection that
// follows its rows through a sort.
#include "list_fixture.h"
#include "ui/components/header/flat_header_ctrl.h"
#include "ui/components/list/vellum_list_model.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

using vc::test::MakeList;
using vc::test::MakeTextList;
using vc::test::UserDataInOrder;

// Columns: 0 subject, 1 text (the tie-break column), 2 integer, 3 progress.
struct CompareCase
{
    const char* what;
    int sort_column;
    bool ascending;
    // In this array and those below, index 0 belongs to row 0 and index 1 to row 1.
    const char* subject[2];
    const char* text[2];
    std::int64_t integer[2];
    double progress[2];
    // The two values differ in every case, so no pair compares as fully equal and the expected
    // sign is 1 or -1.
    std::uint64_t user[2];
    int expected; // sign of CompareRows(row 0, row 1)
};

int Sign(int value)
{
    // Only the sign of a comparison matters, so 7 becomes 1 - 0 = 1 and -7 becomes 0 - 1 = -1.
    return (value > 0) - (value < 0);
}

TEST(ListSort, CompareRowsTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // "Fwd:Re: x" loses only its first prefix and is compared as "Re: x", while "re: x" becomes
    // "x"; r sorts before x, so the result is -1 although the tie-break texts b and a would give
    // 1. For bytes past ASCII, 0xC3 is 195 and z is 122, so the bytes must be compared as
    // unsigned. NaN against 0.5 counts as equal, and b after a then gives 1.
    const CompareCase cases[] = {
        {"Re: Beta sorts as Beta, after alpha",
         0,
         true,
         {"Re: Beta", "alpha"},
         {"a", "b"},
         {0, 0},
         {0, 0},
         {1, 2},
         1},
        {"one prefix only: Fwd:Re: x is Re: x, before x",
         0,
         true,
         {"Fwd:Re: x", "re: x"},
         {"b", "a"},
         {0, 0},
         {0, 0},
         {1, 2},
         -1},
        {"RE:x equals re: x, the tie-break decides",
         0,
         true,
         {"RE:x", "re: x"},
         {"b", "a"},
         {0, 0},
         {0, 0},
         {1, 2},
         1},
        {"FWD: x equals x", 0, true, {"FWD: x", "x"}, {"a", "b"}, {0, 0}, {0, 0}, {1, 2}, -1},
        {"a prefix needs its colon", 0, true, {"Re x", "b"}, {"a", "a"}, {0, 0}, {0, 0}, {1, 2}, 1},
        {"descending reverses the sort column",
         0,
         false,
         {"alpha", "beta"},
         {"a", "a"},
         {0, 0},
         {0, 0},
         {1, 2},
         1},
        {"ties by the tie-break column ascending under a descending sort",
         0,
         false,
         {"same", "same"},
         {"a", "b"},
         {0, 0},
         {0, 0},
         {1, 2},
         -1},
        {"then by user data ascending", 0, false, {"same", "same"}, {"a", "a"}, {0, 0}, {0, 0}, {9, 2}, 1},
        {"texts fold ASCII letters only", 1, true, {"", ""}, {"ABC", "abd"}, {0, 0}, {0, 0}, {1, 2}, -1},
        {"texts compare bytes past ASCII", 1, true, {"", ""}, {"\xC3\xA9", "z"}, {0, 0}, {0, 0}, {1, 2}, 1},
        {"a shorter text first", 1, true, {"", ""}, {"ab", "abc"}, {0, 0}, {0, 0}, {1, 2}, -1},
        {"integers are signed", 2, true, {"", ""}, {"a", "a"}, {-1, 1}, {0, 0}, {1, 2}, -1},
        {"progress by the first value", 3, true, {"", ""}, {"a", "a"}, {0, 0}, {0.75, 0.5}, {1, 2}, 1},
        {"unordered progress is a tie", 3, true, {"", ""}, {"b", "a"}, {0, 0}, {nan, 0.5}, {1, 2}, 1},
    };
    for (const CompareCase& c : cases) {
        auto list = MakeList({{ColumnSubject}, {ColumnText}, {ColumnInteger}, {ColumnProgress}}, 1,
                             c.sort_column, c.ascending);
        list->InitRows(2);
        for (int row = 0; row < 2; ++row) {
            list->SetText(row, 0, c.subject[row]);
            list->SetText(row, 1, c.text[row]);
            list->SetInteger(row, 2, c.integer[row]);
            list->SetProgress(row, 3, c.progress[row], 0);
            list->SetRowUserData(row, c.user[row]);
        }
        // The rows are compared without a Redisplay first, so that rows 0 and 1 are still the ones
        // filled above.
        EXPECT_EQ(Sign(list->CompareRows(0, 1)), c.expected) << c.what;
        // Sorting needs a comparison that changes sign when its arguments are swapped; this
        // catches one that answers 1 both ways.
        EXPECT_EQ(Sign(list->CompareRows(1, 0)), -c.expected) << c.what << " (reversed)";
    }
}

TEST(ListSort, ProgressTieBreakComparesAllEightBytes)
{
    // As tie-break the second value is the high half: equal first values
    // order by the second.
    auto list = MakeList({{ColumnText}, {ColumnProgress}}, 1, 0);
    list->InitRows(2);
    list->SetProgress(0, 1, 0.5, 0.75);
    list->SetProgress(1, 1, 0.5, 0.25);
    list->SetRowUserData(0, 1);
    list->SetRowUserData(1, 2);
    // Column 0 was left unset in both rows and ties, and the first progress values are both 0.5.
    // Then 0.75 against 0.25 puts row 0 last, whereas user data 1 and 2 would have put it first,
    // so a positive result shows that the second value decided.
    EXPECT_GT(list->CompareRows(0, 1), 0);
}

TEST(ListSort, SortAndDisplayOrdersRowsAndSetsTheIndicator)
{
    auto list = MakeTextList({"pear", "Apple", "fig", "apple"});
    // User data follow the given order: pear 1, Apple 2, fig 3, apple 4. Case is folded, so 2 and
    // 4 tie and the lower user data comes first.
    EXPECT_EQ(UserDataInOrder(*list), (std::vector<std::uint64_t>{2, 4, 3, 1})) << "ties by user data";
    list->SortAndDisplay(1, false);
    // Descending gives pear, fig and then the two apples; their tie is still settled by ascending
    // user data, so 2 stays before 4.
    EXPECT_EQ(UserDataInOrder(*list), (std::vector<std::uint64_t>{1, 3, 2, 4}));
    EXPECT_EQ(list->GetSortColumn(), 1);
    EXPECT_FALSE(list->GetSortAscending());
    EXPECT_EQ(list->FlatHeader()->GetSortColumn(), 1);
    EXPECT_FALSE(list->FlatHeader()->GetSortAscending());
    EXPECT_EQ(list->FindRow(1), 0) << "the id map follows the sort";
    EXPECT_FALSE(list->IsRedrawSuspended());
}

TEST(ListSort, ColumnClicksFlipTheCurrentColumnAndStartOthersAscending)
{
    auto list = MakeTextList({"b", "a", "c"});
    // Emitting the header's signal directly takes the place of a mouse click. Column 0 is already
    // sorted ascending, so the first click flips it to descending.
    list->FlatHeader()->sectionClicked(0);
    EXPECT_FALSE(list->GetSortAscending());
    list->FlatHeader()->sectionClicked(0);
    EXPECT_TRUE(list->GetSortAscending());
    // The sort is left descending so that the ascending order after the click on column 1 cannot
    // simply be carried over from column 0.
    list->SortAndDisplay(0, false);
    list->FlatHeader()->sectionClicked(1);
    EXPECT_EQ(list->GetSortColumn(), 1);
    EXPECT_TRUE(list->GetSortAscending());
}

struct BatchCase
{
    const char* what;
    int column; // 0 is flagged resort-on-change and sorted; 1 is not flagged
    bool quiet;
    bool resorts;
};

TEST(ListSort, ChangesResortOnlyInAFlaggedSortColumn)
{
    const BatchCase cases[] = {
        {"flagged sort column", 0, false, true},
        {"column without the flag", 1, false, false},
        {"quiet change in the flagged sort column", 0, true, false},
        {"quiet change elsewhere", 1, true, false},
    };
    for (const BatchCase& c : cases) {
        auto list = MakeTextList({"a", "b", "c"});
        // The spies are attached after MakeTextList has done its own Redisplay, so they count only
        // what the change below causes.
        QSignalSpy changed(list->ListModel(), &QAbstractItemModel::dataChanged);
        QSignalSpy relaid(list->ListModel(), &QAbstractItemModel::layoutChanged);
        list->SetText(0, c.column, "z", c.quiet);
        EXPECT_EQ(list->IsResortPending(), c.resorts) << c.what;
        // A change that is not quiet suspends redrawing until Redisplay; a quiet one stores the
        // value and leaves both this flag and the row mark alone.
        EXPECT_EQ(list->IsRedrawSuspended(), !c.quiet) << c.what;
        // The mark is -1 when no row is waiting for a repaint, otherwise the row's index, here 0.
        // Changes in more than one row turn it into kSeveralRowsChanged.
        EXPECT_EQ(list->GetChangedRowMark(), c.quiet ? -1 : 0) << c.what;
        EXPECT_EQ(list->GetItemText(0, c.column), "z") << c.what;

        list->Redisplay();
        // With "z" in row 0, user data 1 moves behind b (2) and c (3). Without a re-sort the row
        // stays first, even where the quiet change has made its sort text the largest.
        const std::vector<std::uint64_t> expected =
            c.resorts ? std::vector<std::uint64_t>{2, 3, 1} : std::vector<std::uint64_t>{1, 2, 3};
        EXPECT_EQ(UserDataInOrder(*list), expected) << c.what;
        EXPECT_EQ(relaid.count(), c.resorts ? 1 : 0) << c.what;
        const bool repaints_one_row = !c.quiet && !c.resorts;
        // This has to be an ASSERT, because the checks below read the first recorded signal and
        // need it to exist.
        ASSERT_EQ(changed.count(), repaints_one_row ? 1 : 0) << c.what;
        if (repaints_one_row) {
            EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0) << c.what;
            EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 0) << c.what;
        }
        EXPECT_FALSE(list->IsRedrawSuspended()) << c.what;
        EXPECT_EQ(list->GetChangedRowMark(), -1) << c.what;
    }
}

TEST(ListSort, AnUnchangedValueDoesNotResort)
{
    auto list = MakeTextList({"a", "b"});
    // Column 0 is the flagged sort column, so only the equality of the old and new text keeps this
    // from asking for a re-sort.
    list->SetText(1, 0, "b");
    EXPECT_FALSE(list->IsResortPending());
}

TEST(ListSort, ChangesInSeveralRowsRepaintAllRows)
{
    auto list = MakeTextList({"a", "b", "c"});
    QSignalSpy changed(list->ListModel(), &QAbstractItemModel::dataChanged);
    list->SetText(0, 1, "x");
    // Bold counts as a change of its row, so the mark goes from row 0 to several rows. Nothing
    // re-sorts, since column 1 is not flagged.
    list->SetRowBold(2, true);
    EXPECT_EQ(list->GetChangedRowMark(), CVellumListCtrl::kSeveralRowsChanged);
    list->Redisplay();
    ASSERT_EQ(changed.count(), 1);
    // One signal covers rows 0 to 2, including row 1, which did not change.
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 2);
    EXPECT_TRUE(list->GetRowBold(2));
}

TEST(ListSort, AddedRowsAreSortedIn)
{
    auto list = MakeTextList({"b", "d"});
    // The index returned by AddRow is good for filling the row until Redisplay, which may move it.
    // Here "c" ends up between b (1) and d (2).
    const int row = list->AddRow();
    list->SetRowUserData(row, 9);
    list->SetText(row, 0, "c");
    EXPECT_TRUE(list->IsResortPending());
    list->Redisplay();
    EXPECT_EQ(UserDataInOrder(*list), (std::vector<std::uint64_t>{1, 9, 2}));
}

TEST(ListSort, SelectionAndFocusFollowTheirRowsThroughASort)
{
    auto list = MakeTextList({"a", "b", "c", "d"});
    QItemSelectionModel* selection = list->selectionModel();
    // The row is looked up by user data on every call, because a sort changes the indexes.
    const auto row_of = [&](std::uint64_t id) { return list->ListModel()->index(list->FindRow(id), 0); };
    EXPECT_EQ(list->GetSelectedRowUserData(), 0u) << "nothing selected";
    selection->select(row_of(2), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(row_of(4), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without touching the two selected rows.
    selection->setCurrentIndex(row_of(4), QItemSelectionModel::NoUpdate);

    // The rows become 4, 3, 2, 1. A selection that stayed at positions 1 and 3 would now report 3
    // and 1 instead of 4 and 2.
    list->SortAndDisplay(0, false);
    std::vector<std::uint64_t> ids;
    list->GetSelectedObjectIDs(ids);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{4, 2})) << "in display order";
    EXPECT_EQ(list->GetSelectedRowUserData(), 4u);
    EXPECT_EQ(list->currentIndex().row(), list->FindRow(4));
    EXPECT_EQ(list->currentIndex().row(), 0);
}

TEST(ListSort, EnsureObjectVisibleStaysNearTheFocusedRow)
{
    std::vector<std::string> texts;
    // Numbers are padded to three digits, as in "row 007", so that text order equals numeric
    // order. Row n therefore has user data n + 1.
    for (int i = 0; i < 200; ++i)
        texts.push_back("row " + std::string(3 - std::to_string(i).size(), '0') + std::to_string(i));
    auto list = MakeTextList(texts);
    list->resize(300, 200);
    list->show();
    list->setCurrentIndex(list->ListModel()->index(0, 0));
    const int per_page = list->viewport()->height() / list->sizeHintForRow(0);
    ASSERT_GT(per_page, 2);

    list->EnsureObjectVisible(static_cast<std::uint64_t>(per_page + 1)); // row per_page: within a page
    const int near_scroll = list->verticalScrollBar()->value();
    EXPECT_GT(near_scroll, 0);
    // User data 150 is row 149, more than a page from the focused row 0, so the scroll position
    // must not move.
    list->EnsureObjectVisible(150); // far from the focused row
    EXPECT_EQ(list->verticalScrollBar()->value(), near_scroll);
    // With the focus on row 145 the same target is only four rows away, and the call now has to
    // bring it into view.
    list->setCurrentIndex(list->ListModel()->index(145, 0));
    list->EnsureObjectVisible(150);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->ListModel()->index(149, 0))));
}

} // namespace

namespace list_sort_placement {

// Columns: 0 text (resort-on-change), 1 text (the tie-break column), 2
// integer (resort-on-change), 3 progress.
std::unique_ptr<CVellumListCtrl> MakePlacementList()
{
    return MakeList({{ColumnText, true}, {ColumnText}, {ColumnInteger, true}, {ColumnProgress, true}}, 1, 0);
}

// What Redisplay did before single rows were placed: every re-sort sorts all rows.
void RedisplayBySorting(CVellumListCtrl& list)
{
    // This is the reference side of the comparison. The pending flag must be read first, because
    // Redisplay clears it; passing the current column and direction keeps the sort as it is.
    if (list.IsResortPending())
        list.SortAndDisplay(list.GetSortColumn(), list.GetSortAscending());
    else
        list.Redisplay();
}

std::vector<std::uint64_t> SelectedIds(const CVellumListCtrl& list)
{
    std::vector<std::uint64_t> ids;
    list.GetSelectedObjectIDs(ids);
    return ids;
}

// Two lists receive the same random changes; one uses Redisplay, which may place a single row, and
// the other sorts all rows whenever a re-sort is pending. After every step their order, texts, id
// lookup and selection must agree, so the full sort is the measure of correct placement.
TEST(ListSort, RowsPlacedOneByOneKeepTheOrderOfAFullSort)
{
    // The fixed seed repeats the same run with a given standard library, so the step number in a
    // failure can be reached again.
    std::mt19937 random(81);
    const auto pick = [&random](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    // Few distinct values, so that ties and duplicate user data are common.
    const auto text = [&] { return std::string(1, static_cast<char>('a' + pick(5))); };
    auto placed = MakePlacementList();
    auto sorted = MakePlacementList();
    const auto both = [&](const auto& change) {
        change(*placed);
        change(*sorted);
    };
    both([](CVellumListCtrl& list) { list.InitRows(0); });
    for (int step = 0; step < 3000; ++step) {
        const int rows = placed->GetRowCount();
        // One or two changes go into each Redisplay, so that batches touching a single row and
        // batches touching several both occur.
        const int changes = 1 + pick(2);
        for (int i = 0; i < changes; ++i) {
            // The -1 for an empty list is not used: below 8 rows the kind is forced to 0, which
            // adds a row and does not read this index.
            const int row = rows > 0 ? pick(rows) : -1;
            const int kind = rows < 8 ? 0 : pick(9);
            // Random values are drawn here, outside the lambdas. Since both() runs its change once
            // per list, drawing inside would give the two lists different data.
            const std::string value = text();
            const std::string second = text();
            const std::int64_t number = pick(4);
            const auto user_data = static_cast<std::uint64_t>(pick(40));
            switch (kind) {
            case 0:
                both([&](CVellumListCtrl& list) {
                    const int added = list.AddRow();
                    list.SetRowUserData(added, user_data);
                    list.SetText(added, 0, value);
                    list.SetText(added, 1, second);
                });
                break;
            case 1:
                both([&](CVellumListCtrl& list) { list.SetText(row, 0, value); });
                break;
            case 2:
                both([&](CVellumListCtrl& list) { list.SetText(row, 1, value); });
                break;
            case 3:
                both([&](CVellumListCtrl& list) { list.SetInteger(row, 2, number); });
                break;
            case 4:
                both([&](CVellumListCtrl& list) { list.SetRowUserData(row, user_data); });
                break;
            case 5:
                // A quiet change can leave this row out of order in both lists. A later placement
                // therefore cannot take for granted that the other rows are sorted, yet it must
                // still match the full sort.
                both([&](CVellumListCtrl& list) { list.SetText(row, 0, value, true); });
                break;
            case 6:
                // Rows are deleted only above 12 and always added below 8, so the list stays
                // populated; at 12 rows or fewer this kind does nothing.
                if (rows > 12)
                    both([&](CVellumListCtrl& list) { list.DeleteRow(row); });
                break;
            case 7:
                both([&](CVellumListCtrl& list) {
                    // A number of 0 becomes NaN, which compares as a tie, and 1 to 3 become 0.25,
                    // 0.5 and 0.75.
                    list.SetProgress(row, 3, number == 0 ? std::nan("") : number / 4.0, -1.0);
                });
                break;
            default:
                // Only about one in ten of these changes switches the sort column or direction;
                // the rest select a row.
                if (pick(10) == 0) {
                    const int column = pick(4);
                    const bool ascending = number < 2;
                    both([&](CVellumListCtrl& list) { list.SortAndDisplay(column, ascending); });
                } else {
                    // The row is selected by index, which means the same row in both lists only
                    // because they are in the same order at this point.
                    both([&](CVellumListCtrl& list) {
                        list.selectionModel()->select(list.ListModel()->index(row, 0),
                                                      QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
                    });
                }
                break;
            }
            if (placed->GetRowCount() != rows)
                break; // a row index of this batch may no longer exist
        }
        placed->Redisplay();
        RedisplayBySorting(*sorted);
        // The test stops at the first difference, since the two lists would no longer receive
        // comparable changes after it.
        ASSERT_EQ(UserDataInOrder(*placed), UserDataInOrder(*sorted)) << "step " << step;
        for (int row = 0; row < placed->GetRowCount(); ++row) {
            ASSERT_EQ(placed->GetItemText(row, 0), sorted->GetItemText(row, 0)) << "step " << step;
            ASSERT_EQ(placed->GetItemText(row, 1), sorted->GetItemText(row, 1)) << "step " << step;
            // With 40 possible values several rows can share one user data, so both lists must
            // also agree on which of those rows FindRow returns.
            const std::uint64_t id = placed->GetRowUserData(row);
            ASSERT_EQ(placed->FindRow(id), sorted->FindRow(id)) << "step " << step << ", id " << id;
        }
        ASSERT_EQ(SelectedIds(*placed), SelectedIds(*sorted)) << "step " << step;
        ASSERT_FALSE(placed->IsResortPending());
        ASSERT_FALSE(placed->IsRedrawSuspended());
    }
}

TEST(ListSort, AChangedRowMovesAloneWithItsSelection)
{
    auto list = MakeTextList({"a", "b", "c", "d", "e"});
    list->selectionModel()->select(list->ListModel()->index(list->FindRow(2), 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->selectionModel()->setCurrentIndex(list->ListModel()->index(list->FindRow(2), 0),
                                            QItemSelectionModel::NoUpdate);
    QSignalSpy relaid(list->ListModel(), &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(list->ListModel(), &QAbstractItemModel::dataChanged);

    // Stays in place: its row alone repaints, nothing is laid out again.
    list->SetText(list->FindRow(2), 0, "bb");
    // The new text is in the flagged sort column, so a re-sort is due, but "bb" still lies between
    // a and c and the row keeps index 1.
    list->Redisplay();
    EXPECT_EQ(UserDataInOrder(*list), (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(relaid.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);

    // Moves past the others: the selection and the current row go with it.
    list->SetText(list->FindRow(2), 0, "zz");
    // "zz" sorts after e, so the row goes from index 1 to 4 and the three rows after it each move
    // up by one.
    list->Redisplay();
    EXPECT_EQ(UserDataInOrder(*list), (std::vector<std::uint64_t>{1, 3, 4, 5, 2}));
    // The spy has counted since before the first change, so a total of 1 means that only this move
    // laid the rows out again.
    EXPECT_EQ(relaid.count(), 1);
    EXPECT_EQ(SelectedIds(*list), (std::vector<std::uint64_t>{2}));
    EXPECT_EQ(list->currentIndex().row(), 4);
    EXPECT_EQ(list->FindRow(2), 4);
    EXPECT_EQ(list->FindRow(3), 1) << "the rows between moved up in the id map";
}

} // namespace list_sort_placement
