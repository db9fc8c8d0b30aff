#pragma once
// The main window's session life: the Connect and Disconnect commands, the
// orderly disconnect with its warnings, closing the window and the end of
// the desktop session, and what the window does with each engine code
// (window message 3025 + code) - the connection and login stages, the work
// when the login completes, the request results and the server
// notifications. The window composes one and forwards its commands, its
// close and its engine messages here.
//
// Refused, not fatal (the server or the disk decide): a log file or a local
// database that cannot be opened, a refused start, a transport security
// level the client does not know (the session is ended with a reason), a
// login completion whose policy did not load or whose summary is missing
// (the session is disconnected). Fatal (the program's own bugs):
// DoClose while the engine still runs a session.
//
// The pass phrase leaves the profile on every way out of a connect attempt.
// Everything runs on the user-interface thread.
#include "ui/shell/connect/connection_parameters.h"
#include "ui/shell/frame/frame_session_dialogs.h"
#include "ui/shell/frame/frame_window_port.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class Clock;
class MessageTarget;
class Prompter;
class WaitIndicator;

namespace vc::shell {

class CentralInterface;
class ChatArea;
class DocumentsArea;
class EnginePort;
class MainFramePort;
class PaneHostPort;
class SecretStore;
class SecureDeleteDialogs;
class SecureDeleteFlushDialog;

struct MainFrameSessionPorts
{
    MainFramePort& frame;
    FrameWindowPort& window;
    FrameSessionDialogs& dialogs;
    EnginePort& engine;
    CentralInterface& central;
    PaneHostPort& panes;
    DocumentsArea& documents;
    ChatArea& chat;
    Prompter& prompter;
    WaitIndicator& waits;
    SecretStore& secrets;
    SecureDeleteDialogs& secure_delete_dialogs;
    const Clock& clock;
    // The main window's message target (pump message 2034).
    MessageTarget* window_target;
    // The window's connection profile, kept for its life.
    connection_parameters& profile;
    // Reopens the trace log in the data directory; false when it cannot.
    std::function<bool(const QString& data_directory)> open_log_file;
    // False while a working copy is held open by its native application.
    std::function<bool()> local_files_deletable;
};

class CMainFrameSession
{
public:
    static constexpr int kConnectCommand = 32773;
    static constexpr int kDisconnectCommand = 32774;
    // The status menu: command ids and the status texts they send.
    struct StatusItem
    {
        int command_id;
        const char* status;
    };
    static constexpr std::array<StatusItem, 6> kStatusItems{{{32875, "Online"},
                                                             {32876, "Busy"},
                                                             {32878, "Be Right Back"},
                                                             {32877, "Away"},
                                                             {32879, "On The Phone"},
                                                             {32880, "Out To Lunch"}}};

    explicit CMainFrameSession(const MainFrameSessionPorts& ports);
    CMainFrameSession(const CMainFrameSession&) = delete;
    CMainFrameSession& operator=(const CMainFrameSession&) = delete;
    ~CMainFrameSession();

    // --- commands (the caller holds AccessControl) ---
    bool CanConnect() const;
    bool CanDisconnect() const;
    void OnConnectCommand();
    void OnDisconnectCommand();
    void OnConnect();

    // --- disconnecting and closing ---
    void Disconnect(bool close_after);
    bool DisconnectWithWarnings(bool close_after);
    // WM_CLOSE: true when the window may close now.
    bool OnClose();
    // The desktop session ends: true when it may end now; false asks the
    // session manager to cancel (an orderly disconnect was queued).
    bool OnQueryEndSession();
    void DoClose();
    void SaveWindowState();
    // Runs each time the program's end is decided: the window's close going
    // ahead, or the desktop session's end. What waits on its own loop (a mail
    // being sent) stops there, and never for a close the user declined.
    void SetEndGoesAheadHandler(std::function<void()> handler) { end_goes_ahead_ = std::move(handler); }
    void EndGoesAhead();
    bool CloseNow() const { return close_now_; }
    // Whether the engine holds a session (online or offline).
    bool EngineRunsSession() const;

    // --- engine codes ---
    // The handler of window message 3025 + code; false for codes without one.
    bool OnEngineNotification(std::int32_t code, std::uint32_t first, std::uint32_t second,
                              std::uint32_t session_stamp);
    void OnLoginStageFailed(const QString& text);
    void OnDisconnected(std::uint32_t tell_user);
    void OnLoginComplete(std::uint32_t summary_id);
    // The office accepted a change of the user's own record: the session's
    // pass phrase may be a new one, which a remembered one must follow.
    void FollowAcceptedPassphrase();
    void OnRequestSucceeded(std::uint32_t request_id, std::uint32_t data_id, std::uint32_t session_stamp);
    void OnRequestFailed(std::uint32_t request_id, std::uint32_t data_id, std::uint32_t session_stamp);
    void OnServerNotificationCode(std::int32_t index, std::uint32_t first, std::uint32_t data_id,
                                  std::uint32_t session_stamp);

    // --- user status ---
    void SetUserStatus(const QString& status, bool at_head);
    void UpdateStatusMenu(const QString& requested);
    const QString& UserStatus() const { return user_status_; }
    const QString& PreviousUserStatus() const { return previous_user_status_; }

    // The secure-delete queue's progress dialog, made when a session
    // becomes active (replacing the last one, with the policy's permission to
    // skip); null before the first one and once the session's end has run it.
    SecureDeleteFlushDialog* GetSecureDeleteFlushDialog() const { return secure_delete_flush_dialog_.get(); }
    void MakeSecureDeleteFlushDialog();
    void ForgetSecureDeleteFlushDialog();

    bool DisconnectRequested() const { return disconnect_requested_; }
    bool CloseAfterDisconnect() const { return close_after_disconnect_; }

private:
    void ShowBox(const QString& text);
    void ShowStatus(const QString& text, const QStringList& details = {});
    // Opens the engine on the profile; false after telling the user why not.
    bool OpenEngine();
    void OnTransportSecurityLevel(std::uint32_t level);
    // A security policy the user should know of: weaker than the one it
    // replaced, or signed by an officer never seen signing one: the notice
    // the engine keeps under the id.
    void OnOfficePolicyNotice(std::int32_t notice_id);
    // After a login stage: the views back when the session stands, else disconnected.
    void EndLoginTransaction();
    bool FinishLoginAndGoOnline(bool status_before_deferred);
    void FlushDeferredActions();
    // The orderly disconnect (steps 31 and 32, pumped); before the central
    // interface started there is no queue, so the disconnect runs at once.
    void QueueDisconnect(bool close_after);

    MainFrameSessionPorts ports_;
    QString user_status_ = QStringLiteral("Online");
    QString previous_user_status_;
    std::uint32_t login_start_tick_ = 0;
    bool disconnect_requested_ = false;
    bool close_after_disconnect_ = false;
    bool user_changed_during_login_ = false;
    bool newer_client_available_ = false;
    bool close_now_ = false;
    std::function<void()> end_goes_ahead_;
    std::unique_ptr<SecureDeleteFlushDialog> secure_delete_flush_dialog_;
};

} // namespace vc::shell
