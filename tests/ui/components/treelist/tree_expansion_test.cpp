// Expanding and collapsing: the notifications, vetoes, children announced by
// count, the caret leaving a collapsed subtree, collapse-reset, and the
// selection operations that make an item visible first.
#include "tree_fixture.h"

#include <gtest/gtest.h>

using vc::test::TreeFixture;
using vc::test::TreeNotify;

namespace {

// Builds a record that announces children without inserting them. The mask names just the handle
// and the count, so SetItem has no text or state to take from it.
TVITEMA ChildrenCount(HTREEITEM item, int count)
{
    TVITEMA record;
    record.mask = TVIF_HANDLE | TVIF_CHILDREN;
    record.hItem = item;
    record.cChildren = count;
    return record;
}

// Each row expands one item in a fresh tree and compares the return value, the notifications in
// order and the resulting rows.
TEST(TreeExpansion, SequencesOfNotificationsAndResults)
{
    struct Case
    {
        const char* name;
        // A count of 1 promises children that need not exist yet, while I_CHILDRENCALLBACK leaves
        // the answer to the owner's display_answer.
        int children_count;    // announced by count
        bool has_child;        // a child node exists before
        bool owner_adds_child; // the owner inserts one while expanding
        // The answer 1 refuses the expansion. The row with 2 shows that a nonzero answer is not
        // enough for a veto.
        std::intptr_t veto;    // the answer to TVN_ITEMEXPANDING
        bool result;
        std::vector<int> codes;
        bool expanded;
    };
    // An item with neither count nor child returns true and sends nothing. An announced count does
    // send TVN_ITEMEXPANDING, but if no child has appeared by the time the owner returns, the
    // result is false and TVN_ITEMEXPANDED is left out.
    const Case cases[] = {
        {"no children at all", 0, false, false, 0, true, {}, false},
        {"count without children", 1, false, false, 0, false, {TVN_ITEMEXPANDING}, false},
        {"count, owner adds children", 1, false, true, 0, true, {TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}, true},
        {"callback count, owner adds children",
         I_CHILDRENCALLBACK,
         false,
         true,
         0,
         true,
         {TVN_ITEMEXPANDING, TVN_ITEMEXPANDED},
         true},
        {"vetoed", 0, true, false, 1, false, {TVN_ITEMEXPANDING}, false},
        {"other answers do not veto", 0, true, false, 2, true, {TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}, true},
    };
    for (const Case& c : cases) {
        TreeFixture t;
        const HTREEITEM item = t.tree->InsertItem("item");
        // The count is set before the child goes in. In the rows with count 0 and a real child the
        // item can still be expanded, so the node itself is enough.
        t.tree->SetItem(ChildrenCount(item, c.children_count));
        if (c.has_child)
            t.tree->InsertItem("child", item);
        t.owner.display_answer = [](TVITEMA& record) { record.cChildren = 1; };
        t.owner.expanding_result = c.veto;
        // The owner runs this inside its handling of TVN_ITEMEXPANDING, before it returns its
        // answer, so the child is there when Expand goes on.
        if (c.owner_adds_child)
            t.owner.on_expanding = [&](HTREEITEM expanding) { t.tree->InsertItem("added", expanding); };
        // Drops whatever the preparation reported, so that the codes compared below come from
        // Expand.
        t.owner.notifications.clear();
        EXPECT_EQ(t.tree->Expand(item, TVE_EXPAND), c.result) << c.name;
        // A callback count is asked of the owner as display info.
        std::vector<int> codes = t.owner.Codes();
        std::erase(codes, TVN_GETDISPINFO);
        EXPECT_EQ(codes, c.codes) << c.name;
        EXPECT_EQ(t.tree->IsExpanded(item), c.expanded) << c.name;
        // Two rows are the item and its one child. A collapsed item counts as one row even when it
        // has a child.
        EXPECT_EQ(t.tree->GetItemCount(), c.expanded ? 2 : 1) << c.name;
    }
}

TEST(TreeExpansion, ExpandedNotificationCarriesTheNewStateExactly)
{
    TreeFixture t;
    // The item is bold so that the checks below can tell TVIS_EXPANDED alone from the item's full
    // state, which would include TVIS_BOLD.
    const HTREEITEM item = t.tree->InsertItem(TVIF_TEXT | TVIF_STATE, ListText::Of("bold"), 0, 0, TVIS_BOLD,
                                              TVIS_BOLD, 0, TVI_ROOT, TVI_LAST);
    t.tree->InsertItem("child", item);
    ASSERT_TRUE(t.tree->Expand(item, TVE_TOGGLE));
    ASSERT_TRUE(t.tree->Expand(item, TVE_TOGGLE));
    const std::vector<TreeNotify> expanding = t.owner.Of(TVN_ITEMEXPANDING);
    const std::vector<TreeNotify> expanded = t.owner.Of(TVN_ITEMEXPANDED);
    ASSERT_EQ(expanded.size(), 2u);
    // The notification names the direction the toggle resolved to, not TVE_TOGGLE: first expand,
    // then collapse.
    EXPECT_EQ(expanding[0].action, TVE_EXPAND);
    EXPECT_EQ(expanding[1].action, TVE_COLLAPSE);
    EXPECT_EQ(expanded[0].state, TVIS_EXPANDED);
    EXPECT_EQ(expanded[1].state, 0u);
}

TEST(TreeExpansion, CollapsingMovesTheCaretOutOfTheSubtree)
{
    TreeFixture t;
    const HTREEITEM a = t.InsertExpanded("A");
    const HTREEITEM a1 = t.InsertExpanded("A1", a);
    const HTREEITEM deep = t.tree->InsertItem("deep", a1);
    t.tree->InsertItem("B");
    ASSERT_TRUE(t.tree->Select(deep, TVGN_CARET));
    t.owner.notifications.clear();
    ASSERT_TRUE(t.tree->Expand(a, TVE_COLLAPSE));
    // The caret change is nested inside the collapse. The owner hears of the new caret after it
    // has let the collapse pass and before it is told that the collapse is done.
    EXPECT_EQ(t.owner.Codes(),
              (std::vector<int>{TVN_ITEMEXPANDING, TVN_SELCHANGING, TVN_SELCHANGED, TVN_ITEMEXPANDED}));
    for (const TreeNotify& entry : t.owner.Of(TVN_SELCHANGED)) {
        EXPECT_EQ(entry.item, a);
        EXPECT_EQ(entry.old_item, deep);
        // The change is reported as made by mouse, although a plain call to Expand caused it.
        EXPECT_EQ(entry.action, TVC_BYMOUSE);
    }
    EXPECT_EQ(t.tree->GetSelectedItem(), a);
    EXPECT_TRUE(t.tree->IsItemSelected(a));
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"A", "B"}));
    // The subtree keeps its own expansion for the next time.
    ASSERT_TRUE(t.tree->Expand(a, TVE_EXPAND));
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"A", "A1", "deep", "B"}));
}

TEST(TreeExpansion, CollapseResetDeletesTheChildren)
{
    TreeFixture t;
    const HTREEITEM a = t.tree->InsertItem("A");
    const HTREEITEM a1 = t.tree->InsertItem("A1", a);
    const HTREEITEM a1x = t.tree->InsertItem("A1x", a1);
    const HTREEITEM a2 = t.tree->InsertItem("A2", a);
    t.tree->InsertItem("B");
    t.owner.notifications.clear();
    // A was not expanded, yet the reset succeeds and deletes its children.
    ASSERT_TRUE(t.tree->Expand(a, TVE_COLLAPSERESET | TVE_COLLAPSE));
    std::vector<HTREEITEM> deleted;
    for (const TreeNotify& entry : t.owner.Of(TVN_DELETEITEM))
        deleted.push_back(entry.item);
    // Children are reported before their parent and siblings in order: A1x, then A1, then A2. An
    // owner that frees data per item can rely on a parent outliving its children.
    EXPECT_EQ(deleted, (std::vector<HTREEITEM>{a1x, a1, a2}));
    EXPECT_FALSE(t.tree->ItemHasChildren(a));
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"A", "B"}));

    // Expanded: the rows go with the children.
    const HTREEITEM c = t.InsertExpanded("C");
    t.tree->InsertItem("C1", c);
    ASSERT_EQ(t.tree->GetItemCount(), 4);
    // TVE_COLLAPSERESET comes without TVE_COLLAPSE here, with two further arguments set to true,
    // and the C1 row still goes.
    ASSERT_TRUE(t.tree->Expand(c, TVE_COLLAPSERESET, true, true));
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(TreeExpansion, SelectingMakesTheItemVisibleUnlessAnAncestorVetoes)
{
    TreeFixture t;
    const HTREEITEM a = t.tree->InsertItem("A");
    const HTREEITEM a1 = t.tree->InsertItem("A1", a);
    const HTREEITEM deep = t.tree->InsertItem("deep", a1);
    // Showing deep needs both A and A1 open. The owner refuses, so the selection fails and A stays
    // closed.
    t.owner.expanding_result = 1;
    EXPECT_FALSE(t.tree->SelectItem(deep));
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"A"}));

    t.owner.expanding_result = 0;
    t.owner.notifications.clear();
    ASSERT_TRUE(t.tree->SelectItem(deep));
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"A", "A1", "deep"}));
    EXPECT_EQ(t.tree->GetSelectedItem(), deep);
    const std::vector<TreeNotify> changing = t.owner.Of(TVN_SELCHANGING);
    ASSERT_FALSE(changing.empty());
    // Just the first entry is checked: the request must name the target itself, not an ancestor
    // opened on the way.
    EXPECT_EQ(changing.front().item, deep);

    // A veto of the selection change leaves the caret.
    t.owner.selchanging_result = 1;
    EXPECT_FALSE(t.tree->SelectItem(a));
    EXPECT_EQ(t.tree->GetSelectedItem(), deep);

    // Expanding everything, then selecting a subtree.
    t.owner.selchanging_result = 0;
    t.tree->InsertItem("A2", a);
    // The caret is on deep, so this collapse also moves it to A1. The selection veto is lifted
    // above before that happens.
    ASSERT_TRUE(t.tree->Expand(a1, TVE_COLLAPSE));
    // A is open already. ExpandAll must go below it and reopen A1.
    ASSERT_TRUE(t.tree->ExpandAll(a));
    EXPECT_EQ(t.Rows(), (std::vector<std::string>{"A", "A1", "deep", "A2"}));
    // Selecting a subtree leaves two items selected at once, so the style is set first.
    t.tree->SetTreeStyleEx(TVXS_MULTISEL, false);
    ASSERT_TRUE(t.tree->SelectSubtree(a1));
    EXPECT_TRUE(t.tree->IsItemSelected(a1));
    EXPECT_TRUE(t.tree->IsItemSelected(deep));
    // A leaf has no subtree to select, and the call reports that with false.
    EXPECT_FALSE(t.tree->SelectSubtree(deep));
}

TEST(TreeExpansion, DropTargetIsHighlightedAndCleared)
{
    TreeFixture t;
    const HTREEITEM a = t.tree->InsertItem("A");
    const HTREEITEM b = t.tree->InsertItem("B");
    t.tree->InsertItem("B1", b);
    ASSERT_TRUE(t.tree->SelectDropTarget(b));
    EXPECT_EQ(t.tree->GetDropHilightItem(), b);
    EXPECT_EQ(t.tree->GetItemState(b, TVIS_DROPHILITED), TVIS_DROPHILITED);
    EXPECT_EQ(t.tree->GetItemState(a, TVIS_DROPHILITED), 0u);
    // A null item is a valid request: it succeeds and leaves no drop target.
    ASSERT_TRUE(t.tree->SelectDropTarget(nullptr));
    EXPECT_EQ(t.tree->GetDropHilightItem(), nullptr);
}

} // namespace
