#pragma once
// The one application event filter of the message windows. A window's keys
// come before the control that has the focus (Ctrl+A in a field runs the
// window's Select All, Ctrl+Enter sends, ...) and files dropped anywhere on
// it are refused by the window: both need the events of all of a window's
// controls before the controls get them, which only an application filter
// sees. One filter serves every window and hands an event only to the
// window its target belongs to, so an event costs the same however many
// message windows are open. A focus change likewise reaches only the windows
// it leaves and enters, and a clipboard change only the active window (the
// others look again when they get the focus).
//
// The filter is installed while at least one window is registered. User-
// interface thread only.
#include <QObject>

#include <unordered_set>

class CMsgMainFrame;
class QWidget;

namespace vc::messages {

class MsgWindowEvents : public QObject
{
public:
    // From its load until it is destroyed; registering twice is harmless.
    static void Register(CMsgMainFrame& window);
    static void Unregister(CMsgMainFrame& window);
    // Whether the application filter is installed.
    static bool IsInstalled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MsgWindowEvents(QObject* application);
    // The registered window the object is part of, or null.
    CMsgMainFrame* WindowOf(const QObject* object) const;
    void FocusChanged(QWidget* old_focus, QWidget* new_focus) const;
    void ClipboardChanged() const;

    std::unordered_set<const QWidget*> windows_;
    bool installed_ = false;
};

} // namespace vc::messages
