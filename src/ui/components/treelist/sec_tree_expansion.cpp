// Expanding and collapsing, selection and visibility, sorting, marks and
// hidden items, and level skipping.
#include "ui/components/treelist/sec_tree_base.h"

#include "ui/components/treelist/sec_tree_model.h"

#include <QScrollBar>
#include <algorithm>

// --- Expansion -----------------------------------------------------------------------

bool SECTreeBaseC::Expand(HTREEITEM item, std::uint32_t action, bool redraw, bool force)
{
    SECTreeItemNode* node = ItemNodeOf(item);
    if (node == nullptr)
        return false;
    // Without children, real or claimed by the owner, there is nothing to open or close, and that
    // counts as success. force gets past the check so that the owner is still notified.
    if (!force && node->GetFirstChild() == nullptr && !HasCallbackChildren(item))
        return true;
    if (action == TVE_TOGGLE)
        action = node->IsExpanded() ? TVE_COLLAPSE : TVE_EXPAND;
    // Asked before anything changes; an answer of 1 leaves the item as it was. The owner may add
    // the children at this point. A collapsed node gets no rows for them yet, so the expand branch
    // below picks them up together with the older ones.
    if (NotifyItemExpanding(item, action) == 1)
        return false;
    // The owner may have deleted the item while answering.
    if (ItemNodeOf(item) == nullptr)
        return false;
    const bool collapse =
        action == TVE_COLLAPSE || action == TVE_COLLAPSERESET || action == (TVE_COLLAPSERESET | TVE_COLLAPSE);
    bool expanded_now = false;
    if (action == TVE_EXPAND) {
        if (node->IsExpanded())
            return true;
        // Checked again after the notification: if the owner claimed children but added none, the
        // item stays collapsed.
        if (node->GetFirstChild() == nullptr)
            return false;
        node->SetExpanded(true);
        expanded_now = true;
        animated_rows_ = 0;
        if (IsShown(node)) {
            const int row = RowOf(node);
            std::vector<SECTreeItemNode*> shown;
            CollectShownDescendants(node, shown);
            InsertRowsFor(row + 1, shown);
            if ((tree_style_ex_ & TVXS_ANIMATE) != 0 && isVisible()) {
                // The first rows appear at once, the rest with the next paint.
                const int painted = std::min(animation_steps_, static_cast<int>(shown.size()));
                for (animated_rows_ = 0; animated_rows_ < painted; ++animated_rows_)
                    SECListCtrl::RedrawItem(row + 1 + animated_rows_, false, true, false, true);
            }
        }
    } else if (collapse) {
        if (node->IsExpanded()) {
            const HTREEITEM caret = GetSelectedItem();
            // The caret must leave the subtree while its row still exists, so the selection moves
            // up to the collapsing node first. The answer to TVN_SELCHANGING is not looked at
            // here, so a refusal does not keep the caret inside.
            if (caret != nullptr && node->IsAncestorOf(caret)) {
                SendSelectionNotify(TVN_SELCHANGING, node, caret, TVC_BYMOUSE);
                const int row = RowOf(node);
                if (row >= 0) {
                    if (!IsMultiSelect())
                        DeselectAllExcept(row);
                    SetSelectedFocus(row, true);
                }
                SendSelectionNotify(TVN_SELCHANGED, node, caret, TVC_BYMOUSE);
            }
            node->SetExpanded(false);
            CollapseRows(node, RowOf(node));
        }
        if ((action & TVE_COLLAPSERESET) != 0)
            while (node->RawFirstChild() != nullptr)
                DeleteItemNode(node->RawFirstChild());
    }
    NotifyItemExpanded(item, action);
    if (!redraw)
        return true;
    // First the range from the node to its last child is brought into view. If that leaves the
    // node above the top row, it is put on top instead, which also makes it the caret.
    if (expanded_now && keep_expanded_in_view_ && IsShown(node)) {
        if (SECTreeNode* last = node->GetLastChild(); last != nullptr && IsShown(last))
            EnsureVisible(last, true);
        const int row = RowOf(node);
        if (row >= 0 && row < GetTopIndex())
            SelectAndShow(node);
    }
    RefreshLayout();
    return true;
}

// Removes the shown rows below the node's own row. They are found by ancestry, which works because
// the rows stand in tree order: with the node at row 4, descendants at 5 to 7 and an unrelated
// item at 8, the count is 3. A negative row means the node is not on show.
void SECTreeBaseC::CollapseRows(SECTreeItemNode* node, int row)
{
    if (row < 0)
        return;
    int count = 0;
    while (row + 1 + count < GetItemCount() && node->IsAncestorOf(ItemAtRow(row + 1 + count)))
        ++count;
    if (count == 0)
        return;
    // Done before the delete, while these indexes still name the rows to go; afterwards the same
    // numbers would name the rows that moved up.
    for (int i = row + 1; i <= row + count; ++i)
        if (SECListBaseC::IsItemSelected(i))
            SECListBaseC::SetItemState(i, 0, LVIS_SELECTED);
    if ((tree_style_ex_ & TVXS_ANIMATE) != 0 && isVisible()) {
        // Spreads the repaints over the rows: 10 rows in 4 steps give 10 / 4 = 2, a repaint after
        // every second row. 3 rows in 4 steps give 0, raised to 1 so that the remainder below has
        // a valid divisor.
        const int step = std::max(1, count / animation_steps_);
        for (int done = 0; done < count; ++done) {
            SECListBaseC::DeleteItems(row + 1, 1);
            if ((done + 1) % step == 0)
                viewport()->repaint();
        }
        viewport()->repaint();
        return;
    }
    SECListBaseC::DeleteItems(row + 1, count);
}

// Opens the item and then, depth first, its children that have or claim children of their own. The
// children are read after Expand, so those added by the owner on notification are included. A
// refusal at the item itself gives false; one further down leaves just that branch closed.
bool SECTreeBaseC::ExpandAll(HTREEITEM item, bool redraw)
{
    SECTreeItemNode* node = NodeOf(item);
    if (node == nullptr)
        return false;
    if (node != root_.get() && !Expand(node, TVE_EXPAND, false))
        return false;
    for (SECTreeNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        if (child->GetFirstChild() != nullptr || HasCallbackChildren(child))
            ExpandAll(child, false);
    if (redraw)
        RefreshLayout();
    return true;
}

HTREEITEM SECTreeBaseC::ExpandCaretItem(std::uint32_t action)
{
    const HTREEITEM caret = GetSelectedItem();
    return caret != nullptr && Expand(caret, action, true) ? caret : nullptr;
}

// --- Selection and visibility -------------------------------------------------------

bool SECTreeBaseC::EnsureVisible(HTREEITEM item, bool keep_parent_in_view)
{
    SECTreeItemNode* node = ItemNodeOf(item);
    if (node == nullptr)
        return false;
    // No row means that an ancestor is collapsed or the item is hidden. The ancestors are opened
    // from the nearest one up, without a refresh in between, and one refusal ends the attempt.
    // Hidden flags are not lifted, so the item can still be without a row afterwards.
    if (RowOf(node) < 0) {
        for (SECTreeNode* up = node->GetParent(); up != nullptr && up != root_.get(); up = up->GetParent())
            if (!up->IsExpanded() && !Expand(up, TVE_EXPAND, false, false))
                return false;
        RebuildRows();
        RefreshLayout();
    }
    const int row = RowOf(node);
    if (row < 0)
        return false;
    if (keep_parent_in_view) {
        // With the parent at row 3 and the item at 9 the range is 3 to 9. If the parent has no
        // row, as with the root, the range is the item's own row.
        const int parent_row = RowOf(node->GetParent());
        return EnsureRangeVisible(parent_row >= 0 ? parent_row : row, row);
    }
    SECListBaseC::EnsureVisible(row);
    return true;
}

// Moves the drop highlight, the top row or the caret, depending on code; other codes fail. For a
// real item the ancestors are opened first, so RowOf gives a valid row in the later steps.
// SelectItem is the variant that asks the owner.
bool SECTreeBaseC::Select(HTREEITEM item, std::uint32_t code)
{
    if (code == TVGN_DROPHILITE)
        return SelectDropTarget(item, true);
    if (code != TVGN_FIRSTVISIBLE && code != TVGN_CARET)
        return false;
    if (item == nullptr && code == TVGN_CARET) {
        DeselectAllExcept(-1);
        SetFocusItem(-1);
        return true;
    }
    if (!EnsureVisible(item, false))
        return false;
    const int row = RowOf(item);
    if (code == TVGN_FIRSTVISIBLE) {
        SetTopIndex(row);
        return true;
    }
    if (!IsMultiSelect())
        DeselectAllExcept(row);
    SetSelectedFocus(row, true);
    SECListBaseC::EnsureVisible(row);
    return true;
}

// Selects the item with the owner's consent: an answer of 1 to TVN_SELCHANGING stops it, although
// ancestors opened by EnsureVisible stay open. The old caret is read before the change because
// both notifications report it.
bool SECTreeBaseC::SelectItem(HTREEITEM item)
{
    if (!EnsureVisible(item, false))
        return false;
    const HTREEITEM caret = GetSelectedItem();
    if (SendSelectionNotify(TVN_SELCHANGING, item, caret, TVC_UNKNOWN) == 1)
        return false;
    SECListBaseC::SelectItem(RowOf(item), true);
    SendSelectionNotify(TVN_SELCHANGED, item, caret, TVC_UNKNOWN);
    if ((tree_style_ex_ & TVXS_MULTISEL) == 0)
        Select(item, TVGN_CARET);
    return true;
}

bool SECTreeBaseC::SelectDropTarget(HTREEITEM item, bool make_visible)
{
    if (item == nullptr) {
        SetDropHilite(-1);
        StopDropTimer();
        return true;
    }
    if (make_visible && !EnsureVisible(item, false))
        return false;
    const int row = RowOf(item);
    if (row < 0)
        return false;
    const int before = GetDropHilite();
    SetDropHilite(row);
    // The delay restarts when the target moves to another row. Repeated calls for the same row, as
    // during a steady hover, leave the running timer alone so that it can expire.
    if ((tree_style_ex_ & TVXS_EXPANDDROPTARGET) != 0 && row != before)
        StartDropTimer();
    return true;
}

void SECTreeBaseC::StartDropTimer()
{
    StopDropTimer();
    drop_timer_ = startTimer(drop_delay_);
}

void SECTreeBaseC::StopDropTimer()
{
    if (drop_timer_ != 0)
        killTimer(drop_timer_);
    drop_timer_ = 0;
}

bool SECTreeBaseC::SelectAndShow(HTREEITEM item)
{
    if (!EnsureVisible(item, false))
        return false;
    SetTopIndex(RowOf(item));
    return Select(item, TVGN_CARET);
}

// Selects the item's row and the rows of its descendants, which follow it directly. Descendants in
// collapsed branches have no rows and are left out, so for a collapsed item just its own row is
// selected.
bool SECTreeBaseC::SelectSubtree(HTREEITEM item)
{
    SECTreeItemNode* node = ItemNodeOf(item);
    const int row = RowOf(item);
    if (node == nullptr || node->GetFirstChild() == nullptr || row < 0)
        return false;
    int last = row;
    while (last + 1 < GetItemCount() && node->IsAncestorOf(ItemAtRow(last + 1)))
        ++last;
    SECListBaseC::SelectRange(row, last, true);
    return true;
}

bool SECTreeBaseC::SelectRange(HTREEITEM first, HTREEITEM last, bool on)
{
    const int from = RowOf(first);
    const int to = RowOf(last);
    if (from < 0 || to < 0)
        return false;
    SECListBaseC::SelectRange(from, to, on);
    return true;
}

SECListLabelEdit* SECTreeBaseC::EditLabel(HTREEITEM item, int column)
{
    const int row = RowOf(item);
    if (row < 0 || !HasStyle(LVS_EDITLABELS))
        return nullptr;
    return SECListBaseC::EditLabel(row, column);
}

// --- Sorting -----------------------------------------------------------------------------

void SECTreeBaseC::SortNode(SECTreeNode* parent, bool recursive, bool ascending, const TVSORTCB* callback)
{
    std::vector<SECTreeNode*> order;
    order.reserve(parent->RawChildCount());
    for (std::size_t i = 0; i < parent->RawChildCount(); ++i)
        order.push_back(parent->RawChild(i));
    const auto compare = [&](SECTreeNode* a, SECTreeNode* b) {
        const int result =
            callback != nullptr
                ? callback->lpfnCompare(AsItem(a)->item.lParam, AsItem(b)->item.lParam, callback->lParam)
                : CompareItems(a, b);
        // Descending turns the test round instead of reversing the result, so equal items keep
        // their order both ways: b, A, a becomes A, a, b ascending and stays b, A, a descending.
        return ascending ? result < 0 : result > 0;
    };
    // Stable: equal neighbours keep their order.
    std::stable_sort(order.begin(), order.end(), compare);
    tree_model_->BeginReorder();
    parent->ReorderChildren(order);
    tree_model_->EndReorder();
    if (recursive)
        for (SECTreeNode* child : order)
            if (child->RawChildCount() != 0)
                SortNode(child, true, ascending, callback);
}

// Brings the rows up to date after a sort. Sorting changes neither how many rows the subtree has
// nor where it starts, so the row records stay and are pointed at the items now due in their
// places. Below a collapsed or unshown parent there are no rows to mend.
void SECTreeBaseC::RepointRows(SECTreeItemNode* parent)
{
    if (!parent->IsExpanded() || (parent != root_.get() && !IsShown(parent)))
        return;
    const int first = parent == root_.get() ? 0 : RowOf(parent) + 1;
    std::vector<SECTreeItemNode*> shown;
    CollectShownDescendants(parent, shown);
    // The rows keep their places and their selection goes with their items.
    std::vector<HTREEITEM> selected;
    // Selection and drop highlight belong to rows, so they are noted as items before any record
    // changes and looked up again afterwards. If the item at row 2 is selected and the sort takes
    // it to row 5, row 5 ends up selected.
    for (int row : GetSelectedItems())
        selected.push_back(ItemAtRow(row));
    const HTREEITEM drop = GetDropHilightItem();
    for (std::size_t i = 0; i < shown.size() && first + static_cast<int>(i) < GetItemCount(); ++i) {
        auto* record = static_cast<SECTreeRowRec*>(GetRow(first + static_cast<int>(i)));
        record->Show(shown[i]);
        record->height = shown[i]->row_height;
        Remeasure(first + static_cast<int>(i));
    }
    DeselectAllExcept(-1);
    for (HTREEITEM item : selected)
        if (const int row = RowOf(item); row >= 0)
            SECListBaseC::SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    if (drop != nullptr)
        SetDropHilite(RowOf(drop));
    listModel()->RowsChanged(first, first + static_cast<int>(shown.size()) - 1);
    RefreshLayout();
}

bool SECTreeBaseC::SortChildren(HTREEITEM item, bool recursive, bool ascending)
{
    SECTreeItemNode* node = NodeOf(item);
    if (node == nullptr)
        return false;
    // Noted before the sort, because RepointRows restores the selected rows but not the caret.
    // Selecting it again also scrolls it into view.
    const HTREEITEM caret = GetSelectedItem();
    SortNode(node, recursive, ascending, nullptr);
    RepointRows(node);
    if (caret != nullptr)
        Select(caret, TVGN_CARET);
    return true;
}

bool SECTreeBaseC::SortChildrenCB(const TVSORTCB& sort, bool recursive, bool ascending)
{
    SECTreeItemNode* node = NodeOf(sort.hParent);
    // SortNode calls lpfnCompare without a check of its own, so a missing one is refused here.
    if (node == nullptr || sort.lpfnCompare == nullptr)
        return false;
    const HTREEITEM caret = GetSelectedItem();
    SortNode(node, recursive, ascending, &sort);
    RepointRows(node);
    if (caret != nullptr)
        Select(caret, TVGN_CARET);
    return true;
}

// --- Marks and hiding -------------------------------------------------------------------

void SECTreeBaseC::MarkItem(HTREEITEM item, bool on)
{
    SECTreeItemNode* node = ItemNodeOf(item);
    if (node == nullptr)
        return;
    node->flags = on ? (node->flags | kTreeItemMarked) : (node->flags & ~kTreeItemMarked);
    if (hide_marked_ && on) {
        HideItem(item, true);
        return;
    }
    // The mark greys the item and everything below it.
    const int row = RowOf(node);
    if (row < 0)
        return;
    int last = row;
    while (last + 1 < GetItemCount() && node->IsAncestorOf(ItemAtRow(last + 1)))
        ++last;
    for (int i = row; i <= last; ++i) {
        // Worked out anew from the item and its ancestors rather than taken from the on argument.
        // After an item is unmarked, a descendant with a mark of its own therefore stays grey, and
        // so does the whole range under a marked ancestor.
        GetRow(i)->ext_state = IsInheritedFlag(ItemAtRow(i), kTreeItemMarked) ? kExGrayText : 0;
        Remeasure(i);
    }
    RedrawItems(row, last);
}

bool SECTreeBaseC::IsItemMarked(HTREEITEM item) const
{
    const SECTreeItemNode* node = ItemNodeOf(item);
    return node != nullptr && IsInheritedFlag(node, kTreeItemMarked);
}

HTREEITEM SECTreeBaseC::GetFirstMarkedItem() const
{
    return GetNextMarkedItem(nullptr);
}

// Looks at the item's own flag, unlike IsItemMarked, which also accepts a marked ancestor.
// Descendants that are grey by inheritance are passed over.
HTREEITEM SECTreeBaseC::GetNextMarkedItem(HTREEITEM item) const
{
    for (SECTreeNode* node = GetNextItemInOrder(item); node != nullptr; node = node->GetNextInOrder())
        if ((AsItem(node)->flags & kTreeItemMarked) != 0)
            return node;
    return nullptr;
}

void SECTreeBaseC::MarkShownItems(bool on)
{
    for (HTREEITEM item = GetFirstVisibleItem(); item != nullptr; item = GetNextItemInOrder(item))
        MarkItem(item, on);
}

void SECTreeBaseC::HideItem(HTREEITEM item, bool on)
{
    SECTreeItemNode* node = ItemNodeOf(item);
    if (node == nullptr)
        return;
    // Descendants count as hidden by inheritance and keep their own flags, so one that was hidden
    // by itself stays hidden when this item is shown again.
    node->flags = on ? (node->flags | kTreeItemHidden) : (node->flags & ~kTreeItemHidden);
    RebuildRows();
    RefreshLayout();
}

bool SECTreeBaseC::IsItemHidden(HTREEITEM item) const
{
    const SECTreeItemNode* node = ItemNodeOf(item);
    return node != nullptr && IsInheritedFlag(node, kTreeItemHidden);
}

HTREEITEM SECTreeBaseC::GetFirstHiddenItem() const
{
    return GetNextHiddenItem(nullptr);
}

HTREEITEM SECTreeBaseC::GetNextHiddenItem(HTREEITEM item) const
{
    for (SECTreeNode* node = GetNextItemInOrder(item); node != nullptr; node = node->GetNextInOrder())
        if ((AsItem(node)->flags & kTreeItemHidden) != 0)
            return node;
    return nullptr;
}

void SECTreeBaseC::UnhideAllItems()
{
    for (SECTreeNode* node = root_->GetFirstChild(); node != nullptr; node = node->GetNextInOrder())
        AsItem(node)->flags &= ~kTreeItemHidden;
    RebuildRows();
    RefreshLayout();
}

void SECTreeBaseC::SetHideMarkedItems(bool on)
{
    hide_marked_ = on;
    for (SECTreeNode* node = root_->GetFirstChild(); node != nullptr; node = node->GetNextInOrder()) {
        SECTreeItemNode* item = AsItem(node);
        if ((item->flags & kTreeItemMarked) != 0)
            item->flags = on ? (item->flags | kTreeItemHidden) : (item->flags & ~kTreeItemHidden);
    }
    RebuildRows();
    RefreshLayout();
}

bool SECTreeBaseC::SetItemExtState(HTREEITEM item, const SECListExState& ex)
{
    SECTreeItemNode* node = ItemNodeOf(item);
    if (node == nullptr)
        return false;
    const std::uint32_t mask = ex.stateMask & (kTreeItemMarked | kTreeItemHidden);
    const std::uint32_t before = node->flags;
    node->flags = (node->flags & ~mask) | (ex.state & mask);
    if (((before ^ node->flags) & kTreeItemHidden) != 0) {
        RebuildRows();
        RefreshLayout();
    } else if (((before ^ node->flags) & kTreeItemMarked) != 0) {
        // A changed mark goes through MarkItem, which greys the rows or, with hide_marked_ set,
        // hides a newly marked item.
        const std::uint32_t marked = node->flags & kTreeItemMarked;
        node->flags &= ~kTreeItemMarked;
        MarkItem(node, marked != 0);
    }
    OnItemExtStateChanged();
    return true;
}

bool SECTreeBaseC::GetItemExtState(HTREEITEM item, SECListExState& ex, bool notify) const
{
    const SECTreeItemNode* node = ItemNodeOf(item);
    if (node == nullptr)
        return false;
    if (notify && GetExCallbackMask() != 0) {
        OnItemExtStateQueried(ex);
        return true;
    }
    std::uint32_t state = 0;
    if (IsInheritedFlag(node, kTreeItemMarked))
        state |= kTreeItemMarked;
    if (IsInheritedFlag(node, kTreeItemHidden))
        state |= kTreeItemHidden;
    ex.state = state & ex.stateMask;
    return true;
}

bool SECTreeBaseC::SetItemEx(const LVITEMA& item, const SECListExState& ex)
{
    const HTREEITEM node = ItemAtRow(item.iItem);
    // Marks and hiding are kept on the item and not on the row, since the row goes away when a
    // parent collapses. Other columns and other fields go to the list.
    if (item.iSubItem == 0 && node != nullptr && (ex.mask & kExStateValid) != 0)
        return SetItemExtState(node, ex);
    return SECListCtrl::SetItemEx(item, ex);
}

bool SECTreeBaseC::GetItemEx(const LVITEMA& item, SECListExState& ex, bool resolve) const
{
    const HTREEITEM node = ItemAtRow(item.iItem);
    if (item.iSubItem == 0 && node != nullptr && (ex.mask & kExStateValid) != 0)
        return GetItemExtState(node, ex, resolve);
    return SECListCtrl::GetItemEx(item, ex, resolve);
}

// --- Level skipping -------------------------------------------------------------------

void SECTreeBaseC::SetSkipLevel(std::uint16_t level)
{
    root_->SetSkipLevel(level);
    RebuildRows();
    InvalidateLayout();
    viewport()->update();
}

std::uint16_t SECTreeBaseC::GetSkipLevel() const
{
    return root_ != nullptr ? root_->GetSkipLevel() : 0;
}
