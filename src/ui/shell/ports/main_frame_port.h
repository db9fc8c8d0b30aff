#pragma once
// The main window as the rest of the shell sees it: the current user's data,
// the options and policy, the session state, the transaction, network-busy
// and lockout flags, the login-checks-done flag, the deferred actions, the
// status messages, the pop-up registry and the taskbar notifier, and the
// frame operations that later parts of the shell call.
//
// GetUserOptions and GetOfficeOptions are fatal while none is loaded (a
// broken invariant of the caller). Everything runs on the user-interface
// thread.
#include "ui/components/session_ports/office_options.h"
#include "ui/components/session_ports/user_options.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class Action;
class CCentralInterface;
class PopupRegistry;
class vellumcrest_digital_signature;

namespace vc::shell {

class EnginePort;

// An action record owned across this port. The request queue defines the
// record; whoever makes one gives the deleter, so holders need not see it.
using OwnedAction = std::unique_ptr<Action, void (*)(Action*)>;

// The session state of the window (not the engine's state word).
enum class FrameSessionState : std::int32_t {
    Disconnected = 0,
    Online = 1,
    Offline = 2,
    Connecting = 3,
};

class MainFramePort
{
public:
    virtual ~MainFramePort() = default;

    // --- the current user's data ---
    virtual QString GetUserName() const = 0;
    virtual QString GetOfficeName() const = 0;
    virtual QString GetFullName() const = 0;
    virtual QString GetEmail() const = 0;
    // -1 for a user who is no security officer, else 0 office-wide, 1
    // section, 2 subsection officer.
    virtual std::int32_t GetSecurityOfficerLevel() const = 0;
    virtual QString GetDataDirectory() const = 0;
    virtual COptions& GetUserOptions() = 0;
    virtual COfficeOptions& GetOfficeOptions() = 0;
    virtual const vellumcrest_digital_signature& GetOfficeOptionsSignature() const = 0;
    virtual QString GetUserStatus() const = 0;
    // The status the session has chosen; the connection pane shows it when
    // the next transaction ends.
    virtual void SetUserStatusText(const QString& status) = 0;
    // Reloads options, policy, names and officer level from the engine.
    virtual void RefreshUserData() = 0;
    // Whether options and policy are loaded (a refresh finds none once the
    // session has dropped).
    virtual bool HasUserData() const = 0;
    virtual void ClearUserData() = 0;

    // --- session state ---
    virtual FrameSessionState GetSessionState() const = 0;
    // With check_engine also the engine's session must be ready and of that kind.
    virtual bool IsOnline(bool check_engine) const = 0;
    virtual bool IsOffline(bool check_engine) const = 0;
    virtual bool IsDisconnected(bool check_engine) const = 0;
    virtual void SetOnline() = 0;
    virtual void SetOffline() = 0;
    // The state word alone; SetOnline, SetOffline and ResetToDisconnected
    // also do the work that goes with the change.
    virtual void SetSessionState(FrameSessionState state) = 0;
    virtual void ResetToDisconnected() = 0;

    // --- flags ---
    virtual bool IsTransactionRunning() const = 0;
    virtual void SetTransactionRunning(bool running) = 0;
    virtual bool IsNetworkBusy() const = 0;
    virtual void SetNetworkBusy(bool busy) = 0;
    virtual bool IsLockedOut() const = 0;
    virtual bool AreLoginChecksDone() const = 0;
    virtual void SetLoginChecksDone(bool done) = 0;
    virtual bool IsShuttingDown() const = 0;

    // --- transactions and status ---
    // Sets the transaction and network-busy flags and shows the text.
    virtual void BeginTransaction(const QString& status_text) = 0;
    virtual void EndTransaction(const QString& status_text) = 0;
    // An empty text with details logs the details alone; an empty text
    // without details clears the status.
    virtual void ShowStatusMessage(const QString& text, const QStringList& details) = 0;
    virtual void SetStatusText(const QString& text) = 0;
    virtual void ShowTaskbarNotification(const QString& text, std::uint32_t text_click_message,
                                         std::uint32_t other_click_message) = 0;
    virtual void ShowStatusWindow(bool show) = 0;
    // Raises a balloon of the window's taskbar notifier for the times given;
    // a click posts click_message, closing it dismiss_message, both with
    // first and second.
    virtual void ShowBalloon(const QString& text, std::uint32_t click_message, std::uint32_t dismiss_message,
                             std::uintptr_t first, std::intptr_t second, unsigned appear_milliseconds,
                             unsigned wait_milliseconds, unsigned hide_milliseconds) = 0;
    virtual bool IsStatusWindowVisible() const = 0;

    // --- deferred actions (queued once the login completes) ---
    virtual void AddDeferredAction(OwnedAction action) = 0;
    // Hands the deferred actions over in the order they came, leaving none.
    virtual std::vector<OwnedAction> TakeDeferredActions() = 0;

    // --- what the window owns ---
    virtual PopupRegistry& Popups() = 0;
    virtual EnginePort& Engine() = 0;
    virtual CCentralInterface& Central() = 0;

    // --- frame operations that later parts of the shell implement ---
    // With close_after the window closes once the engine has stopped.
    virtual void Disconnect(bool close_after) = 0;
    // Warns first (open chats, transfers); false when the user stayed.
    virtual bool DisconnectWithWarnings(bool close_after) = 0;
    // False when a check failed; true with the login-checks-done flag still
    // clear when a check queued an update whose answer runs the checks again.
    virtual bool DoLoginTimeChecks() = 0;
    // Reopens the user manager on the record the server refused for some
    // users (type 34: the users not applied, the server's text, the e-mail mode).
    virtual void DoUserManager(Action& refused) = 0;
    // The continuations of the account-recovery action types 26 to 28.
    virtual void ContinueAccountRecovery(std::int32_t action_type, Action& action) = 0;
};

} // namespace vc::shell
