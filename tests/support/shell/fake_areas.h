/*
 * Plays the shell's documents, messages, chat, backup and user directory areas without doing any
 * of their work. A test sets the public fields first, runs shell code against the area, then reads
 * the recorded calls and the arguments some methods keep. Each fake has its own log, so the order
 * of calls is known within one area but not between two. Many methods record a bare name and drop
 * their arguments; where arguments are part of the recorded string, a lookup must use the full
 * string. Keys in answers are bare method names, and a key that no method looks up has no effect.
 */
#pragma once
// Recording areas for shell tests: every call is kept by name, in order;
// IsCommandEnabled answers from enabled_commands; other yes-no answers come
// from answers by method name (session life succeeds unless told otherwise);
// other values are empty.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "support/shell/call_log.h"
#include "ui/shell/ports/backup_area.h"
#include "ui/shell/ports/chat_area.h"
#include "ui/shell/ports/documents_area.h"
#include "ui/shell/ports/messages_area.h"
#include "ui/shell/ports/user_directory_area.h"

#include <QString>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vc::test {

// Overloaded methods are told apart in the log by their text: one overload records the bare name,
// the other adds parentheses, with or without arguments. Calls to SetActive and
// GetDoubleClickCommand leave no trace in the log.
class FakeDocumentsArea : public vc::shell::DocumentsArea, public CallLog
{
public:
    // Command codes that count as enabled. The set starts empty, so every command is disabled
    // until a test adds its code.
    std::set<int> enabled_commands;
    // Overrides by method name, for example answers["CanDisconnect"] = false. A method with a
    // fixed result, such as CreateChatLogDoc, ignores it.
    std::map<std::string, bool> answers;
    // The share of each upload progress check, in order.
    std::vector<double> upload_shares;
    int double_click_command = 0;
    // The documents of each DisplayDocuments, in order.
    std::vector<Ids> displayed_batches;
    // What the last Start and SessionStateInit were given.
    vc::shell::LoginSummary last_login;
    bool last_connection_lost = false;

    // The summary is kept before the answer is looked up, so last_login is filled in even when a
    // test makes Start return false.
    bool Start(const vc::shell::LoginSummary& login) override
    {
        Record("Start");
        last_login = login;
        return Answer(answers, "Start", true);
    }
    void ResetSession() override { Record("ResetSession"); }
    void SessionStateInit(bool connection_lost) override
    {
        Record("SessionStateInit");
        last_connection_lost = connection_lost;
    }
    bool CanDisconnect() override
    {
        Record("CanDisconnect");
        return Answer(answers, "CanDisconnect", true);
    }
    void ClearAllWorkFiles() override { Record("ClearAllWorkFiles"); }
    void ReloadDocuments() override { Record("ReloadDocuments"); }
    // Recording works from const methods because CallLog keeps its list mutable, so even pure
    // queries such as this one lengthen the log.
    QString GetStatusText() const override
    {
        Record("GetStatusText");
        return {};
    }
    std::int32_t GetNumDocumentsInFilter() const override
    {
        Record("GetNumDocumentsInFilter");
        return 0;
    }
    bool IsDocumentTreeSelection() const override
    {
        Record("IsDocumentTreeSelection");
        return Answer(answers, "IsDocumentTreeSelection", false);
    }
    int GetDoubleClickCommand() const override { return double_click_command; }
    QString GetHeaderName(std::int64_t) const override
    {
        Record("GetHeaderName");
        return {};
    }
    bool GetPrivateDataHiddenFlag(std::int64_t) const override
    {
        Record("GetPrivateDataHiddenFlag");
        return Answer(answers, "GetPrivateDataHiddenFlag", false);
    }
    // Not recorded: the central interface tells it at every change of area.
    void SetActive(bool is_active) override { active = is_active; }
    bool active = false;
    // Each query adds one more entry, without its code. A shell that asks about ten commands
    // leaves ten identical entries, so tests that compare the whole log need to allow for them or
    // call ClearCalls first.
    bool IsCommandEnabled(int code) override
    {
        Record("IsCommandEnabled");
        return enabled_commands.count(code) != 0;
    }
    // As in many of the commands below, the flag is dropped: the log shows that CheckOutCommand
    // ran, not which value it was given.
    void CheckOutCommand(bool) override { Record("CheckOutCommand"); }
    void CheckInCommand(bool) override { Record("CheckInCommand"); }
    void CheckInAll(bool) override { Record("CheckInAll"); }
    void UndoCheckOutCommand(bool) override { Record("UndoCheckOutCommand"); }
    void UndoCheckOutAll(bool) override { Record("UndoCheckOutAll"); }
    void OverrideCheckOutCommand(bool) override { Record("OverrideCheckOutCommand"); }
    void ShowLockInformation() override { Record("ShowLockInformation"); }
    void DownloadCommand() override { Record("DownloadCommand"); }
    void DownloadAll() override { Record("DownloadAll"); }
    void RemoveLocalCopyCommand() override { Record("RemoveLocalCopyCommand"); }
    void DeleteCommand(bool) override { Record("DeleteCommand"); }
    void MarkAsReadAll(bool) override { Record("MarkAsReadAll"); }
    void MarkAsReadCommand(bool) override { Record("MarkAsReadCommand"); }
    void FlagDocumentsCommand(bool) override { Record("FlagDocumentsCommand"); }
    void EmailDocumentsCommand() override { Record("EmailDocumentsCommand"); }
    void SendEmailNotification() override { Record("SendEmailNotification"); }
    void RestoreDeletedDocument() override { Record("RestoreDeletedDocument"); }
    void EmptyDeletedFilter() override { Record("EmptyDeletedFilter"); }
    void ClearWorkFilesCommand() override { Record("ClearWorkFilesCommand"); }
    void ExploreWorkFiles() override { Record("ExploreWorkFiles"); }
    void WorkWithLatestCommand() override { Record("WorkWithLatestCommand"); }
    void EditDocument() override { Record("EditDocument"); }
    void ViewDocument() override { Record("ViewDocument"); }
    void CompareChanges() override { Record("CompareChanges"); }
    void EditDocumentProperties(int) override { Record("EditDocumentProperties"); }
    void EditDocumentShareListCommand() override { Record("EditDocumentShareListCommand"); }
    void EditDocumentVersions() override { Record("EditDocumentVersions"); }
    void ShowAudit() override { Record("ShowAudit"); }
    void CopyDocumentsCommand() override { Record("CopyDocumentsCommand"); }
    void MoveDocumentsCommand() override { Record("MoveDocumentsCommand"); }
    void ExportCommand() override { Record("ExportCommand"); }
    void ArchiveCommand() override { Record("ArchiveCommand"); }
    void ImportFilesCommand() override { Record("ImportFilesCommand"); }
    void ImportDirectoryCommand() override { Record("ImportDirectoryCommand"); }
    // Records the bare name, while the overload with a name and a template path records both of
    // them, so Called("CreateDocWizard") is true only for this one.
    void CreateDocWizard(const QString&) override { Record("CreateDocWizard"); }
    void JumpToFolder(const QStringList&) override { Record("JumpToFolder"); }
    void MoveFolderToFolder(const QStringList&, const QStringList&) override { Record("MoveFolderToFolder"); }
    bool DetectNewWorkFiles(bool, bool) override
    {
        Record("DetectNewWorkFiles");
        return Answer(answers, "DetectNewWorkFiles", false);
    }
    void ImportFiles(const QStringList&) override { Record("ImportFiles"); }
    bool ApplyPrivateDataChanges(Action&) override
    {
        Record("ApplyPrivateDataChanges");
        return Answer(answers, "ApplyPrivateDataChanges", false);
    }
    void DisplayDocument(std::int64_t) override { Record("DisplayDocument"); }
    // Each call adds one batch, even an empty one, so the grouping survives: a call with 1 and 2
    // and then a call with 3 give two batches, not one list of three.
    void DisplayDocuments(const Ids& ids) override
    {
        Record("DisplayDocuments");
        displayed_batches.push_back(ids);
    }
    void UpdateDocumentRows(const Ids&) override { Record("UpdateDocumentRows"); }
    void RefreshDocumentRow(std::int64_t) override { Record("RefreshDocumentRow"); }
    void EmailDocuments(const Ids&) override { Record("EmailDocuments"); }
    void CopyNextFile(std::int64_t, bool) override { Record("CopyNextFile"); }
    // The ids are part of the recorded text, with no space after the comma: iterator 7 and owner 3
    // give ImportNextFile(7,3). Called needs that exact text, and the bare name would not match.
    void ImportNextFile(std::int64_t iterator_id, std::uint32_t owner_id) override
    {
        Record("ImportNextFile(" + std::to_string(iterator_id) + "," + std::to_string(owner_id) + ")");
    }
    void CreateWelcomeDocument() override { Record("CreateWelcomeDocument"); }
    void CreateFolderDocument(Action&) override { Record("CreateFolderDocument"); }
    // Gives 0 for every input, as does the reverse conversion below, so a value sent through both
    // does not come back unless it was 0.
    int ConvertActionTypeToPropertiesMode(int) const override
    {
        Record("ConvertActionTypeToPropertiesMode");
        return 0;
    }
    int ConvertPropertiesModeToActionType(int) const override
    {
        Record("ConvertPropertiesModeToActionType");
        return 0;
    }
    // The list comes back as it was, as if no file in it were being uploaded.
    void ExcludeActiveUploadFiles(QStringList&) override { Record("ExcludeActiveUploadFiles"); }
    bool CanOpenFile(const QString&) override
    {
        Record("CanOpenFile");
        return Answer(answers, "CanOpenFile", false);
    }
    void ServerResponseCreateSuccess(Action&) override { Record("ServerResponseCreateSuccess"); }
    void ServerResponseDownloadDequeue(Action&) override { Record("ServerResponseDownloadDequeue"); }
    void ServerResponseDownloadAbort(Action&) override { Record("ServerResponseDownloadAbort"); }
    void ServerResponseObjectsLocked(const Ids&, bool) override { Record("ServerResponseObjectsLocked"); }
    void ServerResponseObjectsUnlocked(Action&) override { Record("ServerResponseObjectsUnlocked"); }
    void ServerResponseObjectsModified(Action&) override { Record("ServerResponseObjectsModified"); }
    void ServerResponseObjectsDeleted(const Ids&) override { Record("ServerResponseObjectsDeleted"); }
    void ServerResponseUploadDequeue(Action&) override { Record("ServerResponseUploadDequeue"); }
    // Logs the name alone. Shares are kept only by ServerNotificationUploadProgressCheck, so
    // upload_shares does not grow here.
    void ServerResponseUploadProgress(std::int64_t, std::uint32_t, double) override
    {
        Record("ServerResponseUploadProgress");
    }
    void ServerResponseUploadAborted(std::int64_t, bool) override { Record("ServerResponseUploadAborted"); }
    void ServerNotificationLockOverridden(std::int64_t, const QString&) override
    {
        Record("ServerNotificationLockOverridden");
    }
    void ServerNotificationObjectsDeleted(const Ids&, const QString&) override
    {
        Record("ServerNotificationObjectsDeleted");
    }
    // The id is dropped, so the shares of several uploads stand in one list in order of arrival.
    // Checks of 0.25 for one upload and 0.5 for another leave 0.25, 0.5 with nothing to say which
    // is whose.
    void ServerNotificationUploadProgressCheck(std::int64_t, double progress) override
    {
        upload_shares.push_back(progress);
        Record("ServerNotificationUploadProgressCheck");
    }
    // The main window's menu commands, recorded with their arguments.
    void CreateFolderDocument() override { Record("CreateFolderDocument()"); }
    // A name of Plan and a template path of t.doc are recorded as CreateDocWizard(Plan,t.doc).
    // Commas within either text are not escaped.
    void CreateDocWizard(const QString& name, const QString& template_path) override
    {
        Record("CreateDocWizard(" + name.toStdString() + "," + template_path.toStdString() + ")");
    }
    bool CreateChatLogDoc(const ChatLogRecord&) override
    {
        Record("CreateChatLogDoc");
        return false;
    }
    bool CreateMessageArchive(const QString&) override
    {
        Record("CreateMessageArchive");
        return false;
    }
    // The id sets this entry apart from the ShowAudit without arguments: id 42 is recorded as
    // ShowAudit(42).
    void ShowAudit(std::int64_t id) override { Record("ShowAudit(" + std::to_string(id) + ")"); }
    void ExportCommandIDs() override { Record("ExportCommandIDs"); }
    void ImportDirectory(const QString& path) override
    {
        Record("ImportDirectory(" + path.toStdString() + ")");
    }
    void JumpToFolder() override { Record("JumpToFolder()"); }

    // What GetLocallyLockedDocumentIDs answers.
    Ids locally_locked;
    // Replaces what ids held rather than adding to it. An empty locally_locked therefore clears
    // the caller's list.
    void GetLocallyLockedDocumentIDs(Ids& ids) override
    {
        Record("GetLocallyLockedDocumentIDs");
        ids = locally_locked;
    }
    // done is written on every call, so a value the caller set beforehand does not survive. Both
    // it and the result are false, whatever answers holds.
    bool DoInterOfficeCopySend(std::uint32_t, const QString&, bool& done) override
    {
        Record("DoInterOfficeCopySend");
        done = false;
        return false;
    }
    bool ReceiveInterOfficeCopy(const QString&) override
    {
        Record("ReceiveInterOfficeCopy");
        return Answer(answers, "ReceiveInterOfficeCopy", false);
    }
    bool PackageFiles(const QString&, QStringList&) override
    {
        Record("PackageFiles");
        return false;
    }
};

// Differs from the documents fake in that Start keeps nothing of the login. Arguments are retained
// for the pass phrase, the participation request and the receipts; for the other methods the log
// is the only trace.
class FakeMessagesArea : public vc::shell::MessagesArea, public CallLog
{
public:
    std::set<int> enabled_commands;
    std::map<std::string, bool> answers;
    // The last pass phrase handed to SendKeyRecoveryNotifications.
    ObfuscatedString recovery_passphrase;

    bool Start(const vc::shell::LoginSummary&) override
    {
        Record("Start");
        return Answer(answers, "Start", true);
    }
    void Stop() override { Record("Stop"); }
    void StoreState() override { Record("StoreState"); }
    bool RestoreComposeMessages() override
    {
        Record("RestoreComposeMessages");
        return Answer(answers, "RestoreComposeMessages", true);
    }
    void UpdateStatusText() override { Record("UpdateStatusText"); }
    void SetLockout(bool) override { Record("SetLockout"); }
    bool IsCommandEnabled(int code) override
    {
        Record("IsCommandEnabled");
        return enabled_commands.count(code) != 0;
    }
    void NewMessageTo(const QStringList&) override { Record("NewMessageTo"); }
    void ViewMessage(std::int64_t) override { Record("ViewMessage"); }
    void ReplyMessage(std::int64_t, bool) override { Record("ReplyMessage"); }
    void ForwardMessage(std::int64_t) override { Record("ForwardMessage"); }
    void LaunchArchive(bool) override { Record("LaunchArchive"); }
    void EmptyDeletedFilter() override { Record("EmptyDeletedFilter"); }
    void RestoreSelection() override { Record("RestoreSelection"); }
    void MarkSelectionAsRead(bool) override { Record("MarkSelectionAsRead"); }
    void MarkAllAsRead(bool) override { Record("MarkAllAsRead"); }
    void AuditSelection(std::int64_t) override { Record("AuditSelection"); }
    void FlagSelection(bool) override { Record("FlagSelection"); }
    void SendEmailNotification() override { Record("SendEmailNotification"); }
    void ArchiveMessages() override { Record("ArchiveMessages"); }
    void SelectAll() override { Record("SelectAll"); }
    void DownloadSelectedMessages() override { Record("DownloadSelectedMessages"); }
    void DownloadAllMessages() override { Record("DownloadAllMessages"); }
    void RemoveLocalCopiesOfSelection() override { Record("RemoveLocalCopiesOfSelection"); }
    void DeleteSelectedMessages(bool) override { Record("DeleteSelectedMessages"); }
    bool ApplyPrivateDataChanges(Action&) override
    {
        Record("ApplyPrivateDataChanges");
        return Answer(answers, "ApplyPrivateDataChanges", false);
    }
    void SendWelcomeMessage() override { Record("SendWelcomeMessage"); }
    void SendKeyRecoveryCompletionMessage() override { Record("SendKeyRecoveryCompletionMessage"); }
    // Only the pass phrase is kept. A second call replaces it, so the log tells how many calls
    // there were but not which pass phrase the earlier ones had.
    void SendKeyRecoveryNotifications(bool, const QString&, const ObfuscatedString& passphrase) override
    {
        Record("SendKeyRecoveryNotifications");
        recovery_passphrase.Set(passphrase);
    }
    void SendAccountRecoveryDisclosureCompleteMessage(const QString&, const QStringList&, const QStringList&,
                                                      std::int64_t, std::int64_t) override
    {
        Record("SendAccountRecoveryDisclosureCompleteMessage");
    }
    // Target and agents are overwritten by each call. Before the first call both are empty, which
    // looks the same as a request with empty values, so check the log as well.
    void SendAccountRecoveryParticipationRequest(const QString& target, const QStringList& agents) override
    {
        Record("SendAccountRecoveryParticipationRequest");
        participation_target = target;
        participation_agents = agents;
    }
    // The last participation request's target and agents.
    QString participation_target;
    QStringList participation_agents;
    // One call of SendReceipt with its lists; answers["SendReceipt"] (true).
    struct ReceiptCall
    {
        QStringList recipients;
        QStringList subjects;
        QStringList texts;
        // A plain pointer that the record does not own or keep alive, so it must not be followed
        // after the widget is gone.
        QWidget* context = nullptr;
        std::uint32_t owner_id = 0;
    };
    std::vector<ReceiptCall> receipt_calls;
    // The call is stored before the result is chosen, so a receipt that is made to fail still
    // appears in receipt_calls. Two calls give two records, unlike the participation request,
    // where the last one wins.
    bool SendReceipt(const QStringList& recipients, const QStringList& subjects, const QStringList& texts,
                     QWidget* context, std::uint32_t owner_id) override
    {
        Record("SendReceipt");
        receipt_calls.push_back({recipients, subjects, texts, context, owner_id});
        return Answer(answers, "SendReceipt", true);
    }
    void UpdateMessages(const Ids&, bool) override { Record("UpdateMessages"); }
    void OnCreateMessageSucceeded(Action&) override { Record("OnCreateMessageSucceeded"); }
    void OnCreateMessageFailed(Action&) override { Record("OnCreateMessageFailed"); }
    void ServerNotificationObjectCreated(const Ids&, const QString&) override
    {
        Record("ServerNotificationObjectCreated");
    }
    void ServerNotificationObjectModified(std::int64_t, std::uint32_t) override
    {
        Record("ServerNotificationObjectModified");
    }
};

// Start, RetryChatLogs and WarnOpenChats answer true by default, so none of them reports a refusal
// until a test names it in answers.
class FakeChatArea : public vc::shell::ChatArea, public CallLog
{
public:
    std::set<int> enabled_commands;
    std::map<std::string, bool> answers;

    bool Start() override
    {
        Record("Start");
        return Answer(answers, "Start", true);
    }
    void Stop() override { Record("Stop"); }
    void StoreState() override { Record("StoreState"); }
    bool RetryChatLogs() override
    {
        Record("RetryChatLogs");
        return Answer(answers, "RetryChatLogs", true);
    }
    void SetLockout(bool) override { Record("SetLockout"); }
    bool WarnOpenChats() override
    {
        Record("WarnOpenChats");
        return Answer(answers, "WarnOpenChats", true);
    }
    bool IsCommandEnabled(int code) override
    {
        Record("IsCommandEnabled");
        return enabled_commands.count(code) != 0;
    }
    void StartNewChat(const QStringList&) override { Record("StartNewChat"); }
    void ActivateChatFrame(std::int64_t) override { Record("ActivateChatFrame"); }
    void OnOpenChatResponse(Action&, std::int64_t) override { Record("OnOpenChatResponse"); }
    void OnChatMessageResponse(Action&) override { Record("OnChatMessageResponse"); }
    // The two texts are joined with a colon and a space: user ann with status away becomes ann:
    // away. Repeats are kept, so a status reported twice shows up twice.
    void ServerNotificationUserStatus(const QString& user, const QString& status) override
    {
        Record("ServerNotificationUserStatus");
        user_statuses.push_back(user + ": " + status);
    }
    // The status changes reported, as "user: status", in order.
    std::vector<QString> user_statuses;
    void ServerNotificationOpenChat(const QStringList&, const QString&, std::int64_t, std::int64_t) override
    {
        Record("ServerNotificationOpenChat");
    }
    // The message is passed as a reference to the owning pointer and is not moved from here, so it
    // still belongs to the caller afterwards.
    void ServerNotificationChatMessage(std::int64_t, const QString&,
                                       std::unique_ptr<vellumcrest_serialized_object>&) override
    {
        Record("ServerNotificationChatMessage");
    }
    void ServerNotificationUserLeftChat(std::int64_t, const QString&) override
    {
        Record("ServerNotificationUserLeftChat");
    }
};

// Plays running backup jobs from running_walks and collects what is reported back about their
// files. No link between the two is checked: a job absent from running_walks can still get report
// lines and an uploaded report.
class FakeBackupArea : public vc::shell::BackupArea, public CallLog
{
public:
    std::set<int> enabled_commands;
    std::map<std::string, bool> answers;

    bool LoadStateObject() override
    {
        Record("LoadStateObject");
        return Answer(answers, "LoadStateObject", true);
    }
    // Empty whatever running_walks holds, so a job set up there is not listed here.
    Ids GetJobIDs() const override
    {
        Record("GetJobIDs");
        return {};
    }
    void StoreState() override { Record("StoreState"); }
    void Stop() override { Record("Stop"); }
    void UpdateStatusText() override { Record("UpdateStatusText"); }
    void MaintenanceCheck() override { Record("MaintenanceCheck"); }
    bool IsCommandEnabled(int code) override
    {
        Record("IsCommandEnabled");
        return enabled_commands.count(code) != 0;
    }
    void OnCreateJob() override { Record("OnCreateJob"); }
    void EditJob(std::int64_t) override { Record("EditJob"); }
    void OnDeleteJobs() override { Record("OnDeleteJobs"); }
    void OnViewReport(std::int64_t) override { Record("OnViewReport"); }
    void ServerResponseCreateSuccess(Action&) override { Record("ServerResponseCreateSuccess"); }
    void ServerResponseJobsChanged(Action&) override { Record("ServerResponseJobsChanged"); }
    void AddJobsToFilter(const Ids&, bool) override { Record("AddJobsToFilter"); }
    void ServerResponseRefreshJob(std::int64_t) override { Record("ServerResponseRefreshJob"); }
    void ServerResponseUploadProgress(std::int64_t, std::uint32_t, double) override
    {
        Record("ServerResponseUploadProgress");
    }
    void ServerResponseUploadDequeue(Action&) override { Record("ServerResponseUploadDequeue"); }

    // The scripted runs: each running job's file walk, the report lines
    // written and the reports uploaded, in order.
    struct ReportLine
    {
        std::int64_t job;
        std::string path;
        bool succeeded;
        // 0 for a success. A failure keeps the code it was given, which may itself be 0, so
        // succeeded is the field to test.
        std::uint32_t code;
    };
    // Maps a job id to the id of its file walk. An absent job counts as not running.
    std::map<std::int64_t, std::int64_t> running_walks;
    // Successes and failures share this one list, which keeps their order relative to each other.
    std::vector<ReportLine> report_lines;
    std::vector<std::int64_t> uploaded_reports;

    // Looks the job up without creating an entry. With running_walks mapping 5 to 12, job 5 sets
    // iterator_id to 12 and returns true; job 6 returns false and leaves iterator_id as the caller
    // had it.
    bool GetBackupIteratorID(std::int64_t job, std::int64_t& iterator_id) override
    {
        Record("GetBackupIteratorID");
        const auto found = running_walks.find(job);
        if (found == running_walks.end())
            return false;
        iterator_id = found->second;
        return true;
    }
    void ReportFileFailure(std::int64_t job, const std::string& path, std::uint32_t code) override
    {
        Record("ReportFileFailure");
        report_lines.push_back({job, path, false, code});
    }
    void ReportFileSuccess(std::int64_t job, const std::string& path) override
    {
        Record("ReportFileSuccess");
        report_lines.push_back({job, path, true, 0});
    }
    // The job is appended on every call, so an upload done twice appears twice. Whether an upload
    // came before or after a file report can be read only from the log, as the two lists hold no
    // common order.
    void UploadRunReport(std::int64_t job) override
    {
        Record("UploadRunReport");
        uploaded_reports.push_back(job);
    }
    void RefreshJob(std::int64_t) override { Record("RefreshJob"); }
};

class FakeUserDirectoryArea : public vc::shell::UserDirectoryArea, public CallLog
{
public:
    std::set<int> enabled_commands;
    std::map<std::string, bool> answers;
    QStringList selected_names;

    bool IsCommandEnabled(int code) override
    {
        Record("IsCommandEnabled");
        return enabled_commands.count(code) != 0;
    }
    QStringList GetSelectedUserNames() const override
    {
        Record("GetSelectedUserNames");
        return selected_names;
    }
    // Not derived from selected_names. A list with one name still gives false here until
    // answers["IsSingleSelection"] is set to true, so a test should set both together.
    bool IsSingleSelection() const override
    {
        Record("IsSingleSelection");
        return Answer(answers, "IsSingleSelection", false);
    }
    void OnSignKey() override { Record("OnSignKey"); }
    void FingerprintSelected() override { Record("FingerprintSelected"); }
    void SetFilter(std::int32_t, bool) override { Record("SetFilter"); }
    void RefreshList() override { Record("RefreshList"); }
    void Stop() override { Record("Stop"); }
    void UpdateStatusText() override { Record("UpdateStatusText"); }
    // The two numbers are dropped. User ann with status away is kept as ann: away, the same form
    // the chat fake uses, so the two lists can be compared directly.
    void UpdateUserPresence(const QString& user, const QString& status, std::int64_t, std::int64_t) override
    {
        Record("UpdateUserPresence");
        presences.push_back(user + ": " + status);
    }
    // The presences reported of users already online, as "user: status", in order.
    std::vector<QString> presences;
    // Logs the name alone and leaves presences as it is, so a change of online state is not found
    // there.
    void UpdateUserOnlineState(const QString&, const QString&, bool, std::int64_t, std::int64_t) override
    {
        Record("UpdateUserOnlineState");
    }
};

} // namespace vc::test
