// The tree's hit test, keys and mouse: tree hit flags from the list's, keys
// that expand, collapse and walk the levels, single-expand clicks, double
// clicks that toggle, and the timer that opens a drop target.
#include "ui/components/treelist/sec_tree_base.h"

#include <QMouseEvent>
#include <QTimerEvent>

namespace {

constexpr std::uint32_t kKeySelectFlags = 0x46;

} // namespace

HTREEITEM SECTreeBaseC::HitTest(const QPoint& point, std::uint32_t* flags_out) const
{
    std::uint32_t list_flags = 0;
    const int row = SECListBaseC::HitTest(point, &list_flags, nullptr);
    HTREEITEM item = ItemAtRow(row);
    std::uint32_t flags = 0;
    // The first match wins, so a spot on the row is reported as one part of it even if the list
    // sets several flags.
    if ((list_flags & LVHT_ONITEMROW) != 0) {
        flags = TVHT_ONITEMROW;
        if ((list_flags & LVHT_ONITEMLABEL) != 0) {
            flags |= TVHT_ONITEMLABEL;
        } else if ((list_flags & LVHT_ONITEMICON) != 0) {
            flags |= TVHT_ONITEMICON;
        } else if ((list_flags & LVHT_RIGHTOFLABEL) != 0) {
            flags |= TVHT_ONITEMRIGHT;
        } else if ((list_flags & LVHT_ONITEMSTATEICON) != 0) {
            flags |= TVHT_ONITEMSTATEICON;
        } else if ((list_flags & LVHT_LEFTOFLABEL) != 0) {
            QRect cell;
            SECListBaseC::GetItemRect(row, 0, cell, LVIR_BOUNDS);
            // GetButtonRect works in the cell's own coordinates, so the point is moved there
            // first: with the cell's corner at (0, 40), the point (12, 47) is tested as (12, 7).
            // Without TVS_HASBUTTONS the whole area counts as indent.
            const bool on_button =
                HasTreeStyle(TVS_HASBUTTONS) && GetButtonRect(row).contains(point - cell.topLeft());
            flags |= on_button ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
        } else if (!HasStyleEx(LVXS_FULLROWSELECT)) {
            // On the row but on none of its parts: without full-row selection no item is returned,
            // though the flags still say on the row.
            item = nullptr;
        }
    } else {
        item = nullptr;
        if ((list_flags & LVHT_ABOVE) != 0)
            flags = TVHT_ABOVE;
        else if ((list_flags & LVHT_BELOW) != 0)
            flags = TVHT_BELOW;
        else if ((list_flags & LVHT_TOLEFT) != 0)
            flags = TVHT_TOLEFT;
        else if ((list_flags & LVHT_TORIGHT) != 0)
            flags = TVHT_TORIGHT;
        else if ((list_flags & LVHT_ONDIVIDER) != 0)
            flags = TVHT_ONDIVIDER;
        else if ((list_flags & LVHT_ONHEADING) != 0)
            flags = TVHT_ONHEADING;
        else
            flags = TVHT_NOWHERE;
    }
    if (flags_out != nullptr)
        *flags_out = flags;
    return item;
}

HTREEITEM SECTreeBaseC::HitTest(TVHITTESTINFO& info) const
{
    info.hItem = HitTest(info.pt, &info.flags);
    return info.hItem;
}

// --- Keys ------------------------------------------------------------------------------

void SECTreeBaseC::SelectRowByKey(int row)
{
    if (row < 0)
        return;
    DeselectAllExcept(-1);
    // OnAfterSelect runs just when SelectOnEvent reports true; the row is scrolled into view
    // either way.
    if (SelectOnEvent(row, kKeySelectFlags, 0, false))
        OnAfterSelect(row, false);
    SECListBaseC::EnsureVisible(row);
}

void SECTreeBaseC::OnLeftKey(int focus, int /*sub_item*/, bool /*shift*/, bool /*ctrl*/)
{
    SECTreeItemNode* node = ItemNodeOf(ItemAtRow(focus));
    if (node != nullptr) {
        // An open item closes first, and the next press goes to its parent. Children are checked
        // too, because InsertNode can flag a childless item as expanded; such an item goes
        // straight to the parent.
        if (node->IsExpanded() && HasAnyChildren(node)) {
            Expand(node, TVE_COLLAPSE);
        } else if (HTREEITEM parent = GetParentItem(node)) {
            SelectRowByKey(RowOf(parent));
        }
    }
    HideTip();
}

void SECTreeBaseC::OnBackKey(int focus, int sub_item, bool shift, bool ctrl)
{
    OnLeftKey(focus, sub_item, shift, ctrl);
}

void SECTreeBaseC::OnRightKey(int focus, int /*sub_item*/, bool /*shift*/, bool /*ctrl*/)
{
    SECTreeItemNode* node = ItemNodeOf(ItemAtRow(focus));
    if (node != nullptr) {
        // The first press opens the item and the second steps into its first child. An item
        // without children, real or claimed, does nothing.
        if (node->GetFirstChild() != nullptr && node->IsExpanded())
            SelectRowByKey(RowOf(node->GetFirstChild()));
        else if (HasAnyChildren(node))
            Expand(node, TVE_EXPAND);
    }
    HideTip();
}

void SECTreeBaseC::OnMultiplyKey(int focus, int /*sub_item*/, bool /*shift*/, bool /*ctrl*/)
{
    if (HTREEITEM caret = ItemAtRow(focus))
        ExpandAll(caret, true);
}

// --- Mouse -------------------------------------------------------------------------------

void SECTreeBaseC::mousePressEvent(QMouseEvent* event)
{
    HideTip();
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        SECListCtrl::mousePressEvent(event);
        return;
    }
    std::uint32_t flags = 0;
    const HTREEITEM item = HitTest(event->position().toPoint(), &flags);
    // Read before the list handles the press, because the single-expand branch compares the caret
    // before and after it.
    const HTREEITEM caret = GetSelectedItem();
    if (HasTreeStyle(TVS_SINGLEEXPAND) && caret != nullptr && item != nullptr) {
        SECListCtrl::mousePressEvent(event);
        const HTREEITEM now = GetSelectedItem();
        // A press on the item that already was the caret toggles it. If the caret has moved to the
        // pressed item, the old one is closed unless the new one lies inside it, since closing it
        // would take the new item's row away. If the list left the caret elsewhere, nothing
        // expands.
        if (item == caret && now == caret) {
            Expand(item, TVE_TOGGLE);
        } else if (now == item && caret != item) {
            if (IsExpanded(caret) && !caret->IsAncestorOf(item))
                Expand(caret, TVE_COLLAPSE);
            Expand(item, TVE_EXPAND);
        }
        return;
    }
    if (!HasTreeStyle(TVS_SINGLEEXPAND) && item != nullptr && (flags & TVHT_ONITEMBUTTON) != 0) {
        // A press on the button is not passed to the list, so the press itself selects nothing.
        event->accept();
        Expand(item, TVE_TOGGLE);
        return;
    }
    SECListCtrl::mousePressEvent(event);
}

void SECTreeBaseC::mouseDoubleClickEvent(QMouseEvent* event)
{
    SECListCtrl::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton || GetLastNotificationResult() != 0 ||
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0)
        return;
    std::uint32_t flags = 0;
    const HTREEITEM item = HitTest(event->position().toPoint(), &flags);
    // Qt sends the second press of a quick pair as a double click and not as a press, so the
    // button has to be answered here as well.
    if (item != nullptr && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMBUTTON)) != 0)
        Expand(item, TVE_TOGGLE);
}

void SECTreeBaseC::timerEvent(QTimerEvent* event)
{
    if (drop_timer_ == 0 || event->timerId() != drop_timer_) {
        SECListCtrl::timerEvent(event);
        return;
    }
    // Qt timers repeat until they are killed, so stopping here makes the delay fire once per
    // target.
    StopDropTimer();
    if ((tree_style_ex_ & TVXS_EXPANDDROPTARGET) == 0)
        return;
    const HTREEITEM drop = GetDropHilightItem();
    if (drop != nullptr && !IsExpanded(drop)) {
        Expand(drop, TVE_EXPAND);
        viewport()->repaint();
    }
}
