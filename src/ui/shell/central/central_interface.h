#pragma once
// The user interface's bridge to the engine for one process: it switches
// the list pane between the four areas, keeps the Back/Forward history of
// filter changes, starts and stops the areas with each session, owns the
// session's request traffic (ActionPump) and the session's secure-delete
// queue and working-folder links, and answers the session questions the
// components ask (CCentralInterface).
//
// One at a time: the constructor names it as the process's central
// interface, which the engine's session-end callback reaches.
//
// Everything runs on the user-interface thread except StoreStateCallback,
// which the engine may run on its transport thread: it then hands its work
// to the user-interface thread and waits for it.
#include "ui/components/ports/clock.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/session_ports/central_interface.h"
#include "ui/components/spelling/spell_checker.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/area_views.h"
#include "ui/shell/central/filter_history.h"
#include "ui/shell/ports/backup_area.h"
#include "ui/shell/ports/chat_area.h"
#include "ui/shell/ports/documents_area.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/local_folders_port.h"
#include "ui/shell/ports/mail_sender.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/ports/messages_area.h"
#include "ui/shell/ports/pane_host_port.h"
#include "ui/shell/ports/secure_deleter.h"
#include "ui/shell/ports/user_directory_area.h"

#include <deque>
#include <unordered_map>

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MessageTarget;
class ObfuscatedString;
class QWidget;
class vellumcrest_client_notification_data;
class vellumcrest_client_request_data;

namespace vc::shell {

class InterOfficeHandover;
class SecureDeleteFlushDialog;

struct CentralInterfacePorts
{
    EnginePort& engine;
    MainFramePort& frame;
    PaneHostPort& panes;
    AreaViews& views;
    LocalFoldersPort& folders;
    DocumentsArea& documents;
    MessagesArea& messages;
    BackupArea& backup;
    UserDirectoryArea& users;
    ChatArea& chat;
    DocumentSteps& document_steps;
    Prompter& prompter;
    WaitIndicator& waits;
    SecureDeleter& secure_deleter;
    MailSender& mail;
    // The main window's message target (pump messages).
    MessageTarget* window;
    // Where the working-folder links go (the user's documents and desktop folders).
    QString documents_folder;
    QString desktop_folder;
    // Whether a folder is already encrypted by the file system (none:
    // FolderHasEncryptionPolicy).
    std::function<bool(const QString& folder)> folder_is_encrypted;
    // The main window's secure-delete flush dialog of the session, or null,
    // and the window letting it go once it has run.
    std::function<SecureDeleteFlushDialog*()> flush_dialog;
    std::function<void()> forget_flush_dialog;
};

class CentralInterface final : public CCentralInterface
{
public:
    static constexpr std::int32_t kDefaultActiveType = 1;

    explicit CentralInterface(const CentralInterfacePorts& ports);
    CentralInterface(const CentralInterface&) = delete;
    CentralInterface& operator=(const CentralInterface&) = delete;
    ~CentralInterface() override;

    // The newest central interface of the process still alive, or none.
    static CentralInterface* Instance();
    // The central interface whose engine is ending its session now (the
    // newest such), or else the newest one, or none.
    static CentralInterface* SessionEndInstance();

    // --- session life ---
    // After the login completed; false leaves nothing of the session behind.
    // The documents and messages areas hear the login's changed objects
    // and stamps.
    bool Start(const LoginSummary& login);
    // The session's end: the areas stopped, the clear temporary files
    // wiped (the flush dialog stays up until the queue is empty or the
    // user skips), the empty folders removed.
    void Stop();
    std::unique_ptr<vellumcrest_serialized_object> RetrieveState(std::int32_t state_kind);
    bool FinishLogin();
    // The engine's session-end callback: refuses further requests, empties
    // the request traffic and stores the areas' states. From any thread.
    void StoreStateCallback(bool flag);

    // --- working files ---
    // The working path of a document: the working folder, each folder name
    // and "/", then the document's name. Makes the missing folders (0700),
    // never the file. Names come from other users: each must be a single
    // safe path component, and no folder below the working folder may be a
    // link. Every refusal (an unusable name, a path too long for the file
    // system, a folder that cannot be made) shows its message box, empties
    // the path and answers false.
    bool CreateWorkingFileName(QString& path, const QString& document_name, const QStringList& folder_names);

    // --- areas and filters ---
    void SetActiveType(AreaType type, std::uint32_t filter);
    std::int32_t GetActiveType() const { return active_type_; }
    void SetFilter(std::uint32_t filter);
    std::uint32_t GetFilter() const;
    void GoBack();
    void GoForward();
    bool CanGoBack() const { return history_.BackTarget().has_value(); }
    bool CanGoForward() const { return history_.ForwardTarget().has_value(); }
    const FilterHistory& History() const { return history_; }
    void EnableAllViews() { ports_.views.EnableAll(true); }
    void DisableAllViews() { ports_.views.EnableAll(false); }
    void UpdateStatusMessage();

    // --- session questions (CCentralInterface) ---
    bool IsLoggedIn() const override { return started_; }
    bool IsOnline() const override { return IsOnline(true); }
    bool IsOnline(bool check_engine) const;
    bool IsShuttingDown() const override { return shutting_down_; }
    COptions& GetUserOptions() override;
    const COfficeOptions* GetLoadedOfficeOptions() const override;

    QString GetCurrentUserName() const { return ports_.frame.GetUserName(); }
    QString GetCurrentUserFullName() const { return ports_.frame.GetFullName(); }
    QString GetOfficeName() const { return ports_.frame.GetOfficeName(); }
    QString GetCurrentUserEmail() const { return ports_.frame.GetEmail(); }
    QString GetDataDirectory() const { return ports_.frame.GetDataDirectory(); }
    // The process's spell checker (the pass-phrase rules, the rich edits).
    SpellChecker& GetSpellChecker() { return spell_checker_; }

    // A log-pane line when "Show Debug Messages" is exactly "true".
    void ShowDebugMessage(const QString& text);
    // A line of the log pane.
    void PostLogLine(const QString& text) { ports_.panes.PostLogLine(text, {}); }
    // Runs the warning unless the user or the policy turned it off.
    void DoWarning(int warning_kind, QWidget* parent = nullptr);
    // Tells each new user their account details by e-mail; true when at
    // least one message went out.
    bool SendNewUserEmail(const QStringList& addresses, const QStringList& user_names,
                          const QStringList& office_names, const QStringList& full_names,
                          const std::vector<ObfuscatedString>* passphrases);

    ActionPump& Pump() { return pump_; }
    // The messages area (the documents area sends document receipts through it).
    MessagesArea& Messages() { return ports_.messages; }
    // The areas, for the steps of one that continue in another.
    DocumentsArea& Documents() { return ports_.documents; }

    // --- the copy to and from another running client ---
    // The window installs the hand-over (it outlives this object, or is
    // taken away first); without one these do nothing and answer false.
    void SetInterOfficeHandover(InterOfficeHandover* handover) { inter_office_ = handover; }
    // "Export to Office..." (all: "Export All to Office...").
    void ExportToOffice(bool all);
    // Documents dropped at a screen point: sent when the window there is
    // another live client of ours.
    void OnDropDocumentsOnWindow(const QPoint& screen_point);
    bool SendInterOfficeExport(std::int64_t peer, std::uint32_t mode);
    // A package folder a peer handed over; the window checked it is ready.
    bool AcceptInterOfficeCopy(const QByteArray& package_folder);
    BackupArea& Backup() { return ports_.backup; }
    // The session's engine (the unique-id callback computes document ids with it).
    EnginePort& Engine() { return ports_.engine; }
    std::int32_t SecureDeleteMethod() const { return secure_delete_method_; }
    std::int32_t SecureDeletePassCount() const { return secure_delete_passes_; }
    const QStringList& FilesToDeleteAtStop() const { return files_to_delete_; }
    std::int64_t LastObjectTimestamp() const { return last_object_timestamp_; }
    std::int64_t LastPrivateDataTimestamp() const { return last_private_data_timestamp_; }
    // The buffer the wipe generator was seeded from (zero after seeding).
    const std::array<std::uint8_t, SecureDeleter::kSeedBytes>& SeedBuffer() const { return seed_buffer_; }

    // --- responses and notifications of the engine ---
    // The id that marks "no parked payload".
    static constexpr std::uint32_t kNoData = 0xFFFFFFFF;
    // One answer waiting for the dispatch: response index 0 to 13, the
    // request's id, the parked payload's id, the session stamp it was posted with.
    struct ResponseInfo
    {
        std::int32_t index;
        std::uint32_t request_id;
        std::uint32_t data_id;
        std::uint32_t session_stamp;
    };
    // One notification: index 0 to 9, the message's first word (carried,
    // unused), the parked payload's id and the session stamp.
    struct NotificationInfo
    {
        std::int32_t index;
        std::uint32_t first;
        std::uint32_t data_id;
        std::uint32_t session_stamp;
    };
    // Queue the item and, unless a dispatch is already running further up
    // the stack (a modal loop of a handler), handle every queued item in
    // arrival order. A response drain ends with one pump message.
    void OnServerRequestResponse(std::int32_t index, std::uint32_t request_id, std::uint32_t data_id,
                                 std::uint32_t session_stamp);
    void OnServerNotification(std::int32_t index, std::uint32_t first, std::uint32_t data_id,
                              std::uint32_t session_stamp);
    // The clock of transfer times and progress reports (the system's until set).
    void SetClock(const Clock& clock) { clock_ = &clock; }
    std::size_t TrackedUploadProgressCount() const { return upload_progress_ticks_.size(); }

    // --- command enabling ---
    // Whether the central command code (0 to 96) may run now: false while
    // locked out; the window's own codes by the session, transaction,
    // officer level, policy and history; the area codes by their areas.
    // A code outside 0 to 96 is fatal.
    bool IsCommandEnabled(int code) const;

    // The session's message boxes, for the window's command handlers.
    Prompter& GetPrompter() { return ports_.prompter; }

private:
    void PreUpdateFilterHistory();
    void PostUpdateFilterHistory();
    void Navigate(int target);
    void ReadSecureDeletePolicy();
    bool SeedWipeGenerator();
    void MakeWorkingFolderLinks();
    void DeleteWorkingFolderLinks();
    // What a start made before an area refused: the secure-delete queue and the links.
    void ReleaseSessionResources();
    // The session's queue wiped to the end (or as far as the user waited),
    // then stopped; what is left waits for the user's next session.
    void FlushAndStopSecureDelete();
    void StoreStateOnThisThread(bool flag);

    // The dispatch of one response or notification, and its parts.
    void ServerRequestResponseHelper(const ResponseInfo& response);
    void ServerNotificationHelper(const NotificationInfo& notification);
    // Null when the session's end already dropped the request's record.
    std::unique_ptr<Action> TakeAnsweredRecord(std::int32_t index, std::uint32_t request_id);
    void UpdateBusyState(std::int32_t index, const Action& record);
    // Each answers what becomes of the record (kept in the transfers, queued
    // again, or destroyed); a record left in the pointer is destroyed.
    void DispatchResponse(std::int32_t index, std::unique_ptr<Action>& record,
                          vellumcrest_client_request_data* data);
    void RequestSucceeded(std::unique_ptr<Action>& record, vellumcrest_client_request_data* data);
    // Who reads a failed request's reason: the engine's refusal (why the
    // request could not be made) is shown under the failure message; what
    // the shell found wrong with an answer goes to the trace log only.
    enum class ReasonFor { User, Log };
    void RequestFailed(std::unique_ptr<Action>& record, const QString& reason, ReasonFor reader);
    void ManageUsersSucceeded(Action& record, vellumcrest_client_request_data& data);
    void CreateSucceeded(Action& record, vellumcrest_client_request_data& data);
    void TransferStarted(std::int32_t index, std::unique_ptr<Action>& record);
    void TransferProgress(std::int32_t index, std::unique_ptr<Action>& record,
                          vellumcrest_client_request_data* data);
    void TransferFinished(std::int32_t index, std::unique_ptr<Action>& record,
                          vellumcrest_client_request_data* data);
    void KeepTransfer(std::unique_ptr<Action>& record);
    void QueueFollowUps(Action& record, bool at_tail);
    void ShowDuplicateDocument(const Action& record, const vellumcrest_client_request_data* data);
    void UserActivity(const vellumcrest_client_notification_data& data);
    void ObjectsCreated(const vellumcrest_client_notification_data& data);
    void ObjectsModified(const vellumcrest_client_notification_data& data);
    void ChatNotification(std::int32_t index, vellumcrest_client_notification_data& data);
    void ShowBalloon(const QString& text, std::uint32_t option, std::uint32_t click_message,
                     std::uintptr_t first, std::intptr_t second);
    void ShowMessageBox(const QString& text, PromptIcon icon);
    void KeepTimestamps(std::int64_t object_timestamp, std::int64_t private_data_timestamp);
    std::uint32_t Tick() const;

    CentralInterfacePorts ports_;
    ActionPump pump_;
    bool started_ = false;
    std::int32_t active_type_ = kDefaultActiveType;
    COptions default_user_options_;
    std::int32_t secure_delete_method_ = -1;
    std::int32_t secure_delete_passes_ = -1;
    QStringList files_to_delete_;
    std::array<std::uint8_t, SecureDeleter::kSeedBytes> seed_buffer_{};
    bool secure_delete_running_ = false;
    FilterHistory history_;
    bool navigating_ = false;
    // Read once, when the program starts.
    bool show_debug_messages_ = false;
    bool shutting_down_ = false;
    std::int64_t last_object_timestamp_ = 0;
    std::int64_t last_private_data_timestamp_ = 0;
    // Lives on the user-interface thread; the session end is run through it.
    QObject ui_thread_context_;
    std::deque<ResponseInfo> pending_responses_;
    std::deque<NotificationInfo> pending_notifications_;
    // Another user's upload: object id to the tick of the last report passed on.
    std::unordered_map<std::int64_t, std::uint32_t> upload_progress_ticks_;
    const Clock* clock_ = nullptr;
    // Its word list loads on the first question.
    SpellChecker spell_checker_;
    InterOfficeHandover* inter_office_ = nullptr;
};

} // namespace vc::shell
