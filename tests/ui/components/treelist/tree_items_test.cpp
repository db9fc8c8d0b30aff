// The tree's items: navigation, insertion order, deletion order, values and
// callbacks, sub-item texts, level skipping and handle validity.
#include "tree_fixture.h"

#include "ui/components/treelist/sec_tree_model.h"

#include <gtest/gtest.h>

using vc::test::TreeFixture;

namespace {

// A (expanded) with A1 and A2, A2 (collapsed) with A2a; then B and C.
struct SmallTree : TreeFixture
{
    SmallTree()
    {
        a = InsertExpanded("A");
        a1 = tree->InsertItem("A1", a);
        a2 = tree->InsertItem("A2", a);
        // A2 is never expanded, so A2a is a real item without a row. The lookups that must cope
        // with a missing row use it.
        a2a = tree->InsertItem("A2a", a2);
        b = tree->InsertItem("B");
        c = tree->InsertItem("C");
        // Building the tree may already have notified the owner. Clearing the record last lets a
        // test count only what its own calls cause.
        owner.notifications.clear();
    }
    // Plain handles, good only while the item they name is in the tree. After a deletion the tests
    // compare them or ask whether they are valid.
    HTREEITEM a, a1, a2, a2a, b, c;
};

TEST(TreeItems, NavigationCodesAnswerAsTheTable)
{
    SmallTree t;
    // The visible-item cases below depend on exactly these rows, with A2a missing, so a wrong
    // start ends the test here.
    ASSERT_EQ(t.Rows(), (std::vector<std::string>{"A", "A1", "A2", "B", "C"}));
    struct Case
    {
        // Printed with a failed expectation, since the loop gives every case the same source line.
        const char* name;
        HTREEITEM item;
        std::uint32_t code;
        HTREEITEM expected;
    };
    // Sibling, parent and child codes follow the hierarchy, while the visible codes follow the
    // rows. A2 is row 2, so its next visible item is B in row 3, although B is no sibling of A2.
    // A2a has no row, yet it still has neighbours by its place in the tree: A2 before it and B
    // after it.
    const Case cases[] = {
        {"root of null", nullptr, TVGN_ROOT, t.a},
        {"root of an item: first child of its top-level ancestor", t.a2a, TVGN_ROOT, t.a1},
        {"child of null", nullptr, TVGN_CHILD, t.a},
        {"child of TVI_ROOT", TVI_ROOT, TVGN_CHILD, t.a},
        {"child", t.a2, TVGN_CHILD, t.a2a},
        {"next sibling", t.a, TVGN_NEXT, t.b},
        {"last has no next", t.c, TVGN_NEXT, nullptr},
        {"previous sibling", t.a2, TVGN_PREVIOUS, t.a1},
        {"parent of a top-level item", t.a, TVGN_PARENT, nullptr},
        {"parent", t.a2a, TVGN_PARENT, t.a2},
        {"first visible", nullptr, TVGN_FIRSTVISIBLE, t.a},
        {"next visible", t.a2, TVGN_NEXTVISIBLE, t.b},
        {"next visible of an item without a row", t.a2a, TVGN_NEXTVISIBLE, t.b},
        {"previous visible of row 0", t.a, TVGN_PREVIOUSVISIBLE, nullptr},
        {"previous visible of TVI_ROOT", TVI_ROOT, TVGN_PREVIOUSVISIBLE, nullptr},
        {"previous visible", t.b, TVGN_PREVIOUSVISIBLE, t.a2},
        {"previous visible of an item without a row", t.a2a, TVGN_PREVIOUSVISIBLE, t.a2},
        {"unknown code", t.a, 0x30, nullptr},
    };
    // Null is the answer both where there is no such neighbour and for a code the tree does not
    // know, so a caller can't tell the two apart.
    for (const Case& c : cases)
        EXPECT_EQ(t.tree->GetNextItem(c.item, c.code), c.expected) << c.name;

    EXPECT_EQ(t.tree->GetRootItem(), t.a);
    EXPECT_EQ(t.tree->GetLastVisibleItem(), t.c);
    std::vector<HTREEITEM> in_order;
    // Null as the start gives the first item, and null as the answer ends the walk. Each parent
    // comes before its children, and A2a is visited although its parent is collapsed.
    for (HTREEITEM item = t.tree->GetNextItemInOrder(nullptr); item != nullptr;
         item = t.tree->GetNextItemInOrder(item))
        in_order.push_back(item);
    EXPECT_EQ(in_order, (std::vector<HTREEITEM>{t.a, t.a1, t.a2, t.a2a, t.b, t.c}));
    // Going back from B leads to the last and deepest item of the subtree before it, A2a, and not
    // to B's sibling A.
    EXPECT_EQ(t.tree->GetPrevItemInOrder(t.b), t.a2a);
    EXPECT_EQ(t.tree->GetPrevItemInOrder(t.a), nullptr);

    // Counts items, not rows: A2a makes it six where only five rows are shown.
    EXPECT_EQ(t.tree->GetCount(), 6);
    EXPECT_EQ(t.tree->GetChildCount(t.a), 2);
    // Looking below the direct children adds A2a to A1 and A2, which makes 3. With the third
    // argument set as well the count is 2 again, the number of A's descendants that have a row.
    EXPECT_EQ(t.tree->GetChildCount(t.a, true), 3);
    EXPECT_EQ(t.tree->GetChildCount(t.a, true, true), 2);
    EXPECT_TRUE(t.tree->ItemHasChildren(t.a2));
    EXPECT_FALSE(t.tree->ItemHasChildren(t.b));
}

TEST(TreeItems, SelectedItemsAreFoundFromItemsWithoutRows)
{
    SmallTree t;
    // A1 and B have to be selected at the same time, which needs multiple selection.
    t.tree->SetTreeStyleEx(TVXS_MULTISEL, false);
    // The qualified call picks the list's own SelectItem, which takes a row number and not an item
    // handle.
    t.tree->SECListBaseC::SelectItem(1, true); // A1
    t.tree->SECListBaseC::SelectItem(3, true); // B
    // Row 0 is A. Deselecting it explicitly makes sure that A can't turn up as the first selected
    // item.
    t.tree->SECListBaseC::SelectItem(0, false);
    EXPECT_EQ(t.tree->GetFirstSelectedItem(), t.a1);
    EXPECT_EQ(t.tree->GetNextSelectedItem(t.a1), t.b);
    // A2a has no row to start from, so its place in the tree decides: it lies after A1 and before
    // B. The next selected item is therefore B and the previous one A1.
    EXPECT_EQ(t.tree->GetNextSelectedItem(t.a2a), t.b);
    EXPECT_EQ(t.tree->GetPrevSelectedItem(t.a2a), t.a1);
    EXPECT_EQ(t.tree->GetPrevSelectedItem(t.a1), nullptr);
}

TEST(TreeItems, InsertionPlacesItemsAsAsked)
{
    TreeFixture t;
    // Sorted without case; equal texts keep their insertion order.
    for (const char* text : {"b", "a", "B"})
        t.tree->InsertItem(text, TVI_ROOT, TVI_SORT);
    EXPECT_EQ(t.Children(nullptr), (std::vector<std::string>{"a", "b", "B"}));

    const HTREEITEM down = t.tree->InsertItem("down");
    for (const char* text : {"b", "c", "a", "C"})
        t.tree->InsertItem(text, down, TVI_SORT_DESCENDING);
    // Equal texts keep their insertion order here too: "c" went in before "C" and stays ahead of
    // it. Reversing an ascending order would give "C" before "c".
    EXPECT_EQ(t.Children(down), (std::vector<std::string>{"c", "C", "b", "a"}));

    const HTREEITEM list = t.tree->InsertItem("list");
    // "2" goes in first and the others are placed around it: TVI_FIRST puts "1" ahead of it, its
    // own handle as the insertion point puts "3" right behind it, and a null insertion point
    // appends "4".
    const HTREEITEM two = t.tree->InsertItem("2", list, TVI_LAST);
    t.tree->InsertItem("1", list, TVI_FIRST);
    t.tree->InsertItem("3", list, two);
    t.tree->InsertItem("4", list, nullptr);
    EXPECT_EQ(t.Children(list), (std::vector<std::string>{"1", "2", "3", "4"}));

    // After an item of another parent: refused, nothing changes.
    const int count = t.tree->GetCount();
    EXPECT_EQ(t.tree->InsertItem("x", list, down), nullptr);
    EXPECT_EQ(t.tree->GetCount(), count);
    EXPECT_EQ(t.Children(list), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(TreeItems, InsertedItemIsExpandedOnlyWithStateAndMask)
{
    TreeFixture t;
    struct Case
    {
        std::uint32_t mask, state, state_mask;
        bool expanded;
    };
    // Three things must come together: TVIF_STATE in the mask, the expanded bit in the state and
    // the same bit in the state mask. Each false case leaves out exactly one of them.
    const Case cases[] = {
        {TVIF_TEXT | TVIF_STATE, TVIS_EXPANDED, TVIS_EXPANDED, true},
        {TVIF_TEXT | TVIF_STATE, TVIS_EXPANDED, 0, false},
        {TVIF_TEXT, TVIS_EXPANDED, TVIS_EXPANDED, false},
        {TVIF_TEXT | TVIF_STATE, 0, TVIS_EXPANDED, false},
    };
    for (const Case& c : cases) {
        // The item has no children, so IsExpanded answers from the stored state and not from any
        // rows that opened.
        const HTREEITEM item =
            t.tree->InsertItem(c.mask, ListText::Of("x"), 0, 0, c.state, c.state_mask, 0, TVI_ROOT, TVI_LAST);
        EXPECT_EQ(t.tree->IsExpanded(item), c.expanded) << c.mask << " " << c.state << " " << c.state_mask;
    }
}

TEST(TreeItems, DeletionReportsChildrenDeepestFirstThenTheItem)
{
    SmallTree t;
    ASSERT_TRUE(t.tree->DeleteItem(t.a));
    std::vector<HTREEITEM> deleted;
    for (const auto& entry : t.owner.Of(TVN_DELETEITEM))
        deleted.push_back(entry.item);
    // A2a is reported before its parent A2, and A comes last, so no item is reported after its own
    // parent. The handles are only compared as values here, as their items are already deleted.
    EXPECT_EQ(deleted, (std::vector<HTREEITEM>{t.a1, t.a2a, t.a2, t.a}));
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"B", "C"}));
    // Deleting A also ends the handles of everything below it, however deep.
    EXPECT_FALSE(t.tree->IsValidItem(t.a2a));

    t.owner.notifications.clear();
    ASSERT_TRUE(t.tree->DeleteItem(TVI_ROOT));
    // Only B and C were left, so two notices mean that the root itself is not reported.
    EXPECT_EQ(t.owner.Of(TVN_DELETEITEM).size(), 2u);
    EXPECT_EQ(t.tree->GetCount(), 0);
    EXPECT_EQ(t.tree->GetItemCount(), 0);
    EXPECT_EQ(t.tree->GetRootItem(), nullptr);
    // A fresh root takes new items.
    const HTREEITEM again = t.tree->InsertItem("again");
    EXPECT_EQ(t.tree->GetRootItem(), again);
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"again"}));
}

TEST(TreeItems, ValidityComesFromTheLiveNodes)
{
    SmallTree t;
    SECTreeCtrl other;
    // This handle belongs to a live item, but of another tree. Refusing it takes a check of which
    // tree the item is in, not just of whether it exists.
    const HTREEITEM foreign = other.InsertItem("elsewhere");
    int not_a_node = 0;
    EXPECT_TRUE(t.tree->IsValidItem(t.a2a));
    EXPECT_FALSE(t.tree->IsValidItem(nullptr));
    EXPECT_FALSE(t.tree->IsValidItem(TVI_ROOT));
    EXPECT_FALSE(t.tree->IsValidItem(foreign));
    // The pointer leads to an int, so the answer can't rest on reading a node through it. The
    // handle has to be compared with the nodes the tree knows.
    EXPECT_FALSE(t.tree->IsValidItem(reinterpret_cast<HTREEITEM>(&not_a_node)));
    // Operations refuse handles that are not items of this tree.
    EXPECT_FALSE(t.tree->Expand(foreign, TVE_EXPAND));
    // A handle that is no item reads as an empty text, the same answer an item without text would
    // give.
    EXPECT_EQ(t.tree->GetItemText(reinterpret_cast<HTREEITEM>(&not_a_node)), "");
    t.tree->DeleteItem(t.a2);
    // A2a was never deleted by itself. It went with its parent A2, and its handle stopped being
    // valid at the same moment.
    EXPECT_FALSE(t.tree->IsValidItem(t.a2a));
}

TEST(TreeItems, CallbackFieldsGoToTheOwner)
{
    TreeFixture t;
    // Text and image are both left to the owner. The 7 is the item's own data, which comes back to
    // the owner in the record, so one handler can answer for many items.
    const HTREEITEM item = t.tree->InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM, ListText::Callback(),
                                              I_IMAGECALLBACK, 0, 0, 0, 7, TVI_ROOT, TVI_LAST);
    t.owner.display_answer = [](TVITEMA& record) {
        // The mask says which fields are wanted, and only those are filled. A request for the text
        // alone leaves the image untouched.
        if ((record.mask & TVIF_TEXT) != 0)
            record.text = ListText::Of("from owner " + std::to_string(record.lParam));
        if ((record.mask & TVIF_IMAGE) != 0)
            record.iImage = 4;
    };
    EXPECT_EQ(t.tree->GetItemText(item), "from owner 7");
    int image = 0, selected = 0;
    ASSERT_TRUE(t.tree->GetItemImage(item, image, selected));
    EXPECT_EQ(image, 4);

    // Setting a callback text tells the owner and keeps the callback.
    t.owner.notifications.clear();
    // The call succeeds although the tree keeps nothing of "stored?". The new text goes to the
    // owner in one TVN_SETDISPINFO whose mask names the text only, and the next read asks the
    // owner again and gets "from owner 7".
    EXPECT_TRUE(t.tree->SetItemLabel(item, "stored?"));
    const auto set = t.owner.Of(TVN_SETDISPINFO);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].item, item);
    EXPECT_EQ(set[0].mask, TVIF_TEXT);
    EXPECT_EQ(t.tree->GetItemText(item), "from owner 7");
}

TEST(TreeItems, SubItemTextsAndIndent)
{
    TreeFixture t;
    t.tree->InsertColumn(1, "Second", LVCFMT_LEFT, 80, 1, false);
    t.tree->InsertColumn(2, "Third", LVCFMT_LEFT, 80, 2, false);
    t.tree->EnableSubItemStore(true);
    const HTREEITEM item = t.tree->InsertItem("item");
    // A sub-item that was never set reads as empty, not as an error.
    EXPECT_EQ(t.tree->GetItemText(item, 2), "");
    EXPECT_TRUE(t.tree->SetItemText(item, 2, "third"));
    EXPECT_EQ(t.tree->GetItemText(item, 2), "third");
    // Setting column 2 must not spill over into its neighbour.
    EXPECT_EQ(t.tree->GetItemText(item, 1), "");
    // The last column is 2, so a text for sub-item 4 is refused.
    EXPECT_FALSE(t.tree->SetItemText(item, 4, "past the columns"));

    t.tree->SetIndent(21);
    // An odd indent is raised to the next even number: 21 reads back as 22, while the even 16
    // below is kept as it is.
    EXPECT_EQ(t.tree->GetIndent(), 22);
    t.tree->SetIndent(16);
    EXPECT_EQ(t.tree->GetIndent(), 16);
}

TEST(TreeItems, SkipLevelJoinsTheGrandchildrenIntoOneLevel)
{
    TreeFixture t;
    const HTREEITEM a = t.InsertExpanded("A");
    const HTREEITEM a1 = t.tree->InsertItem("A1", a);
    const HTREEITEM a2 = t.tree->InsertItem("A2", a);
    t.tree->InsertItem("E"); // no children: drops out entirely
    const HTREEITEM b = t.InsertExpanded("B");
    const HTREEITEM b1 = t.tree->InsertItem("B1", b);
    // The top level drops out of view and the children of A and B form one new top level. E has
    // nothing to hand up, so no trace of it is left.
    t.tree->SetSkipLevel(1);
    EXPECT_EQ(t.tree->GetSkipLevel(), 1);
    EXPECT_EQ(t.Children(nullptr), (std::vector<std::string>{"A1", "A2", "B1"}));
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"A1", "A2", "B1"}));
    // A is still A1's parent in the tree, but a skipped level is not reported, so A1 counts as a
    // top-level item.
    EXPECT_EQ(t.tree->GetParentItem(a1), nullptr);
    // Siblings now run across the border between the real parents: A2 is the last child of A, and
    // B1 the first child of B.
    EXPECT_EQ(t.tree->GetNextSiblingItem(a2), b1);
    EXPECT_EQ(t.tree->GetPrevSiblingItem(b1), a2);
    // Skipping only changes the view. With level 0 the skipped items are back, E included, in
    // their old order and with A and B still expanded.
    t.tree->SetSkipLevel(0);
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"A", "A1", "A2", "E", "B", "B1"}));
}

TEST(TreeItems, MarksGreyAndHideWithTheirSubtrees)
{
    SmallTree t;
    t.tree->MarkItem(t.a, true);
    // Only A was marked. A2a answers as marked because an ancestor is.
    EXPECT_TRUE(t.tree->IsItemMarked(t.a2a));
    EXPECT_FALSE(t.tree->IsItemMarked(t.b));
    EXPECT_EQ(t.tree->GetFirstMarkedItem(), t.a);
    // Row 1 is A1, which has no mark of its own, yet its row is drawn grey through A.
    EXPECT_NE(t.tree->GetRow(1)->ext_state & kExGrayText, 0u);

    t.tree->HideItem(t.a2, true);
    EXPECT_TRUE(t.tree->IsItemHidden(t.a2a));
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"A", "A1", "B", "C"}));
    t.tree->SetHideMarkedItems(true);
    // A is still marked, so it now leaves the rows together with A1. B and C were never marked and
    // stay.
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"B", "C"}));
    t.tree->SetHideMarkedItems(false);
    // There are two separate reasons for a missing row, and both must be undone. Showing marked
    // items again brings back A and A1, while A2 needs its own hidden flag removed.
    t.tree->UnhideAllItems();
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"A", "A1", "A2", "B", "C"}));

    // The list's extended state of column 0 is the item's flags.
    t.tree->MarkItem(t.a, false);
    LVITEMA row;
    row.iItem = t.tree->RowOf(t.b);
    SECListExState ex{kExStateValid, kTreeItemMarked, kTreeItemMarked};
    ASSERT_TRUE(t.tree->SetItemEx(row, ex));
    EXPECT_TRUE(t.tree->IsItemMarked(t.b));
    row.iItem = t.tree->RowOf(t.a1);
    // The mask names the flags being asked for, here both marked and hidden.
    ex = {kExStateValid, 0, kTreeItemMarked | kTreeItemHidden};
    ASSERT_TRUE(t.tree->GetItemEx(row, ex, true));
    // A's mark was removed above and A1 never had a flag of its own, so neither bit is set.
    EXPECT_EQ(ex.state, 0u);
    t.tree->SetItemExtState(t.a, {kExStateValid, kTreeItemMarked, kTreeItemMarked});
    ASSERT_TRUE(t.tree->GetItemEx(row, ex, true));
    // The flag was set on A, but the row asked about is A1's: this query also reports what an item
    // inherits from its ancestors.
    EXPECT_EQ(ex.state, kTreeItemMarked);
    t.tree->SetItemExtState(t.a, {kExStateValid, kTreeItemHidden, kTreeItemHidden});
    // Hiding A takes A1 and A2 along. B is still marked but keeps its row, as hiding marked items
    // is switched off.
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"B", "C"}));
}

TEST(TreeItems, SortingIsStableRecursiveAndKeepsTheCaret)
{
    TreeFixture t;
    const HTREEITEM top = t.InsertExpanded("top");
    for (const char* text : {"b", "C", "a", "B"})
        t.tree->InsertItem(text, top);
    // The second child in insertion order, which is "C". It is given children in the wrong order
    // to show that the sort reaches deeper levels.
    const HTREEITEM c = t.tree->GetNextSiblingItem(t.tree->GetChildItem(top));
    t.tree->InsertItem("z", c);
    t.tree->InsertItem("y", c);
    ASSERT_TRUE(t.tree->Select(c, TVGN_CARET));
    ASSERT_TRUE(t.tree->SortChildren(top, true));
    // Case is ignored, so "b" and "B" are equal and keep the order in which they were inserted.
    EXPECT_EQ(t.Children(top), (std::vector<std::string>{"a", "b", "B", "C"}));
    EXPECT_EQ(t.Children(c), (std::vector<std::string>{"y", "z"}));
    // "C" is collapsed, so its sorted children "y" and "z" get no rows.
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"top", "a", "b", "B", "C"}));
    // The caret belongs to the item and not to the row number: "C" moved from second to last child
    // and is still selected.
    EXPECT_EQ(t.tree->GetSelectedItem(), c);
    EXPECT_TRUE(t.tree->IsItemSelected(c));

    // The comparison gets the data of two items, not their handles. Returning y - x puts the
    // larger number first.
    TVSORTCB by_data{top, [](std::intptr_t x, std::intptr_t y, std::intptr_t) { return int(y - x); }, 0};
    int data = 0;
    // Data is numbered in the present order: a 0, b 1, B 2 and C 3. Sorting by falling data
    // therefore turns the children round completely.
    for (HTREEITEM item = t.tree->GetChildItem(top); item != nullptr; item = t.tree->GetNextSiblingItem(item))
        t.tree->SetItemData(item, data++);
    ASSERT_TRUE(t.tree->SortChildrenCB(by_data));
    EXPECT_EQ(t.Children(top), (std::vector<std::string>{"C", "B", "b", "a"}));
    EXPECT_EQ(t.tree->GetSelectedItem(), c);
}

TEST(TreeItems, ModelMirrorsTheHierarchy)
{
    SmallTree t;
    SECTreeModel* model = t.tree->GetTreeModel();
    // The model's rows are children of one parent, so the top level has 3 where the control shows
    // five rows.
    EXPECT_EQ(model->rowCount(), 3);
    const QModelIndex a = model->index(0, 0);
    EXPECT_EQ(model->NodeOf(a), t.a);
    EXPECT_EQ(model->rowCount(a), 2);
    EXPECT_EQ(model->IndexOf(t.a2).row(), 1);
    // A2a has an index although A2 is collapsed, because the model does not depend on what is
    // expanded.
    EXPECT_EQ(model->parent(model->IndexOf(t.a2a)), model->IndexOf(t.a2));
    EXPECT_EQ(model->data(model->IndexOf(t.b), Qt::DisplayRole).toString(), "B");
    // A children count shows a button before any child exists.
    EXPECT_FALSE(model->hasChildren(model->IndexOf(t.c)));
    TVITEMA record;
    record.mask = TVIF_HANDLE | TVIF_CHILDREN;
    record.hItem = t.c;
    // The count is only a claim by the caller: C still has no child, but the model must now say
    // that it has.
    record.cChildren = 1;
    t.tree->SetItem(record);
    EXPECT_TRUE(model->hasChildren(model->IndexOf(t.c)));
    t.tree->DeleteItem(t.a);
    EXPECT_EQ(model->rowCount(), 2);
}

} // namespace
