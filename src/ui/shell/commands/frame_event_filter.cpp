/*
 * Sorts incoming events into those the shell uses up, by returning true, and those it lets travel
 * on. eventFilter first takes plain F1, then drops out unless the watched object is a widget of
 * the main window, and finally dispatches by event type; key presses go on to OnKeyPress, and Tab
 * from there to MoveFocusOnTab. The widget pointers turn null when their widget is destroyed, so
 * they are tested at use.
 */
#include "ui/shell/commands/frame_event_filter.h"

#include "ui/shell/commands/command_table.h"
#include "ui/shell/ports/pane_host_port.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindowStateChangeEvent>

namespace vc::shell {
namespace {

bool IsPlainF1KeyDown(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers held =
        key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return key.key() == Qt::Key_F1 && !key.isAutoRepeat() && held == Qt::NoModifier;
}

bool IsAltArrow(const QKeyEvent& key, int arrow)
{
    // Arrow keys can carry Qt::KeypadModifier, on macOS for example, so comparing the raw
    // modifiers with Alt would miss them; the mask leaves Shift, Control and Alt.
    const Qt::KeyboardModifiers held =
        key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return key.key() == arrow && held == Qt::AltModifier;
}

bool Within(const QWidget* widget, const QWidget* area)
{
    // isAncestorOf is false for the widget itself, hence the separate equality test. No focus
    // widget, or a pane already destroyed, matches nothing.
    return widget != nullptr && area != nullptr && (widget == area || area->isAncestorOf(widget));
}

} // namespace

// The four functions are called later without a test, and an empty std::function throws when
// called, so the ports must fill them all. The pane host is kept by reference and has to outlive
// the filter.
FrameEventFilter::FrameEventFilter(FrameEventFilterPorts ports, QObject* parent)
    : QObject(parent), main_window_(ports.main_window), filter_tree_(ports.filter_tree),
      list_view_(ports.list_view), panes_(ports.panes), back_(std::move(ports.back)),
      forward_(std::move(ports.forward)), lockout_dialog_up_(std::move(ports.lockout_dialog_up)),
      show_lockout_dialog_(std::move(ports.show_lockout_dialog))
{}

void FrameEventFilter::SetPaneWidgets(QWidget* filter_tree, QWidget* list_view)
{
    filter_tree_ = filter_tree;
    list_view_ = list_view;
}

bool FrameEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Stands ahead of the window test, so it applies to whatever object receives the key press,
    // dialogs included.
    if (type == QEvent::KeyPress && IsPlainF1KeyDown(static_cast<const QKeyEvent&>(*event)))
        return true;

    // A filter on the application also sees the QWindow behind a widget window, which gets the
    // same input first; the cast drops that round, so Back does not run twice for one press.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || main_window_ == nullptr || widget->window() != main_window_)
        return false;

    switch (type) {
    case QEvent::ShortcutOverride: {
        // A label editor takes Delete before the Delete accelerator can.
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() == Qt::Key_Delete && panes_.IsLabelEditing()) {
            // An accepted override tells Qt not to try the key as a shortcut; it then arrives as
            // an ordinary key press, which OnKeyPress leaves to the editor.
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress:
        return OnKeyPress(widget, static_cast<const QKeyEvent&>(*event));
    case QEvent::MouseButtonPress: {
        const Qt::MouseButton button = static_cast<const QMouseEvent&>(*event).button();
        if (button == Qt::BackButton) {
            back_();
            return true;
        }
        if (button == Qt::ForwardButton) {
            forward_();
            return true;
        }
        return false;
    }
    case QEvent::WindowStateChange: {
        const auto& change = static_cast<const QWindowStateChangeEvent&>(*event);
        // The event comes after the change: minimised before and not now means restored. Returning
        // false lets the window handle the change as well.
        if (widget == main_window_ && change.oldState().testFlag(Qt::WindowMinimized) &&
            !main_window_->isMinimized() && lockout_dialog_up_())
            show_lockout_dialog_();
        return false;
    }
    default:
        return false;
    }
}

bool FrameEventFilter::OnKeyPress(QWidget* /*widget*/, const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Delete:
        // Left to the label editor, or to the Delete accelerator.
        return false;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Shift does not change the direction.
        return MoveFocusOnTab();
    case Qt::Key_Back:
        back_();
        return true;
    case Qt::Key_Forward:
        forward_();
        return true;
    default:
        break;
    }
    if (IsAltArrow(key, Qt::Key_Left)) {
        back_();
        return true;
    }
    if (IsAltArrow(key, Qt::Key_Right)) {
        forward_();
        return true;
    }
    return false;
}

bool FrameEventFilter::MoveFocusOnTab()
{
    QWidget* focus = QApplication::focusWidget();
    if (Within(focus, filter_tree_) && list_view_ != nullptr) {
        list_view_->setFocus(Qt::TabFocusReason);
        return true;
    }
    // From the list, the window itself or a direct child of it, Tab goes to the filter tree; from
    // the tree it went to the list above. Focus deeper in other widgets returns false and keeps
    // Qt's own Tab order.
    if (focus == main_window_ || (focus != nullptr && focus->parentWidget() == main_window_) ||
        Within(focus, list_view_)) {
        if (filter_tree_ != nullptr)
            filter_tree_->setFocus(Qt::TabFocusReason);
        // The widget's own Tab handling would move the focus on again.
        return true;
    }
    return false;
}

QList<QKeySequence> AcceleratorsOf(int command_id)
{
    // A key sequence matches its modifiers exactly, so Shift+Delete needs its own entry;
    // CMainFrameCommands::OnDeleteIn then reads Shift to tell the two apart.
    if (command_id == kDeleteCommand)
        return {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::SHIFT | Qt::Key_Delete)};
    if (command_id == kSelectAllCommand)
        return {QKeySequence(Qt::CTRL | Qt::Key_A)};
    return {};
}

} // namespace vc::shell
