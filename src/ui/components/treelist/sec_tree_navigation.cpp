// Navigation over items and rows, which items are shown, and keeping one row
// for each shown item in pre-order.
#include "ui/components/treelist/sec_tree_base.h"

#include <algorithm>

// --- Shown items and their rows ------------------------------------------------------

bool SECTreeBaseC::IsShown(const SECTreeNode* node) const
{
    if (node == nullptr || node == root_.get())
        return false;
    const int skip = root_->GetSkipLevel();
    if (skip > 0 && node->RawDepth() == skip)
        return false;
    for (const SECTreeNode* up = node; up != root_.get(); up = up->GetParent()) {
        if (up == nullptr || (AsItem(const_cast<SECTreeNode*>(up))->flags & kTreeItemHidden) != 0)
            return false;
        const SECTreeNode* parent = up->GetParent();
        if (parent == nullptr || !parent->IsExpanded())
            return false;
    }
    return true;
}

bool SECTreeBaseC::IsInheritedFlag(const SECTreeNode* node, std::uint32_t flag) const
{
    for (const SECTreeNode* up = node; up != nullptr && up != root_.get(); up = up->GetParent())
        if ((AsItem(const_cast<SECTreeNode*>(up))->flags & flag) != 0)
            return true;
    return false;
}

void SECTreeBaseC::InsertRowsFor(int row, const std::vector<SECTreeItemNode*>& nodes)
{
    if (nodes.empty())
        return;
    std::vector<std::unique_ptr<SECListRowRec>> records;
    records.reserve(nodes.size());
    for (SECTreeItemNode* node : nodes) {
        std::unique_ptr<SECListRowRec> record = CreateRow();
        auto* tree_row = static_cast<SECTreeRowRec*>(record.get());
        tree_row->Show(node);
        tree_row->height = node->row_height;
        tree_row->ext_state = IsInheritedFlag(node, kTreeItemMarked) ? kExGrayText : 0;
        records.push_back(std::move(record));
    }
    SECListBaseC::InsertRows(row, std::move(records));
}

int SECTreeBaseC::GiveRow(SECTreeItemNode* node)
{
    SECTreeNode* previous = node->GetPrevInOrder();
    while (previous != nullptr && previous != root_.get() && !IsShown(previous))
        previous = previous->GetPrevInOrder();
    const int row = previous == nullptr || previous == root_.get() ? 0 : RowOf(previous) + 1;
    InsertRowsFor(row, {node});
    return row;
}

void SECTreeBaseC::CollectShownDescendants(const SECTreeNode* node, std::vector<SECTreeItemNode*>& out) const
{
    if (!node->IsExpanded())
        return;
    for (SECTreeNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        if ((AsItem(child)->flags & kTreeItemHidden) != 0)
            continue;
        out.push_back(AsItem(child));
        CollectShownDescendants(child, out);
    }
}

void SECTreeBaseC::RebuildRows()
{
    // Rows of items no longer shown go, their selection first.
    for (int row = GetItemCount() - 1; row >= 0; --row) {
        if (IsShown(ItemAtRow(row)))
            continue;
        SECListBaseC::SetItemState(row, 0, LVIS_SELECTED);
        SECListBaseC::DeleteItems(row, 1);
    }
    // The remaining rows are in pre-order: walk the shown items alongside.
    int row = 0;
    std::vector<SECTreeItemNode*> missing;
    for (SECTreeNode* node = root_->GetFirstChild(); node != nullptr; node = node->GetNextInOrder()) {
        if (!IsShown(node))
            continue;
        if (ItemAtRow(row) != node)
            InsertRowsFor(row, {AsItem(node)});
        ++row;
    }
    for (int i = 0; i < GetItemCount(); ++i)
        GetRow(i)->ext_state = IsInheritedFlag(ItemAtRow(i), kTreeItemMarked) ? kExGrayText : 0;
}

void SECTreeBaseC::RefreshLayout()
{
    UpdateScrollBars();
    viewport()->update();
}

// --- Navigation ------------------------------------------------------------------------

HTREEITEM SECTreeBaseC::GetNextItem(HTREEITEM item, std::uint32_t code) const
{
    if (root_ == nullptr)
        return nullptr;
    SECTreeItemNode* node = NodeOf(item);
    if (node == nullptr)
        return nullptr;
    const bool is_root = node == root_.get();
    switch (code) {
    case TVGN_ROOT: {
        if (is_root)
            return root_->GetFirstChild();
        SECTreeNode* top = node;
        while (top->GetParent() != nullptr && top->GetParent() != root_.get())
            top = top->GetParent();
        return top->GetFirstChild();
    }
    case TVGN_NEXT:
        return is_root ? nullptr : node->GetNextSibling();
    case TVGN_PREVIOUS:
        return is_root ? nullptr : node->GetPrevSibling();
    case TVGN_PARENT: {
        SECTreeNode* parent = is_root ? nullptr : node->GetParent();
        return parent == root_.get() ? nullptr : parent;
    }
    case TVGN_CHILD:
        return node->GetFirstChild();
    case TVGN_FIRSTVISIBLE:
        return ItemAtRow(GetTopIndex());
    case TVGN_NEXTVISIBLE: {
        if (is_root)
            return nullptr;
        const int row = RowOf(node);
        if (row >= 0)
            return ItemAtRow(row + 1);
        SECTreeNode* next = node->GetNextInOrder();
        while (next != nullptr && !IsShown(next))
            next = next->GetNextInOrder();
        return next;
    }
    case TVGN_PREVIOUSVISIBLE: {
        if (is_root)
            return nullptr;
        const int row = RowOf(node);
        if (row >= 0)
            return row == 0 ? nullptr : ItemAtRow(row - 1);
        SECTreeNode* previous = node->GetPrevInOrder();
        while (previous != nullptr && previous != root_.get() && !IsShown(previous))
            previous = previous->GetPrevInOrder();
        return previous == root_.get() ? nullptr : previous;
    }
    case TVGN_DROPHILITE:
        return ItemAtRow(GetDropHilite());
    case TVGN_CARET:
        return ItemAtRow(GetFocusItem());
    case TVGN_FIRSTSELECTED: {
        const std::vector<int> selected = GetSelectedItems();
        return selected.empty() ? nullptr : ItemAtRow(selected.front());
    }
    case TVGN_NEXTSELECTED:
    case TVGN_PREVSELECTED: {
        const bool next = code == TVGN_NEXTSELECTED;
        int start = is_root ? (next ? -1 : GetItemCount()) : RowOf(node);
        if (start < 0 && !is_root) {
            // From the nearest shown item before (next) or after (previous) it.
            SECTreeNode* near = next ? node->GetPrevInOrder() : node->GetNextInOrder();
            while (near != nullptr && near != root_.get() && !IsShown(near))
                near = next ? near->GetPrevInOrder() : near->GetNextInOrder();
            start = near == nullptr || near == root_.get() ? (next ? -1 : GetItemCount()) : RowOf(near);
        }
        const std::vector<int> selected = GetSelectedItems();
        if (next) {
            const auto found = std::upper_bound(selected.begin(), selected.end(), start);
            return found == selected.end() ? nullptr : ItemAtRow(*found);
        }
        const auto found = std::lower_bound(selected.begin(), selected.end(), start);
        return found == selected.begin() ? nullptr : ItemAtRow(*(found - 1));
    }
    default:
        return nullptr;
    }
}

HTREEITEM SECTreeBaseC::GetLastVisibleItem() const
{
    return ItemAtRow(GetItemCount() - 1);
}

HTREEITEM SECTreeBaseC::GetNextItemInOrder(HTREEITEM item) const
{
    SECTreeItemNode* node = NodeOf(item);
    return node != nullptr ? node->GetNextInOrder() : nullptr;
}

HTREEITEM SECTreeBaseC::GetPrevItemInOrder(HTREEITEM item) const
{
    SECTreeItemNode* node = ItemNodeOf(item);
    if (node == nullptr)
        return nullptr;
    SECTreeNode* previous = node->GetPrevInOrder();
    return previous == root_.get() ? nullptr : previous;
}
