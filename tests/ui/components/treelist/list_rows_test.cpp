// Inserting and deleting items: the focus, anchor, drop-highlight and
// selection stay on their items, deletions notify once per call, and the
// first item of a list without focus gets selected and focused.
#include "list_fixture.h"

#include <gtest/gtest.h>

namespace {

using vc::test::ListFixture;

// The list's marks as item indices, with -1 for a focus, anchor or drop highlight that is not set.
// The selection must be in ascending order, because ExpectMarks compares it as a whole vector.
struct Marks
{
    std::vector<int> selection;
    int focus;
    int anchor;
    int drop;
};

void Apply(ListFixture& fixture, const Marks& marks)
{
    // Starts from an empty selection with focus and anchor in place. The items are then selected
    // through the LVIS_SELECTED bit alone, so the focus just set is not disturbed.
    fixture.Select({}, marks.focus, marks.anchor);
    for (int item : marks.selection)
        fixture.list->SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
    fixture.list->SetDropHilite(marks.drop);
}

void ExpectMarks(const ListFixture& fixture, const Marks& marks)
{
    EXPECT_EQ(fixture.list->GetSelectedItems(), marks.selection);
    EXPECT_EQ(fixture.list->GetFocusItem(), marks.focus);
    EXPECT_EQ(fixture.list->GetAnchorItem(), marks.anchor);
    EXPECT_EQ(fixture.list->GetDropHilite(), marks.drop);
}

// One insertion: at is the index asked for and may lie past the end, expected_index the one the
// list must return.
struct InsertCase
{
    const char* name;
    int count;
    int at;
    Marks before;
    int expected_index;
    Marks after;
};

// In the first case an item goes in at 2 of five. Selected 1 stays while 2 and 4 become 3 and 5,
// focus and anchor go from 3 to 4, and the drop highlight from 2 to 3: a mark on the index itself
// moves too.
TEST(ListInsertion, MovesMarksAtOrAfterTheIndex)
{
    const InsertCase cases[] = {
        {"at 2 of five", 5, 2, {{1, 2, 4}, 3, 3, 2}, 2, {{1, 3, 5}, 4, 4, 3}},
        {"marks before the index stay", 5, 4, {{0, 3}, 1, 2, 3}, 4, {{0, 3}, 1, 2, 3}},
        {"at 0 moves everything", 3, 0, {{0, 2}, 0, 1, 2}, 0, {{1, 3}, 1, 2, 3}},
        {"past the count appends", 3, 9, {{1}, 1, 1, -1}, 3, {{1}, 1, 1, -1}},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture fixture(c.count);
        Apply(fixture, c.before);
        EXPECT_EQ(fixture.list->InsertItem(c.at, "new"), c.expected_index);
        EXPECT_EQ(fixture.Text(c.expected_index), "new");
        ExpectMarks(fixture, c.after);
    }
}

TEST(ListInsertion, ASelectedRangeAroundTheIndexIsSplit)
{
    ListFixture fixture(6);
    // The list needs a focus item here, since without one the insertion would also select item 0
    // and spoil the count below.
    fixture.Select({}, 0, 0);
    // Selects items 1 to 4, both ends included. After the insertion at 2, item 1 stays and 2 to 4
    // become 3 to 5, with the new item unselected between them.
    fixture.list->SelectRange(1, 4, true);
    fixture.list->InsertItem(2, "new");
    EXPECT_EQ(fixture.list->GetSelectedItems(), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(fixture.list->GetSelectedCount(), 4);
    EXPECT_FALSE(fixture.list->IsItemSelected(2));
}

TEST(ListInsertion, FirstItemOfAListWithoutFocusIsSelectedAndFocused)
{
    // In an empty list index 5 is cut to 0, so both rounds must end the same way.
    for (int at : {0, 5}) {
        ListFixture fixture;
        EXPECT_EQ(fixture.list->InsertItem(at, "first"), 0);
        ExpectMarks(fixture, {{0}, 0, 0, -1});
    }
    // A list that has items but no focus item: item 0 gets both, whatever the index.
    ListFixture fixture(3);
    // Item 2 is selected but nothing has the focus. The insertion adds item 0 to the selection and
    // leaves item 2 in it.
    fixture.Select({2}, -1, -1);
    fixture.list->InsertItem(3, "fourth");
    ExpectMarks(fixture, {{0, 2}, 0, 0, -1});
}

TEST(ListInsertion, NewItemsHoldACellForEverySubItem)
{
    ListFixture fixture(2);
    fixture.list->AddColumn("Size");
    fixture.list->AddColumn("Date");
    fixture.list->InsertItem(1, "new");
    // Three columns need two cells, because the first column shows the item's own label. Items 0
    // and 2 are older than the columns, so adding a column must extend existing rows as well.
    for (int item = 0; item < 3; ++item)
        ASSERT_EQ(fixture.list->GetRow(item)->sub_items.size(), 2u) << item;
    // A derived record that comes short is filled up.
    auto short_record = std::make_unique<SECListRowRec>();
    // The list takes over the record, so short_record is empty from here on and the row is read
    // back through GetRow.
    EXPECT_EQ(fixture.list->InsertRow(0, std::move(short_record)), 0);
    EXPECT_EQ(fixture.list->GetRow(0)->sub_items.size(), 2u);
    EXPECT_TRUE(fixture.list->GetRow(0)->sub_items[1]->text.IsCallback());
}

struct DeleteCase
{
    const char* name;
    int count;
    int first;
    int how_many;
    Marks before;
    Marks after;
};

// Deleting 2 to 4 of ten drops selected item 3 and moves 8 to 5; a focus on 6 goes to 3. Marks
// inside the range fall back to item 1, just before it. When the range starts at 0 there is no
// such item, so they become -1 and the selection stays empty.
TEST(ListDeletion, OneNotificationAndMarksAdjusted)
{
    const DeleteCase cases[] = {
        {"focus above the range", 10, 2, 3, {{1, 3, 8}, 6, 6, 7}, {{1, 5}, 3, 3, 4}},
        {"focus inside the range", 10, 2, 3, {{1, 3, 8}, 3, 4, 2}, {{1, 5}, 1, 1, 1}},
        {"marks before the range stay", 10, 5, 2, {{0, 4}, 4, 1, 3}, {{0, 4}, 4, 1, 3}},
        {"from item 0: focus falls off", 4, 0, 2, {{0, 1}, 1, 0, 1}, {{}, -1, -1, -1}},
        {"the last items", 6, 4, 2, {{5}, 5, 3, 5}, {{3}, 3, 3, 3}},
        {"count past the end is cut", 6, 3, 99, {{0, 4}, 4, 4, -1}, {{0}, 2, 2, -1}},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture fixture(c.count);
        Apply(fixture, c.before);
        // Preparing the marks may itself have notified the owner, and the count below must cover
        // the deletion alone.
        fixture.owner.notifications.clear();
        ASSERT_TRUE(fixture.list->DeleteItems(c.first, c.how_many));
        // A range of several items is reported once, with its first index.
        ASSERT_EQ(fixture.owner.notifications.size(), 1u);
        EXPECT_EQ(fixture.owner.notifications[0].code, LVN_DELETEITEM);
        EXPECT_EQ(fixture.owner.notifications[0].item, c.first);
        EXPECT_EQ(fixture.owner.notifications[0].control_id, vc::test::kListId);
        ExpectMarks(fixture, c.after);
    }
}

TEST(ListDeletion, DeletingTheOnlySelectedItemReselectsTheFocus)
{
    ListFixture fixture(5);
    fixture.Select({3}, 1, 1);
    // The selection would become empty, so the focus item 1 is selected in its place.
    fixture.list->DeleteItems(3, 1);
    ExpectMarks(fixture, {{1}, 1, 1, -1});
    EXPECT_EQ(fixture.Text(3), "item 4");
}

TEST(ListDeletion, DeleteItemFindsItsRecord)
{
    ListFixture fixture(3);
    // The record is found by its address; the pointer serves as a key and must not be read once
    // the item is deleted.
    const SECListRowRec* middle = fixture.list->GetRow(1);
    EXPECT_TRUE(fixture.list->DeleteItem(middle));
    EXPECT_EQ(fixture.list->GetItemCount(), 2);
    EXPECT_EQ(fixture.Text(1), "item 2");
    SECListRowRec stranger;
    EXPECT_FALSE(fixture.list->DeleteItem(&stranger));
    // Two items are left, so index 2 is just past the end. Refused calls must leave the count
    // alone.
    EXPECT_FALSE(fixture.list->DeleteItems(2, 1));
    EXPECT_FALSE(fixture.list->DeleteItems(-1, 1));
    EXPECT_EQ(fixture.list->GetItemCount(), 2);
}

TEST(ListDeletion, DeleteAllItemsSendsNothingAndClearsEveryMark)
{
    ListFixture fixture(6);
    Apply(fixture, {{1, 2}, 4, 2, 5});
    fixture.owner.notifications.clear();
    EXPECT_TRUE(fixture.list->DeleteAllItems());
    // Unlike DeleteItems, emptying the whole list sends no LVN_DELETEITEM, so an owner cannot
    // count on one for every item that goes.
    EXPECT_TRUE(fixture.owner.notifications.empty());
    EXPECT_EQ(fixture.list->GetItemCount(), 0);
    EXPECT_EQ(fixture.list->GetTopIndex(), 0);
    ExpectMarks(fixture, {{}, -1, -1, -1});
    // The list starts over: the next item is selected and focused.
    fixture.list->InsertItem(0, "again");
    ExpectMarks(fixture, {{0}, 0, 0, -1});
}

} // namespace
