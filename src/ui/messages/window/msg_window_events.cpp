/*
 * Routes key, drag and drop events, focus changes and clipboard changes to the message window
 * concerned. Register creates the filter on first use and installs it on the application;
 * Unregister takes it off with the last window but keeps the object for the next one. Every route
 * goes through WindowOf, which looks the target's top-level window up in the registered set, so a
 * window must unregister before it dies.
 */
#include "ui/messages/window/msg_window_events.h"

#include "ui/messages/window/msg_main_frame.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>

namespace vc::messages {

namespace {

// The application owns the filter as its parent; the guarded pointer turns null when the filter is
// deleted with it.
QPointer<MsgWindowEvents>& TheFilter()
{
    static QPointer<MsgWindowEvents> filter;
    return filter;
}

bool IsWindowEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

// These connections outlast the installed filter. With no window registered WindowOf finds
// nothing, so the signals then have no effect.
MsgWindowEvents::MsgWindowEvents(QObject* application) : QObject(application)
{
    if (auto* widgets = qobject_cast<QApplication*>(application); widgets != nullptr)
        connect(widgets, &QApplication::focusChanged, this,
                [this](QWidget* old_focus, QWidget* new_focus) { FocusChanged(old_focus, new_focus); });
    if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard != nullptr)
        connect(clipboard, &QClipboard::dataChanged, this, [this] { ClipboardChanged(); });
}

void MsgWindowEvents::Register(CMsgMainFrame& window)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    QPointer<MsgWindowEvents>& filter = TheFilter();
    if (filter == nullptr)
        filter = new MsgWindowEvents(application);
    filter->windows_.insert(&window);
    if (!filter->installed_) {
        application->installEventFilter(filter);
        filter->installed_ = true;
    }
}

void MsgWindowEvents::Unregister(CMsgMainFrame& window)
{
    MsgWindowEvents* filter = TheFilter();
    if (filter == nullptr)
        return;
    filter->windows_.erase(&window);
    if (filter->windows_.empty() && filter->installed_) {
        filter->parent()->removeEventFilter(filter);
        filter->installed_ = false;
    }
}

bool MsgWindowEvents::IsInstalled()
{
    const MsgWindowEvents* filter = TheFilter();
    return filter != nullptr && filter->installed_;
}

CMsgMainFrame* MsgWindowEvents::WindowOf(const QObject* object) const
{
    if (object == nullptr || !object->isWidgetType())
        return nullptr;
    // A dialog opened over a message window is a top-level window itself, so its keys are not
    // taken.
    const QWidget* window = static_cast<const QWidget*>(object)->window();
    if (windows_.count(window) == 0)
        return nullptr;
    // The downcast is valid because Register puts nothing but CMsgMainFrame objects into the set.
    return static_cast<CMsgMainFrame*>(const_cast<QWidget*>(window));
}

bool MsgWindowEvents::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first because an application filter sees every event of the program.
    if (!IsWindowEvent(event->type()))
        return false;
    CMsgMainFrame* window = WindowOf(watched);
    return window != nullptr && window->OnWindowEvent(*event);
}

void MsgWindowEvents::FocusChanged(QWidget* old_focus, QWidget* new_focus) const
{
    CMsgMainFrame* left = WindowOf(old_focus);
    CMsgMainFrame* entered = WindowOf(new_focus);
    if (left != nullptr)
        left->UpdateCommandStates();
    // A move inside one window refreshes it once, not twice.
    if (entered != nullptr && entered != left)
        entered->UpdateCommandStates();
}

void MsgWindowEvents::ClipboardChanged() const
{
    if (CMsgMainFrame* active = WindowOf(QApplication::activeWindow()); active != nullptr)
        active->UpdateCommandStates();
}

} // namespace vc::messages
