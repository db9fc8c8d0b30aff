/*
 * Filters events at the application object for as long as an instance lives; returning true there
 * ends an event before its receiver sees it.
 */
#include "ui/shell/dialogs/input_blocker.h"

#include <QCoreApplication>
#include <QEvent>

// The application object must exist by now and must outlive the blocker, whose destructor goes
// through it again.
InputBlocker::InputBlocker()
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputBlocker::~InputBlocker()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // Qt tries shortcuts before it delivers a key press, so blocking KeyPress alone would let them
    // run.
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        return true;
    case QEvent::Close:
        // The window manager's close button is input too; the program's own
        // closing (a session's end) goes on.
        if (!event->spontaneous())
            return QObject::eventFilter(watched, event);
        // A close event starts out accepted; swallowed without this, it would still close the
        // window.
        event->ignore();
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
