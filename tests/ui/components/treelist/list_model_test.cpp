// Random inserts, deletes, selections and column changes against the list's
// invariants, with every item carrying an identity (its data value) so that
// marks can be checked to stay on their items.
#include "list_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace list_model_test {
namespace {

using vc::test::ListFixture;

// Turns selected indices into identities that survive a shift. If the item with data 7 moves from
// index 2 to 3 because of an insertion at 0, the set still holds 7, so sets from before and after
// can be compared.
std::set<std::intptr_t> SelectedIds(const SECListBaseC& list)
{
    std::set<std::intptr_t> ids;
    for (int item : list.GetSelectedItems())
        ids.insert(list.GetItemData(item));
    return ids;
}

// Gives -1 for a mark that is not set. The test hands out identities from 1 upwards, so -1 cannot
// be mistaken for an item.
std::intptr_t IdOf(const SECListBaseC& list, int item)
{
    return item >= 0 ? list.GetItemData(item) : -1;
}

// The ASSERT macros return from this helper alone, so the caller has to look at HasFatalFailure
// afterwards to stop.
void ExpectInvariants(const SECListBaseC& list)
{
    const int count = list.GetItemCount();
    const std::vector<int> selection = list.GetSelectedItems();
    ASSERT_TRUE(std::is_sorted(selection.begin(), selection.end()));
    // In a sorted vector equal values are neighbours, so finding no equal pair proves that no
    // index is listed twice.
    ASSERT_EQ(std::adjacent_find(selection.begin(), selection.end()), selection.end());
    ASSERT_EQ(static_cast<int>(selection.size()), list.GetSelectedCount());
    for (int item : selection)
        ASSERT_TRUE(item >= 0 && item < count) << item;
    for (int mark : {list.GetFocusItem(), list.GetAnchorItem(), list.GetDropHilite(), list.GetEditedItem()})
        ASSERT_TRUE(mark == -1 || (mark >= 0 && mark < count)) << mark << " of " << count;
    if (!list.IsMultiSelect()) {
        ASSERT_LE(selection.size(), 1u);
    }
    ASSERT_EQ(list.GetColumnSubItem(0) == 0 || list.GetColumnCount() == 0, true);
    // The upper bound is inclusive because sub item 0 is the item's own label and has no cell in
    // sub_items: with a count of 2, sub items 0, 1 and 2 are valid.
    for (int c = 0; c < list.GetColumnCount(); ++c)
        ASSERT_TRUE(list.GetColumnSubItem(c) >= 0 && list.GetColumnSubItem(c) <= list.GetSubItemCount());
    // A row may hold more cells than needed but not fewer, or showing a column would reach past
    // the end of sub_items.
    for (int item = 0; item < count; ++item)
        ASSERT_GE(static_cast<int>(list.GetRow(item)->sub_items.size()), list.GetSubItemCount());
    ASSERT_EQ(list.listModel()->rowCount(), count);
}

TEST(ListModel, RandomOperationsKeepTheInvariantsAndTheMarksOnTheirItems)
{
    ListFixture fixture;
    SECListBaseC& list = *fixture.list;
    // The fixed seed repeats the same number sequence on every run, so a failing step can be
    // reached again.
    std::mt19937 random(20261212);
    // Gives 0 to bound - 1, and 0 for a bound of zero or less, which also avoids a division by
    // zero in an empty list.
    auto below = [&](int bound) {
        return bound <= 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(bound));
    };
    std::intptr_t next_id = 1;
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        const int count = list.GetItemCount();
        // The thresholds below act as percentages: under 35 inserts, 35 to 49 deletes a range, 50
        // and 51 empty the list, and so on up to 98 and 99, which rebuild the columns.
        const int operation = below(100);
        // These snapshots are taken before the change and as identities, since the indices may be
        // stale after it.
        const std::set<std::intptr_t> selected_before = SelectedIds(list);
        const std::intptr_t focus_before = IdOf(list, list.GetFocusItem());
        const std::intptr_t anchor_before = IdOf(list, list.GetAnchorItem());
        const std::intptr_t drop_before = IdOf(list, list.GetDropHilite());
        // A list of fewer than three items is always given another, so the other operations have
        // real items to pick from.
        if (operation < 35 || count < 3) {
            const std::intptr_t id = next_id++;
            LVITEMA item;
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.iItem = below(count + 3); // sometimes past the end
            item.text = ListText::Of("row " + std::to_string(id));
            item.lParam = id;
            const int index = list.InsertItem(item);
            // An index past the end is cut to the count: asking for 7 in a list of 5 must return
            // 5.
            ASSERT_EQ(index, std::min(static_cast<int>(item.iItem), count));
            std::set<std::intptr_t> expected = selected_before;
            if (focus_before == -1) {
                // Item 0 becomes the selected focus item; in single mode alone.
                if (!list.IsMultiSelect())
                    expected.clear();
                // Read after the insertion, so this is the new item if it went in at 0 and the old
                // first item otherwise.
                expected.insert(IdOf(list, 0));
            }
            ASSERT_EQ(SelectedIds(list), expected);
            // Without an earlier focus both marks have just been placed on item 0, so there is no
            // old item for them to stay on.
            if (focus_before != -1) {
                ASSERT_EQ(IdOf(list, list.GetFocusItem()), focus_before);
                ASSERT_EQ(IdOf(list, list.GetAnchorItem()), anchor_before);
            }
            ASSERT_EQ(IdOf(list, list.GetDropHilite()), drop_before);
        } else if (operation < 50) {
            const int first = below(count);
            const int how_many = 1 + below(4);
            std::set<std::intptr_t> deleted;
            // Collected before the deletion, while the rows can still be read. With 5 items, first
            // 3 and how_many 4, the range is cut to items 3 and 4.
            for (int i = first; i < std::min(count, first + how_many); ++i)
                deleted.insert(list.GetItemData(i));
            ASSERT_TRUE(list.DeleteItems(first, how_many));
            std::set<std::intptr_t> expected;
            for (std::intptr_t id : selected_before)
                if (deleted.count(id) == 0)
                    expected.insert(id);
            // An emptied selection falls back to the focus item, which takes the anchor along.
            const bool reselected = expected.empty() && list.GetFocusItem() >= 0;
            if (reselected)
                expected.insert(IdOf(list, list.GetFocusItem()));
            ASSERT_EQ(SelectedIds(list), expected);
            // A focus item that was itself deleted has to move, so its identity is compared only
            // if it survived.
            if (focus_before != -1 && deleted.count(focus_before) == 0) {
                ASSERT_EQ(IdOf(list, list.GetFocusItem()), focus_before);
            }
            if (reselected) {
                ASSERT_EQ(list.GetAnchorItem(), list.GetFocusItem());
            } else if (anchor_before != -1 && deleted.count(anchor_before) == 0) {
                ASSERT_EQ(IdOf(list, list.GetAnchorItem()), anchor_before);
            }
        } else if (operation < 52) {
            list.DeleteAllItems();
        } else if (operation < 70) {
            const std::uint32_t keys[] = {0, MK_SHIFT, MK_CONTROL, MK_RBUTTON, MK_SHIFT | MK_CONTROL};
            list.SelectOnEvent(below(count), 0, keys[below(5)], below(2) == 0);
        } else if (operation < 78) {
            // The two ends are drawn independently, so the range may run backwards.
            list.SelectRange(below(count), below(count), below(3) != 0);
        } else if (operation < 84) {
            // SetItemState itself does not keep single mode; SelectItem does.
            if (below(2) == 0)
                list.SelectItem(below(count), below(3) != 0);
            else
                list.SetItemState(below(count), LVIS_FOCUSED, LVIS_FOCUSED);
        } else if (operation < 87) {
            // Gives -1 to count - 1, where -1 takes the highlight away.
            list.SetDropHilite(below(count + 1) - 1);
        } else if (operation < 93) {
            // The position may be 0 and the sub item something other than 0, which puts the rule
            // that the first column shows sub item 0 to the test.
            list.InsertColumn(below(list.GetColumnCount() + 1), "c", LVCFMT_LEFT, -1, below(4) - 1, true);
        } else if (operation < 97) {
            // Picks among columns 1 to count - 1, so column 0 stays here and is removed only by
            // the rebuild below.
            if (list.GetColumnCount() > 1)
                list.DeleteColumn(1 + below(list.GetColumnCount() - 1));
        } else if (operation < 98) {
            // Going from multiple to single selection must cut the selection to one item at most,
            // which ExpectInvariants checks next.
            list.SetMultiSelect(!list.IsMultiSelect());
        } else {
            list.DeleteAllColumns();
            list.AddColumn("Name", LVCFMT_LEFT, 100, 0);
        }
        ExpectInvariants(list);
        // Stops after the first broken step; otherwise the loop would go on working on a list
        // whose state is already wrong.
        if (HasFatalFailure())
            return;
    }
}

} // namespace

} // namespace list_model_test
