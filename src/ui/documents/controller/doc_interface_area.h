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
#include "ui/shell/ports/null_areas.h"

class DocInterfaceArea final : public vc::shell::NullDocumentsArea
{
public:
    void Attach(CDocInterface* controller) { controller_ = controller; }

    // --- session life ---
    bool Start(const vc::shell::LoginSummary& login) override
    {
        return controller_ == nullptr || controller_->Start(login);
    }
    void ReloadDocuments() override
    {
        if (controller_ != nullptr)
            controller_->ReloadDocuments();
    }
    void SessionStateInit(bool connection_lost) override
    {
        if (controller_ != nullptr)
            controller_->SessionStateInit(connection_lost);
    }
    void ResetSession() override
    {
        if (controller_ != nullptr)
            controller_->ResetSession();
    }
    bool CanDisconnect() override { return controller_ == nullptr || controller_->CanDisconnect(); }

    // --- documents ---
    QString GetHeaderName(std::int64_t id) const override
    {
        return controller_ != nullptr ? controller_->GetHeaderName(id) : QString();
    }
    // Whether the document is marked as deleted here. A document this
    // program does not hold (another member's, not shared with us) is not:
    // the controller's own question counts a vanished document as hidden.
    bool GetPrivateDataHiddenFlag(std::int64_t id) const override
    {
        if (controller_ == nullptr || !controller_->HasStateObject())
            return false;
        vellumcrest_object_info info;
        return controller_->FetchObjectInfo(info, true, id, vellumcrest_object_info::kPrivateData) &&
               controller_->GetPrivateDataHiddenFlag(&info, id);
    }

    // The command the row menu marks as a double click's, without asking.
    int GetDoubleClickCommand() const override
    {
        return controller_ != nullptr && controller_->HasStateObject() ? controller_->GetDefaultCommand(false)
                                                                       : 0;
    }

    // --- check-out ---
    // The menu's command: a new owner, pumped by the command.
    void CheckOutCommand(bool /*flag*/) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->CheckOutCommand(0);
    }
    void ServerResponseObjectsLocked(const Ids& ids, bool lock_flag) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ServerResponseObjectsLocked(ids, lock_flag);
    }

    // --- undo check-out, override and lock loss ---
    void UndoCheckOutCommand(bool /*flag*/) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->UndoCheckOutCommand(0);
    }
    void UndoCheckOutAll(bool /*flag*/) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->UndoCheckOutAll(0);
    }
    void OverrideCheckOutCommand(bool /*flag*/) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->OverrideCheckOutCommand(0);
    }
    void ServerResponseObjectsUnlocked(Action& action) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ServerResponseObjectsUnlocked(action);
    }
    void ServerResponseObjectsDeleted(const Ids& ids) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ServerResponseObjectsDeleted(ids);
    }
    void ServerNotificationLockOverridden(std::int64_t id, const QString& user_name) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ServerNotificationLockOverridden(id, user_name);
    }

    // --- check-in ---
    // The menu's commands, with Shift as held when chosen: a new owner,
    // pumped by the command.
    void CheckInCommand(bool shift_held) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->CheckInCommand(0, shift_held);
    }
    void CheckInAll(bool shift_held) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->CheckInAll(0, shift_held);
    }
    void ServerResponseObjectsModified(Action& action) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ServerResponseObjectsModified(action);
    }

    // --- versions and sharing ---
    void EditDocumentShareListCommand() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->EditDocumentShareListCommand();
    }

    // --- work files ---
    void WorkWithLatestCommand() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->WorkWithLatestCommand();
    }
    void ClearWorkFilesCommand() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ClearWorkFilesCommand();
    }
    void ClearAllWorkFiles() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ClearAllWorkFiles();
    }
    void ExploreWorkFiles() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ExploreWorkFiles();
    }
    // The first selected document's work file against its newest version.
    void CompareChanges() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->CompareChangesCommand();
    }
    // The menu passes (false, true), the question before a disconnect (false, false).
    bool DetectNewWorkFiles(bool part_of_operation, bool interactive) override
    {
        return controller_ != nullptr && controller_->HasStateObject() &&
               controller_->DetectNewWorkFiles(part_of_operation, interactive);
    }

    // --- read marks, flags and lock information (the menu's commands) ---
    void MarkAsReadCommand(bool /*flag*/) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->MarkAsReadCommand(0);
    }
    void MarkAsReadAll(bool /*flag*/) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->MarkAsReadAll(0);
    }
    void FlagDocumentsCommand(bool /*flag*/) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->FlagDocumentsCommand(0);
    }
    void ShowLockInformation() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ShowLockInformation();
    }

    // --- creation ---
    void CreateFolderDocument() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->CreateFolderDocument();
    }
    void CreateDocWizard(const QString& proposed_name, const QString& template_path) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->CreateDocWizard(proposed_name, template_path);
    }
    bool CreateChatLogDoc(const ChatLogRecord& chat) override
    {
        return controller_ != nullptr && controller_->HasStateObject() && controller_->CreateChatLogDoc(chat);
    }
    bool CreateMessageArchive(const QString& archive_file) override
    {
        return controller_ != nullptr && controller_->HasStateObject() &&
               controller_->CreateMessageArchive(archive_file);
    }

    // --- importing ---
    void ImportFilesCommand() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ImportFilesCommand();
    }
    void ImportDirectoryCommand() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ImportDirectoryCommand();
    }
    // Dropped files, and the local step that imports files.
    void ImportFiles(const QStringList& paths) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ImportFiles(paths);
    }
    // A dropped directory.
    void ImportDirectory(const QString& path) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ImportDirectory(path, QString());
    }
    // A batch's upload left the queue: its next file, under that owner.
    void ImportNextFile(std::int64_t iterator_id, std::uint32_t owner_id) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ImportNextFile(iterator_id, owner_id, false);
    }

    // --- requests ---
    // Step 49 of a first login; a failure is only logged, the login goes on.
    void CreateWelcomeDocument() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->CreateWelcomeDocument();
    }
    // Without a controller nothing is left to send.
    bool ApplyPrivateDataChanges(Action& action) override
    {
        return controller_ != nullptr && controller_->ApplyPrivateDataChanges(action);
    }

    // --- transfers ---
    void ServerResponseCreateSuccess(Action& action) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ServerResponseCreateSuccess(action);
    }
    void ServerResponseUploadProgress(std::int64_t id, std::uint32_t version, double progress) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ServerResponseUploadProgress(id, version, progress);
    }
    void ServerNotificationUploadProgressCheck(std::int64_t id, double progress) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ServerNotificationUploadProgress(id, progress);
    }
    void ServerResponseUploadAborted(std::int64_t id) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ServerResponseUploadAborted(id);
    }
    void ServerResponseUploadDequeue(Action& action) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ServerResponseUploadDequeue(action);
    }
    void ServerResponseDownloadDequeue(Action& action) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ServerResponseDownloadDequeue(action);
    }
    void ServerResponseDownloadAbort(Action& action) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ServerResponseDownloadAbort(action);
    }

    // --- downloads ---
    void DownloadCommand() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->DownloadCommand();
    }
    void DownloadAll() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->DownloadAll();
    }

    // --- local copies, deletion and restore (the menu's commands) ---
    void RemoveLocalCopyCommand() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->RemoveLocalCopyCommand();
    }
    void DeleteCommand(bool shift_held) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->DeleteCommand(shift_held);
    }
    void RestoreDeletedDocument() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->RestoreDeletedDocument();
    }
    void EmptyDeletedFilter() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->EmptyDeletedFilter();
    }

    void ExcludeActiveUploadFiles(QStringList& paths) override
    {
        if (controller_ != nullptr)
            controller_->ExcludeActiveUploadFiles(paths);
    }
    // Free for secure deletion: nobody else may hold the file.
    bool CanOpenFile(const QString& path) override
    {
        return controller_ != nullptr &&
               controller_->CanOpenFile(CDocInterface::kOpenExclusive, path, nullptr, nullptr);
    }
    bool CanOpenFileWithReason(const QString& path, const QString& reason) override
    {
        return controller_ != nullptr &&
               controller_->CanOpenFile(CDocInterface::kOpenExclusive, path, &reason, nullptr);
    }

    // --- enabling and status ---
    bool IsCommandEnabled(int code) override
    {
        return controller_ != nullptr && controller_->IsCommandEnabled(code);
    }
    void SetActive(bool active) override
    {
        if (controller_ != nullptr)
            controller_->SetActive(active);
    }
    QString GetStatusText() const override
    {
        return controller_ != nullptr ? controller_->GetStatusText() : QString();
    }
    std::int32_t GetNumDocumentsInFilter() const override
    {
        return controller_ != nullptr ? controller_->GetNumDocumentsInFilter() : 0;
    }
    bool IsDocumentTreeSelection() const override
    {
        return controller_ != nullptr && controller_->IsDocumentTreeSelection(true);
    }

    // --- the document list ---
    void DisplayDocument(std::int64_t id) override
    {
        if (controller_ != nullptr)
            controller_->DisplayDocument(id);
    }
    // No ids: the whole list again; else the rows of those documents.
    void UpdateDocumentRows(const Ids& ids) override
    {
        if (controller_ == nullptr)
            return;
        if (ids.empty())
            controller_->UpdateDocumentRows();
        for (const std::int64_t id : ids)
            controller_->RefreshDocumentRow(id);
    }
    void RefreshDocumentRow(std::int64_t id) override
    {
        if (controller_ != nullptr)
            controller_->RefreshDocumentRow(id);
    }
    // Documents deleted at the office: their records and files go, and
    // each vanished one leaves every filter and the list.
    void ServerNotificationObjectsDeleted(const Ids& ids, const QString& user_name) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ServerNotificationObjectsDeleted(ids, user_name);
        else if (controller_ != nullptr)
            controller_->DisplayDocument(ids);
    }
    void GetLocallyLockedDocumentIDs(Ids& ids) override
    {
        ids.clear();
        if (controller_ != nullptr)
            controller_->GetLocallyLockedDocumentIDs(ids);
    }

    // --- export and archive (the menu's commands) ---
    void ExportCommand() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ExportCommand(QString(), nullptr);
    }
    void ExportCommandIDs() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ExportCommandIDs(QString(), nullptr);
    }
    void ArchiveCommand() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ArchiveCommand();
    }

    // --- properties, audit, moves and folders ---
    // Properties (mode 0) goes through the viewing-copy question first; Notes
    // and Tasks open the first selected document.
    void EditDocumentProperties(int mode) override
    {
        if (controller_ == nullptr || !controller_->HasStateObject())
            return;
        if (mode == 0) {
            controller_->EditBasicProperties(nullptr);
            return;
        }
        if (const std::int64_t id = SelectedDocument(); id != 0)
            controller_->EditDocumentProperties(id, mode, nullptr, false, nullptr);
    }
    void ShowAudit() override
    {
        if (const std::int64_t id = SelectedDocument(); id != 0)
            controller_->ShowAudit(id);
    }
    void ShowAudit(std::int64_t id) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ShowAudit(id);
    }
    void MoveDocumentsCommand() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->MoveDocumentsCommand();
    }
    void MoveFolderToFolder(const QStringList& new_path, const QStringList& old_path) override
    {
        if (controller_ != nullptr && controller_->HasStateObject() && !old_path.isEmpty())
            controller_->MoveFolderToFolder(new_path, old_path);
    }
    void JumpToFolder() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->JumpToFolder();
    }
    // The folder made current, nothing selected in it.
    void JumpToFolder(const QStringList& folders) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->SelectDocumentsInFolder(folders, {});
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
    void CopyDocumentsCommand() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->CopyDocumentsCommand();
    }
    void CopyNextFile(std::int64_t job_id, bool resume) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->CopyNextFile(job_id, resume);
    }
    // --- e-mail (the menu's commands, and the step after an e-mail's downloads) ---
    void EmailDocumentsCommand() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->EmailDocumentsCommand();
    }
    void EmailDocuments(const Ids& ids) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->EmailDocuments(ids);
    }
    void SendEmailNotification() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->SendEmailNotification();
    }
    // --- the copy to and from another running client ---
    bool DoInterOfficeCopySend(std::uint32_t mode, const QString& folder, bool& done) override
    {
        done = false;
        return controller_ != nullptr && controller_->HasStateObject() &&
               controller_->DoInterOfficeCopySend(mode, folder, done);
    }
    bool ReceiveInterOfficeCopy(const QString& package_folder) override
    {
        return controller_ != nullptr && controller_->HasStateObject() &&
               controller_->ReceiveInterOfficeCopy(package_folder);
    }
    bool PackageFiles(const QString& folder, QStringList& relative_paths) override
    {
        return ListInterOfficePackageFiles(folder, relative_paths);
    }

private:
    // The first selected row's document while a session runs, 0 none.
    std::int64_t SelectedDocument() const
    {
        if (controller_ == nullptr || !controller_->HasStateObject())
            return 0;
        return controller_->FirstSelectedDocument();
    }

    CDocInterface* controller_ = nullptr;
};
