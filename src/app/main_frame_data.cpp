/*
 * Holds the main window's session state and the user's options and policy, and reports changes to
 * the window through optional hooks. SetOnline and SetOffline open a session, and SetOffline also
 * loads the user data; RefuseSession ends one that cannot be trusted to go on. Disconnect hands
 * the ending to its hook or falls back to ResetToDisconnected, which clears the session's data.
 * Transactions only set flags and the display, but ending one can also discover that the engine's
 * session is gone.
 */
#include "app/main_frame_data.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/ports/prompter.h"
#include "ui/shell/ports/engine_port.h"

namespace vc::app {
namespace {

// The policy warning that opens a session.
constexpr int kLoginWarning = 17;

// An unset hook is skipped, so the window may supply only some of them. A hook's result is dropped
// here; where the answer matters, the hook is tested and called directly.
template <typename Hook, typename... Args> void Call(const Hook& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

// Leading non-empty components of the section path: 0 office-wide, 1 section, 2 subsection.
std::int32_t SectionDepth(const std::vector<std::string>& path)
{
    // Stops at the first empty component: {"A", "B"} gives 2, {"A", ""} gives 1, and {"", "B"}
    // gives 0.
    std::int32_t depth = 0;
    while (depth < static_cast<std::int32_t>(path.size()) && !path[static_cast<std::size_t>(depth)].empty())
        ++depth;
    return depth;
}

} // namespace

CMainFrameData::CMainFrameData(shell::EnginePort& engine, CCentralInterface& central, Prompter& prompter,
                               MainFrameHooks hooks)
    : engine_(engine), central_(central), prompter_(prompter), hooks_(std::move(hooks))
{}

CMainFrameData::~CMainFrameData() = default;

// ClearUserData leaves these names alone, and SetOnline and SetOffline put them in the title, so
// they must be set before a session opens.
void CMainFrameData::SetProfileNames(const QString& user_name, const QString& office_name,
                                     const QString& data_directory)
{
    user_name_ = user_name;
    office_name_ = office_name;
    data_directory_ = data_directory;
}

// Needs loaded options. The reference is good only until RefreshUserData or ClearUserData runs, as
// both destroy the object behind it.
COptions& CMainFrameData::GetUserOptions()
{
    if (!options_)
        VC_FATAL("CMainFrame::GetUserOptions");
    return *options_;
}

COfficeOptions& CMainFrameData::GetOfficeOptions()
{
    if (!policy_)
        VC_FATAL("CMainFrame::GetOfficeOptions");
    return *policy_;
}

void CMainFrameData::RefuseSession(const char* function, const QString& detail)
{
    // Tells SetOffline, after RefreshUserData returns, that the session has already been ended and
    // must not be set up further.
    session_refused_ = true;
    LogMessage(std::string(function) + ": " + detail.toStdString());
    prompter_.Prompt(nullptr, QStringLiteral("The session ended: %1").arg(detail),
                     QStringLiteral("Vellumcrest"), PromptIcon::Error, PromptButtons::Ok);
    Disconnect(false);
}

void CMainFrameData::RefreshUserData()
{
    // Dropped before the read, so that a failed load cannot leave the earlier options in use.
    options_.reset();
    std::unique_ptr<vellumcrest_serialized_object> options;
    if (!engine_.get_current_user_private_data(options))
        return;
    // Ownership moves only once the cast has succeeded. A missing object or one of another type
    // stays with the local pointer, and defaults are used instead.
    if (auto* loaded = dynamic_cast<COptions*>(options.get())) {
        options.release();
        options_.reset(loaded);
    } else {
        options_ = std::make_unique<COptions>();
    }

    policy_.reset();
    std::int32_t level = -1;
    std::unique_ptr<vellumcrest_serialized_object> policy;
    std::string refusal;
    // A failure with a refusal text ends the session; one without text just returns with policy_
    // empty.
    if (!engine_.read_local_office_data(level, policy, signature_, refusal)) {
        // The session must not go on under the built-in policy in place of
        // the office's.
        if (!refusal.empty())
            RefuseSession("CMainFrame::RefreshUserData",
                          QStringLiteral("the office's security policy cannot be read: %1")
                              .arg(QString::fromStdString(refusal)));
        return;
    }
    auto* loaded_policy = dynamic_cast<COfficeOptions*>(policy.get());
    if (loaded_policy == nullptr) {
        // The default policy still has to pass the level check below, so it is accepted only where
        // its own level equals the stored one.
        policy_ = std::make_unique<COfficeOptions>();
    } else {
        policy.release();
        policy_.reset(loaded_policy);
    }
    // A policy of level 2 stored under level 3, for example, is dropped and the session refused.
    // The text is built first because it reads policy_, which is then cleared before the prompt
    // appears.
    if (policy_->SecurityLevel != level) {
        const QString detail =
            QStringLiteral("the office's policy has level %1 but was stored under level %2")
                .arg(policy_->SecurityLevel)
                .arg(level);
        policy_.reset();
        RefuseSession("CMainFrame::RefreshUserData", detail);
        return;
    }
    Call(hooks_.update_menu_defaults);

    std::unique_ptr<vellumcrest_user> user;
    if (!engine_.get_current_user(user) || !user)
        return;
    full_name_ = QString::fromStdString(user->get_full_name());
    email_ = QString::fromStdString(user->get_email());
    security_officer_ = user->is_security_officer();
    // -1 marks a user who is no security officer, because 0 is already the depth of an office-wide
    // one.
    officer_level_ = security_officer_ ? SectionDepth(user->get_section_path()) : -1;
}

void CMainFrameData::ClearUserData()
{
    options_.reset();
    policy_.reset();
    signature_ = vellumcrest_digital_signature();
    full_name_.clear();
    email_.clear();
    officer_level_ = -1;
    security_officer_ = false;
}

bool CMainFrameData::IsOnline(bool check_engine) const
{
    // With check_engine false the stored state alone decides; with true the engine must confirm
    // it.
    return state_ == shell::FrameSessionState::Online &&
           (!check_engine || (engine_.is_session_ready() && engine_.is_online()));
}

bool CMainFrameData::IsOffline(bool check_engine) const
{
    return state_ == shell::FrameSessionState::Offline &&
           (!check_engine || (engine_.is_session_ready() && engine_.is_offline()));
}

bool CMainFrameData::IsDisconnected(bool check_engine) const
{
    // Connecting counts as disconnected here. With check_engine true, so does an Online state
    // whose engine session is not ready.
    return !IsOnline(check_engine) && !IsOffline(check_engine);
}

void CMainFrameData::SetOnline()
{
    Call(hooks_.show_session_view, true);
    state_ = shell::FrameSessionState::Online;
    network_busy_ = false;
    user_status_ = QStringLiteral("Logging In");
    Call(hooks_.update_status_menu, user_status_);
    Call(hooks_.set_title, user_name_, office_name_);
    Call(hooks_.show_connection, shell::ConnectionDisplay::Online, user_status_);
    Call(hooks_.focus_filter_tree);
}

void CMainFrameData::SetOffline()
{
    Call(hooks_.show_session_view, true);
    // Cleared first, so that the test after RefreshUserData sees only a refusal from this call.
    session_refused_ = false;
    RefreshUserData();
    // Going on would set state_ to Offline again after the disconnect.
    if (session_refused_)
        return;
    // Nothing offline may run without the stored options and policy.
    if (!HasUserData()) {
        RefuseSession("CMainFrame::SetOffline", QStringLiteral("the stored user data cannot be read"));
        return;
    }
    state_ = shell::FrameSessionState::Offline;
    std::uint64_t object_timestamp = 0;
    std::uint64_t private_data_timestamp = 0;
    if (!engine_.get_last_known_timestamps(object_timestamp, private_data_timestamp)) {
        RefuseSession("CMainFrame::SetOffline", QStringLiteral("the stored data has no timestamps"));
        return;
    }
    // An unset hook counts as success. A false result ends the session without a prompt from here.
    if (hooks_.start_central && !hooks_.start_central(object_timestamp, private_data_timestamp)) {
        Disconnect(false);
        return;
    }
    Call(hooks_.make_flush_dialog);
    Call(hooks_.enable_views);
    Call(hooks_.clear_requests);
    network_busy_ = false;
    Call(hooks_.set_title, user_name_, office_name_);
    Call(hooks_.show_connection, shell::ConnectionDisplay::Offline, QString());
    Call(hooks_.focus_filter_tree);
    Call(hooks_.show_warning, kLoginWarning);
}

bool CMainFrameData::IsLockedOut() const
{
    return locked_out_ || (hooks_.is_locked_out && hooks_.is_locked_out());
}

void CMainFrameData::ResetToDisconnected()
{
    // Set first, because EndTransaction below returns early in this state; otherwise it could
    // enable views again or call back into this method.
    state_ = shell::FrameSessionState::Disconnected;
    popups_.KillAllPopups();
    Call(hooks_.stop_central);
    Call(hooks_.clear_requests);
    Call(hooks_.enable_views);
    Call(hooks_.update_unread_indicator);
    ClearUserData();
    if (transaction_)
        EndTransaction(QString());
    transaction_ = false;
    network_busy_ = false;
    Call(hooks_.set_title, QString(), QString());
    Call(hooks_.show_connection, shell::ConnectionDisplay::Disconnected, QString());
    deferred_.clear();
    login_checks_done_ = false;
    Call(hooks_.show_session_view, false);
}

void CMainFrameData::BeginTransaction(const QString& status_text)
{
    // A flag, not a count: one EndTransaction ends the transaction however often it was begun.
    transaction_ = true;
    network_busy_ = true;
    Call(hooks_.show_connection, shell::ConnectionDisplay::Transaction, QString());
    // A null string leaves the status pane alone, while an empty but non-null one clears it
    // through ShowStatusMessage.
    if (!status_text.isNull())
        ShowStatusMessage(status_text, {});
}

void CMainFrameData::EndTransaction(const QString& status_text)
{
    transaction_ = false;
    network_busy_ = false;
    if (state_ == shell::FrameSessionState::Disconnected)
        return;
    // While connecting, an engine session that is not ready is no loss, and after a requested
    // disconnect the reset is left to that request.
    if (state_ != shell::FrameSessionState::Connecting && !engine_.is_session_ready() &&
        !(hooks_.disconnect_requested && hooks_.disconnect_requested())) {
        // The session went away under the transaction without being asked to.
        ResetToDisconnected();
        return;
    }
    Call(hooks_.enable_views);
    Call(hooks_.show_connection,
         state_ == shell::FrameSessionState::Offline ? shell::ConnectionDisplay::Offline
                                                     : shell::ConnectionDisplay::Online,
         user_status_);
    if (!status_text.isNull())
        ShowStatusMessage(status_text, {});
}

void CMainFrameData::ShowStatusMessage(const QString& text, const QStringList& details)
{
    // Text and details both empty clear the pane and log nothing. Details without text are logged
    // but leave the pane as it was.
    if (text.isEmpty() && details.isEmpty()) {
        Call(hooks_.show_status_pane, QString());
        return;
    }
    Call(hooks_.log_line, text, details);
    if (text.isEmpty())
        return;
    // While the lockout dialog is up the status bar shows nothing else.
    if (IsLockedOut() && text != QStringLiteral("Lockout password incorrect"))
        return;
    Call(hooks_.show_status_pane, text);
}

void CMainFrameData::SetStatusText(const QString& text)
{
    // Goes straight to the pane, without the log line and the lockout test of ShowStatusMessage.
    Call(hooks_.show_status_pane, text);
}

void CMainFrameData::ShowTaskbarNotification(const QString& text, std::uint32_t text_click_message,
                                             std::uint32_t other_click_message)
{
    Call(hooks_.taskbar_notification, text, text_click_message, other_click_message);
}

void CMainFrameData::ShowStatusWindow(bool show)
{
    Call(hooks_.show_status_window, show);
}

void CMainFrameData::ShowBalloon(const QString& text, std::uint32_t click_message,
                                 std::uint32_t dismiss_message, std::uintptr_t first, std::intptr_t second,
                                 unsigned appear_milliseconds, unsigned wait_milliseconds,
                                 unsigned hide_milliseconds)
{
    Call(hooks_.balloon, text, click_message, dismiss_message, first, second, appear_milliseconds,
         wait_milliseconds, hide_milliseconds);
}

bool CMainFrameData::IsStatusWindowVisible() const
{
    return hooks_.is_status_window_visible && hooks_.is_status_window_visible();
}

void CMainFrameData::Disconnect(bool close_after)
{
    // The hook takes over the whole disconnect. Without one the reset happens at once and
    // close_after has no effect.
    if (hooks_.disconnect)
        hooks_.disconnect(close_after);
    else
        ResetToDisconnected();
}

bool CMainFrameData::DisconnectWithWarnings(bool close_after)
{
    if (hooks_.disconnect_with_warnings)
        return hooks_.disconnect_with_warnings(close_after);
    // Without the hook nobody is warned, and the result is always true.
    Disconnect(close_after);
    return true;
}

bool CMainFrameData::DoLoginTimeChecks()
{
    if (hooks_.login_time_checks)
        return hooks_.login_time_checks();
    // Set only on this path; with a hook, the checks and their result are left to it.
    login_checks_done_ = true;
    return true;
}

void CMainFrameData::DoUserManager(Action& refused)
{
    Call(hooks_.user_manager, refused);
}

void CMainFrameData::ContinueAccountRecovery(std::int32_t action_type, Action& action)
{
    // Without the hook, action stays as the caller passed it.
    if (hooks_.continue_account_recovery)
        hooks_.continue_account_recovery(action_type, action);
}

} // namespace vc::app
