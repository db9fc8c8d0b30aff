#pragma once
// The main window's look at input before its widgets get it: a plain F1 is
// swallowed; Delete is left to a label being edited in the filter tree or the
// list (so the Delete accelerator does not take it); Tab and Shift+Tab move
// the focus between the filter tree and the list; the browser Back and
// Forward keys, Alt+Left and Alt+Right and the mouse's back and forward
// buttons run Back and Forward. Input for widgets of other top-level windows
// is left alone. Restoring the minimised window while the lockout dialog is
// up shows that dialog again.
//
// Installed on the application object by the window that owns it.
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace vc::shell {

class PaneHostPort;

struct FrameEventFilterPorts
{
    QWidget* main_window;
    QWidget* filter_tree;
    QWidget* list_view;
    PaneHostPort& panes;
    std::function<void()> back;
    std::function<void()> forward;
    // Whether the lockout dialog is up, and showing it again.
    std::function<bool()> lockout_dialog_up;
    std::function<void()> show_lockout_dialog;
};

class FrameEventFilter : public QObject
{
    Q_OBJECT

public:
    explicit FrameEventFilter(FrameEventFilterPorts ports, QObject* parent = nullptr);

    // The panes Tab moves between, once the window has placed them.
    void SetPaneWidgets(QWidget* filter_tree, QWidget* list_view);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnKeyPress(QWidget* widget, const QKeyEvent& key);
    // Tab: true when the focus moved and the key is used up.
    bool MoveFocusOnTab();

    QPointer<QWidget> main_window_;
    QPointer<QWidget> filter_tree_;
    QPointer<QWidget> list_view_;
    PaneHostPort& panes_;
    std::function<void()> back_;
    std::function<void()> forward_;
    std::function<bool()> lockout_dialog_up_;
    std::function<void()> show_lockout_dialog_;
};

// The main window's accelerators for the command (Delete and Shift+Delete
// for Delete, Ctrl+A for Select All); none for other commands. Alt+Left and
// Alt+Right are the event filter's.
QList<QKeySequence> AcceleratorsOf(int command_id);

} // namespace vc::shell
