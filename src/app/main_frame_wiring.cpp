/*
 * Composes one window's session from the engine client, data, controllers, panes and dialogs,
 * handing each part references to the others and small lambdas that look up what is built later.
 * Construction first builds the members, then attaches the controllers to their areas and places
 * the panes, and only after that gives the engine its callbacks and makes the background part. At
 * run time, messages posted to the object arrive in customEvent, which offers them to the
 * background part and then treats them as commands or engine codes. Teardown runs the other way:
 * hooks are taken off, an online engine is stopped while its cross-thread calls are served, and
 * the background part goes before the members it refers to.
 */
#include "app/main_frame_wiring.h"

#include "app/about_dlg.h"
#include "app/main_frame.h"
#include "app/notifier_skin.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "ui/backup/pane/backup_list_view.h"
#include "ui/backup/pane/backup_view.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/shell/native_app_launcher.h"
#include "ui/components/shell/process_launcher.h"
#include "ui/documents/pane/doc_view.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/engine_callbacks.h"
#include "ui/shell/commands/access_control.h"
#include "ui/shell/commands/command_table.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/frame_parts/host_list_view.h"
#include "ui/shell/frame_parts/host_view.h"
#include "ui/users/directory/user_dir_list_view.h"
#include "ui/users/directory/user_dir_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <chrono>
#include <thread>

namespace vc::app {

namespace {

// The Connect command as the window posts it at start.
constexpr std::uint32_t kCommandMessage = 273;
// Engine codes arrive as this message plus the code.
constexpr std::uint32_t kHighestEngineCode = 255;
// A taskbar notification slides in, stays and slides out over these times.
constexpr unsigned kNotificationAppearMs = 500;
constexpr unsigned kNotificationWaitMs = 7000;
// With the two phases above, a notification takes 500 + 7000 + 200 = 7700 ms from appearing to
// gone.
constexpr unsigned kNotificationHideMs = 200;
// How long a window destroyed while online runs the engine's session end.
constexpr int kSessionEndHandOverMs = 60000;

// The trace log follows the profile's data folder; a window without the
// program's log (a test's) has none to move.
bool MoveTraceLogTo(const QString& folder)
{
    // Having no log installed counts as success and skips the opening, so false comes back only
    // when opening the file in the new folder was tried and did not succeed.
    return InstalledTraceLog() == nullptr || OpenLogFile(folder);
}

} // namespace

// Members are built in the header's order, whatever the order of this list, so an initialiser may
// call only into members declared above its own. Several parts receive something that does not
// exist yet: data_ takes central_, and the lambdas reach background_, session_ and handover_
// through this. Holding such a reference is fine, but calling through it has to wait until the
// member is built. A null area or clock binds to the member declared just before the reference, so
// those pairs must keep their order too.
MainFrameWiring::MainFrameWiring(CMainFrame& window, Prompter& prompter, shell::BackupArea* backup_area,
                                 std::int64_t handover_pid, const Clock* backup_clock)
    : window_(window), prompter_(prompter), client_(std::make_unique<vellumcrest_client>()),
      engine_(*client_), backup_clock_(backup_clock != nullptr ? *backup_clock : clock_),
      backup_(backup_area != nullptr ? *backup_area : backup_area_), secure_delete_dialogs_(&window),
      data_(engine_, central_, prompter, Hooks()),
      folders_({folder_session_, documents_, secure_deleter_, secure_delete_dialogs_, prompter, waits_}),
      central_(CentralPorts()),
      doc_interface_({engine_, central_, data_, folders_, prompter, waits_, clock_,
                      DefaultNativeAppLauncher(), document_dialogs_, work_file_checker_,
                      [this] { return LiveFolderTree(); },
                      [this]() -> DocumentPaneView* { return panes_.DocumentsPane(); },
                      [this] { return LiveFilterTree(); }, &window,
                      [this] {
                          // background_ is null until late in the constructor body and again once
                          // the destructor has reset it; an unread update in either period is
                          // dropped.
                          if (background_ != nullptr)
                              background_->UpdateUnreadIndicator();
                      },
                      DefaultProcessLauncher(), &document_mail_}),
      security_session_(central_, engine_, prompter, waits_), security_dialogs_(security_session_, &window),
      account_dialogs_(security_session_, sounds_, &window),
      login_checks_({data_, engine_, security_dialogs_, central_.Pump(), prompter, waits_}),
      session_dialogs_(&window, engine_, central_,
                       shell::ConnectDlgServices{secrets_.get(), &prompter, {}, {}, {}, {}, {}}),
      session_(SessionPorts()), commanding_(CommandingPorts()),
      handover_(data_, commanding_.Commands().CommandGuard(), shell::DefaultHandoverRuntimeFolder(),
                handover_pid)
{
    InstallNotifier();
    security_dialogs_.SetSupportWebAddress(MakerWebAddress());
    // The wizard services and the security dialogs are declared after document_dialogs_, so they
    // cannot go into its constructor and are set here.
    document_dialogs_.SetCreateWizServices(&create_wiz_services_);
    document_dialogs_.SetSecurityDialogs(&security_dialogs_);
    document_dialogs_.SetArchiveServices(
        {[this]() -> const COfficeOptions& { return central_.GetOfficeOptions(); },
         [this](const QString& path) { return folders_.SecureDeleteFile(path, false); },
         {}});
    // The areas were already given to the central interface, the session and the command handlers
    // as references, before their controllers existed. Attaching gives them something to answer
    // through, so it has to come before the engine's callbacks are set. The document area and the
    // queued document steps share one controller.
    documents_.Attach(&doc_interface_);
    document_steps_.Attach(&doc_interface_);
    panes_.AttachDocumentsController(&doc_interface_);
    messages_.Attach(&msg_interface_);
    msg_interface_.SetComposeFrameFactory(MakeMsgMainFrameFactory(compose_services_));
    panes_.AttachMessagesController(&msg_interface_);
    panes_.SetMessagesPaneWiring(
        &messages_, [this](QMenu& menu) { menu_defaults_.SetMessageMenuDefault(menu); },
        [this](const QMenu& menu) { commanding_.UpdateMenu(menu); });
    chat_.Attach(&chat_interface_);
    users_.Attach(&user_dir_interface_);
    panes_.AttachUsersController(&user_dir_interface_);
    panes_.SetUsersPaneWiring([this](QMenu& menu) { menu_defaults_.SetUserMenuDefault(menu); },
                              [this](const QMenu& menu) { commanding_.UpdateMenu(menu); });
    // Attached in either case, though backup_ refers to this area only when the constructor was
    // given none; the address comparison below tells the two cases apart.
    backup_area_.Attach(&backup_interface_);
    // A test's own backup area keeps the pane to itself.
    if (&backup_ == &backup_area_)
        panes_.AttachBackupController(&backup_interface_);
    panes_.SetBackupPaneWiring(&backup_, [this](const QMenu& menu) { commanding_.UpdateMenu(menu); });
    // The entries are matched by position, so the null and empty ones hold the places ahead of the
    // notification wizard at the end.
    msg_interface_.SetSystemPorts(
        {&security_dialogs_,
         [this] { return folders_.MakeUniqueTempSubdir(); },
         [this](const QString& path) { return folders_.SecureDeleteFile(path, false); },
         nullptr,
         nullptr,
         {},
         {},
         {},
         [this](EMAIL_NOTIFICATION_PARAMS& params, QWidget* parent) {
             return document_mail_.RunNotificationWizard(params, parent);
         }});
    // The row menu's items are enabled, and run, as the window's own.
    panes_.Place(
        central_, documents_, [this](QMenu& menu) { menu_defaults_.SetDocumentMenuDefault(menu); },
        [this](const QMenu& menu) { commanding_.UpdateMenu(menu); });
    // The menu commands on one document, message or job take its pane's selection.
    window_.SetSelectedRowSource([this](shell::AreaType list) -> std::int64_t {
        // Messages come back as a list of ids and the first one counts: a pane that reports 42 and
        // 57 gives 42. Without a pane or a selection the answer is 0.
        if (list == shell::AreaType::Messages) {
            const messages::CMsgView* pane = panes_.MessagesPane();
            MessagePaneView::Ids ids;
            if (pane != nullptr)
                pane->GetSelectedObjectIDs(ids);
            return ids.empty() ? 0 : ids.front();
        }
        if (list == shell::AreaType::Backup) {
            const backup::CBackupView* pane = panes_.BackupPane();
            return pane != nullptr ? pane->ListView().GetSelectedRowUserData() : 0;
        }
        // Whatever is neither messages nor backup ends here, and only documents can give a row;
        // for the users list the answer is 0.
        const documents::CDocView* pane = panes_.DocumentsPane();
        return list == shell::AreaType::Documents && pane != nullptr ? pane->GetSelectedRowUserData() : 0;
    });
    window_.SetSelectAllRows([this](shell::AreaType list) {
        if (list == shell::AreaType::Messages) {
            if (messages::CMsgView* pane = panes_.MessagesPane(); pane != nullptr)
                pane->SelectAllRows();
        } else if (list == shell::AreaType::Backup) {
            if (backup::CBackupView* pane = panes_.BackupPane(); pane != nullptr)
                pane->ListView().SelectAllRows();
        } else if (list == shell::AreaType::Users) {
            if (users::CUserDirView* pane = panes_.UsersPane(); pane != nullptr)
                pane->ListView().SelectAllRows();
        } else if (list == shell::AreaType::Documents) {
            // Unlike the other panes, this one is selected by id: the ids of its rows are read
            // first and then handed back as the selection.
            if (documents::CDocView* pane = panes_.DocumentsPane(); pane != nullptr) {
                DocumentPaneView::Ids ids;
                pane->GetRowObjectIDs(ids);
                pane->SelectRows(ids);
            }
        }
    });
    // HostView() is used without a null check, so this line has to stay after panes_.Place.
    commanding_.SetPaneWidgets(panes_.HostView()->TreeView(), panes_.HostView()->ListView());
    // From here the engine can post notifications, which is why the controllers are attached and
    // the panes placed first. They go to target_, which stamps them for this object, and not to
    // the object directly.
    engine_.set_callbacks(shell::MakeEngineCallbacks(engine_notification_user_data(&target_)));
    background_ = std::make_unique<MainFrameBackground>(BackgroundPorts());
    // The command's guard and conditions are the command handler's; the
    // lockout itself and its dialog are the background's.
    shell::CMainFrameLockout& lockout = background_->Lockout();
    // The three functions keep a reference into *background_; code that replaces background_ has
    // to set them again.
    commanding_.SetLockout({[&lockout] { lockout.Lockout(); },
                            [&lockout] { return lockout.GetLockoutDialog() != nullptr; },
                            [&lockout] { lockout.RestoreLockoutDialog(); }});
    InstallCloseHandling();
    InstallInterOfficeHandover();
}

// Joins both directions of the copy: central_ gets the object that deals with the other clients,
// and a copy arriving on the hand-over channel is passed to central_.AcceptInterOfficeCopy, whose
// answer goes back to the channel.
void MainFrameWiring::InstallInterOfficeHandover()
{
    shell::InterOfficeHandoverPorts ports{documents_, prompter_};
    ports.window = &window_;
    ports.runtime_folder = shell::DefaultHandoverRuntimeFolder();
    // Taken from handover_ and not from the process, so that both name the same pid even when the
    // constructor was given one.
    ports.own_pid = handover_.SocketPid();
    ports.make_temp_folder = [this] { return folders_.MakeUniqueTempSubdir(); };
    ports.make_copy_folder = [this] { return folders_.MakeUniqueCopySubdir(); };
    ports.delete_folder = [this](const QString& folder) { folders_.DeleteAllTempFiles(folder); };
    ports.secure_delete_file = [this](const QString& file) { folders_.SecureDeleteFile(file, false); };
    // No client may raise another's window here: the one taking the copy
    // comes forward itself, and asks for attention where that is refused.
    ports.bring_forward = [this] {
        // Raising and activating cannot be relied on to restore a minimised window, so that is
        // done first.
        if (window_.isMinimized())
            window_.showNormal();
        window_.raise();
        window_.activateWindow();
        // Has no effect on a window that is already active, so it can follow without asking
        // whether the activation was granted.
        QApplication::alert(&window_);
    };
    inter_office_ = std::make_unique<shell::InterOfficeHandover>(std::move(ports));
    central_.SetInterOfficeHandover(inter_office_.get());
    handover_.SetCopyAcceptor(
        [this](const QByteArray& folder) { return central_.AcceptInterOfficeCopy(folder); });
}

// The pointer leads into the live tree view; ask for it again at each use instead of keeping it,
// and expect null while there is no host view or tree.
const CFolderTree* MainFrameWiring::LiveFolderTree() const
{
    const shell::CHostView* host = panes_.HostView();
    return host != nullptr && host->TreeView() != nullptr ? &host->TreeView()->FolderTree() : nullptr;
}

shell::CHostTreeView* MainFrameWiring::LiveFilterTree() const
{
    shell::CHostView* host = panes_.HostView();
    return host != nullptr ? host->TreeView() : nullptr;
}

MainFrameWiring::~MainFrameWiring()
{
    // The window outlives this object; its close no longer asks the session.
    window_.SetCloseHandler({});
    session_.SetEndGoesAheadHandler({});
    window_.SetSelectedRowSource({});
    window_.SetSelectAllRows({});
    handover_.SetCopyAcceptor({});
    // inter_office_ is the last member declared and so is destroyed well before central_, which
    // must not be left holding a pointer to it.
    central_.SetInterOfficeHandover(nullptr);
    // The engine's threads end before the objects they post to.
    if (client_->get_state() == vellumcrest_client::kOnline) {
        client_->unblock_notifications();
        client_->stop_online();
        // The engine's thread hands the session's end to this thread and
        // waits for it: it runs here, or waiting for that thread would never end.
        const QDeadlineTimer deadline(kSessionEndHandOverMs);
        // The wait is bounded: it polls about once a millisecond and ends when the client reports
        // closed or when 60000 ms have passed, whichever comes first.
        while (client_->get_state() != vellumcrest_client::kClosed && !deadline.hasExpired()) {
            // Delivers only queued cross-thread calls, to any receiver living in this thread.
            // Posted window messages are of another event type and stay queued, so this loop does
            // not feed customEvent while the object is being taken down.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Stands outside the condition so that a client that was not online is waited for as well.
    client_->wait_for_event_thread();
    // Let go by hand because background_ is declared near the top: left to the member order it
    // would be destroyed after the session, the controllers and the engine it refers to.
    background_.reset();
}

void MainFrameWiring::InstallCloseHandling()
{
    window_.SetCloseHandler([this] { return MayCloseWindow(); });
    // A new-user mail still on its way goes no further once the program's
    // end is decided: its wait would hold the session's answers, and so the
    // close or the desktop's end, until the send ended. A close declined
    // leaves it going.
    session_.SetEndGoesAheadHandler([this] { mail_.Smtp().CancelWaitingSend(); });
}

bool MainFrameWiring::MayCloseWindow()
{
    // On these two paths the guard is not taken, so a running command does not hold up the close;
    // the session's OnClose still gives the answer.
    if (session_.CloseNow() || !session_.EngineRunsSession())
        return session_.OnClose();
    // A command still running (its dialog's loop) keeps the session as it is.
    shell::AccessControl guard(commanding_.Commands().CommandGuard());
    // When the guard is refused, OnClose is not called at all: the window stays open and no
    // disconnect is begun.
    return guard.Acquired() && session_.OnClose();
}

void MainFrameWiring::InstallNotifier()
{
    notifier_.Create(&target_);
    // The transparent colour is passed as separate red, green and blue parts of one QRgb value;
    // 0xffff00ff, for example, would go over as 255, 0, 255.
    notifier_.SetSkin(DrawNotifierSkin(), qRed(kNotifierSkinTransparent), qGreen(kNotifierSkinTransparent),
                      qBlue(kNotifierSkinTransparent));
    notifier_.text_rect = NotifierSkinTextRect();
    notifier_.SetTextFont(window_.font().family(), 80, 0, CTaskbarNotifier::kStyleUnderline);
}

// Runs while data_ is being built, before central_, session_ and login_checks_ exist. It therefore
// only stores lambdas that capture this and reach those members when called; calling one of them
// here would use an unbuilt object. The window's own hooks are the starting point and the
// assignments are laid over them.
MainFrameHooks MainFrameWiring::Hooks()
{
    MainFrameHooks hooks = window_.WindowHooks(
        [this](const QString& text, const QStringList& details) { panes_.PostLogLine(text, details); });
    // An offline session starts from what the local database holds: no
    // objects changed since.
    hooks.start_central = [this](std::uint64_t object_timestamp, std::uint64_t private_data_timestamp) {
        // Each timestamp is passed twice, so that the two pairs are equal: 100 and 50 become {},
        // 100, 50, 100, 50.
        return central_.Start(
            {{}, object_timestamp, private_data_timestamp, object_timestamp, private_data_timestamp});
    };
    hooks.stop_central = [this] { central_.Stop(); };
    hooks.clear_requests = [this] { central_.Pump().Queue().RemoveAll(); };
    // The session makes and holds this dialog. central_ and the indicators fetch it through
    // GetSecureDeleteFlushDialog, and central_ can also make the session forget it.
    hooks.make_flush_dialog = [this] { session_.MakeSecureDeleteFlushDialog(); };
    hooks.focus_filter_tree = [this] {
        if (shell::CHostView* host = panes_.HostView(); host != nullptr && host->TreeView() != nullptr)
            host->TreeView()->setFocus(Qt::OtherFocusReason);
    };
    hooks.update_menu_defaults = [this] { window_.UpdateMenuDefaults(menu_defaults_); };
    hooks.show_warning = [this](int warning_kind) { naming_dialogs_.ShowWarning(warning_kind); };
    hooks.disconnect_requested = [this] { return session_.DisconnectRequested(); };
    hooks.enable_views = [this] { central_.EnableAllViews(); };
    hooks.disconnect = [this](bool close_after) { session_.Disconnect(close_after); };
    hooks.disconnect_with_warnings = [this](bool close_after) {
        return session_.DisconnectWithWarnings(close_after);
    };
    hooks.login_time_checks = [this] { return login_checks_.DoLoginTimeChecks(); };
    hooks.balloon = [this](const QString& text, std::uint32_t click, std::uint32_t dismiss,
                           std::uintptr_t first, std::intptr_t second, unsigned appear, unsigned wait,
                           unsigned hide) {
        notifier_.Show(text, click, dismiss, first, second, appear, wait, hide);
    };
    // A click on the text answers the first message, one elsewhere (its
    // close box) the second.
    hooks.taskbar_notification = [this](const QString& text, std::uint32_t click, std::uint32_t other) {
        notifier_.Show(text, click, other, 0, 0, kNotificationAppearMs, kNotificationWaitMs,
                       kNotificationHideMs);
    };
    hooks.user_manager = [this](Action& refused) { commanding_.Account().DoUserManager(&refused); };
    hooks.continue_account_recovery = [this](std::int32_t action_type, Action& done) {
        commanding_.Account().ContinueAccountRecovery(action_type, done);
    };
    hooks.update_unread_indicator = [this] {
        if (background_ != nullptr)
            background_->UpdateUnreadIndicator();
    };
    // Without a background part the answer is false, so nothing counts as locked while the window
    // is being built or taken down.
    hooks.is_locked_out = [this] { return background_ != nullptr && background_->IsLockedOut(); };
    return hooks;
}

// The inner dialog works on the caller's profile. After OK the session data is named before the
// answer is returned, so a caller that goes on to connect finds the user, office and folder in
// place; any other answer leaves the data as it was.
int MainFrameWiring::NamingSessionDialogs::RunConnectDialog(shell::connection_parameters& profile)
{
    const int answer = dialogs_.RunConnectDialog(profile);
    if (answer == kIdOk)
        data_.SetProfileNames(profile.user_name, profile.office_name, profile.data_directory);
    return answer;
}

vc::messages::MailTransportOptions MainFrameWiring::MailOptions()
{
    if (!data_.HasUserData())
        return {};
    // Built from the current options at each call. mail_ holds a function and not a copy, so a
    // changed transport or server counts from its next call.
    const COptions::LocalItems& local = data_.GetUserOptions().Local();
    return {local.email_transport, local.smtp_server};
}

// Runs while central_ is being built. session_ comes later, so the two flush-dialog functions
// reach it through this and must not be called from central_'s constructor. panes_ appears twice
// because it fills two different ports.
shell::CentralInterfacePorts MainFrameWiring::CentralPorts()
{
    return {engine_,
            data_,
            panes_,
            panes_,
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
            {},
            [this] { return session_.GetSecureDeleteFlushDialog(); },
            [this] { session_.ForgetSecureDeleteFlushDialog(); }};
}

// The session gets naming_dialogs_ and not session_dialogs_ itself, so that an accepted connect
// dialog also names the session data.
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
            *secrets_,
            secure_delete_dialogs_,
            clock_,
            &target_,
            profile_,
            [](const QString& folder) { return MoveTraceLogTo(folder); },
            [this] { return folders_.AreLocalFilesDeletable(); }};
}

// Everything named here is declared before commanding_ and already exists. The lockout cannot be
// among it: background_ needs the command guard that commanding_ owns, so it is made later and
// joined through SetLockout.
MainFrameCommandingPorts MainFrameWiring::CommandingPorts()
{
    return {window_,
            data_,
            engine_,
            central_,
            session_,
            panes_,
            documents_,
            messages_,
            backup_,
            users_,
            chat_,
            document_steps_,
            security_dialogs_,
            account_dialogs_,
            prompter_,
            DefaultNativeAppLauncher(),
            nullptr,
            nullptr};
}

MainFrameBackgroundPorts MainFrameWiring::BackgroundPorts()
{
    shell::MainFrameLockoutPorts lockout{data_,    window_, session_,  engine_, documents_, messages_, chat_,
                                         profile_, clock_,  prompter_, waits_,  &window_,   nullptr};
    // The guard is the same one RunCommand and MayCloseWindow take. Whether a system tray exists
    // is asked once, here; a tray that appears later does not change the value passed.
    shell::MainFrameIndicatorsPorts indicators{data_,
                                               window_,
                                               central_,
                                               *window_.StatusBar(),
                                               documents_,
                                               chat_,
                                               sounds_,
                                               secure_deleter_,
                                               clock_,
                                               commanding_.Commands().CommandGuard(),
                                               [this] { return UnreadMessages(); },
                                               [this] { return session_.GetSecureDeleteFlushDialog(); },
                                               &window_,
                                               &target_,
                                               QSystemTrayIcon::isSystemTrayAvailable()};
    return {lockout, indicators, backup_, nullptr, nullptr};
}

std::size_t MainFrameWiring::UnreadMessages() const
{
    const shell::CHostView* host = panes_.HostView();
    const shell::CHostTreeView* tree = host != nullptr ? host->TreeView() : nullptr;
    // Zero also stands for a tree that is not there yet, so callers cannot tell that from having
    // no unread messages.
    return tree != nullptr ? tree->GetNumObjIDsInFilter(shell::kUnreadMessagesFilter) : 0;
}

// The status window toggle is handled here under the command guard; all other ids go on to
// commanding_.
bool MainFrameWiring::RunCommand(int command_id)
{
    if (command_id == shell::kStatusWindowCommand) {
        shell::AccessControl guard(commanding_.Commands().CommandGuard());
        const bool visible = window_.IsStatusWindowVisible();
        // The menu item ticks itself; an ignored command puts its tick back.
        if (guard.Acquired())
            window_.ShowStatusWindow(!visible);
        else
            window_.SetMenuItemChecked(shell::kStatusWindowCommand, visible);
        // True means the command is owned here, not that it was carried out: a refused guard gives
        // true as well.
        return true;
    }
    return commanding_.RunCommand(command_id);
}

void MainFrameWiring::PostConnect()
{
    // Comes back through customEvent as a command message whose first value is the command id, and
    // from there runs through RunCommand like a menu choice.
    PostWindowMessage(this, kCommandMessage, shell::CMainFrameSession::kConnectCommand, 0);
}

void MainFrameWiring::customEvent(QEvent* event)
{
    WindowMessageEvent* message = AsWindowMessage(event);
    if (message == nullptr)
        return QObject::customEvent(event);
    const std::uint32_t number = message->number();
    // A message the background part takes is used up, even if its number is that of a command or
    // an engine code; neither branch below sees it.
    if (background_ != nullptr && background_->OnWindowMessage(number, message->first(), message->second()))
        return;
    if (number == kCommandMessage) {
        RunCommand(static_cast<int>(message->first()));
    } else if (number >= kEngineNotificationMessage &&
               number <= kEngineNotificationMessage + kHighestEngineCode) {
        // The stamp says which session the notification was posted in; a message that carries none
        // is counted as belonging to the current one.
        const std::uint32_t stamp = shell::SessionStampOf(*message).value_or(shell::CurrentSessionStamp());
        // The code is the distance from the base message: base + 3 arrives as code 3, base + 255
        // is the last one accepted, and higher numbers are ignored. Both values are narrowed to 32
        // bits on the way.
        session_.OnEngineNotification(static_cast<std::int32_t>(number - kEngineNotificationMessage),
                                      static_cast<std::uint32_t>(message->first()),
                                      static_cast<std::uint32_t>(message->second()), stamp);
    }
}

} // namespace vc::app
