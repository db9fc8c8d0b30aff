#pragma once
// The documents area the program runs with while the documents controller is
// being built up: the operations the controller already has answer through it
// (the session's start, restoration, end and reset, the question before a
// disconnect, the open-file checks the secure deletion asks, the files of
// active uploads, the enabling of the document commands and the list's status
// line, the rows and filters of changed documents, Check Out and its granted
// locks, Download and Download All, document names and whether one is marked
// as deleted, the responses of uploads and downloads, the welcome document,
// the merge of private-data changes, the work-file commands (new work files
// too), Compare Changes and Check In, Remove Local Copy, Delete, Restore and
// Empty Deleted, Export and Archive, Properties, Notes, Tasks and Audit, Move
// and folder moves, Jump to Folder, Copy and copy jobs, E-mail and Send Email
// Notification), everything else as the null area does. Until a controller is
// attached it is the null area.
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/inter_office/inter_office_package_files.h"
#include "ui/shell/area_panes/area_port_forwarding.h"
#include "ui/shell/ports/null_areas.h"

class DocInterfaceArea final : public vc::shell::NullDocumentsArea,
                               public vc::shell::AreaPortForwarding<CDocInterface>
{
public:
    // --- session life ---
    bool Start(const vc::shell::LoginSummary& login) override
    {
        return Attached() == nullptr || Attached()->Start(login);
    }
    void ReloadDocuments() override { Forward(&CDocInterface::ReloadDocuments); }
    void SessionStateInit(bool connection_lost) override
    {
        Forward(&CDocInterface::SessionStateInit, connection_lost);
    }
    void ResetSession() override { Forward(&CDocInterface::ResetSession); }
    bool CanDisconnect() override { return Attached() == nullptr || Attached()->CanDisconnect(); }

    // --- documents ---
    QString GetHeaderName(std::int64_t id) const override
    {
        return Attached() != nullptr ? Attached()->GetHeaderName(id) : QString();
    }
    // Whether the document is marked as deleted here. A document this
    // program does not hold (another member's, not shared with us) is not:
    // the controller's own question counts a vanished document as hidden.
    bool GetPrivateDataHiddenFlag(std::int64_t id) const override
    {
        if (!Ready())
            return false;
        vellumcrest_object_info info;
        return Attached()->FetchObjectInfo(info, true, id, vellumcrest_object_info::kPrivateData) &&
               Attached()->GetPrivateDataHiddenFlag(&info, id);
    }

    // The command the row menu marks as a double click's, without asking.
    int GetDoubleClickCommand() const override { return Ready() ? Attached()->GetDefaultCommand(false) : 0; }

    // --- check-out ---
    // The menu's command: a new owner, pumped by the command.
    void CheckOutCommand(bool /*flag*/) override { ForwardReady(&CDocInterface::CheckOutCommand, 0); }
    void ServerResponseObjectsLocked(const Ids& ids, bool lock_flag) override
    {
        ForwardReady(&CDocInterface::ServerResponseObjectsLocked, ids, lock_flag);
    }

    // --- undo check-out, override and lock loss ---
    void UndoCheckOutCommand(bool /*flag*/) override { ForwardReady(&CDocInterface::UndoCheckOutCommand, 0); }
    void UndoCheckOutAll(bool /*flag*/) override { ForwardReady(&CDocInterface::UndoCheckOutAll, 0); }
    void OverrideCheckOutCommand(bool /*flag*/) override
    {
        ForwardReady(&CDocInterface::OverrideCheckOutCommand, 0);
    }
    void ServerResponseObjectsUnlocked(Action& action) override
    {
        ForwardReady(&CDocInterface::ServerResponseObjectsUnlocked, action);
    }
    void ServerResponseObjectsDeleted(const Ids& ids) override
    {
        ForwardReady(&CDocInterface::ServerResponseObjectsDeleted, ids);
    }
    void ServerNotificationLockOverridden(std::int64_t id, const QString& user_name) override
    {
        ForwardReady(&CDocInterface::ServerNotificationLockOverridden, id, user_name);
    }

    // --- check-in ---
    // The menu's commands, with Shift as held when chosen: a new owner,
    // pumped by the command.
    void CheckInCommand(bool shift_held) override
    {
        ForwardReady(&CDocInterface::CheckInCommand, 0, shift_held);
    }
    void CheckInAll(bool shift_held) override { ForwardReady(&CDocInterface::CheckInAll, 0, shift_held); }
    void ServerResponseObjectsModified(Action& action) override
    {
        ForwardReady(&CDocInterface::ServerResponseObjectsModified, action);
    }

    // --- versions and sharing ---
    void EditDocumentShareListCommand() override
    {
        ForwardReady(&CDocInterface::EditDocumentShareListCommand);
    }

    // --- work files ---
    void WorkWithLatestCommand() override { ForwardReady(&CDocInterface::WorkWithLatestCommand); }
    void ClearWorkFilesCommand() override { ForwardReady(&CDocInterface::ClearWorkFilesCommand); }
    void ClearAllWorkFiles() override { ForwardReady(&CDocInterface::ClearAllWorkFiles); }
    void ExploreWorkFiles() override { ForwardReady(&CDocInterface::ExploreWorkFiles); }
    // The first selected document's work file against its newest version.
    void CompareChanges() override { ForwardReady(&CDocInterface::CompareChangesCommand); }
    // The menu passes (false, true), the question before a disconnect (false, false).
    bool DetectNewWorkFiles(bool part_of_operation, bool interactive) override
    {
        return Ready() && Attached()->DetectNewWorkFiles(part_of_operation, interactive);
    }

    // --- read marks, flags and lock information (the menu's commands) ---
    void MarkAsReadCommand(bool /*flag*/) override { ForwardReady(&CDocInterface::MarkAsReadCommand, 0); }
    void MarkAsReadAll(bool /*flag*/) override { ForwardReady(&CDocInterface::MarkAsReadAll, 0); }
    void FlagDocumentsCommand(bool /*flag*/) override
    {
        ForwardReady(&CDocInterface::FlagDocumentsCommand, 0);
    }
    void ShowLockInformation() override { ForwardReady(&CDocInterface::ShowLockInformation); }

    // --- creation ---
    void CreateFolderDocument() override { ForwardReady(&CDocInterface::CreateFolderDocument); }
    void CreateDocWizard(const QString& proposed_name, const QString& template_path) override
    {
        ForwardReady(&CDocInterface::CreateDocWizard, proposed_name, template_path);
    }
    bool CreateChatLogDoc(const ChatLogRecord& chat) override
    {
        return Ready() && Attached()->CreateChatLogDoc(chat);
    }
    bool CreateMessageArchive(const QString& archive_file) override
    {
        return Ready() && Attached()->CreateMessageArchive(archive_file);
    }

    // --- importing ---
    void ImportFilesCommand() override { ForwardReady(&CDocInterface::ImportFilesCommand); }
    void ImportDirectoryCommand() override { ForwardReady(&CDocInterface::ImportDirectoryCommand); }
    // Dropped files, and the local step that imports files.
    void ImportFiles(const QStringList& paths) override { ForwardReady(&CDocInterface::ImportFiles, paths); }
    // A dropped directory.
    void ImportDirectory(const QString& path) override
    {
        ForwardReady(&CDocInterface::ImportDirectory, path, QString());
    }
    // A batch's upload left the queue: its next file, under that owner.
    void ImportNextFile(std::int64_t iterator_id, std::uint32_t owner_id) override
    {
        ForwardReady(&CDocInterface::ImportNextFile, iterator_id, owner_id, false);
    }

    // --- requests ---
    // Step 49 of a first login; a failure is only logged, the login goes on.
    void CreateWelcomeDocument() override { ForwardReady(&CDocInterface::CreateWelcomeDocument); }
    // Without a controller nothing is left to send.
    bool ApplyPrivateDataChanges(Action& action) override
    {
        return Attached() != nullptr && Attached()->ApplyPrivateDataChanges(action);
    }

    // --- transfers ---
    void ServerResponseCreateSuccess(Action& action) override
    {
        ForwardReady(&CDocInterface::ServerResponseCreateSuccess, action);
    }
    void ServerResponseUploadProgress(std::int64_t id, std::uint32_t version, double progress) override
    {
        ForwardReady(&CDocInterface::ServerResponseUploadProgress, id, version, progress);
    }
    void ServerNotificationUploadProgressCheck(std::int64_t id, double progress) override
    {
        ForwardReady(&CDocInterface::ServerNotificationUploadProgress, id, progress);
    }
    void ServerResponseUploadAborted(std::int64_t id, bool source_cut) override
    {
        ForwardReady(&CDocInterface::ServerResponseUploadAborted, id, source_cut);
    }
    void ServerResponseUploadDequeue(Action& action) override
    {
        ForwardReady(&CDocInterface::ServerResponseUploadDequeue, action);
    }
    void ServerResponseDownloadDequeue(Action& action) override
    {
        ForwardReady(&CDocInterface::ServerResponseDownloadDequeue, action);
    }
    void ServerResponseDownloadAbort(Action& action) override
    {
        ForwardReady(&CDocInterface::ServerResponseDownloadAbort, action);
    }

    // --- downloads ---
    void DownloadCommand() override { ForwardReady(&CDocInterface::DownloadCommand); }
    void DownloadAll() override { ForwardReady(&CDocInterface::DownloadAll); }

    // --- local copies, deletion and restore (the menu's commands) ---
    void RemoveLocalCopyCommand() override { ForwardReady(&CDocInterface::RemoveLocalCopyCommand); }
    void DeleteCommand(bool shift_held) override { ForwardReady(&CDocInterface::DeleteCommand, shift_held); }
    void RestoreDeletedDocument() override { ForwardReady(&CDocInterface::RestoreDeletedDocument); }
    void EmptyDeletedFilter() override { ForwardReady(&CDocInterface::EmptyDeletedFilter); }

    void ExcludeActiveUploadFiles(QStringList& paths) override
    {
        Forward(&CDocInterface::ExcludeActiveUploadFiles, paths);
    }
    // Free for secure deletion: nobody else may hold the file.
    bool CanOpenFile(const QString& path) override
    {
        return Attached() != nullptr &&
               Attached()->CanOpenFile(CDocInterface::kOpenExclusive, path, nullptr, nullptr);
    }
    bool CanOpenFileWithReason(const QString& path, const QString& reason) override
    {
        return Attached() != nullptr &&
               Attached()->CanOpenFile(CDocInterface::kOpenExclusive, path, &reason, nullptr);
    }

    // --- enabling and status ---
    bool IsCommandEnabled(int code) override
    {
        return Attached() != nullptr && Attached()->IsCommandEnabled(code);
    }
    void SetActive(bool active) override { Forward(&CDocInterface::SetActive, active); }
    QString GetStatusText() const override
    {
        return Attached() != nullptr ? Attached()->GetStatusText() : QString();
    }
    std::int32_t GetNumDocumentsInFilter() const override
    {
        return Attached() != nullptr ? Attached()->GetNumDocumentsInFilter() : 0;
    }
    bool IsDocumentTreeSelection() const override
    {
        return Attached() != nullptr && Attached()->IsDocumentTreeSelection(true);
    }

    // --- the document list ---
    void DisplayDocument(std::int64_t id) override
    {
        if (Attached() != nullptr)
            Attached()->DisplayDocument(id);
    }
    void DisplayDocuments(const Ids& ids) override
    {
        if (Attached() != nullptr)
            Attached()->DisplayDocument(ids);
    }
    // No ids: the whole list again; else the rows of those documents.
    void UpdateDocumentRows(const Ids& ids) override
    {
        if (Attached() == nullptr)
            return;
        if (ids.empty())
            Attached()->UpdateDocumentRows();
        for (const std::int64_t id : ids)
            Attached()->RefreshDocumentRow(id);
    }
    void RefreshDocumentRow(std::int64_t id) override { Forward(&CDocInterface::RefreshDocumentRow, id); }
    // Documents deleted at the office: their records and files go, and
    // each vanished one leaves every filter and the list.
    void ServerNotificationObjectsDeleted(const Ids& ids, const QString& user_name) override
    {
        if (Ready())
            Attached()->ServerNotificationObjectsDeleted(ids, user_name);
        else if (Attached() != nullptr)
            Attached()->DisplayDocument(ids);
    }
    void GetLocallyLockedDocumentIDs(Ids& ids) override
    {
        ids.clear();
        if (Attached() != nullptr)
            Attached()->GetLocallyLockedDocumentIDs(ids);
    }

    // --- export and archive (the menu's commands) ---
    void ExportCommand() override { ForwardReady(&CDocInterface::ExportCommand, QString(), nullptr); }
    void ExportCommandIDs() override { ForwardReady(&CDocInterface::ExportCommandIDs, QString(), nullptr); }
    void ArchiveCommand() override { ForwardReady(&CDocInterface::ArchiveCommand); }

    // --- properties, audit, moves and folders ---
    // Properties (mode 0) goes through the viewing-copy question first; Notes
    // and Tasks open the first selected document.
    void EditDocumentProperties(int mode) override
    {
        if (!Ready())
            return;
        if (mode == 0) {
            Attached()->EditBasicProperties(nullptr);
            return;
        }
        if (const std::int64_t id = SelectedDocument(); id != 0)
            Attached()->EditDocumentProperties(id, mode, nullptr, false, nullptr);
    }
    void ShowAudit() override
    {
        if (const std::int64_t id = SelectedDocument(); id != 0)
            Attached()->ShowAudit(id);
    }
    void ShowAudit(std::int64_t id) override { ForwardReady(&CDocInterface::ShowAudit, id); }
    void MoveDocumentsCommand() override { ForwardReady(&CDocInterface::MoveDocumentsCommand); }
    void MoveFolderToFolder(const QStringList& new_path, const QStringList& old_path) override
    {
        if (Ready() && !old_path.isEmpty())
            Attached()->MoveFolderToFolder(new_path, old_path);
    }
    void JumpToFolder() override { ForwardReady(&CDocInterface::JumpToFolder); }
    // The folder made current, nothing selected in it.
    void JumpToFolder(const QStringList& folders) override
    {
        if (Ready())
            Attached()->SelectDocumentsInFolder(folders, {});
    }
    int ConvertActionTypeToPropertiesMode(int action_type) const override
    {
        return CDocInterface::ConvertActionTypeToPropertiesMode(action_type);
    }
    int ConvertPropertiesModeToActionType(int mode) const override
    {
        return CDocInterface::ConvertPropertiesModeToActionType(mode);
    }
    // --- copies (the menu's command, and a copy job's next step) ---
    void CopyDocumentsCommand() override { ForwardReady(&CDocInterface::CopyDocumentsCommand); }
    void CopyNextFile(std::int64_t job_id, bool resume) override
    {
        ForwardReady(&CDocInterface::CopyNextFile, job_id, resume);
    }
    // --- e-mail (the menu's commands, and the step after an e-mail's downloads) ---
    void EmailDocumentsCommand() override { ForwardReady(&CDocInterface::EmailDocumentsCommand); }
    void EmailDocuments(const Ids& ids) override { ForwardReady(&CDocInterface::EmailDocuments, ids); }
    void SendEmailNotification() override { ForwardReady(&CDocInterface::SendEmailNotification); }
    // --- the copy to and from another running client ---
    bool DoInterOfficeCopySend(std::uint32_t mode, const QString& folder, bool& done) override
    {
        done = false;
        return Ready() && Attached()->DoInterOfficeCopySend(mode, folder, done);
    }
    bool ReceiveInterOfficeCopy(const QString& package_folder) override
    {
        return Ready() && Attached()->ReceiveInterOfficeCopy(package_folder);
    }
    bool PackageFiles(const QString& folder, QStringList& relative_paths) override
    {
        return ListInterOfficePackageFiles(folder, relative_paths);
    }

private:
    // The first selected row's document while a session runs, 0 none.
    std::int64_t SelectedDocument() const
    {
        if (!Ready())
            return 0;
        return Attached()->FirstSelectedDocument();
    }
};
