/*
 * Answers the main-frame port from plain fields, so a test arranges a window by assignment and
 * reads the outcome from the same place. Session, transaction, user-data, login and account calls
 * go into the call log, while status texts, balloons and deferred actions are kept in lists
 * instead. The session state lives here, but the checking queries also ask the engine, so the two
 * must agree before a session counts as online or offline. Optional callbacks run inside some
 * calls and let a test change the fields halfway through.
 */
#pragma once
// A main window for shell tests: the user data, options, policy and flags
// are public fields the test sets; the session-state and status operations
// change them as the window would; every operation is recorded by name.
// GetUserOptions and GetOfficeOptions while none is loaded fail the test.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "support/shell/call_log.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/session_ports/central_interface.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

#include <functional>

namespace vc::test {

class FakeMainFrame : public vc::shell::MainFramePort, public CallLog
{
public:
    // Keeps a reference and no copy, so the engine must outlive the frame.
    explicit FakeMainFrame(vc::shell::EnginePort& engine) : engine_(engine) {}

    QString user_name = QStringLiteral("alice");
    QString office_name = QStringLiteral("office");
    QString full_name = QStringLiteral("Alice Example");
    QString email = QStringLiteral("alice@example.org");
    // ClearUserData puts this back to -1 and RefreshUserData does not restore it, so a test that
    // clears and then refreshes has to set the level again.
    std::int32_t officer_level = -1;
    QString data_directory;
    QString user_status = QStringLiteral("Online");
    bool user_data_loaded = true;
    // What RefreshUserData finds (false: the session dropped meanwhile).
    bool refresh_loads_user_data = true;
    // Options and policy are handed out by reference, so changes made through the getters land in
    // these fields. ClearUserData leaves their values alone and drops just the loaded flag.
    COptions options;
    COfficeOptions policy;
    vellumcrest_digital_signature signature;
    vc::shell::FrameSessionState session_state = vc::shell::FrameSessionState::Disconnected;
    bool transaction = false;
    bool network_busy = false;
    bool locked_out = false;
    bool login_checks_done = false;
    bool shutting_down = false;
    bool status_window_visible = false;
    // The status texts shown, in order ("" for a cleared status).
    std::vector<QString> status_messages;
    // The details of each ShowStatusMessage, in order.
    std::vector<QStringList> status_details;
    std::vector<QString> taskbar_notifications;
    // The balloons raised, in order.
    struct Balloon
    {
        // ShowBalloon fills this struct by position, so the fields must stay in the order of its
        // parameters. Two neighbours of the same type, such as the two message numbers, could be
        // swapped without a compile error.
        QString text;
        std::uint32_t click_message;
        std::uint32_t dismiss_message;
        std::uintptr_t first;
        std::intptr_t second;
        unsigned appear_milliseconds;
        unsigned wait_milliseconds;
        unsigned hide_milliseconds;
    };
    std::vector<Balloon> balloons;
    bool stay_connected = false; // what DisconnectWithWarnings hears from the user
    // Runs while the disconnect warnings are up (their dialog's loop).
    std::function<void()> while_warning;
    // The close-after of the last Disconnect or DisconnectWithWarnings.
    bool disconnect_close_after = false;
    // The login-time checks' answer; unset they pass and set the done flag.
    std::function<bool()> login_checks;
    StandInCentralInterface central;
    PopupRegistry popups;

    QString GetUserName() const override { return user_name; }
    QString GetOfficeName() const override { return office_name; }
    QString GetFullName() const override { return full_name; }
    QString GetEmail() const override { return email; }
    std::int32_t GetSecurityOfficerLevel() const override { return officer_level; }
    QString GetDataDirectory() const override { return data_directory; }
    COptions& GetUserOptions() override
    {
        // A failed expectation marks the test as failed but does not stop it; the reference is
        // still returned, so the caller runs on with the last values.
        EXPECT_TRUE(user_data_loaded) << "GetUserOptions while no options are loaded";
        return options;
    }
    COfficeOptions& GetOfficeOptions() override
    {
        EXPECT_TRUE(user_data_loaded) << "GetOfficeOptions while no policy is loaded";
        return policy;
    }
    const vellumcrest_digital_signature& GetOfficeOptionsSignature() const override { return signature; }
    QString GetUserStatus() const override { return user_status; }
    void SetUserStatusText(const QString& status) override { user_status = status; }
    void RefreshUserData() override
    {
        Record("RefreshUserData");
        user_data_loaded = refresh_loads_user_data;
    }
    bool HasUserData() const override { return user_data_loaded; }
    void ClearUserData() override
    {
        Record("ClearUserData");
        user_data_loaded = false;
        officer_level = -1;
    }

    vc::shell::FrameSessionState GetSessionState() const override { return session_state; }
    bool IsOnline(bool check_engine) const override
    {
        // With check_engine false the frame's own state decides. With true the engine must also be
        // ready and online, so a frame set to Online over an engine that is not ready answers
        // false.
        return session_state == vc::shell::FrameSessionState::Online &&
               (!check_engine || (engine_.is_session_ready() && engine_.is_online()));
    }
    bool IsOffline(bool check_engine) const override
    {
        return session_state == vc::shell::FrameSessionState::Offline &&
               (!check_engine || (engine_.is_session_ready() && engine_.is_offline()));
    }
    bool IsDisconnected(bool check_engine) const override
    {
        // Defined as neither online nor offline, not by comparing with Disconnected. A frame in
        // state Online whose engine is not ready is therefore disconnected when check_engine is
        // true, yet not when it is false.
        return !IsOnline(check_engine) && !IsOffline(check_engine);
    }
    void SetOnline() override
    {
        Record("SetOnline");
        session_state = vc::shell::FrameSessionState::Online;
        // Reaching a session ends the network wait, but a running transaction is left as it was.
        network_busy = false;
    }
    void SetOffline() override
    {
        Record("SetOffline");
        session_state = vc::shell::FrameSessionState::Offline;
        network_busy = false;
    }
    void SetSessionState(vc::shell::FrameSessionState state) override
    {
        // The state is logged as its number, so an expected log text depends on the enumerator's
        // value. Unlike SetOnline and SetOffline, this leaves network_busy untouched.
        Record("SetSessionState " + std::to_string(static_cast<int>(state)));
        session_state = state;
    }
    void ResetToDisconnected() override
    {
        Record("ResetToDisconnected");
        session_state = vc::shell::FrameSessionState::Disconnected;
        // Unlike a plain state change, the reset also drops the transaction and busy flags and
        // closes the popups, so nothing of the old session carries over. User data stays until
        // ClearUserData.
        transaction = false;
        network_busy = false;
        popups.KillAllPopups();
    }

    bool IsTransactionRunning() const override { return transaction; }
    // Sets the flag alone: no log entry, no status text and no change to network_busy, in contrast
    // to BeginTransaction and EndTransaction.
    void SetTransactionRunning(bool running) override { transaction = running; }
    bool IsNetworkBusy() const override { return network_busy; }
    void SetNetworkBusy(bool busy) override { network_busy = busy; }
    bool IsLockedOut() const override { return locked_out; }
    bool AreLoginChecksDone() const override { return login_checks_done; }
    void SetLoginChecksDone(bool done) override { login_checks_done = done; }
    bool IsShuttingDown() const override { return shutting_down; }

    void BeginTransaction(const QString& status_text) override
    {
        Record("BeginTransaction");
        // Both flags go up together and EndTransaction lowers both. There is no nesting count, so
        // after two begins a single end already clears them.
        transaction = true;
        network_busy = true;
        status_messages.push_back(status_text);
    }
    void EndTransaction(const QString& status_text) override
    {
        Record("EndTransaction");
        transaction = false;
        network_busy = false;
        status_messages.push_back(status_text);
    }
    void ShowStatusMessage(const QString& text, const QStringList& details) override
    {
        // Transactions and SetStatusText add a text without details, so the two lists can differ
        // in length and an index into one does not fit the other. After BeginTransaction and one
        // ShowStatusMessage there are two texts and one set of details.
        status_messages.push_back(text);
        status_details.push_back(details);
    }
    void SetStatusText(const QString& text) override { status_messages.push_back(text); }
    void ShowTaskbarNotification(const QString& text, std::uint32_t, std::uint32_t) override
    {
        // The two numbers passed along are dropped; a test can check just the text.
        taskbar_notifications.push_back(text);
    }
    void ShowStatusWindow(bool show) override { status_window_visible = show; }
    void ShowBalloon(const QString& text, std::uint32_t click_message, std::uint32_t dismiss_message,
                     std::uintptr_t first, std::intptr_t second, unsigned appear_milliseconds,
                     unsigned wait_milliseconds, unsigned hide_milliseconds) override
    {
        balloons.push_back({text, click_message, dismiss_message, first, second, appear_milliseconds,
                            wait_milliseconds, hide_milliseconds});
    }
    bool IsStatusWindowVisible() const override { return status_window_visible; }

    void AddDeferredAction(vc::shell::OwnedAction action) override { deferred_.push_back(std::move(action)); }
    // Moving the vector out leaves deferred_ empty and hands ownership of the actions to the
    // caller, so a second take returns none unless more were added in between.
    std::vector<vc::shell::OwnedAction> TakeDeferredActions() override { return std::move(deferred_); }

    PopupRegistry& Popups() override { return popups; }
    vc::shell::EnginePort& Engine() override { return engine_; }
    CCentralInterface& Central() override { return central; }

    void Disconnect(bool close_after) override
    {
        Record("Disconnect");
        // Notes the request but leaves session_state as it is; a test that needs the session to
        // end must change the state itself.
        disconnect_close_after = close_after;
    }
    bool DisconnectWithWarnings(bool close_after) override
    {
        Record("DisconnectWithWarnings");
        // Stored before the callback runs, so while_warning can already read it, and it is kept
        // even when the user chooses to stay connected.
        disconnect_close_after = close_after;
        if (while_warning)
            while_warning();
        // Read after the callback, so while_warning can still decide the answer. True means the
        // disconnect goes ahead; the session state is not changed here.
        return !stay_connected;
    }
    bool DoLoginTimeChecks() override
    {
        Record("DoLoginTimeChecks");
        // A callback takes over completely: its answer is returned and login_checks_done stays as
        // it is unless the callback sets it.
        if (login_checks)
            return login_checks();
        login_checks_done = true;
        return true;
    }
    void DoUserManager(Action& refused) override
    {
        Record("DoUserManager");
        // The action is passed on by reference, so the callback can change the caller's object;
        // with no callback it comes back untouched.
        if (user_manager)
            user_manager(refused);
    }
    void ContinueAccountRecovery(std::int32_t action_type, Action& action) override
    {
        // The action type is part of the log entry, so a test can tell which recovery step was
        // continued even with no callback set.
        Record("ContinueAccountRecovery " + std::to_string(action_type));
        if (continue_account_recovery)
            continue_account_recovery(action_type, action);
    }
    // The reopened user manager (unset: none).
    std::function<void(Action& refused)> user_manager;
    // The window's continuation of a completed material request (unset: none).
    std::function<void(std::int32_t action_type, Action& action)> continue_account_recovery;

private:
    vc::shell::EnginePort& engine_;
    std::vector<vc::shell::OwnedAction> deferred_;
};

} // namespace vc::test
