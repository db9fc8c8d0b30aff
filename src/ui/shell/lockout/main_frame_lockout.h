#pragma once
// The main window's idle lockout: it notes the time of the user's last
// input, checks every 30 seconds (the window's timer 0) whether the idle
// period has passed, and locks the session - the panes give way to the
// splash picture, the message and chat windows to their lockout views, the
// user's status turns "Away" while online - until the lockout dialog ends:
// the right pass phrase resumes, a quit or the fifth wrong pass phrase
// disconnects and closes the window, a dialog killed by the session's end
// closes the window, and a session that ended under the dialog leaves
// things as they are.
//
// No lockout while any pop-up is open, while the network is busy, while the
// profile remembers the pass phrase or while the session is already locked;
// the check may come up to 30 seconds late. The window composes one, feeds
// it every event (LockoutActivityFilter), calls OnIdleCheckTimer from its
// timer 0 and Lockout from the command "&Lockout...". Everything runs on
// the user-interface thread.
#include "ui/shell/lockout/lockout_activity.h"

#include <QString>

#include <cstdint>

class Clock;
class DelayTimer;
class Prompter;
class QWidget;
class WaitIndicator;

namespace vc::shell {

class CMainFrameSession;
class ChatArea;
class DocumentsArea;
class EnginePort;
class FrameWindowPort;
class LockoutDialog;
class MainFramePort;
class MessagesArea;
struct connection_parameters;

struct MainFrameLockoutPorts
{
    MainFramePort& frame;
    FrameWindowPort& window;
    // The user status changes and the close of the window.
    CMainFrameSession& session;
    EnginePort& engine;
    DocumentsArea& documents;
    MessagesArea& messages;
    ChatArea& chat;
    // The window's connection profile: the names and whether it remembers the pass phrase.
    const connection_parameters& profile;
    const Clock& clock;
    Prompter& prompter;
    WaitIndicator& waits;
    // The lockout dialog's owner (the main window), or null.
    QWidget* dialog_parent;
    // The lockout dialog's engine check; null: the dialog's own timer.
    DelayTimer* dialog_timer;
};

class CMainFrameLockout
{
public:
    static constexpr int kIdleCheckTimer = 0;
    static constexpr int kIdleCheckMilliseconds = 30000;
    static constexpr int kLockoutCommand = 32860;

    // The last activity is the time of construction.
    explicit CMainFrameLockout(const MainFrameLockoutPorts& ports);
    CMainFrameLockout(const CMainFrameLockout&) = delete;
    CMainFrameLockout& operator=(const CMainFrameLockout&) = delete;
    ~CMainFrameLockout();

    // Every event the program delivers: the user's input moves the last activity to now.
    void ProcessMessageForLockout(const QEvent& event);
    // Timer 0: locks the session when the idle period has passed.
    void OnIdleCheckTimer();
    // Locks the session now and returns when the lockout has ended.
    void Lockout();
    // The system command "restore" while the dialog is up: the window and
    // the dialog come back; false when no lockout dialog is up.
    bool RestoreLockoutDialog();

    bool IsLockedOut() const { return locked_out_; }
    // The lockout dialog while it is up, else null.
    LockoutDialog* GetLockoutDialog() const { return lockout_dialog_; }
    std::int64_t LastActivity() const { return last_activity_; }

private:
    bool EngineRunsSession() const;
    void SetLockoutViews(bool locked_out);

    MainFrameLockoutPorts ports_;
    LockoutActivityTable activity_;
    std::int64_t last_activity_;
    bool locked_out_ = false;
    LockoutDialog* lockout_dialog_ = nullptr;
};

// Whether a status text reaches the status bar's first pane: while the
// session is locked out only "Lockout password incorrect" does (every text
// still reaches the log pane).
bool StatusMessageReachesStatusBar(bool locked_out, const QString& text);

} // namespace vc::shell
