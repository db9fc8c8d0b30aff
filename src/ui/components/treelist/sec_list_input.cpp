// Hit testing, the mouse (selection, drags, slow-click editing, column
// dividers) and the keyboard.
#include "ui/components/commands/command_target.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/treelist/sec_list_base.h"
#include "ui/components/treelist/sec_list_tip_wnd.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimerEvent>
#include <algorithm>
#include <cstdlib>

namespace {

// The distance must be below this value, so a divider is hit up to three pixels to either side of
// it.
constexpr int kDividerSlop = 4;
constexpr int kDragThreshold = 4;
constexpr int kSlowClickMs = 500;
constexpr int kMinDraggedWidth = 10;
constexpr int kMinFittedWidth = 5;
constexpr std::uint32_t kKeySelectFlags = 0x46;

// The virtual-key code that key notifications carry for a Qt key.
int VirtualKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0x09;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_F2:
        return 0x71;
    case Qt::Key_Plus:
        return 0x6B;
    case Qt::Key_Minus:
        return 0x6D;
    case Qt::Key_Asterisk:
        return 0x6A;
    default:
        // Qt gives letters and digits their upper-case ASCII codes, which are also their
        // virtual-key codes, so Key_A passes through as 0x41. Keys outside the range give 0.
        return key >= 0x20 && key < 0x7F ? key : 0;
    }
}

} // namespace

// Only Shift and Control are translated. Alt and the keypad modifier leave the result at 0, so
// mouseReleaseEvent still treats such a click as plain.
std::uint32_t SECListBaseC::KeyFlags(Qt::KeyboardModifiers modifiers) const
{
    std::uint32_t flags = 0;
    if ((modifiers & Qt::ShiftModifier) != 0)
        flags |= MK_SHIFT;
    if ((modifiers & Qt::ControlModifier) != 0)
        flags |= MK_CONTROL;
    return flags;
}

// --- Hit testing -----------------------------------------------------------

int SECListBaseC::HitTest(const QPoint& point, std::uint32_t* flags_out, int* column_out) const
{
    std::uint32_t flags = 0;
    int column = -1;
    int answer = -1;
    // This is the control's own rectangle in viewport coordinates. With the viewport 20 pixels
    // down, its top is -20, so a point at y = -5 is in the header band and not above the list.
    const QRect client = rect().translated(-viewport()->pos());
    if (point.y() < client.top())
        flags |= LVHT_ABOVE;
    else if (point.y() > client.bottom())
        flags |= LVHT_BELOW;
    if (point.x() < client.left())
        flags |= LVHT_TOLEFT;
    else if (point.x() > client.right())
        flags |= LVHT_TORIGHT;
    if (flags == 0) {
        // With no column or a single one, the column is 0 wherever the point lies, even to the
        // right of the section.
        if (GetColumnCount() < 2) {
            column = 0;
        } else {
            for (int i = 0; i < GetColumnCount(); ++i) {
                const int left = header()->sectionViewportPosition(i);
                if (left <= point.x() && point.x() < left + header()->sectionSize(i))
                    column = i;
            }
        }
        if (point.y() >= 0) {
            // Rows can differ in height, so their heights are added up from top_index_, which sits
            // at y = 0. With heights 20, 20 and 30, a point at y = 45 falls in the third row.
            int top = 0;
            for (int item = top_index_; item < GetItemCount() && top < viewport()->height(); ++item) {
                const int height = GetRowHeight(item);
                if (point.y() < top + height) {
                    answer = item;
                    flags |= LVHT_ONITEMROW;
                    const bool sub_item_column =
                        IsValidColumn(column) && model_->Column(column).iSubItem != 0;
                    // Only the column showing sub-item 0 is split into label, icon and state icon;
                    // elsewhere the answer is just LVHT_ONITEMROW.
                    if (!sub_item_column) {
                        const SECListRowRec& row = model_->Row(item);
                        // The row's rectangles are relative to the label column and the row's top,
                        // so the point is moved into the same system before comparing.
                        const QPoint at =
                            point - QPoint(header()->sectionViewportPosition(LabelColumn()), top);
                        const QRect& label = row.label_rect;
                        // Only x is compared for the label, so it is hit over the full height of
                        // the row, and it is tested before the icon and the state icon.
                        if (at.x() >= label.left() && at.x() <= label.right())
                            flags |= LVHT_ONITEMLABEL;
                        else if (row.icon_rect.contains(at))
                            flags |= LVHT_ONITEMICON;
                        else if (row.state_rect.contains(at))
                            flags |= LVHT_ONITEMSTATEICON;
                        else
                            flags |= at.x() < label.left() ? LVHT_LEFTOFLABEL : LVHT_RIGHTOFLABEL;
                    }
                    break;
                }
                top += height;
            }
        } else if (header()->isVisible()) {
            // The header band: a divider wins over the heading it ends.
            column = -1;
            // The search stops at the first match, so a divider belongs to the column on its left.
            // For a section from 0 to 100, x = 98 and x = 103 both hit its divider, although 103
            // lies in the next section.
            for (int i = 0; i < std::max(1, GetColumnCount()) && column < 0; ++i) {
                const int left = header()->sectionViewportPosition(i);
                const int right = left + header()->sectionSize(i);
                if (std::abs(point.x() - right) < kDividerSlop) {
                    column = i;
                    flags = LVHT_ONDIVIDER;
                } else if (point.x() >= left && point.x() < right) {
                    column = i;
                    flags = LVHT_ONHEADING;
                }
            }
        }
    }
    // A point inside the control but below the last row gets here without a flag; the column found
    // for it is still returned.
    if (flags == 0)
        flags = LVHT_NOWHERE;
    if (flags_out != nullptr)
        *flags_out = flags;
    if (column_out != nullptr)
        *column_out = column;
    return answer;
}

// --- Mouse -----------------------------------------------------------------

bool SECListBaseC::ClickSelects(const QPoint& point, int item, std::uint32_t flags,
                                bool* drag_candidate) const
{
    *drag_candidate = false;
    // Decides whether a press at this point selects the item, and separately whether it may become
    // a drag. An invalid item does neither.
    if (!IsValidItem(item))
        return false;
    if ((flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL)) != 0) {
        *drag_candidate = true;
        return true;
    }
    if ((flags & LVHT_ONITEMROW) == 0 || (flags & LVHT_ONITEMSTATEICON) != 0)
        return false;
    // With full-row selection a press beside the icon and label selects, but it does not become a
    // drag candidate.
    if (HasStyleEx(LVXS_FULLROWSELECT))
        return true;
    QRect icon;
    // The gap between the icon's right edge and the label behaves like the label; points further
    // left do not.
    if ((flags & LVHT_LEFTOFLABEL) != 0 && GetItemRect(item, LabelColumn(), icon, LVIR_ICON) &&
        point.x() >= icon.right() + 1) {
        *drag_candidate = true;
        return true;
    }
    return false;
}

// Handles a press by finding what lies under it, selecting, and remembering the point. Whether the
// press turns into a drag is left to mouseMoveEvent, and click notifications and label editing to
// mouseReleaseEvent.
void SECListBaseC::mousePressEvent(QMouseEvent* event)
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    HideTip();
    const QPoint point = event->position().toPoint();
    std::uint32_t flags = 0;
    int column = -1;
    const int item = HitTest(point, &flags, &column);
    // The pressed column stays current after the press, and EditLabel is later called with it. A
    // press outside all columns keeps the previous one.
    if (column >= 0)
        current_column_ = column;
    // Cleared before the button is examined, so a press of another button cannot leave an old
    // candidate behind.
    drag_candidate_ = false;
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        bool candidate = false;
        if (ClickSelects(point, item, flags, &candidate)) {
            std::uint32_t key_flags = KeyFlags(event->modifiers());
            if (event->button() == Qt::RightButton)
                key_flags |= MK_RBUTTON;
            // OnAfterSelect runs only when SelectOnEvent reports true; the last argument is true
            // for the mouse and false in SelectByKey.
            if (SelectOnEvent(item, flags, key_flags, true))
                OnAfterSelect(item, true);
        }
        drag_candidate_ = candidate;
    }
    mouse_down_point_ = point;
    dragging_ = false;
    event->accept();
}

// Ends a drag or completes a click. Editing takes two clicks: the first arms an item in
// edit_pending_item_, the second on the same item starts the timer, and timerEvent then opens the
// editor.
void SECListBaseC::mouseReleaseEvent(QMouseEvent* event)
{
    drag_candidate_ = false;
    event->accept();
    // The release that ends a drag sends no click notification and arms no edit.
    if (dragging_) {
        dragging_ = false;
        StopAutoScroll();
        return;
    }
    const QPoint point = event->position().toPoint();
    std::uint32_t flags = 0;
    int column = -1;
    const int item = HitTest(point, &flags, &column);
    if (event->button() == Qt::RightButton) {
        NotifyParent(NM_RCLICK);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const bool plain = KeyFlags(event->modifiers()) == 0;
    // A plain click on one of several selected items reduces the selection to that item. This
    // waits for the release, and a release that ends a drag returns earlier, so a dragged group is
    // not reduced here.
    if (IsValidItem(item) && IsItemSelected(item) && GetSelectedCount() > 1 && plain) {
        DeselectAllExcept(-1);
        SelectOnEvent(item, flags, 0, true);
    }
    const bool full_row = HasStyleEx(LVXS_FULLROWSELECT);
    bool past_icon = false;
    const bool on_label = (flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL)) != 0 ||
                          ((flags & LVHT_ONITEMROW) != 0 && full_row) ||
                          ((flags & LVHT_LEFTOFLABEL) != 0 && ClickSelects(point, item, flags, &past_icon));
    // The pending item still comes from an earlier click here, because it is rewritten only
    // further down. Arming first would make the very first click start the timer.
    if (on_label && IsValidItem(item) && item == edit_pending_item_) {
        if (edit_timer_ != 0)
            killTimer(edit_timer_);
        // A timer already running was stopped above, so at most one is active and the wait starts
        // again from this click.
        edit_timer_ = startTimer(kSlowClickMs);
    }
    // An edit is armed by a click on the label of a selected item or, with full-row selection, by
    // a click in a column after the first.
    const bool arm = HasStyle(LVS_EDITLABELS) && IsItemSelected(item) &&
                     ((flags & LVHT_ONITEMLABEL) != 0 ||
                      (full_row && (flags & LVHT_ONITEMROW) != 0 && current_column_ > 0 && column > 0));
    // Any other left click disarms with -1. A timer that is still running then fires without
    // opening an editor, since timerEvent requires an item of at least 0.
    edit_pending_item_ = arm ? item : -1;
    NotifyParent(NM_CLICK);
}

// Ends a drag without a mouse release, with the same cleanup as mouseReleaseEvent. With no drag
// running it only drops the candidate.
void SECListBaseC::EndItemDrag()
{
    drag_candidate_ = false;
    if (dragging_) {
        dragging_ = false;
        StopAutoScroll();
    }
}

void SECListBaseC::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    // The first click of the pair may have armed an edit or started its timer, and the editor must
    // not open after a double click.
    if (edit_pending_item_ >= 0 || edit_timer_ != 0)
        CancelPendingEdit();
    NotifyParent(NM_DBLCLK);
}

void SECListBaseC::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // Once a drag has begun, further moves neither start another one nor bring up a tip.
    if (dragging_)
        return;
    const QPoint point = event->position().toPoint();
    std::uint32_t flags = 0;
    int column = -1;
    const int item = HitTest(point, &flags, &column);
    over_divider_ = (flags & LVHT_ONDIVIDER) != 0;
    const QPoint moved = point - mouse_down_point_;
    // A drag needs a focused item, a candidate from the press, a held button and at least four
    // pixels along one axis. A move of (3, 3) does not start one; (4, 0) does.
    const bool starts = focus_item_ >= 0 && drag_candidate_ &&
                        (event->buttons() & (Qt::LeftButton | Qt::RightButton)) != 0 &&
                        (std::abs(moved.x()) >= kDragThreshold || std::abs(moved.y()) >= kDragThreshold);
    if (starts) {
        // The state changes before the owner is notified, so a move that arrives during the
        // notification finds the drag already running.
        dragging_ = true;
        drag_candidate_ = false;
    }
    if (GetTipsEnabled() && !IsLabelWrapping()) {
        // No tip is shown during a drag or over the row being edited, where it would cover the
        // editor.
        if (dragging_ || (item >= 0 && item == edited_item_))
            HideTip();
        else
            GetTipWindow()->Show(flags, item, column, point);
    }
    // The notification comes last and reports the point of the press, not the current position,
    // since that is where the dragged item was taken.
    if (starts) {
        if ((event->buttons() & Qt::LeftButton) != 0)
            NotifyBeginDrag(focus_item_, mouse_down_point_);
        else
            NotifyBeginRDrag(focus_item_, mouse_down_point_);
    }
}

void SECListBaseC::leaveEvent(QEvent* event)
{
    QTreeView::leaveEvent(event);
    HideTip();
}

void SECListBaseC::timerEvent(QTimerEvent* event)
{
    if (edit_timer_ != 0 && event->timerId() == edit_timer_) {
        // Qt timers repeat until stopped, so this one is ended at its first tick, before the
        // editor opens.
        killTimer(edit_timer_);
        edit_timer_ = 0;
        const int item = edit_pending_item_;
        // The edit is dropped if the focus has moved to another item during the wait.
        if (item >= 0 && item == focus_item_)
            EditLabel(item, current_column_);
        return;
    }
    if (auto_scroll_timer_ != 0 && event->timerId() == auto_scroll_timer_) {
        // The timer carries no mouse position, so the cursor is read at each tick; scrolling goes
        // on even while the mouse is still.
        OnAutoScroll(viewport()->mapFromGlobal(QCursor::pos()));
        return;
    }
    QTreeView::timerEvent(event);
}

// --- Column dividers -------------------------------------------------------

void SECListBaseC::OnHeaderSectionResized(int section, int old_size, int new_size)
{
    // Setting a section's width makes the header report a resize again. applying_widths_ keeps
    // those reports from coming back in here, and divider_cancelled_ ignores whatever follows a
    // cancelled drag.
    if (applying_widths_ || !IsValidColumn(section) || divider_cancelled_)
        return;
    applying_widths_ = true;
    // The last divider does nothing; others keep their column 10 pixels wide.
    if (section == GetColumnCount() - 1) {
        header()->resizeSection(section, old_size);
        applying_widths_ = false;
        return;
    }
    if (new_size < kMinDraggedWidth) {
        new_size = kMinDraggedWidth;
        header()->resizeSection(section, new_size);
    }
    // The change is measured against the width in the model and must be taken before that width is
    // overwritten.
    const int change = new_size - model_->Column(section).cx;
    model_->Column(section).cx = new_size;
    if (change != 0 && HasStyleEx(LVXS_FITCOLUMNS)) {
        // The right neighbour gives or takes the difference. With widths 100, 80 and 60, dragging
        // the first to 120 leaves 60 for the second, and the total stays 240.
        model_->Column(section + 1).cx -= change;
        int total = 0;
        for (int i = 0; i < GetColumnCount(); ++i) {
            SECListColumnRec& column = model_->Column(i);
            if (column.cx < kMinFittedWidth + 1)
                column.cx = kMinFittedWidth;
            total += column.cx;
        }
        // Raising columns to the minimum can push the total past the viewport, and column 0
        // absorbs the excess. Dragging 100, 80, 60 to a first width of 200 in a 240-pixel viewport
        // sets the second to 5; the total of 265 then cuts the first to 175.
        if (total > viewport()->width())
            model_->Column(0).cx =
                std::max(kMinFittedWidth, model_->Column(0).cx - (total - viewport()->width()));
        for (int i = 0; i < GetColumnCount(); ++i)
            header()->resizeSection(i, model_->Column(i).cx);
    }
    applying_widths_ = false;
    // The height of a wrapped label depends on the column width, so every stored height is
    // discarded before the new layout.
    if (IsLabelWrapping())
        for (int i = 0; i < GetItemCount(); ++i)
            model_->Row(i).height = -1;
    InvalidateLayout();
    viewport()->update();
}

// Puts back the widths saved when the header was pressed. Tracking stays on until the left button
// is released, and divider_cancelled_ blocks further resizing until then.
void SECListBaseC::CancelDividerDrag()
{
    if (!divider_tracking_)
        return;
    divider_cancelled_ = true;
    applying_widths_ = true;
    // The second bound protects against columns added since the press, for which no width was
    // saved.
    for (int i = 0; i < GetColumnCount() && i < static_cast<int>(divider_start_widths_.size()); ++i) {
        model_->Column(i).cx = divider_start_widths_[static_cast<std::size_t>(i)];
        header()->resizeSection(i, model_->Column(i).cx);
    }
    applying_widths_ = false;
    InvalidateLayout();
    viewport()->update();
}

// Watches the header's viewport to add to Qt's divider drag what it lacks here: saved widths, and
// cancelling by the right button. Returning true keeps an event from the header.
bool SECListBaseC::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != header()->viewport())
        return QTreeView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A right press while the left button is tracking cancels the drag and goes no further.
        if (mouse->button() == Qt::RightButton && divider_tracking_) {
            CancelDividerDrag();
            return true;
        }
        if (mouse->button() == Qt::LeftButton) {
            HideTip();
            // An open label editor is closed before the columns can move beneath it.
            EndLabelEdit(true);
            divider_tracking_ = true;
            divider_cancelled_ = false;
            divider_start_widths_.clear();
            // These widths are what CancelDividerDrag restores, so they are taken before the
            // header sees the press.
            for (int i = 0; i < GetColumnCount(); ++i)
                divider_start_widths_.push_back(model_->Column(i).cx);
            if (!hasFocus())
                setFocus(Qt::MouseFocusReason);
        }
        break;
    }
    case QEvent::MouseMove:
        // After a cancel the left button is still down, and the header would go on resizing if it
        // received these moves.
        if (divider_cancelled_)
            return true;
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const bool cancelled = divider_cancelled_;
            // The header has to finish its own drag before the flags are reset, so the release is
            // sent to it directly. The filter is lifted meanwhile, or this call would end up in
            // itself, and the true returned below prevents a second delivery.
            header()->viewport()->removeEventFilter(this);
            QCoreApplication::sendEvent(watched, event);
            header()->viewport()->installEventFilter(this);
            // The header may have changed a width once more on the release, so the saved ones are
            // restored again. This must come before divider_tracking_ is cleared, since
            // CancelDividerDrag returns at once without it.
            if (cancelled) {
                divider_cancelled_ = false;
                CancelDividerDrag();
            }
            divider_tracking_ = false;
            divider_cancelled_ = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QTreeView::eventFilter(watched, event);
}

// --- Keyboard --------------------------------------------------------------

bool SECListBaseC::event(QEvent* event)
{
    // Tab reaches the key handler, which hands it to the parent's focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QTreeView::event(event);
}

void SECListBaseC::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    HideTip();
    // During a divider drag the keyboard does nothing but cancel with Escape, and the owner gets
    // no key notification.
    if (divider_tracking_) {
        if (event->key() == Qt::Key_Escape)
            CancelDividerDrag();
        return;
    }
    NotifyKeyDown(VirtualKey(event->key()));
    // Qt reports Shift+Tab as Key_Backtab, which therefore counts as Shift.
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0 || event->key() == Qt::Key_Backtab;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    // Read after the notification, so a focus change made by the owner is respected.
    const int focus = focus_item_;
    const int sub_item = CurrentSubItem();
    switch (event->key()) {
    case Qt::Key_Up:
        OnUpKey(focus, sub_item, shift, ctrl);
        break;
    case Qt::Key_Down:
        OnDownKey(focus, sub_item, shift, ctrl);
        break;
    case Qt::Key_Home:
        OnHomeKey(focus, sub_item, shift, ctrl);
        break;
    case Qt::Key_End:
        OnEndKey(focus, sub_item, shift, ctrl);
        break;
    case Qt::Key_PageUp:
        OnPageUpKey(focus, sub_item, shift, ctrl);
        break;
    case Qt::Key_PageDown:
        OnPageDownKey(focus, sub_item, shift, ctrl);
        break;
    case Qt::Key_Left:
    case Qt::Key_Minus:
        OnLeftKey(focus, sub_item, shift, ctrl);
        break;
    case Qt::Key_Right:
    case Qt::Key_Plus:
        OnRightKey(focus, sub_item, shift, ctrl);
        break;
    case Qt::Key_Asterisk:
        OnMultiplyKey(focus, sub_item, shift, ctrl);
        break;
    case Qt::Key_Backspace:
        OnBackKey(focus, sub_item, shift, ctrl);
        break;
    case Qt::Key_F2:
        OnEditKey(focus, sub_item, shift, ctrl);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnReturnKey(focus, sub_item, shift, ctrl);
        break;
    case Qt::Key_Space:
        if (IsValidItem(focus))
            SetSelectedFocus(focus, !IsItemSelected(focus));
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Calling QWidget's version by name bypasses the item view's own, which could step between
        // cells instead of leaving the list.
        QWidget::focusNextPrevChild(!shift);
        break;
    case Qt::Key_Escape:
        // The event is already accepted and will not reach the parent, so Escape is passed on as a
        // cancel command.
        if (parentWidget() != nullptr)
            RouteCommand(parentWidget(), kIdCancel, CommandRouting::ParentFirst);
        break;
    default:
        break;
    }
}

// The shared end of the navigation keys. The item is scrolled into view even when SelectOnEvent
// returns false.
void SECListBaseC::SelectByKey(int item, bool shift, bool ctrl)
{
    const std::uint32_t key_flags = (shift ? MK_SHIFT : 0) | (ctrl ? MK_CONTROL : 0);
    if (SelectOnEvent(item, kKeySelectFlags, key_flags, false))
        OnAfterSelect(item, false);
    EnsureVisible(item);
}

void SECListBaseC::OnUpKey(int focus, int /*sub_item*/, bool shift, bool ctrl)
{
    // Nothing happens on the first item or, with a focus of -1, when no item has it.
    if (focus > 0)
        SelectByKey(focus - 1, shift, ctrl);
}

void SECListBaseC::OnDownKey(int focus, int /*sub_item*/, bool shift, bool ctrl)
{
    // With no focused item the focus is -1, so the first Down selects item 0.
    if (focus + 1 < GetItemCount())
        SelectByKey(focus + 1, shift, ctrl);
}

void SECListBaseC::OnHomeKey(int /*focus*/, int /*sub_item*/, bool shift, bool ctrl)
{
    if (GetItemCount() == 0)
        return;
    ScrollRows(-top_index_);
    SelectByKey(0, shift, ctrl);
    viewport()->update();
}

void SECListBaseC::OnEndKey(int /*focus*/, int /*sub_item*/, bool shift, bool ctrl)
{
    if (GetItemCount() == 0)
        return;
    // ScrollRows takes a distance in rows: with the last page starting at 90 and the top row at
    // 40, it moves 50 down.
    ScrollRows(GetLastPageTop() - top_index_);
    SelectByKey(GetItemCount() - 1, shift, ctrl);
    viewport()->update();
}

void SECListBaseC::OnPageUpKey(int focus, int sub_item, bool shift, bool ctrl)
{
    // A pending layout is carried out first, because the page counts below depend on it.
    executeDelayedItemsLayout();
    if (GetCountPerPage() >= GetItemCount()) {
        OnHomeKey(focus, sub_item, shift, ctrl);
        return;
    }
    // The first Page Up goes to the top visible row; only when that row already has the focus does
    // the list scroll, and then by at least one row.
    if (focus == top_index_)
        ScrollRows(-std::max(GetCountAbove(), 1));
    // top_index_ is read after the scroll and so names the new top row.
    SelectByKey(top_index_, shift, ctrl);
}

void SECListBaseC::OnPageDownKey(int focus, int sub_item, bool shift, bool ctrl)
{
    executeDelayedItemsLayout();
    if (GetCountPerPage() >= GetItemCount()) {
        OnEndKey(focus, sub_item, shift, ctrl);
        return;
    }
    // Mirrors Page Up at the bottom. The step stops at the last page: with 10 rows a page, a last
    // page starting at 90 and the top at 85, it scrolls 5.
    if (focus == GetLastVisibleIndex())
        ScrollRows(std::min(GetCountPerPage(), GetLastPageTop() - top_index_));
    SelectByKey(GetLastVisibleIndex(), shift, ctrl);
}

void SECListBaseC::OnEditKey(int focus, int /*sub_item*/, bool /*shift*/, bool /*ctrl*/)
{
    if (HasStyle(LVS_EDITLABELS))
        EditLabel(focus, current_column_);
}

void SECListBaseC::OnReturnKey(int /*focus*/, int /*sub_item*/, bool /*shift*/, bool /*ctrl*/)
{
    NotifyParent(NM_RETURN);
}

void SECListBaseC::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    HideTip();
    // An empty list has no rows to lay out, so its column widths stay as they are.
    if (GetItemCount() > 0) {
        FitColumnsToWidth();
        InvalidateLayout();
    }
}
