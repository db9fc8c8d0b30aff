#pragma once
// The main window's session data and state as the rest of the shell sees it
// (MainFramePort): the current user's names, options and policy loaded from
// the engine, the session state with the work that goes with each change,
// the transaction, busy and lockout flags, the status messages, the
// deferred actions and the pop-up registry. What the window itself shows
// (views, title, status bar, log pane) and the frame operations of the
// composed session, command and login-check logic arrive as hooks.
//
// Refused, not fatal (the office's data decides): a policy whose level
// differs from the level it was stored under, and an offline start whose
// stored options, policy or timestamps cannot be read - the session is
// disconnected with a message and a log line.
#include "ui/components/popups/popup_registry.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/ports/main_frame_port.h"

#include "engine/crypto/keys/vellumcrest_digital_signature.h"

#include <functional>
#include <memory>

class Prompter;

namespace vc::app {

struct MainFrameHooks
{
    // true: the host view instead of the splash; false: the splash.
    std::function<void(bool session)> show_session_view;
    std::function<void(const QString& user_name, const QString& office_name)> set_title;
    std::function<void(shell::ConnectionDisplay state, const QString& user_status)> show_connection;
    // Status pane 0 and its tip.
    std::function<void(const QString& text)> show_status_pane;
    std::function<void(const QString& text, const QStringList& details)> log_line;
    std::function<void(const QString& status)> update_status_menu;
    // The central interface's start (false when it failed) and stop, the
    // request queue emptied, the area views enabled again.
    std::function<bool(std::uint64_t object_timestamp, std::uint64_t private_data_timestamp)> start_central;
    std::function<void()> stop_central;
    std::function<void()> clear_requests;
    std::function<void()> enable_views;
    // The unread indicator brought up to date (it goes when nothing is unread).
    std::function<void()> update_unread_indicator;
    // The session's secure-delete flush dialog made with the policy's
    // permission to skip; the filter tree given the focus; the default
    // items of the documents and messages menus set from the options; a
    // policy warning of a kind shown (it decides itself whether it shows).
    std::function<void()> make_flush_dialog;
    std::function<void()> focus_filter_tree;
    std::function<void()> update_menu_defaults;
    std::function<void(int warning_kind)> show_warning;
    // Whether the user asked for the disconnect that is running; without
    // it a session that vanished while a transaction ran counts as lost.
    std::function<bool()> disconnect_requested;
    // Whether the idle lockout holds the session; without it, SetLockedOut decides.
    std::function<bool()> is_locked_out;
    std::function<void(bool show)> show_status_window;
    std::function<bool()> is_status_window_visible;
    // The frame operations of the composed logic.
    std::function<void(bool close_after)> disconnect;
    std::function<bool(bool close_after)> disconnect_with_warnings;
    std::function<bool()> login_time_checks;
    std::function<void(Action& refused)> user_manager;
    std::function<void(std::int32_t action_type, Action& action)> continue_account_recovery;
    std::function<void(const QString& text, std::uint32_t click, std::uint32_t other)> taskbar_notification;
    std::function<void(const QString& text, std::uint32_t click, std::uint32_t dismiss, std::uintptr_t first,
                       std::intptr_t second, unsigned appear, unsigned wait, unsigned hide)>
        balloon;
};

class CMainFrameData : public shell::MainFramePort
{
public:
    // profile_user and profile_office name the session's user in the title and data.
    CMainFrameData(shell::EnginePort& engine, CCentralInterface& central, Prompter& prompter,
                   MainFrameHooks hooks);
    ~CMainFrameData() override;

    void SetProfileNames(const QString& user_name, const QString& office_name, const QString& data_directory);
    void SetLockedOut(bool locked) { locked_out_ = locked; }
    void SetShuttingDown(bool shutting_down) { shutting_down_ = shutting_down; }
    void SetUserStatusText(const QString& status) override { user_status_ = status; }

    QString GetUserName() const override { return user_name_; }
    QString GetOfficeName() const override { return office_name_; }
    QString GetFullName() const override { return full_name_; }
    QString GetEmail() const override { return email_; }
    std::int32_t GetSecurityOfficerLevel() const override { return officer_level_; }
    QString GetDataDirectory() const override { return data_directory_; }
    COptions& GetUserOptions() override;
    COfficeOptions& GetOfficeOptions() override;
    const vellumcrest_digital_signature& GetOfficeOptionsSignature() const override { return signature_; }
    QString GetUserStatus() const override { return user_status_; }
    void RefreshUserData() override;
    bool HasUserData() const override { return options_ != nullptr && policy_ != nullptr; }
    void ClearUserData() override;

    shell::FrameSessionState GetSessionState() const override { return state_; }
    bool IsOnline(bool check_engine) const override;
    bool IsOffline(bool check_engine) const override;
    bool IsDisconnected(bool check_engine) const override;
    void SetOnline() override;
    void SetOffline() override;
    void SetSessionState(shell::FrameSessionState state) override { state_ = state; }
    void ResetToDisconnected() override;

    bool IsTransactionRunning() const override { return transaction_; }
    void SetTransactionRunning(bool running) override { transaction_ = running; }
    bool IsNetworkBusy() const override { return network_busy_; }
    void SetNetworkBusy(bool busy) override { network_busy_ = busy; }
    bool IsLockedOut() const override;
    bool AreLoginChecksDone() const override { return login_checks_done_; }
    void SetLoginChecksDone(bool done) override { login_checks_done_ = done; }
    bool IsShuttingDown() const override { return shutting_down_; }

    void BeginTransaction(const QString& status_text) override;
    void EndTransaction(const QString& status_text) override;
    void ShowStatusMessage(const QString& text, const QStringList& details) override;
    void SetStatusText(const QString& text) override;
    void ShowTaskbarNotification(const QString& text, std::uint32_t text_click_message,
                                 std::uint32_t other_click_message) override;
    void ShowStatusWindow(bool show) override;
    void ShowBalloon(const QString& text, std::uint32_t click_message, std::uint32_t dismiss_message,
                     std::uintptr_t first, std::intptr_t second, unsigned appear_milliseconds,
                     unsigned wait_milliseconds, unsigned hide_milliseconds) override;
    bool IsStatusWindowVisible() const override;

    void AddDeferredAction(shell::OwnedAction action) override { deferred_.push_back(std::move(action)); }
    std::vector<shell::OwnedAction> TakeDeferredActions() override { return std::move(deferred_); }

    PopupRegistry& Popups() override { return popups_; }
    shell::EnginePort& Engine() override { return engine_; }
    CCentralInterface& Central() override { return central_; }

    void Disconnect(bool close_after) override;
    bool DisconnectWithWarnings(bool close_after) override;
    bool DoLoginTimeChecks() override;
    void DoUserManager(Action& refused) override;
    void ContinueAccountRecovery(std::int32_t action_type, Action& action) override;

private:
    // Ends the session because of the office's data: a message, a log line, a disconnect.
    void RefuseSession(const char* function, const QString& detail);

    shell::EnginePort& engine_;
    CCentralInterface& central_;
    Prompter& prompter_;
    MainFrameHooks hooks_;
    QString user_name_;
    QString office_name_;
    QString full_name_;
    QString email_;
    QString data_directory_;
    QString user_status_ = QStringLiteral("Online");
    std::int32_t officer_level_ = -1;
    bool security_officer_ = false;
    std::unique_ptr<COptions> options_;
    std::unique_ptr<COfficeOptions> policy_;
    vellumcrest_digital_signature signature_;
    shell::FrameSessionState state_ = shell::FrameSessionState::Disconnected;
    bool transaction_ = false;
    bool network_busy_ = false;
    bool locked_out_ = false;
    bool login_checks_done_ = false;
    bool shutting_down_ = false;
    // Set when the office's data ended the session (RefuseSession).
    bool session_refused_ = false;
    std::vector<shell::OwnedAction> deferred_;
    PopupRegistry popups_;
};

} // namespace vc::app
