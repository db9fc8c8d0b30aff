#pragma once
// What the connect, disconnect and close logic asks of the main window
// itself: its status bar and menu ticks, the view it shows, its placement
// and control bars, the clipboard and the final close. The program's window
// implements it; tests record the calls.
#include <QByteArray>
#include <QRect>

namespace vc::shell {

class FrameWindowPort
{
public:
    virtual ~FrameWindowPort() = default;

    // The status bar shows the online state with the user's status.
    virtual void ShowOnlineStatusBar(const QString& user_status) = 0;
    // Resets the three progress bars and runs the "Transaction in progress..." animation.
    virtual void StartTransactionAnimation() = 0;
    // The host view instead of the splash view, when "Status Window" is ticked.
    virtual void ShowSessionView() = 0;
    virtual void SetMenuItemChecked(int command_id, bool checked) = 0;

    virtual bool IsMinimized() const = 0;
    // The window's rectangle in screen coordinates and how it is shown
    // (normal 1, minimised 2, maximised 3).
    virtual QRect WindowRect() const = 0;
    virtual int ShowCommand() const = 0;
    // The control bars' state (QMainWindow::saveState).
    virtual QByteArray SaveBarState() const = 0;
    virtual void ClearClipboard() = 0;
    // Posts the close to the window, which then closes at once.
    virtual void PostClose() = 0;

    // --- the idle lockout ---
    // Locked: the host view hidden and the splash picture shown; not
    // locked: the splash picture hidden and the host view shown.
    virtual void ShowLockoutView(bool locked) = 0;
    // False when the desktop refuses to raise the window.
    virtual bool BringToForeground() = 0;
    // Shows the window again from minimised, in its restored placement.
    virtual void RestoreWindow() = 0;
    virtual void MinimizeWindow() = 0;
};

} // namespace vc::shell
