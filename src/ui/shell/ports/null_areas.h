/*
 * Each class answers its whole interface with fixed results, so callers can use an area without
 * testing whether one is there. Steps that start, restore or leave a session answer true so that
 * the session can go on, while command tests, queries and requests for work answer false, zero or
 * empty. The classes add no data members, so no call depends on an earlier one and any order
 * works. Results handed back through references need more care, since an empty body leaves the
 * caller's variable as it was. Only SendReceipt has its body outside the header, because it writes
 * a log line.
 */
#pragma once
// The areas the program runs with until their controllers land: no objects,
// every command disabled, session life that succeeds and does nothing.
#include "ui/shell/ports/backup_area.h"
#include "ui/shell/ports/chat_area.h"
#include "ui/shell/ports/documents_area.h"
#include "ui/shell/ports/messages_area.h"
#include "ui/shell/ports/user_directory_area.h"

namespace vc::shell {

// The parameters stay unnamed because the bodies don't use them. With override on each method, a
// signature changed in DocumentsArea stops the build here instead of leaving a method that no
// longer answers the interface.
class NullDocumentsArea : public DocumentsArea
{
public:
    bool Start(const LoginSummary&) override { return true; }
    void ResetSession() override {}
    void SessionStateInit(bool) override {}
    // This area opens no documents and starts no transfers, so it has nothing that could hold up a
    // disconnect.
    bool CanDisconnect() override { return true; }
    void ClearAllWorkFiles() override {}
    void ReloadDocuments() override {}
    QString GetStatusText() const override { return {}; }
    std::int32_t GetNumDocumentsInFilter() const override { return 0; }
    bool IsDocumentTreeSelection() const override { return false; }
    // IsCommandEnabled ignores its argument, so this code 0 is refused there like any other.
    int GetDoubleClickCommand() const override { return 0; }
    QString GetHeaderName(std::int64_t) const override { return {}; }
    bool GetPrivateDataHiddenFlag(std::int64_t) const override { return false; }
    // Callers that ask first never reach the command methods below, but those are still harmless
    // when called directly, because their bodies are empty.
    bool IsCommandEnabled(int) override { return false; }
    void CheckOutCommand(bool) override {}
    void CheckInCommand(bool) override {}
    void CheckInAll(bool) override {}
    void UndoCheckOutCommand(bool) override {}
    void UndoCheckOutAll(bool) override {}
    void OverrideCheckOutCommand(bool) override {}
    void ShowLockInformation() override {}
    void DownloadCommand() override {}
    void DownloadAll() override {}
    void RemoveLocalCopyCommand() override {}
    void DeleteCommand(bool) override {}
    void MarkAsReadAll(bool) override {}
    void MarkAsReadCommand(bool) override {}
    void FlagDocumentsCommand(bool) override {}
    void EmailDocumentsCommand() override {}
    void SendEmailNotification() override {}
    void RestoreDeletedDocument() override {}
    void EmptyDeletedFilter() override {}
    void ClearWorkFilesCommand() override {}
    void ExploreWorkFiles() override {}
    void WorkWithLatestCommand() override {}
    void EditDocument() override {}
    void ViewDocument() override {}
    void CompareChanges() override {}
    void EditDocumentProperties(int) override {}
    void EditDocumentShareListCommand() override {}
    void EditDocumentVersions() override {}
    void ShowAudit() override {}
    void CopyDocumentsCommand() override {}
    void MoveDocumentsCommand() override {}
    void ExportCommand() override {}
    void ArchiveCommand() override {}
    void ImportFilesCommand() override {}
    void ImportDirectoryCommand() override {}
    void CreateDocWizard(const QString&) override {}
    void JumpToFolder(const QStringList&) override {}
    void MoveFolderToFolder(const QStringList&, const QStringList&) override {}
    bool DetectNewWorkFiles(bool, bool) override { return false; }
    void ImportFiles(const QStringList&) override {}
    // The action is left untouched, and false tells the caller that no change was applied.
    bool ApplyPrivateDataChanges(Action&) override { return false; }
    void DisplayDocument(std::int64_t) override {}
    void UpdateDocumentRows(const Ids&) override {}
    void RefreshDocumentRow(std::int64_t) override {}
    void EmailDocuments(const Ids&) override {}
    void CopyNextFile(std::int64_t, bool) override {}
    void ImportNextFile(std::int64_t, std::uint32_t) override {}
    void CreateWelcomeDocument() override {}
    void CreateFolderDocument(Action&) override {}
    // Both conversions give 0 for every input, so they don't undo each other here: type 5 becomes
    // mode 0, and mode 0 becomes type 0, not 5. Don't use them for a round trip while this area is
    // in place.
    int ConvertActionTypeToPropertiesMode(int) const override { return 0; }
    int ConvertPropertiesModeToActionType(int) const override { return 0; }
    // The list is both input and output. With no uploads running there is nothing to take out, so
    // it must come back unchanged: three paths in, the same three out. Clearing it would wrongly
    // report all of them as being uploaded.
    void ExcludeActiveUploadFiles(QStringList&) override {}
    bool CanOpenFile(const QString&) override { return false; }
    void ServerResponseCreateSuccess(Action&) override {}
    void ServerResponseDownloadDequeue(Action&) override {}
    void ServerResponseDownloadAbort(Action&) override {}
    void ServerResponseObjectsLocked(const Ids&, bool) override {}
    void ServerResponseObjectsUnlocked(Action&) override {}
    void ServerResponseObjectsModified(Action&) override {}
    void ServerResponseObjectsDeleted(const Ids&) override {}
    void ServerResponseUploadDequeue(Action&) override {}
    void ServerResponseUploadProgress(std::int64_t, std::uint32_t, double) override {}
    void ServerResponseUploadAborted(std::int64_t, bool) override {}
    void ServerNotificationLockOverridden(std::int64_t, const QString&) override {}
    void ServerNotificationObjectsDeleted(const Ids&, const QString&) override {}
    void ServerNotificationUploadProgressCheck(std::int64_t, double) override {}
    void CreateFolderDocument() override {}
    void CreateDocWizard(const QString&, const QString&) override {}
    // False here and in CreateMessageArchive says that no document was made, so a caller must not
    // treat the log or archive as stored.
    bool CreateChatLogDoc(const ChatLogRecord&) override { return false; }
    bool CreateMessageArchive(const QString&) override { return false; }
    void ShowAudit(std::int64_t) override {}
    void ExportCommandIDs() override {}
    void ImportDirectory(const QString&) override {}
    void JumpToFolder() override {}
    // The list is output only, so it is cleared rather than left alone. A caller that passes in a
    // list still holding 4 and 9 would otherwise take those two for locked documents.
    void GetLocallyLockedDocumentIDs(Ids& ids) override { ids.clear(); }
    bool DoInterOfficeCopySend(std::uint32_t, const QString&, bool& done) override
    {
        // The flag is written even though the call fails, so a caller that reads it without
        // looking at the result finds a defined value.
        done = false;
        return false;
    }
    bool ReceiveInterOfficeCopy(const QString&) override { return false; }
    // The string list is not written, so the return value alone tells that nothing was packaged.
    bool PackageFiles(const QString&, QStringList&) override { return false; }
};

// SetActive is not overridden, because MessagesArea already gives it an empty body. The other
// methods of that interface are pure virtual, so one added there has to be answered here before
// this class can be created again.
class NullMessagesArea : public MessagesArea
{
public:
    bool Start(const LoginSummary&) override { return true; }
    void Stop() override {}
    void StoreState() override {}
    // No compose windows are kept by this area, so restoring none of them counts as success.
    bool RestoreComposeMessages() override { return true; }
    void UpdateStatusText() override {}
    void SetLockout(bool) override {}
    // The code is not looked at: 62 and 81, the ends of the message command range, get the same
    // answer as a code outside it.
    bool IsCommandEnabled(int) override { return false; }
    void NewMessageTo(const QStringList&) override {}
    void ViewMessage(std::int64_t) override {}
    void ReplyMessage(std::int64_t, bool) override {}
    void ForwardMessage(std::int64_t) override {}
    void LaunchArchive(bool) override {}
    void EmptyDeletedFilter() override {}
    void RestoreSelection() override {}
    void MarkSelectionAsRead(bool) override {}
    void MarkAllAsRead(bool) override {}
    void AuditSelection(std::int64_t) override {}
    void FlagSelection(bool) override {}
    void SendEmailNotification() override {}
    void ArchiveMessages() override {}
    void SelectAll() override {}
    void DownloadSelectedMessages() override {}
    void DownloadAllMessages() override {}
    void RemoveLocalCopiesOfSelection() override {}
    void DeleteSelectedMessages(bool) override {}
    bool ApplyPrivateDataChanges(Action&) override { return false; }
    void SendWelcomeMessage() override {}
    void SendKeyRecoveryCompletionMessage() override {}
    // The pass phrase is never read, so no plain mail text comes into being that would have to be
    // zeroed afterwards.
    void SendKeyRecoveryNotifications(bool, const QString&, const ObfuscatedString&) override {}
    // Returning nothing, this call and the request below give the caller no sign that no message
    // went out, unlike SendReceipt, which reports its refusal.
    void SendAccountRecoveryDisclosureCompleteMessage(const QString&, const QStringList&, const QStringList&,
                                                      std::int64_t, std::int64_t) override
    {}
    void SendAccountRecoveryParticipationRequest(const QString&, const QStringList&) override {}
    // Refused until the messages controller sends receipts.
    bool SendReceipt(const QStringList& recipients, const QStringList&, const QStringList&, QWidget*,
                     std::uint32_t owner_id) override;
    void UpdateMessages(const Ids&, bool) override {}
    void OnCreateMessageSucceeded(Action&) override {}
    void OnCreateMessageFailed(Action&) override {}
    void ServerNotificationObjectCreated(const Ids&, const QString&) override {}
    void ServerNotificationObjectModified(std::int64_t, std::uint32_t) override {}
};

// Without chats there are no windows, logs or participants to keep, so notifications and responses
// are dropped.
class NullChatArea : public ChatArea
{
public:
    bool Start() override { return true; }
    void Stop() override {}
    void StoreState() override {}
    // No chat log can be waiting to be stored, so the retry has nothing left over and succeeds.
    bool RetryChatLogs() override { return true; }
    void SetLockout(bool) override {}
    // No chat is open, so nobody is asked anything and the answer comes at once.
    bool WarnOpenChats() override { return true; }
    bool IsCommandEnabled(int) override { return false; }
    void StartNewChat(const QStringList&) override {}
    void ActivateChatFrame(std::int64_t) override {}
    void OnOpenChatResponse(Action&, std::int64_t) override {}
    void OnChatMessageResponse(Action&) override {}
    void ServerNotificationUserStatus(const QString&, const QString&) override {}
    void ServerNotificationOpenChat(const QStringList&, const QString&, std::int64_t, std::int64_t) override
    {}
    // The pointer comes by reference and is not moved from, so the caller still owns the message
    // after the call and frees it as usual.
    void ServerNotificationChatMessage(std::int64_t, const QString&,
                                       std::unique_ptr<vellumcrest_serialized_object>&) override
    {}
    void ServerNotificationUserLeftChat(std::int64_t, const QString&) override {}
};

// It reports no jobs, and the methods that create, edit or refresh one do nothing, so the job list
// stays empty for as long as this area is in use.
class NullBackupArea : public BackupArea
{
public:
    bool LoadStateObject() override { return true; }
    // A new empty list is returned by value on each call, so the caller may change it freely.
    Ids GetJobIDs() const override { return {}; }
    void StoreState() override {}
    void Stop() override {}
    void UpdateStatusText() override {}
    void MaintenanceCheck() override {}
    bool IsCommandEnabled(int) override { return false; }
    void OnCreateJob() override {}
    void EditJob(std::int64_t) override {}
    void OnDeleteJobs() override {}
    void OnViewReport(std::int64_t) override {}
    void ServerResponseCreateSuccess(Action&) override {}
    void ServerResponseJobsChanged(Action&) override {}
    void AddJobsToFilter(const Ids&, bool) override {}
    void ServerResponseRefreshJob(std::int64_t) override {}
    void ServerResponseUploadProgress(std::int64_t, std::uint32_t, double) override {}
    void ServerResponseUploadDequeue(Action&) override {}
    // No job runs, so the upload step is never called.
    bool GetBackupIteratorID(std::int64_t, std::int64_t&) override { return false; }
    void ReportFileFailure(std::int64_t, const std::string&, std::uint32_t) override {}
    void ReportFileSuccess(std::int64_t, const std::string&) override {}
    void UploadRunReport(std::int64_t) override {}
    void RefreshJob(std::int64_t) override {}
};

// The selection queries have to agree with each other: no selected names goes with no single
// selection, so a caller that tests IsSingleSelection before taking the first name doesn't index
// an empty list.
class NullUserDirectoryArea : public UserDirectoryArea
{
public:
    bool IsCommandEnabled(int) override { return false; }
    QStringList GetSelectedUserNames() const override { return {}; }
    bool IsSingleSelection() const override { return false; }
    void OnSignKey() override {}
    void FingerprintSelected() override {}
    void SetFilter(std::int32_t, bool) override {}
    void RefreshList() override {}
    void Stop() override {}
    void UpdateStatusText() override {}
    // Presence and online changes are dropped, not stored, so a controller put in this place later
    // can't get them from here.
    void UpdateUserPresence(const QString&, const QString&, std::int64_t, std::int64_t) override {}
    void UpdateUserOnlineState(const QString&, const QString&, bool, std::int64_t, std::int64_t) override {}
};

} // namespace vc::shell
