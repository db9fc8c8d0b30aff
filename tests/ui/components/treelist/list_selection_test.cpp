// Selection by mouse and key, the owner's veto, single-selection mode and the
// plain selection operations.
#include "list_fixture.h"

#include <gtest/gtest.h>

namespace {

using vc::test::ListFixture;

// Modifier masks in the form Windows mouse messages carry them. The keyboard cases pass the same
// masks and differ only in by_mouse being false.
constexpr std::uint32_t kPlain = 0;
constexpr std::uint32_t kShift = MK_SHIFT;
constexpr std::uint32_t kCtrl = MK_CONTROL;
constexpr std::uint32_t kRight = MK_RBUTTON;

// One row gives the state before the event, the event itself and the state expected after it. The
// rows are filled by position, so a field added or moved here has to be added or moved in each row
// too.
struct SelectCase
{
    const char* name;
    bool single;
    std::vector<int> selection;
    // The focus before the event. It also serves as the old item expected in the hooks.
    int focus;
    // -1 stands for no anchor. A shift event then changes nothing and still returns true, as the
    // row "shift without anchor" expects.
    int anchor;
    std::intptr_t veto;
    int item;
    std::uint32_t keys;
    bool by_mouse;
    bool result;
    std::vector<int> selection_after;
    int focus_after;
    int anchor_after;
    std::size_t changing; // NotifySelChanging calls
    std::size_t changed;  // NotifySelChanged calls
};

TEST(ListSelectOnEvent, Rules)
{
    // The anchor decides how shift works. In "shift upwards replaces" it is 4 and the event hits
    // 2, so items 2 to 4 become the selection, 0 and 5 drop out, the focus goes to 2 and the
    // anchor stays at 4. Plain and ctrl clicks that change the selection move the anchor to the
    // item.
    const SelectCase cases[] = {
        {"plain click", false, {1}, 1, 1, 0, 4, kPlain, true, true, {4}, 4, 4, 1, 1},
        {"plain on the selected focus item", false, {2}, 2, 2, 0, 2, kPlain, true, true, {2}, 2, 2, 0, 0},
        {"plain inside a selection of two",
         false,
         {1, 3},
         1,
         1,
         0,
         3,
         kPlain,
         true,
         true,
         {1, 3},
         1,
         1,
         0,
         0},
        {"right press on a selected item", false, {2}, 0, 0, 0, 2, kRight, true, true, {2}, 2, 0, 0, 0},
        {"right press on an unselected item", false, {2}, 2, 2, 0, 4, kRight, true, true, {4}, 4, 4, 1, 1},
        {"plain click vetoed", false, {1}, 1, 1, 1, 4, kPlain, true, false, {1}, 1, 1, 1, 0},
        {"shift without anchor", false, {1}, 1, -1, 0, 4, kShift, true, true, {1}, 1, -1, 0, 0},
        {"shift on the focus item", false, {1}, 3, 1, 0, 3, kShift, true, true, {1}, 3, 1, 0, 0},
        {"shift from the anchor", false, {1}, 1, 1, 0, 4, kShift, true, true, {1, 2, 3, 4}, 4, 1, 1, 1},
        {"shift upwards replaces", false, {0, 5}, 4, 4, 0, 2, kShift, true, true, {2, 3, 4}, 2, 4, 1, 1},
        {"shift vetoed", false, {1}, 1, 1, 1, 4, kShift, true, false, {1}, 1, 1, 1, 0},
        {"ctrl on a selected item", false, {1, 3}, 1, 1, 0, 3, kCtrl, true, true, {1}, 3, 3, 1, 1},
        {"ctrl on an unselected item", false, {1}, 1, 1, 0, 4, kCtrl, true, true, {1, 4}, 4, 4, 1, 1},
        {"ctrl by key moves only the focus", false, {1}, 1, 1, 0, 4, kCtrl, false, true, {1}, 4, 1, 0, 0},
        {"ctrl vetoed", false, {1}, 1, 1, 1, 4, kCtrl, true, false, {1}, 1, 1, 1, 0},
        {"single: shift is a plain click", true, {1}, 1, 1, 0, 4, kShift, true, true, {4}, 4, 4, 1, 1},
        {"single: ctrl is a plain click", true, {1}, 1, 1, 0, 4, kCtrl, true, true, {4}, 4, 4, 1, 1},
        {"single: ctrl on the focus item", true, {1}, 1, 1, 0, 1, kCtrl, true, true, {1}, 1, 1, 0, 0},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture fixture(6);
        // The mode has to be set before the items are selected, because leaving multiple mode
        // empties the selection.
        if (c.single)
            fixture.list->SetMultiSelect(false);
        // Places focus and anchor with nothing selected. The loop below then sets the selected
        // state item by item, so a row can start with a focus outside its selection, as the right
        // press on item 2 with focus 0 does.
        fixture.Select({}, c.focus, c.anchor);
        for (int item : c.selection)
            fixture.list->SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
        // The veto comes last, so that it answers the event under test and not the preparation.
        fixture.list->veto = c.veto;
        EXPECT_EQ(fixture.list->SelectOnEvent(c.item, 0, c.keys, c.by_mouse), c.result);
        EXPECT_EQ(fixture.list->GetSelectedItems(), c.selection_after);
        EXPECT_EQ(fixture.list->GetFocusItem(), c.focus_after);
        EXPECT_EQ(fixture.list->GetAnchorItem(), c.anchor_after);
        // A wrong count ends the whole test here, which keeps the index 0 below within bounds.
        ASSERT_EQ(fixture.list->changing.size(), c.changing);
        ASSERT_EQ(fixture.list->changed.size(), c.changed);
        // Both hooks must name the item hit, the focus from before the event and the source. For
        // "ctrl on a selected item" that is 3, 1 and true.
        const vc::test::SelectionHook expected{c.item, c.focus, c.by_mouse};
        if (c.changing > 0) {
            EXPECT_EQ(fixture.list->changing[0], expected);
        }
        if (c.changed > 0) {
            EXPECT_EQ(fixture.list->changed[0], expected);
        }
    }
}

// A refused plain selection is remembered by the list, and the remembered veto outlasts the
// owner's change of mind.
TEST(ListSelectOnEvent, AVetoBlocksShiftAndCtrlUntilAPlainSelectionPasses)
{
    ListFixture fixture(6);
    fixture.Select({1}, 1, 1);
    fixture.list->veto = 1;
    EXPECT_FALSE(fixture.list->SelectOnEvent(3, 0, kPlain, true));
    EXPECT_TRUE(fixture.list->GetSelectionVetoed());
    fixture.list->veto = 0;
    // Blocked without asking the owner again.
    EXPECT_FALSE(fixture.list->SelectOnEvent(4, 0, kShift, true));
    EXPECT_FALSE(fixture.list->SelectOnEvent(4, 0, kCtrl, true));
    // Ctrl by key would otherwise move the focus without asking the owner, yet the remembered veto
    // stops it as well.
    EXPECT_FALSE(fixture.list->SelectOnEvent(4, 0, kCtrl, false));
    // The one call comes from the refused plain selection of item 3.
    EXPECT_EQ(fixture.list->changing.size(), 1u);
    EXPECT_EQ(fixture.list->GetSelectedItems(), std::vector<int>{1});
    EXPECT_EQ(fixture.list->GetFocusItem(), 1);
    // A plain selection that passes lifts the block.
    EXPECT_TRUE(fixture.list->SelectOnEvent(2, 0, kPlain, true));
    EXPECT_FALSE(fixture.list->GetSelectionVetoed());
    // The plain selection left the anchor on 2, so the range runs from 2 to 4.
    EXPECT_TRUE(fixture.list->SelectOnEvent(4, 0, kShift, true));
    EXPECT_EQ(fixture.list->GetSelectedItems(), (std::vector<int>{2, 3, 4}));
}

TEST(ListSelection, SingleModeKeepsOneItemSelected)
{
    ListFixture fixture(6);
    fixture.Select({1, 2, 3}, 1, 1);
    // Leaving multiple mode drops the whole selection; not even the focus item 1 stays selected.
    fixture.list->SetMultiSelect(false);
    EXPECT_TRUE(fixture.list->GetSelectedItems().empty());
    fixture.list->SelectItem(2, true);
    fixture.list->SelectItem(4, true);
    EXPECT_EQ(fixture.list->GetSelectedItems(), std::vector<int>{4});
    // Of the range from 5 to 1 a single item remains: 1, which is both the second argument and the
    // lowest index.
    fixture.list->SelectRange(5, 1, true);
    EXPECT_EQ(fixture.list->GetSelectedItems(), std::vector<int>{1});
    fixture.list->SetSelectedFocus(3, true);
    EXPECT_EQ(fixture.list->GetSelectedItems(), std::vector<int>{3});
    EXPECT_EQ(fixture.list->GetFocusItem(), 3);
    EXPECT_EQ(fixture.list->GetAnchorItem(), 3);
}

TEST(ListSelection, OperationsInMultipleMode)
{
    ListFixture fixture(8);
    fixture.Select({}, 0, 0);
    // The ends may come in either order and both belong to the range, so 6 and 2 select five
    // items.
    fixture.list->SelectRange(6, 2, true);
    EXPECT_EQ(fixture.list->GetSelectedItems(), (std::vector<int>{2, 3, 4, 5, 6}));
    // With false the range is taken out of the selection: 3 and 4 go, while 2, 5 and 6 stay.
    fixture.list->SelectRange(3, 4, false);
    EXPECT_EQ(fixture.list->GetSelectedItems(), (std::vector<int>{2, 5, 6}));
    EXPECT_EQ(fixture.list->GetSelectedCount(), 3);
    fixture.list->DeselectAllExcept(5);
    EXPECT_EQ(fixture.list->GetSelectedItems(), std::vector<int>{5});
    // The focus moves alone; SetFocusItem takes the anchor along.
    fixture.list->SetFocusItem(7);
    EXPECT_EQ(fixture.list->GetFocusItem(), 7);
    EXPECT_EQ(fixture.list->GetAnchorItem(), 7);
    EXPECT_EQ(fixture.list->GetSelectedItems(), std::vector<int>{5});
    // With false the focus and the anchor move to item 1 without selecting it.
    fixture.list->SetSelectedFocus(1, false);
    EXPECT_EQ(fixture.list->GetFocusItem(), 1);
    EXPECT_EQ(fixture.list->GetAnchorItem(), 1);
    EXPECT_FALSE(fixture.list->IsItemSelected(1));
    // With eight items the last index is 7, so 8 is refused. The query for -1 simply answers
    // false.
    EXPECT_FALSE(fixture.list->SelectItem(8, true));
    EXPECT_FALSE(fixture.list->IsItemSelected(-1));
}

} // namespace
