#pragma once
// What the main window runs a session with, composed in the order the
// window needs them: the engine and its port, the session data, the central
// interface with the per-user folders and the secure deletion, the
// login-time checks, the session logic with its dialogs. The secure-delete
// queue is the engine's secure-delete hook while this object lives. The engine's
// notifications and the request pump's messages are posted to this object
// (stamped with the session) and handed to the session logic and the pump
// on the user-interface thread. The window's menu commands arrive through
// RunCommand and go to the composed command handlers (MainFrameCommanding).
// The idle lockout, the indicators and the window's timers run beside the
// session (MainFrameBackground) and see the window's messages first.
// The hand-over channel answers the user's other running clients and lists
// them for the filter tree (MainFrameHandover).
//
// Pass phrases are kept in the desktop keychain when it answers at start.
#include "app/doc_interface_backup_documents.h"
#include "app/main_frame_background.h"
#include "app/main_frame_commanding.h"
#include "app/main_frame_data.h"
#include "app/main_frame_handover.h"
#include "app/main_frame_panes.h"
#include "app/trace_log_file.h"
#include "ui/backup/controller/backup_interface.h"
#include "ui/backup/controller/backup_interface_area.h"
#include "ui/chat/controller/chat_interface.h"
#include "ui/chat/controller/chat_interface_area.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/notifier/taskbar_notifier.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/shell/native_app_launcher.h"
#include "ui/documents/checksum/dialog_work_file_checker.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/controller/doc_interface_area.h"
#include "ui/documents/controller/doc_interface_steps.h"
#include "ui/documents/create_wizard/program_create_wiz_services.h"
#include "ui/documents/email/program_document_mail.h"
#include "ui/documents/ports/qt_document_dialogs.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/controller/msg_interface_area.h"
#include "ui/messages/mail/xdg_email_launcher.h"
#include "ui/messages/pane/msg_view.h"
#include "ui/messages/program_mail_sender.h"
#include "ui/messages/window/msg_main_frame.h"
#include "ui/security/central_security_session.h"
#include "ui/security/qt_security_dialogs.h"
#include "ui/shell/actions/document_steps.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/central/inter_office_handover.h"
#include "ui/shell/central/session_stamp.h"
#include "ui/shell/connect/connection_parameters.h"
#include "ui/shell/connect/program_secret_store.h"
#include "ui/shell/engine/client_engine.h"
#include "ui/shell/frame/desktop_session_end.h"
#include "ui/shell/frame/main_frame_session.h"
#include "ui/shell/frame/menu_defaults.h"
#include "ui/shell/frame/qt_frame_session_dialogs.h"
#include "ui/shell/local_folders/folder_session.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/login_checks/login_time_checks.h"
#include "ui/shell/platform/qt_sound_player.h"
#include "ui/shell/ports/null_areas.h"
#include "ui/shell/secure_delete/local_file_probe.h"
#include "ui/shell/secure_delete/secure_delete_dialogs_qt.h"
#include "ui/shell/secure_delete/secure_delete_hook_bridge.h"
#include "ui/shell/secure_delete/secure_delete_manager.h"
#include "ui/users/directory/security_user_dir_dialogs.h"
#include "ui/users/directory/user_dir_interface.h"
#include "ui/users/directory/user_dir_interface_area.h"
#include "ui/users/qt_account_dialogs.h"

#include <QObject>

#include <cstdint>
#include <memory>

class Prompter;
class vellumcrest_client;

namespace vc::app {

class CMainFrame;

class MainFrameWiring : public QObject
{
    Q_OBJECT

public:
    // The window and the prompter outlive this object, and so do the
    // backup area and the backup clock when given (tests); without an area
    // the backup controller answers, without a clock it runs on the
    // system's.
    // handover_pid names the hand-over socket (our own pid when negative).
    MainFrameWiring(CMainFrame& window, Prompter& prompter, shell::BackupArea* backup_area = nullptr,
                    std::int64_t handover_pid = -1, const Clock* backup_clock = nullptr);
    ~MainFrameWiring() override;
    MainFrameWiring(const MainFrameWiring&) = delete;
    MainFrameWiring& operator=(const MainFrameWiring&) = delete;

    // A menu command of the window; false when no composed handler owns it.
    bool RunCommand(int command_id);
    // Posts the Connect command, run once the message loop turns.
    void PostConnect();

    vellumcrest_client& Client() { return *client_; }
    shell::ClientEngine& Engine() { return engine_; }
    CMainFrameData& Data() { return data_; }
    shell::CentralInterface& Central() { return central_; }
    shell::CMainFrameSession& Session() { return session_; }
    shell::connection_parameters& Profile() { return profile_; }
    MainFramePanes& Panes() { return panes_; }
    MainFrameCommanding& Commanding() { return commanding_; }
    vc::messages::ProgramMailSender& Mail() { return mail_; }
    CDocInterface& Documents() { return doc_interface_; }
    CTaskbarNotifier& Notifier() { return notifier_; }
    MainFrameBackground& Background() { return *background_; }
    MainFrameHandover& Handover() { return handover_; }
    shell::SecureDeleteManager& SecureDeleter() { return secure_deleter_; }
    vc::security::SecuritySession& SecuritySession() { return security_session_; }
    // The documents controller and the user's local folders of the session.
    CDocInterface& DocInterface() { return doc_interface_; }
    // The messages controller of the session.
    CMsgInterface& MsgInterface() { return msg_interface_; }
    // The users controller of the session.
    vc::users::CUserDirInterface& UserDirInterface() { return user_dir_interface_; }
    // The backup controller of the session.
    backup::CBackupInterface& BackupInterface() { return backup_interface_; }
    QtDocumentDialogs& DocumentDialogsPort() { return document_dialogs_; }
    // The areas and dialogs as the shell reaches them, stand-ins included.
    shell::MessagesArea& MessagesAreaPort() { return messages_; }
    shell::BackupArea& BackupAreaPort() { return backup_; }
    shell::UserDirectoryArea& UsersAreaPort() { return users_; }
    shell::AccountDialogs& AccountDialogsPort() { return account_dialogs_; }
    shell::LocalFolders& Folders() { return folders_; }
    // The session's sounds (tests count what the program asked for).
    const shell::QtSoundPlayer& Sounds() const { return sounds_; }

protected:
    void customEvent(QEvent* event) override;

private:
    // The main window's New Chat and New Message, each with the selected users.
    static constexpr int kNewChatWithUsersCommand = 32780;
    static constexpr int kNewMessageToUsersCommand = 32819;

    // The session dialogs of the window; a profile accepted in the connect
    // dialog names the session data's user, office and data folder.
    class NamingSessionDialogs final : public shell::FrameSessionDialogs
    {
    public:
        NamingSessionDialogs(shell::FrameSessionDialogs& dialogs, CMainFrameData& data)
            : dialogs_(dialogs), data_(data)
        {}
        int RunConnectDialog(shell::connection_parameters& profile) override;
        int RunInvalidVersionDialog() override { return dialogs_.RunInvalidVersionDialog(); }
        int RunUpdateVersionDialog() override { return dialogs_.RunUpdateVersionDialog(); }
        void ShowWarning(int kind) override { dialogs_.ShowWarning(kind); }

    private:
        shell::FrameSessionDialogs& dialogs_;
        CMainFrameData& data_;
    };

    MainFrameHooks Hooks();
    // The window's close goes through the session: with a session open it
    // disconnects first and the window closes once the engine has stopped.
    void InstallCloseHandling();
    // The taskbar notifier with its picture; its messages come to this object.
    void InstallNotifier();
    // The copy to and from the user's other running clients.
    void InstallInterOfficeHandover();
    bool MayCloseWindow();
    shell::CentralInterfacePorts CentralPorts();
    // The user's mail options; the defaults while no user's options are loaded.
    vc::messages::MailTransportOptions MailOptions();
    shell::MainFrameSessionPorts SessionPorts();
    MainFrameCommandingPorts CommandingPorts();
    MainFrameBackgroundPorts BackgroundPorts();
    // The filter tree view's folders, once the panes are placed.
    const CFolderTree* LiveFolderTree() const;
    // The filter tree view, once the panes are placed.
    shell::CHostTreeView* LiveFilterTree() const;
    // The unread counter: the filter tree's count of the unread messages filter.
    std::size_t UnreadMessages() const;

    CMainFrame& window_;
    Prompter& prompter_;
    // Made last and let go first; null only while the rest is being built.
    std::unique_ptr<MainFrameBackground> background_;
    shell::QtSoundPlayer sounds_;
    std::unique_ptr<vellumcrest_client> client_;
    shell::ClientEngine engine_;
    shell::SessionStampingTarget target_{this};
    // The balloons of the session: clicks and dismissals come back as messages.
    CTaskbarNotifier notifier_;
    OverrideCursorIndicator waits_;
    SystemClock clock_;
    // The backup controller's: the one-minute check reads it for due jobs.
    const Clock& backup_clock_;
    std::unique_ptr<shell::SecretStore> secrets_{shell::MakeProgramSecretStore()};
    // Answers through the documents controller once it is made.
    DocInterfaceArea documents_;
    // Answers through the messages controller once it is made.
    MsgInterfaceArea messages_;
    // Answers through the backup controller once it is made.
    backup::BackupInterfaceArea backup_area_;
    shell::BackupArea& backup_;
    // Answers through the users controller once it is made.
    vc::users::UserDirInterfaceArea users_;
    // Answers through the chat controller once it is made.
    ChatInterfaceArea chat_;
    // Takes the queued document steps through the controller once it is made.
    DocInterfaceSteps document_steps_;
    // The tree's probe asks the hand-over channel for the other clients; the
    // session's lines also go to the trace-log file.
    MainFramePanes panes_{window_, [this] { return handover_.LivePeers(); }, &WriteStatusLine};
    // The mail of the session by the user's "E-mail Transport": the
    // desktop's mail program or the SMTP client.
    vc::mail::XdgEmailLauncher mail_launcher_;
    vc::messages::ProgramMailSender mail_{[this] { return MailOptions(); }, mail_launcher_, waits_};
    shell::LocalFileProbe file_probe_;
    shell::SecureDeleteManager secure_deleter_{&target_};
    // The files the engine's streams give up go to the queue; made after
    // the queue, so it goes first.
    shell::SecureDeleteHookBridge secure_delete_hook_{secure_deleter_};
    shell::QtSecureDeleteDialogs secure_delete_dialogs_;
    // The session data and the central interface name each other; neither
    // uses the other while being built.
    CMainFrameData data_;
    // The session data's pop-up registry is the process's while the window runs.
    ScopedPopupRegistry installed_popups_{data_.Popups()};
    shell::MenuDefaults menu_defaults_{{data_, engine_, documents_, users_}};
    shell::MainFrameFolderSession folder_session_{data_};
    shell::LocalFolders folders_;
    shell::CentralInterface central_;
    QtDocumentDialogs document_dialogs_{engine_, prompter_, waits_};
    DialogWorkFileChecker work_file_checker_{engine_, waits_, &window_};
    // The documents' e-mail: the session's mail program and the notification wizard.
    ProgramDocumentMail document_mail_{mail_, central_, prompter_};
    CDocInterface doc_interface_;
    CMsgInterface msg_interface_{{engine_,
                                  central_,
                                  data_,
                                  prompter_,
                                  waits_,
                                  clock_,
                                  [this] { return LiveFilterTree(); },
                                  [this]() -> MessagePaneView* { return panes_.MessagesPane(); },
                                  &window_,
                                  [this] {
                                      if (background_ != nullptr)
                                          background_->UpdateUnreadIndicator();
                                  },
                                  {}}};
    // The backup controller: the job list, its commands and the office's answers.
    DocInterfaceBackupDocuments backup_documents_{doc_interface_};
    backup::CBackupInterface backup_interface_{{engine_, central_, data_, prompter_, waits_, backup_clock_,
                                                backup_documents_, [this] { return LiveFilterTree(); },
                                                [this] { return panes_.BackupPane(); }, &window_}};
    vc::security::CentralSecuritySession security_session_;
    vc::security::QtSecurityDialogs security_dialogs_;
    vc::users::QtAccountDialogs account_dialogs_;
    // The users controller: the user list, its presence and its key commands.
    vc::users::SecurityUserDirDialogs user_dir_dialogs_{security_session_};
    vc::users::CUserDirInterface user_dir_interface_{
        {engine_, central_, data_, prompter_, waits_, user_dir_dialogs_, [this] { return LiveFilterTree(); },
         [this] { return panes_.UsersPane(); }, &window_, [this] { RunCommand(kNewChatWithUsersCommand); },
         [this] { RunCommand(kNewMessageToUsersCommand); }}};
    // The chat controller: its windows, requests and log documents.
    CChatInterface chat_interface_{{engine_, central_, data_, prompter_, account_dialogs_, security_dialogs_,
                                    documents_, sounds_, clock_, &window_}};
    // What the compose windows use of the program.
    ComposeServices compose_services_{
        prompter_,
        security_dialogs_,
        [this] { return static_cast<std::int32_t>(central_.GetOfficeOptions().GetKeyExpiryMonths()); },
        [this] { return central_.GetUserOptions().Items().complete_recipient_names; },
        [this] { return central_.GetUserOptions().Items().spell_check_messages; },
        [](QWidget* field, const QString& title, const QString& text) {
            ShowBalloonAtControl(field, title, text, field->window());
        },
        &account_dialogs_,
        &messages_,
        [this] { return central_.GetOfficeName(); }};
    // What the create wizard behind document_dialogs_ uses of the program.
    ProgramCreateWizServices create_wiz_services_{
        {doc_interface_, security_session_, account_dialogs_, security_dialogs_, folders_, central_, data_}};
    shell::LoginTimeChecks login_checks_;
    shell::QtFrameSessionDialogs session_dialogs_;
    NamingSessionDialogs naming_dialogs_{session_dialogs_, data_};
    shell::connection_parameters profile_;
    shell::CMainFrameSession session_;
    MainFrameCommanding commanding_;
    // The end of the desktop session asks the session like a close does.
    shell::DesktopSessionEnd desktop_session_end_{session_};
    // Answers the user's other running clients from the session data and
    // the command guard.
    MainFrameHandover handover_;
    std::unique_ptr<shell::InterOfficeHandover> inter_office_;
};

} // namespace vc::app
