#include "app/main_frame_wiring.h"

#include "app/main_frame.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/messages/window_message.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/engine_callbacks.h"
#include "ui/shell/commands/access_control.h"

#include <QStandardPaths>

namespace vc::app {

namespace {

// The Connect command as the window posts it at start.
constexpr std::uint32_t kCommandMessage = 273;
// Engine codes arrive as this message plus the code.
constexpr std::uint32_t kHighestEngineCode = 255;

// The trace log follows the profile's data folder; a window without the
// program's log (a test's) has none to move.
bool MoveTraceLogTo(const QString& folder)
{
    return InstalledTraceLog() == nullptr || OpenLogFile(folder);
}

} // namespace

MainFrameWiring::MainFrameWiring(CMainFrame& window, Prompter& prompter)
    : window_(window), prompter_(prompter), client_(std::make_unique<vellumcrest_client>()),
      engine_(*client_), secure_delete_dialogs_(&window), data_(engine_, central_, prompter, Hooks()),
      folders_({folder_session_, documents_, secure_deleter_, secure_delete_dialogs_, prompter, waits_}),
      central_(CentralPorts()), security_dialogs_(prompter, &window),
      login_checks_({data_, engine_, security_dialogs_, central_.Pump(), prompter, waits_}),
      session_dialogs_(&window, engine_, central_,
                       shell::ConnectDlgServices{&secrets_, &prompter, {}, {}, {}, {}, {}}),
      session_(SessionPorts())
{
    engine_.set_callbacks(shell::MakeEngineCallbacks(engine_notification_user_data(&target_)));
    InstallCloseHandling();
}

MainFrameWiring::~MainFrameWiring()
{
    // The window outlives this object; its close no longer asks the session.
    window_.SetCloseHandler({});
    // The engine's threads end before the objects they post to.
    if (client_->get_state() == vellumcrest_client::kOnline) {
        client_->unblock_notifications();
        client_->stop_online();
    }
    client_->wait_for_event_thread();
}

void MainFrameWiring::InstallCloseHandling()
{
    window_.SetCloseHandler([this] { return MayCloseWindow(); });
}

bool MainFrameWiring::MayCloseWindow()
{
    if (session_.CloseNow() || !session_.EngineRunsSession())
        return session_.OnClose();
    // A command still running (its dialog's loop) keeps the session as it is.
    shell::AccessControl guard(command_running_);
    return guard.Acquired() && session_.OnClose();
}

MainFrameHooks MainFrameWiring::Hooks()
{
    MainFrameHooks hooks = window_.WindowHooks(
        [this](const QString& text, const QStringList& details) { panes_.PostLogLine(text, details); });
    hooks.stop_central = [this] { central_.Stop(); };
    hooks.enable_views = [this] { central_.EnableAllViews(); };
    hooks.disconnect = [this](bool close_after) { session_.Disconnect(close_after); };
    hooks.disconnect_with_warnings = [this](bool close_after) {
        return session_.DisconnectWithWarnings(close_after);
    };
    hooks.login_time_checks = [this] { return login_checks_.DoLoginTimeChecks(); };
    return hooks;
}

int MainFrameWiring::NamingSessionDialogs::RunConnectDialog(shell::connection_parameters& profile)
{
    const int answer = dialogs_.RunConnectDialog(profile);
    if (answer == kIdOk)
        data_.SetProfileNames(profile.user_name, profile.office_name, profile.data_directory);
    return answer;
}

shell::CentralInterfacePorts MainFrameWiring::CentralPorts()
{
    return {engine_,
            data_,
            panes_,
            views_,
            folders_,
            documents_,
            messages_,
            backup_,
            users_,
            chat_,
            document_steps_,
            prompter_,
            waits_,
            secure_deleter_,
            mail_,
            &target_,
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
            {}};
}

shell::MainFrameSessionPorts MainFrameWiring::SessionPorts()
{
    return {data_,
            window_,
            naming_dialogs_,
            engine_,
            central_,
            panes_,
            documents_,
            chat_,
            prompter_,
            waits_,
            secrets_,
            secure_delete_dialogs_,
            clock_,
            &target_,
            profile_,
            [](const QString& folder) { return MoveTraceLogTo(folder); },
            [] { return true; }};
}

bool MainFrameWiring::RunCommand(int command_id)
{
    if (command_id != shell::CMainFrameSession::kConnectCommand &&
        command_id != shell::CMainFrameSession::kDisconnectCommand)
        return false;
    shell::AccessControl guard(command_running_);
    if (!guard.Acquired())
        return true;
    if (command_id == shell::CMainFrameSession::kConnectCommand)
        session_.OnConnectCommand();
    else
        session_.OnDisconnectCommand();
    return true;
}

void MainFrameWiring::PostConnect()
{
    PostWindowMessage(this, kCommandMessage, shell::CMainFrameSession::kConnectCommand, 0);
}

void MainFrameWiring::customEvent(QEvent* event)
{
    WindowMessageEvent* message = AsWindowMessage(event);
    if (message == nullptr)
        return QObject::customEvent(event);
    const std::uint32_t number = message->number();
    if (number == kCommandMessage) {
        RunCommand(static_cast<int>(message->first()));
    } else if (number == shell::ActionPump::kPumpActionsMessage) {
        central_.Pump().PumpActionsMessageHandler();
    } else if (number >= kEngineNotificationMessage &&
               number <= kEngineNotificationMessage + kHighestEngineCode) {
        const std::uint32_t stamp = shell::SessionStampOf(*message).value_or(shell::CurrentSessionStamp());
        session_.OnEngineNotification(static_cast<std::int32_t>(number - kEngineNotificationMessage),
                                      static_cast<std::uint32_t>(message->first()),
                                      static_cast<std::uint32_t>(message->second()), stamp);
    }
}

} // namespace vc::app
