#pragma once
// The documents controller as the application shell calls it: session
// life, the enabling test of the document command codes 15 to 61, the
// command operations the main window runs after that test, the steps of
// queued actions, and the reactions to responses and notifications.
// Records handed in stay the caller's.
#include "ui/shell/ports/login_summary.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class Action;
struct ChatLogRecord;
class vellumcrest_client_request_data;

namespace vc::shell {

class DocumentsArea
{
public:
    using Ids = std::vector<std::int64_t>;

    static constexpr int kFirstCommand = 15;
    static constexpr int kLastCommand = 61;

    virtual ~DocumentsArea() = default;

    // --- session life ---
    virtual bool Start(const LoginSummary& login) = 0;
    virtual void ResetSession() = 0;
    // connection_lost: the engine's remote-disconnect flag.
    virtual void SessionStateInit(bool connection_lost) = 0;
    virtual bool CanDisconnect() = 0;
    virtual void ClearAllWorkFiles() = 0;
    virtual void ReloadDocuments() = 0;
    virtual QString GetStatusText() const = 0;
    virtual std::int32_t GetNumDocumentsInFilter() const = 0;
    virtual bool IsDocumentTreeSelection() const = 0;
    // The document command code a double click on a row runs: 23 Edit,
    // 30 View, anything else when the user is asked each time.
    virtual int GetDoubleClickCommand() const = 0;
    virtual QString GetHeaderName(std::int64_t id) const = 0;
    virtual bool GetPrivateDataHiddenFlag(std::int64_t id) const = 0;

    // --- commands ---
    virtual bool IsCommandEnabled(int code) = 0;
    // Whether the documents area is now the window's active area (the
    // enabling of the commands that act on the list follows it).
    virtual void SetActive(bool /*active*/) {}
    virtual void CheckOutCommand(bool flag) = 0;
    virtual void CheckInCommand(bool flag) = 0;
    virtual void CheckInAll(bool flag) = 0;
    virtual void UndoCheckOutCommand(bool flag) = 0;
    virtual void UndoCheckOutAll(bool flag) = 0;
    virtual void OverrideCheckOutCommand(bool flag) = 0;
    virtual void ShowLockInformation() = 0;
    virtual void DownloadCommand() = 0;
    virtual void DownloadAll() = 0;
    virtual void RemoveLocalCopyCommand() = 0;
    virtual void DeleteCommand(bool shift_held) = 0;
    virtual void MarkAsReadAll(bool flag) = 0;
    virtual void MarkAsReadCommand(bool flag) = 0;
    virtual void FlagDocumentsCommand(bool flag) = 0;
    virtual void EmailDocumentsCommand() = 0;
    virtual void SendEmailNotification() = 0;
    virtual void RestoreDeletedDocument() = 0;
    virtual void EmptyDeletedFilter() = 0;
    virtual void ClearWorkFilesCommand() = 0;
    virtual void ExploreWorkFiles() = 0;
    virtual void WorkWithLatestCommand() = 0;
    virtual void EditDocument() = 0;
    virtual void ViewDocument() = 0;
    virtual void CompareChanges() = 0;
    virtual void EditDocumentProperties(int mode) = 0;
    virtual void EditDocumentShareListCommand() = 0;
    virtual void EditDocumentVersions() = 0;
    virtual void ShowAudit() = 0;
    virtual void CopyDocumentsCommand() = 0;
    virtual void MoveDocumentsCommand() = 0;
    virtual void ExportCommand() = 0;
    virtual void ArchiveCommand() = 0;
    virtual void ImportFilesCommand() = 0;
    virtual void ImportDirectoryCommand() = 0;
    virtual void CreateDocWizard(const QString& template_path) = 0;
    virtual void JumpToFolder(const QStringList& folders) = 0;
    // Moves every document of the folder at old_path (and below) to
    // new_path, empty: proposed as old_path.
    virtual void MoveFolderToFolder(const QStringList& new_path, const QStringList& old_path) = 0;
    // True when the user chose to deal with new work files first.
    virtual bool DetectNewWorkFiles(bool flag, bool second_flag) = 0;
    // Opens dropped or handed-over files as new documents.
    virtual void ImportFiles(const QStringList& paths) = 0;

    // --- steps of queued actions ---
    virtual bool ApplyPrivateDataChanges(Action& action) = 0;
    virtual void DisplayDocument(std::int64_t id) = 0;
    // The same for each of the documents, in one walk: the rows that leave
    // the list go together and the list is sorted once. This default calls
    // DisplayDocument for each.
    virtual void DisplayDocuments(const Ids& ids)
    {
        for (const std::int64_t id : ids)
            DisplayDocument(id);
    }
    virtual void UpdateDocumentRows(const Ids& ids) = 0;
    virtual void RefreshDocumentRow(std::int64_t id) = 0;
    virtual void EmailDocuments(const Ids& ids) = 0;
    virtual void CopyNextFile(std::int64_t job_id, bool flag) = 0;
    // The next file of a batch import, under the owner of the upload that ended.
    virtual void ImportNextFile(std::int64_t iterator_id, std::uint32_t owner_id) = 0;
    virtual void CreateWelcomeDocument() = 0;
    virtual void CreateFolderDocument(Action& action) = 0;
    virtual int ConvertActionTypeToPropertiesMode(int action_type) const = 0;
    virtual int ConvertPropertiesModeToActionType(int mode) const = 0;
    virtual void ExcludeActiveUploadFiles(QStringList& paths) = 0;
    virtual bool CanOpenFile(const QString& path) = 0;
    // The same, telling the user why the file must be closed; an area that
    // shows no reason answers as CanOpenFile.
    virtual bool CanOpenFileWithReason(const QString& path, const QString& /*reason*/)
    {
        return CanOpenFile(path);
    }

    // --- responses and notifications ---
    virtual void ServerResponseCreateSuccess(Action& action) = 0;
    virtual void ServerResponseDownloadDequeue(Action& action) = 0;
    virtual void ServerResponseDownloadAbort(Action& action) = 0;
    virtual void ServerResponseObjectsLocked(const Ids& ids, bool lock_flag) = 0;
    virtual void ServerResponseObjectsUnlocked(Action& action) = 0;
    virtual void ServerResponseObjectsModified(Action& action) = 0;
    virtual void ServerResponseObjectsDeleted(const Ids& ids) = 0;
    virtual void ServerResponseUploadDequeue(Action& action) = 0;
    virtual void ServerResponseUploadProgress(std::int64_t id, std::uint32_t version, double progress) = 0;
    // source_cut: the upload read its file to an end before the length it
    // reads (the file was cut while it was read).
    virtual void ServerResponseUploadAborted(std::int64_t id, bool source_cut) = 0;
    virtual void ServerNotificationLockOverridden(std::int64_t id, const QString& user_name) = 0;
    virtual void ServerNotificationObjectsDeleted(const Ids& ids, const QString& user_name) = 0;
    virtual void ServerNotificationUploadProgressCheck(std::int64_t id, double progress) = 0;

    // --- commands of the main window's menus ---
    virtual void CreateFolderDocument() = 0;
    // The new-document wizard with a proposed name and template (either may be empty).
    virtual void CreateDocWizard(const QString& proposed_name, const QString& template_path) = 0;
    // A finished chat's transcript as a document of the user; true when
    // its create request was queued.
    virtual bool CreateChatLogDoc(const ChatLogRecord& chat) = 0;
    // The messages area's archive file as a document of the user; true when
    // its create request was queued.
    virtual bool CreateMessageArchive(const QString& archive_file) = 0;
    virtual void ShowAudit(std::int64_t id) = 0;
    // Exports the selected documents.
    virtual void ExportCommandIDs() = 0;
    virtual void ImportDirectory(const QString& path) = 0;
    virtual void JumpToFolder() = 0;
    // The documents this user holds checked out on this machine (the
    // locked-by-me filter, less those no longer locked here).
    virtual void GetLocallyLockedDocumentIDs(Ids& ids) = 0;

    // --- the copy to and from another running client ---
    // Writes the package of the mode's documents (0 the selected rows, 1 the
    // selected folder, 2 all) into the folder; done is set only when every
    // file was written. True when downloads were queued instead.
    virtual bool DoInterOfficeCopySend(std::uint32_t mode, const QString& folder, bool& done) = 0;
    // Starts the copy of a package that was moved into this folder of the
    // user's copy folder; true when the copy job started.
    virtual bool ReceiveInterOfficeCopy(const QString& package_folder) = 0;
    // The files of the package in the folder, relative with '/':
    // "documents.dat", then every version file it names. False when
    // "documents.dat" does not load or fails its checks.
    virtual bool PackageFiles(const QString& folder, QStringList& relative_paths) = 0;
};

} // namespace vc::shell
