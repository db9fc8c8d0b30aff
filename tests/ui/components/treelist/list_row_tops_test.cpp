// Placing rows: an item's rectangle after every kind of change of the rows'
// heights and places, and what placing every row costs.
#include "ui/components/treelist/sec_list_ctrl.h"

#include <QApplication>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace list_row_tops_test {
namespace {

constexpr int kListId = 0x4714;

// Counts the rows it is asked to measure (a measured row answers at once).
class CountingList : public SECListCtrl
{
public:
    mutable int measured = 0;

protected:
    void MeasureRow(int item) const override
    {
        ++measured;
        SECListCtrl::MeasureRow(item);
    }
};

// Labels of one to three lines, so that the rows differ in height.
std::string Label(int i)
{
    std::string label = "item " + std::to_string(i);
    for (int line = 0; line < i % 3; ++line)
        label += "\nline " + std::to_string(line);
    return label;
}

// A shown report list of count items with wrapped labels.
struct Rows
{
    explicit Rows(int count)
    {
        list = new CountingList();
        list->Create(WS_CHILD | LVS_REPORT, QRect(0, 0, 300, 200), &owner, kListId);
        list->AddColumn("Name", LVCFMT_LEFT, 120, 0);
        for (int i = 0; i < count; ++i)
            list->InsertItem(i, Label(i));
        owner.resize(320, 240);
        owner.show();
        QApplication::processEvents();
    }

    // The heights of the rows from..to - 1, added up one by one.
    int Heights(int from, int to) const
    {
        int sum = 0;
        for (int row = from; row < to; ++row)
            sum += list->GetRowHeight(row);
        return sum;
    }

    void ExpectPlaced(const std::string& after) const
    {
        const int top = list->GetTopIndex();
        for (int item = 0; item < list->GetItemCount(); ++item) {
            QRect rect;
            const bool placed = list->GetItemRect(item, 0, rect, LVIR_BOUNDS);
            EXPECT_EQ(placed, item >= top) << item << " after " << after;
            if (placed) {
                EXPECT_EQ(rect.top(), Heights(top, item)) << item << " after " << after;
                EXPECT_EQ(rect.height(), list->GetRowHeight(item)) << item << " after " << after;
            }
        }
        const int count = list->GetItemCount();
        EXPECT_EQ(list->GetRowsHeight(0, count - 1, true), Heights(0, count)) << "all rows after " << after;
        if (count > 3)
            EXPECT_EQ(list->GetRowsHeight(count - 1, 2, false), -Heights(2, count - 1))
                << "backwards after " << after;
    }

    QWidget owner;
    CountingList* list; // owned by owner
};

struct Change
{
    const char* what;
    std::function<void(CountingList&)> apply;
};

TEST(ListRowTops, EveryRowIsPlacedRightAfterEachChangeOfTheRows)
{
    const std::vector<Change> changes = {
        {"filling", [](CountingList&) {}},
        {"taller and shorter labels",
         [](CountingList& list) {
             list.SetItemText(3, 0, "one\ntwo\nthree\nfour");
             list.SetItemText(5, 0, "one");
         }},
        {"insertions at the top, inside and at the end",
         [](CountingList& list) {
             list.InsertItem(0, "new\nfirst");
             list.InsertItem(9, "new\nninth\nrow");
             list.InsertItem(list.GetItemCount(), "last");
         }},
        {"deletions", [](CountingList& list) { list.DeleteItems(4, 3); }},
        {"a row laid out again",
         [](CountingList& list) {
             list.SetItemText(2, 0, "a\nb\nc\nd\ne");
             list.InvalidateItemLayout(2);
         }},
        {"a narrower column", [](CountingList& list) { list.SetColumnWidth(0, 40); }},
        {"a scroll down", [](CountingList& list) { list.SetTopIndex(6); }},
        {"a change above the top item", [](CountingList& list) { list.SetItemText(1, 0, "x\ny\nz"); }},
        {"a change below the top item", [](CountingList& list) { list.SetItemText(8, 0, "x\ny\nz"); }},
        {"the whole layout", [](CountingList& list) { list.InvalidateLayout(); }},
        {"labels on one line", [](CountingList& list) { list.SetLabelWrap(false); }},
        {"a scroll back to the top", [](CountingList& list) { list.SetTopIndex(0); }},
        {"every item deleted and one inserted",
         [](CountingList& list) {
             list.DeleteAllItems();
             list.InsertItem(0, "alone");
         }},
    };
    Rows rows(30);
    for (const Change& change : changes) {
        change.apply(*rows.list);
        rows.ExpectPlaced(change.what);
    }
}

// Each row's label changed and the row placed, in three orders: each row is
// measured a few times, never once for each row above it.
TEST(ListRowTops, PlacingEveryChangedRowMeasuresEachRowAFewTimes)
{
    constexpr int kRows = 301;
    const std::vector<std::pair<const char*, std::function<int(int)>>> orders = {
        {"top down", [](int i) { return i; }},
        {"bottom up", [](int i) { return kRows - 1 - i; }},
        {"scattered", [](int i) { return i * 97 % kRows; }},
    };
    for (const auto& [what, order] : orders) {
        Rows rows(kRows);
        CountingList& list = *rows.list;
        list.measured = 0;
        for (int i = 0; i < kRows; ++i) {
            const int item = order(i);
            list.SetItemText(item, 0, Label(item + 1));
            QRect rect;
            ASSERT_TRUE(list.GetItemRect(item, 0, rect, LVIR_LABEL)) << what;
        }
        EXPECT_LE(list.measured, 4 * kRows) << what;
        rows.ExpectPlaced(what);
    }
}

} // namespace
} // namespace list_row_tops_test
