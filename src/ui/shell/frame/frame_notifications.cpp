// The engine codes of the connection, the login stages, the request results
// and the server notifications.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/text/shown_outside_name.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/actions/action_types.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/central/dispatch_codes.h"
#include "ui/shell/central/session_stamp.h"
#include "ui/shell/frame/main_frame_session.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

namespace vc::shell {
namespace {

const QString kDisconnectedBoxText = QStringLiteral("Disconnected from Vellumcrest server.");

// The office's own reason (a wait after failed logins, say) below the stage
// that failed. The engine made it printable; the box shows it as plain text.
QString WithOfficeReason(const QString& stage, const std::string& reason)
{
    if (reason.empty())
        return stage;
    return stage + QStringLiteral("\n\n") + QString::fromStdString(reason);
}

} // namespace

bool CMainFrameSession::OnEngineNotification(std::int32_t code, std::uint32_t first, std::uint32_t second,
                                             std::uint32_t session_stamp)
{
    if (const auto index = ResponseIndexOfCode(code); index && code != 17 && code != 18) {
        ports_.central.OnServerRequestResponse(*index, first, second, session_stamp);
        return true;
    }
    if (const auto index = NotificationIndexOfCode(code)) {
        OnServerNotificationCode(*index, first, second, session_stamp);
        return true;
    }
    switch (code) {
    case 0:
        ShowStatus(QStringLiteral("Initializing..."));
        break;
    case 1:
        ShowBox(QStringLiteral("Unable to connect to Vellumcrest server."));
        break;
    case 2:
        if (ports_.dialogs.RunInvalidVersionDialog() == kIdOk) {
            // The engine may still hold the session: close once it stopped.
            if (EngineRunsSession())
                Disconnect(true);
            else
                DoClose();
        }
        break;
    case 3:
        OnDisconnected(first);
        break;
    case 4:
        ShowStatus(QString::asprintf("Server timeout: %d seconds", static_cast<int>(first)));
        break;
    case 5:
        ShowBox(QStringLiteral("You have been disconnected because you logged in from a remote computer."));
        break;
    case 6:
        OnTransportSecurityLevel(first);
        break;
    case 7:
        OnLoginStageFailed(QStringLiteral("Initialization failed"));
        break;
    case 8:
        ShowStatus(QStringLiteral("Authenticating..."));
        break;
    case 9:
        OnLoginStageFailed(QStringLiteral("Login failed"));
        break;
    case 10:
        ShowStatus(QStringLiteral("Synchronizing Users..."));
        if (first != 0)
            ShowBox(QStringLiteral("Vellumcrest has disconnected your other session on a remote computer."));
        break;
    case 11:
        OnLoginStageFailed(
            WithOfficeReason(QStringLiteral("Authentication failed"), ports_.engine.get_login_refusal()));
        break;
    case 12:
        ShowStatus(QStringLiteral("Synchronizing Document and Message Changes..."));
        break;
    case 13:
        ShowStatus(QStringLiteral("Synchronizing Private Data..."));
        break;
    case 14:
        ShowStatus(QStringLiteral("Connected to Vellumcrest"));
        break;
    case 15:
        OnLoginComplete(second);
        break;
    case 16:
        OnLoginStageFailed(QStringLiteral("Database synchronization failed"));
        break;
    case 17:
        OnRequestSucceeded(first, second, session_stamp);
        break;
    case 18:
        OnRequestFailed(first, second, session_stamp);
        break;
    case 49:
        user_changed_during_login_ = true;
        break;
    case 50:
        ShowBox(QStringLiteral(
            "Vellumcrest has detected that certain elements of the local database are out of synch with the "
            "server database.  In order to maintain a consistent state, the local database will be rolled "
            "back.  Reconnect to Vellumcrest to resynchronize your local database.  Contact your system "
            "administrator for more information."));
        break;
    case 51:
        newer_client_available_ = true;
        break;
    case kOfficePolicyNoticeCode:
        OnOfficePolicyNotice(static_cast<std::int32_t>(second));
        break;
    default:
        // 32, 33, 39 and 40 have no handler; 46 to 48 are the transfer
        // progress's; anything else is no engine code.
        return false;
    }
    return true;
}

void CMainFrameSession::OnTransportSecurityLevel(std::uint32_t level)
{
    static const char* const kLevels[] = {"AES-128", "AES-192", "AES-256"};
    if (level > 2) {
        // A server that negotiated something we do not know ends the
        // session, not the program.
        LogMessageFormat("CMainFrame::OnDcnInitSuccess: transport security level %u unknown", level);
        ports_.engine.end_session("unknown transport security level");
        return;
    }
    ShowStatus(QStringLiteral("Transport cryptographic security level: ") + QLatin1String(kLevels[level]));
    ShowStatus(QStringLiteral("Logging in..."));
}

void CMainFrameSession::OnOfficePolicyNotice(std::int32_t notice_id)
{
    // The notice carries its signer: by now the office may have replaced the
    // policy again or ended the session.
    vellumcrest_office_policy_notice notice;
    if (!ports_.engine.take_office_policy_notice(notice_id, notice))
        return; // shown already: the engine posts a notice again when its session ends
    // The name comes from a user record the office made.
    const QString signer = ShownOutsideName(notice.signer_user_name);
    const bool lowered = (notice.reasons & kOfficePolicyLowered) != 0;
    const bool new_signer = (notice.reasons & kOfficePolicyNewSigner) != 0;
    QString text = QStringLiteral("Vellumcrest has received a security policy signed by %1").arg(signer);
    if (new_signer && lowered)
        text += QStringLiteral(", who has not signed the security policy before.  It is less strict than the "
                               "one it replaces.");
    else if (new_signer)
        text += QStringLiteral(", who has not signed the security policy before.");
    else
        text += QStringLiteral(" that is less strict than the one it replaces.");
    text += QStringLiteral("  Contact your system administrator for more information.");
    ShowBox(text);
}

void CMainFrameSession::EndLoginTransaction()
{
    ports_.frame.SetTransactionRunning(false);
    ports_.frame.SetNetworkBusy(false);
    if (ports_.engine.is_session_ready() || disconnect_requested_) {
        ports_.central.EnableAllViews();
        ports_.window.ShowOnlineStatusBar(user_status_);
    } else {
        ports_.frame.ResetToDisconnected();
    }
}

void CMainFrameSession::OnLoginStageFailed(const QString& text)
{
    EndLoginTransaction();
    ShowBox(text);
}

void CMainFrameSession::OnDisconnected(std::uint32_t tell_user)
{
    ports_.frame.ResetToDisconnected();
    if (tell_user != 0)
        ShowBox(kDisconnectedBoxText);
    if (close_after_disconnect_) {
        DoClose();
        return;
    }
    // Why the engine ended the session itself, when it did.
    const std::string reason = ports_.engine.get_session_end_reason();
    QStringList details;
    if (!reason.empty())
        details << QString::fromStdString(reason);
    ShowStatus(QStringLiteral("Disconnected from Vellumcrest server"), details);
}

void CMainFrameSession::OnRequestSucceeded(std::uint32_t request_id, std::uint32_t data_id,
                                           std::uint32_t session_stamp)
{
    // An accepted change of the user's own record may carry a new pass phrase
    // (a change on request, at login, or the first login's own).
    const Action* answered = ports_.central.Pump().Queue().CurrentAction();
    const bool own_record =
        answered != nullptr && answered->request_id == request_id &&
        (answered->type == kModifyCurrentUser || answered->type == kModifyUserAndOfficeOptions);
    ports_.central.OnServerRequestResponse(kSucceededIndex, request_id, data_id, session_stamp);
    if (own_record && session_stamp == CurrentSessionStamp())
        FollowAcceptedPassphrase();
    if (ports_.frame.AreLoginChecksDone())
        return;
    // A check's own update still waits for its answer; that answer goes on.
    const ActionQueue& queue = ports_.central.Pump().Queue();
    for (std::size_t i = 0; i < queue.Count(); ++i)
        if (queue.At(i).login_sequence)
            return;
    if (queue.CurrentAction() != nullptr && queue.CurrentAction()->login_sequence)
        return;
    if (ports_.frame.DoLoginTimeChecks() && ports_.frame.AreLoginChecksDone())
        FinishLoginAndGoOnline(true);
}

void CMainFrameSession::OnRequestFailed(std::uint32_t request_id, std::uint32_t data_id,
                                        std::uint32_t session_stamp)
{
    ports_.central.OnServerRequestResponse(kFailedIndex, request_id, data_id, session_stamp);
    if (ports_.frame.AreLoginChecksDone())
        return;
    ShowBox(kDisconnectedBoxText);
    Disconnect(false);
}

void CMainFrameSession::OnServerNotificationCode(std::int32_t index, std::uint32_t first,
                                                 std::uint32_t data_id, std::uint32_t session_stamp)
{
    if (ports_.frame.IsOnline(true) || ports_.frame.IsOffline(true)) {
        ports_.central.OnServerNotification(index, first, data_id, session_stamp);
        return;
    }
    // Dropped: the parked record goes with it.
    std::unique_ptr<vellumcrest_client_notification_data> dropped;
    if (data_id != CentralInterface::kNoData)
        ports_.engine.pop_notification_data(static_cast<std::int32_t>(data_id), dropped);
}

} // namespace vc::shell
