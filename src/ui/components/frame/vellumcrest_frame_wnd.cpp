#include "ui/components/frame/vellumcrest_frame_wnd.h"

#include <QApplication>
#include <QEvent>

VellumcrestFrameWnd::VellumcrestFrameWnd(QWidget* parent) : QMainWindow(parent) {}

void VellumcrestFrameWnd::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (!isActiveWindow()) {
            // Only a control of this window is worth remembering; the focus
            // may already sit in the window being activated instead.
            QWidget* focus = focusWidget();
            if (focus != nullptr && focus->window() == this)
                remembered_focus_ = focus;
        } else if (!isMinimized() && remembered_focus_ != nullptr && remembered_focus_->window() == this) {
            remembered_focus_->setFocus(Qt::ActiveWindowFocusReason);
        }
    }
    QMainWindow::changeEvent(event);
}
