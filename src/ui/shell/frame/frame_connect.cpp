// The Connect command: the connect dialog in a loop, the engine opened on
// the chosen profile and started online or offline.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/connect/connect_validation.h"
#include "ui/shell/frame/main_frame_session.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/ports/secure_delete_dialogs.h"

#include <algorithm>
#include <optional>
#include <string>

namespace vc::shell {
namespace {

const QString kConnectingText = QStringLiteral("Connecting...");
const QString kLogFileRefusedText = QStringLiteral("Failed to open log file.");
const QString kDatabaseLockedText = QStringLiteral("Database is locked by another instance of Vellumcrest.");
const QString kDatabaseRefusedText = QStringLiteral("Unable to open the local database:\n\n");
const QString kOfflineRefusedText = QStringLiteral("Authentication failed.");
const QString kOnlineRefusedText = QStringLiteral("Unable to connect to Vellumcrest server.");

// %1 takes the setting's name that CheckConnectionSettings returns.
const QString kUnusableSettingsText = QStringLiteral(
    "The connection settings of this profile cannot be used (%1).\n\nCorrect them in the Connect dialog.");

// The profile's numbers as the engine takes them.
struct ConnectionNumbers
{
    std::int32_t server_port = 0;
    std::int32_t keep_alive_seconds = 0;
    // 0 without a proxy.
    std::int32_t proxy_port = 0;
};

// The connect dialog refuses what the transport cannot use; this is the last
// guard before the engine, so a value is never cast into another one. The
// unusable setting's name, or empty.
QString CheckConnectionSettings(const connection_parameters& profile, const QString& host,
                                ConnectionNumbers& numbers)
{
    // The checks stop at the first unusable setting, so the box names one at a time.
    if (host.isEmpty() || !IsAcceptableHostName(host))
        return QStringLiteral("server host");
    const std::optional<std::int32_t> server_port = ParsePort(profile.server_port);
    if (!server_port)
        return QStringLiteral("server port");
    const std::optional<std::int32_t> keep_alive = ParseKeepAliveSeconds(profile.keep_alive_timeout);
    if (!keep_alive)
        return QStringLiteral("keep alive timeout");
    // Parsed here but judged only when a proxy is in use. Without one, a port that cannot be
    // parsed becomes 0 below instead of refusing the profile.
    const std::optional<std::int32_t> proxy_port = ParsePort(profile.proxy_server_port);
    if (profile.proxy_type != kProxyNone) {
        if (profile.proxy_server_host.isEmpty() || !IsAcceptableHostName(profile.proxy_server_host))
            return QStringLiteral("proxy server host");
        if (!proxy_port)
            return QStringLiteral("proxy server port");
    }
    // Written only after every check has passed; on a refusal the caller's numbers stay as they
    // were.
    numbers = {*server_port, *keep_alive, proxy_port.value_or(0)};
    return {};
}

// The pass phrase leaves the profile however the attempt ends.
class PassphraseWipe
{
public:
    explicit PassphraseWipe(connection_parameters& profile) : profile_(profile) {}
    ~PassphraseWipe() { profile_.password.Empty(); }
    PassphraseWipe(const PassphraseWipe&) = delete;
    PassphraseWipe& operator=(const PassphraseWipe&) = delete;

private:
    // A reference, so the wipe reaches the caller's profile and not a copy; the profile has to
    // outlive this object.
    connection_parameters& profile_;
};

// The engine takes the proxy password as a plain string for the call only.
class ClearCopy
{
public:
    explicit ClearCopy(const ObfuscatedString& secret)
    {
        // The ClearString lives only as long as this constructor. A null text leaves text_ empty,
        // and the engine then gets an empty proxy password.
        ClearString clear;
        secret.GetClearString(clear);
        if (clear.GetText() != nullptr)
            text_.assign(clear.GetText(), clear.GetLength());
    }
    ~ClearCopy() { std::fill(text_.begin(), text_.end(), '\0'); }
    // A copy would be a second clear text with a lifetime of its own.
    ClearCopy(const ClearCopy&) = delete;
    ClearCopy& operator=(const ClearCopy&) = delete;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

} // namespace

CMainFrameSession::CMainFrameSession(const MainFrameSessionPorts& ports) : ports_(ports) {}

CMainFrameSession::~CMainFrameSession() = default;

void CMainFrameSession::ShowBox(const QString& text)
{
    ports_.prompter.Prompt(nullptr, text, QStringLiteral("Vellumcrest"), PromptIcon::None, PromptButtons::Ok);
}

void CMainFrameSession::ShowStatus(const QString& text, const QStringList& details)
{
    ports_.frame.ShowStatusMessage(text, details);
}

bool CMainFrameSession::CanConnect() const
{
    // A refused login shows its box before the engine's own thread has
    // finished closing the session; opening the engine again before it is
    // closed is a broken invariant of the engine, so a Connect waits for it.
    return !ports_.frame.IsLockedOut() && !ports_.frame.IsOnline(false) && !ports_.frame.IsOffline(false) &&
           !ports_.frame.IsTransactionRunning() && ports_.engine.get_state() == EnginePort::kClosed;
}

// A running transaction is enough by itself, even while the frame is neither online nor offline.
bool CMainFrameSession::CanDisconnect() const
{
    return !ports_.frame.IsLockedOut() && (ports_.frame.IsOnline(false) || ports_.frame.IsOffline(false) ||
                                           ports_.frame.IsTransactionRunning());
}

void CMainFrameSession::OnConnectCommand()
{
    // OnConnect does not test the state itself, so the test has to come before the call.
    if (CanConnect())
        OnConnect();
}

void CMainFrameSession::OnConnect()
{
    // Two wipes work together. This one covers the dialog's own run and the killed result, which
    // never enters the loop body; the one inside the loop empties the pass phrase at the end of
    // each pass, before the dialog is shown again.
    const PassphraseWipe wipe_at_end(ports_.profile);
    int result = ports_.dialogs.RunConnectDialog(ports_.profile);
    // A killed dialog leaves without touching the frame, whereas a result other than OK inside the
    // loop resets it to disconnected.
    while (result != kKilledResult) {
        {
            // The inner block ends before the dialog runs again, so the wait cursor is gone by the
            // time the user has to type.
            const WaitCursor wait(ports_.waits);
            const PassphraseWipe wipe(ports_.profile);
            if (result != kIdOk) {
                ports_.frame.ResetToDisconnected();
                return;
            }
            // Taken after the dialog has closed, so the start-up time logged by OnLoginComplete
            // leaves out the time the user spent in it. A retry overwrites it.
            login_start_tick_ = ports_.clock.TickCount();
            // The callback is optional; without one this step is skipped. A refusal returns before
            // the engine is opened, so there is nothing to stop.
            if (ports_.open_log_file && !ports_.open_log_file(ports_.profile.data_directory)) {
                ShowBox(kLogFileRefusedText);
                return;
            }
            // OpenEngine has already told the user why it failed.
            if (!OpenEngine())
                return;
            // open() was the last call here that needs the pass phrase, so it goes before the
            // start calls and their boxes instead of waiting for the wipe.
            ports_.profile.password.Empty();

            if (!ports_.profile.work_offline) {
                // True means only that the attempt is under way. The login stages arrive later
                // through OnEngineNotification, and OnLoginComplete finishes the login.
                if (!ports_.engine.start_online()) {
                    ShowBox(kOnlineRefusedText);
                    ports_.frame.ResetToDisconnected();
                    LogMessage("start_online returned false.");
                    return;
                }
                ports_.frame.SetSessionState(FrameSessionState::Connecting);
                ports_.window.ShowSessionView();
                // An earlier Disconnect leaves this set. EndLoginTransaction reads it, and with a
                // stale true a failed login would enable the views instead of resetting the frame.
                disconnect_requested_ = false;
                ports_.frame.BeginTransaction(kConnectingText);
                return;
            }
            if (ports_.engine.start_offline()) {
                ports_.frame.SetOffline();
                return;
            }
            ports_.frame.ResetToDisconnected();
            ShowBox(kOfflineRefusedText);
        }
        // Only a refused offline start asks again.
        result = ports_.dialogs.RunConnectDialog(ports_.profile);
    }
}

// Opens the engine on the profile without starting a session. False comes only after a box has
// given the reason, so the caller adds none.
bool CMainFrameSession::OpenEngine()
{
    const connection_parameters& profile = ports_.profile;
    // Only the host picked here is checked and used; an unusable value in the other one does not
    // stop the connection.
    const QString& host =
        profile.use_internet_host ? profile.internet_server_host : profile.intranet_server_host;
    ConnectionNumbers numbers;
    // The settings are checked before the engine is touched. With a proxy in use and its host
    // empty, for example, the name is "proxy server host": it goes to the log and into the box's
    // brackets, and open() is not called.
    if (const QString unusable = CheckConnectionSettings(profile, host, numbers); !unusable.isEmpty()) {
        LogMessage("CMainFrameSession::OpenEngine: the profile's " + unusable.toStdString() +
                   " cannot be used; not connecting");
        ShowBox(kUnusableSettingsText.arg(unusable));
        ports_.frame.ResetToDisconnected();
        return false;
    }
    // A named local, so the clear text is still there while open() reads it.
    const ClearCopy proxy_password(profile.proxy_password);
    if (ports_.engine.open(profile.proxy_type, profile.proxy_server_host.toStdString(), numbers.proxy_port,
                           profile.proxy_user_name.toStdString(), proxy_password.text(), host.toStdString(),
                           numbers.server_port, numbers.keep_alive_seconds,
                           profile.data_directory.toStdString(), profile.reset_local_database,
                           profile.user_name.toStdString(), profile.office_name.toStdString(),
                           profile.password))
        return true;

    // The reason is asked for only after a failed open. Both values start out as "not held, no
    // reason", which selects the general text below.
    bool held_elsewhere = false;
    std::string reason;
    ports_.engine.get_open_refusal(held_elsewhere, reason);
    // The + binds tighter than the ?:, so the engine's reason is appended only to the general
    // text; the locked text stands alone.
    ShowBox(held_elsewhere ? kDatabaseLockedText : kDatabaseRefusedText + QString::fromStdString(reason));
    return false;
}

// An idle network sends the disconnect through the action queue. During a transaction the user is
// asked here, and a Yes disconnects at once, past the queue; another answer leaves the session as
// it is.
void CMainFrameSession::OnDisconnectCommand()
{
    if (!CanDisconnect())
        return;
    if (!ports_.frame.IsNetworkBusy()) {
        QueueDisconnect(false);
        return;
    }
    if (ports_.prompter.Prompt(
            nullptr,
            QStringLiteral("There is currently a transaction in progress.\nIf you choose to "
                           "disconnect now, you may lose data.\nIt is recommended that you "
                           "wait until the transaction is complete.\n\nDo you wish to "
                           "disconnect now?"),
            QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::YesNo) == PromptAnswer::Yes)
        Disconnect(false);
}

} // namespace vc::shell
