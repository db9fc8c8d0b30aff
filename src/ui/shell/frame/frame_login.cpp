// The completion of the login: the central interface started, the held-back
// notifications released, the login-time warnings, the newer-version offer,
// the login-time checks and, once they pass, the deferred actions and the
// "Online" status. Also the user's presence status.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/connect/connect_dlg.h"
#include "ui/shell/frame/main_frame_session.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/ports/pane_host_port.h"
#include "ui/shell/ports/secure_delete_dialogs.h"

#include <string>
#include <vector>

namespace vc::shell {
namespace {

// These numbers are what ShowWarning receives, so they cannot be renumbered here alone.
enum WarningKind : int {
    kKeyGenerationWarning = 7,
    kKeyRecoveryWarning = 8,
    kRecoveryThresholdWarning = 9,
    kLoginWarning = 17,
};

} // namespace

void CMainFrameSession::ForgetSecureDeleteFlushDialog()
{
    secure_delete_flush_dialog_.reset();
}

void CMainFrameSession::MakeSecureDeleteFlushDialog()
{
    // One at a time: the last session's goes first.
    secure_delete_flush_dialog_.reset();
    secure_delete_flush_dialog_ =
        ports_.secure_delete_dialogs.MakeFlushDialog(ports_.frame.GetOfficeOptions().AllowSecureDeleteSkip);
}

// Asks the engine for the pass phrase because OnConnect has already emptied the profile's.
// OnRequestSucceeded calls this after an accepted change of the user's own record; a failed read
// leaves the remembered one alone.
void CMainFrameSession::FollowAcceptedPassphrase()
{
    ObfuscatedString passphrase;
    if (ports_.engine.get_current_user_passphrase(passphrase) && !passphrase.IsEmpty())
        CConnectDlg::ReplaceRememberedPassword(ports_.secrets, ports_.profile.profile_name, passphrase);
    else
        LogMessage("CMainFrame::FollowAcceptedPassphrase: the pass phrase could not be read; remembered one "
                   "kept");
    passphrase.Empty();
}

// The engine holds its notifications back until unblock_notifications, so each path has to reach
// that call, and does so before it disconnects.
void CMainFrameSession::OnLoginComplete(std::uint32_t summary_id)
{
    MainFramePort& frame = ports_.frame;
    EnginePort& engine = ports_.engine;
    CentralInterface& central = ports_.central;
    // With a start tick of 5000 and 8200 now, this shows 3200ms.
    central.ShowDebugMessage(QString::asprintf(
        "Start-up time = %dms", static_cast<int>(ports_.clock.TickCount() - login_start_tick_)));
    const WaitCursor wait(ports_.waits);

    // Has to come first: the policy test and the office options used below depend on it.
    frame.RefreshUserData();
    if (!frame.HasUserData()) {
        // The session dropped before its policy could be read: let the
        // engine's held-back codes (its end among them) through and leave.
        LogMessage("CMainFrame::OnLoginComplete: no policy loaded; disconnecting");
        std::unique_ptr<vellumcrest_client_notification_data> summary;
        // Popped only to be discarded, so that the summary does not stay parked in the engine.
        engine.pop_notification_data(static_cast<std::int32_t>(summary_id), summary);
        engine.unblock_notifications();
        ShowBox(QStringLiteral("Disconnected from Vellumcrest server."));
        Disconnect(false);
        return;
    }
    {
        ObfuscatedString passphrase;
        // Remembering waits until the login has succeeded, so a refused pass phrase is not stored
        // from here. The office options are passed along with the user's own choice.
        if (engine.get_current_user_passphrase(passphrase) && !passphrase.IsEmpty())
            CConnectDlg::DoRememberPassword(ports_.secrets, ports_.profile.profile_name,
                                            ports_.profile.remember_password, passphrase,
                                            &frame.GetOfficeOptions());
        else
            LogMessage("CMainFrame::OnLoginComplete: the pass phrase could not be read; remembered one kept");
        passphrase.Empty();
    }
    frame.SetOnline();

    // Stays false both when the summary is missing and when the central interface refuses to
    // start; the two share the disconnect below.
    bool started = false;
    {
        std::unique_ptr<vellumcrest_client_notification_data> summary;
        // Both the answer and the pointer are tested, since the fields are read straight away.
        if (engine.pop_notification_data(static_cast<std::int32_t>(summary_id), summary) && summary) {
            LoginSummary login;
            login.changed_ids = summary->object_ids;
            login.object_timestamp = static_cast<std::uint64_t>(summary->last_known_object_timestamp);
            login.private_data_timestamp =
                static_cast<std::uint64_t>(summary->last_known_private_data_timestamp);
            // The summary's previous_ stamps become the start of the synchronization, while its
            // last_known_ stamps are handed on as the current ones.
            login.sync_start_object_timestamp =
                static_cast<std::uint64_t>(summary->previous_object_timestamp);
            login.sync_start_private_data_timestamp =
                static_cast<std::uint64_t>(summary->previous_private_data_timestamp);
            started = central.Start(login);
        } else
            LogMessage("CMainFrame::OnLoginComplete: the login summary is missing");
    }
    // Whatever the start answered, the engine stops holding back.
    engine.unblock_notifications();
    // Comes after the unblocking, so the codes of this disconnect are not held back as well.
    if (!started) {
        Disconnect(false);
        return;
    }

    MakeSecureDeleteFlushDialog();
    EndLoginTransaction();
    central.UpdateStatusMessage();

    std::vector<std::string> names;
    engine.get_online_usernames(names);
    QStringList online;
    for (const std::string& name : names)
        online << QString::fromStdString(name);
    ports_.panes.PostLogLine(QStringLiteral("Online Users: ") + online.join(QStringLiteral(", ")), {});

    ports_.dialogs.ShowWarning(kLoginWarning);
    if (user_changed_during_login_) {
        // Cleared before the warning is shown, so one notice from the engine gives one warning.
        user_changed_during_login_ = false;
        ports_.dialogs.ShowWarning(kKeyGenerationWarning);
    }
    bool recovered = false;
    // False means the engine gave no answer, which differs from an answer of "not recovered". The
    // rest of the login, its checks included, is then left undone.
    if (!engine.user_has_recovered_key(recovered))
        return;
    if (recovered)
        ports_.dialogs.ShowWarning(kKeyRecoveryWarning);
    bool threshold_exceeded = false;
    if (!engine.is_user_account_recovery_threshold_exceeded(threshold_exceeded))
        return;
    // A recovered key has had its own warning, which takes the place of this one: with both true
    // only the recovery warning appears, and this one needs recovered false and the threshold
    // exceeded.
    if (!recovered && threshold_exceeded)
        ports_.dialogs.ShowWarning(kRecoveryThresholdWarning);

    if (newer_client_available_) {
        newer_client_available_ = false;
        // A killed dialog abandons the rest of the login, OK disconnects and closes the program,
        // and another answer goes on with the old client.
        const int answer = ports_.dialogs.RunUpdateVersionDialog();
        if (answer == kKilledResult)
            return;
        if (answer == kIdOk) {
            Disconnect(true);
            return;
        }
    }

    // Cleared before the checks run. If one of them has to wait for the server, the flag stays
    // false and this method returns; OnRequestSucceeded then repeats the checks and finishes the
    // login.
    frame.SetLoginChecksDone(false);
    if (!frame.DoLoginTimeChecks() || !frame.AreLoginChecksDone())
        return;
    FinishLoginAndGoOnline(false);
}

// The last step of the login, reached from OnLoginComplete or, when a check had to wait, from
// OnRequestSucceeded. False means the central interface could not finish.
bool CMainFrameSession::FinishLoginAndGoOnline(bool status_before_deferred)
{
    if (!ports_.central.FinishLogin()) {
        // A frame that is already disconnected needs no second disconnect.
        if (!ports_.frame.IsDisconnected(true))
            Disconnect(false);
        return false;
    }
    // Both calls add to the tail, so their order here is the order in the queue. With A and B
    // deferred, true gives status, A, B and false gives A, B, status.
    if (status_before_deferred) {
        SetUserStatus(QStringLiteral("Online"), false);
        FlushDeferredActions();
    } else {
        FlushDeferredActions();
        SetUserStatus(QStringLiteral("Online"), false);
    }
    return true;
}

void CMainFrameSession::FlushDeferredActions()
{
    std::vector<OwnedAction> deferred = ports_.frame.TakeDeferredActions();
    if (deferred.empty())
        return;
    // release() hands each action over to the pump's queue, and adding at the tail keeps their
    // order.
    for (OwnedAction& action : deferred)
        ports_.central.Pump().EnqueueAction(std::unique_ptr<Action>(action.release()), true);
    // One message after the loop serves all the queued actions.
    ThrottledPostMessage(ports_.window_target, ActionPump::kPumpActionsMessage, 0, 0);
}

void CMainFrameSession::SetUserStatus(const QString& status, bool at_head)
{
    auto action = std::make_unique<Action>();
    action->type = 1;
    action->status_text = status;
    action->start_text = QStringLiteral("Changing status...");
    action->completion_text = QStringLiteral("User status change complete");
    // EnqueueAction's flag means "at the tail", hence the negation.
    ports_.central.Pump().EnqueueAction(std::move(action), !at_head);
    ports_.central.Pump().PostPumpActions();
    // The menu and the status text change at once, without waiting for the server's answer to the
    // queued action.
    UpdateStatusMenu(status);
}

void CMainFrameSession::UpdateStatusMenu(const QString& requested)
{
    // The caller may name the previous status itself, which changes below.
    const QString status = requested;
    // A status that matches no item leaves them all unchecked.
    for (const StatusItem& item : kStatusItems)
        ports_.window.SetMenuItemChecked(item.command_id, status == QLatin1String(item.status));
    // With "Online" current and "Away" previous, a caller passing previous_user_status_ gets
    // "Away" through the copy; read through the reference, it would already have become "Online"
    // here.
    previous_user_status_ = user_status_;
    user_status_ = status;
    ports_.frame.SetUserStatusText(status);
}

} // namespace vc::shell
