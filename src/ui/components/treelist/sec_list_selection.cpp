// Selection: the selection model holds which items are selected (column 0 of
// each selected row); the list keeps the focus and the anchor, and its own
// rules decide every change.
#include "ui/components/treelist/sec_list_base.h"

#include <QItemSelectionModel>
#include <algorithm>

// Answers whether the selection changed, so false means the item was selected already.
bool SECListBaseC::SelectionAdd(int item)
{
    const QModelIndex index = model_->index(item, 0);
    if (selectionModel()->isSelected(index))
        return false;
    selectionModel()->select(index, QItemSelectionModel::Select);
    return true;
}

bool SECListBaseC::SelectionRemove(int item)
{
    const QModelIndex index = model_->index(item, 0);
    if (!selectionModel()->isSelected(index))
        return false;
    selectionModel()->select(index, QItemSelectionModel::Deselect);
    return true;
}

void SECListBaseC::SelectionClear()
{
    if (selectionModel()->hasSelection())
        selectionModel()->clearSelection();
}

int SECListBaseC::GetSelectedCount() const
{
    int count = 0;
    // Only column 0 is selected, so a range's height is its number of items.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        count += range.height();
    return count;
}

std::vector<int> SECListBaseC::GetSelectedItems() const
{
    std::vector<int> items;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            items.push_back(row);
    // The ranges come in no row order: 5 to 6 followed by 1 to 2 must be returned as 1, 2, 5, 6.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

// In single-selection style the other items are deselected first, even when select is false. An
// invalid item changes nothing.
bool SECListBaseC::SelectItem(int item, bool select)
{
    if (!IsValidItem(item))
        return false;
    if (HasStyle(LVS_SINGLESEL))
        DeselectAllExcept(item);
    return SetItemState(item, select ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

void SECListBaseC::SelectRange(int from, int to, bool select)
{
    if (HasStyle(LVS_SINGLESEL)) {
        // Every selection replaces the previous one: walk in the caller's order.
        const int step = from <= to ? 1 : -1;
        // The last item visited stays selected, so 2 to 5 ends on 5 and 5 to 2 ends on 2. Testing
        // for the end after the step's work includes the item to and handles from == to with one
        // pass.
        for (int i = from;; i += step) {
            SelectItem(i, select);
            if (i == to)
                break;
        }
        return;
    }
    // Ends outside the list are cut off: -3 to 4 selects rows 0 to 4.
    const int first = std::max(std::min(from, to), 0);
    const int last = std::min(std::max(from, to), GetItemCount() - 1);
    if (first > last)
        return;
    const QItemSelection range(model_->index(first, 0), model_->index(last, 0));
    selectionModel()->select(range, select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    RedrawItems(first, last);
}

// Only keeps an item that is already selected and does not select a new one; passing -1 therefore
// clears everything.
void SECListBaseC::DeselectAllExcept(int item)
{
    if (!selectionModel()->hasSelection())
        return;
    if (IsItemSelected(item))
        selectionModel()->select(model_->index(item, 0), QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clearSelection();
    viewport()->update();
}

// Moves focus and anchor to the item. Both state bits are in the mask, so select = false also
// deselects the item and does not leave its selection alone.
void SECListBaseC::SetSelectedFocus(int item, bool select)
{
    if (HasStyle(LVS_SINGLESEL))
        DeselectAllExcept(item);
    if (focus_item_ >= 0 && focus_item_ != item)
        SetItemState(focus_item_, 0, LVIS_FOCUSED);
    if (IsValidItem(item))
        SetItemState(item, LVIS_FOCUSED | (select ? LVIS_SELECTED : 0), LVIS_FOCUSED | LVIS_SELECTED);
    // focus_item_ is not assigned in this method; it is read back after the state calls, so the
    // anchor matches whatever focus they left.
    anchor_item_ = focus_item_;
}

void SECListBaseC::SetFocusItem(int item)
{
    MoveFocus(item);
    anchor_item_ = focus_item_;
}

// Leaves the selection and the anchor as they are, so a later shift selection still starts from
// the old anchor. SetFocusItem is the variant that moves the anchor too.
void SECListBaseC::MoveFocus(int item)
{
    if (focus_item_ >= 0 && focus_item_ != item)
        SetItemState(focus_item_, 0, LVIS_FOCUSED);
    if (IsValidItem(item))
        SetItemState(item, LVIS_FOCUSED, LVIS_FOCUSED);
}

// Any nonzero answer from the owner is a veto. It is remembered, because SelectOnEvent refuses
// shift and control selections while it stands.
bool SECListBaseC::VetoCheck(int item, int previous_focus, bool by_mouse)
{
    selection_vetoed_ = NotifySelChanging(item, previous_focus, by_mouse) != 0;
    return !selection_vetoed_;
}

// Applies a click or key to the selection. False means an invalid item or a veto; true can also
// mean that nothing had to change.
bool SECListBaseC::SelectOnEvent(int item, std::uint32_t /*hit_flags*/, std::uint32_t key_flags,
                                 bool by_mouse)
{
    if (!IsValidItem(item))
        return false;
    // Saved before the focus moves, since both notifications report where it was.
    const int previous_focus = focus_item_;
    const bool shift = (key_flags & MK_SHIFT) != 0;
    const bool control = (key_flags & MK_CONTROL) != 0;
    // In single-selection style shift and control have no effect here: every press is treated as a
    // plain one.
    if (HasStyle(LVS_SINGLESEL) || (!shift && !control)) {
        const bool selected = IsItemSelected(item);
        // A right press on a selected item keeps the selection and moves only
        // the focus, also inside a selection of several.
        if ((key_flags & MK_RBUTTON) != 0 && selected) {
            MoveFocus(item);
            return true;
        }
        // A press inside a selection of several keeps it: the reduction to one
        // item happens when the button is released.
        if (selected && (item == focus_item_ || GetSelectedCount() >= 2))
            return true;
        // The owner is asked before anything changes, so a veto leaves selection and focus
        // untouched.
        if (!VetoCheck(item, previous_focus, by_mouse))
            return false;
        HideTip();
        DeselectAllExcept(item);
        SetSelectedFocus(item, true);
        NotifySelChanged(item, previous_focus, by_mouse);
        return true;
    }
    // An owner's veto blocks extending the selection until a plain
    // selection passes again.
    if (selection_vetoed_)
        return false;
    if (shift) {
        if (anchor_item_ < 0 || item == focus_item_)
            return true;
        if (!VetoCheck(item, previous_focus, by_mouse))
            return false;
        HideTip();
        // SetSelectedFocus below overwrites the anchor, so it is saved and put back. With the
        // anchor at 2, shift on 5 selects 2 to 5, and shift on 3 after that selects 2 to 3.
        const int anchor = anchor_item_;
        DeselectAllExcept(-1);
        SelectRange(anchor, item, true);
        SetSelectedFocus(item, true);
        anchor_item_ = anchor;
        RedrawItems(anchor, item);
        NotifySelChanged(item, previous_focus, by_mouse);
        return true;
    }
    HideTip();
    // Control with a key moves only the focus: the selection and anchor stay, and the owner is
    // neither asked nor notified.
    if (!by_mouse) {
        MoveFocus(item);
        return true;
    }
    if (!VetoCheck(item, previous_focus, by_mouse))
        return false;
    // A control click toggles the item and makes it the anchor for the next shift selection.
    SetSelectedFocus(item, !IsItemSelected(item));
    NotifySelChanged(item, previous_focus, by_mouse);
    return true;
}
