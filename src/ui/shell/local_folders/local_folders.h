#pragma once
// The signed-in user's own folders below the data directory, and the work
// the shell does in them (CCentralInterface's folder operations):
//
//   <data directory>/<user> - <office>/        user root
//                                     temp/    short-lived clear copies
//                                     work/    working copies of documents
//                                     copy/    outgoing inter-office copies
//                                     wipe/    files waiting to be wiped
//
// Paths end in "/". Folders are made 0700 with their missing parents when
// asked for. Everything runs on the user-interface thread.
//
// Refusals (the cause is outside the program: the disk, the permissions, a
// name from another user) never end the process: a folder that cannot be
// made shows its message box and the getter answers an empty path; a
// refused name fails the call. Fatal, as broken invariants of the caller: a
// root asked for without data directory, user or office, and a folder to
// empty or test that is a drive root or not inside the data directory.
//
// The walks never follow a symbolic link: a link found in a folder being
// emptied is removed as itself, never its target; only regular files and
// folders are touched otherwise.
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/shell/local_folders/folder_session.h"
#include "ui/shell/local_folders/folder_texts.h"
#include "ui/shell/ports/documents_area.h"
#include "ui/shell/ports/local_folders_port.h"
#include "ui/shell/ports/secure_delete_dialogs.h"
#include "ui/shell/ports/secure_deleter.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace vc::shell {

class OpenFilesLook;
class OpenFilesSnapshot;

struct LocalFoldersPorts
{
    FolderSession& session;
    // Active uploads, and files the user must close before they go.
    DocumentsArea& documents;
    SecureDeleter& deleter;
    SecureDeleteDialogs& dialogs;
    Prompter& prompter;
    WaitIndicator& waits;
};

class LocalFolders final : public LocalFoldersPort
{
public:
    // The number part of a unique sub-folder's name; tests give their own.
    using NumberSource = std::function<std::uint32_t()>;

    explicit LocalFolders(const LocalFoldersPorts& ports, NumberSource numbers = {});

    // --- the folders ---
    QString GetUserRootFolder(bool create) override;
    QString GetTempFolder(bool create);
    QString GetWorkingFolder(bool create) override;
    QString GetCopyFolder(bool create);
    QString GetSecureDeleteTempFolder() override;
    // A new, empty folder "TEMP%8x/" in the temporary folder, or "COPY%8x/"
    // in the copy folder; made with mkdir and a fresh number while the name
    // is taken, so two clients never share one.
    QString MakeUniqueTempSubdir();
    QString MakeUniqueCopySubdir();
    // A path in the temporary folder (below the sub-folders, made) naming
    // no existing entry: prefix + file name, with "(n)" before the last dot
    // (or at the end) from the second try on. Every name must be a safe
    // single path component; the file itself is not made.
    QString CreateTempFileName(const QString& file_name, const QStringList& subfolders = {},
                               const QString& prefix = {});

    // --- probes: can the file be opened so right now; closed at once ---
    // On false, error (when given) receives the errno value of the failing
    // step, 0 when another process holds the file. Without a look each
    // probe looks at the other processes' files afresh; a batch of probes
    // shares its look (open_files_look.h).
    static bool CanOpenFileExclusive(const QString& path, int* error = nullptr,
                                     OpenFilesLook* look = nullptr);
    static bool CanOpenFileRead(const QString& path, int* error = nullptr, OpenFilesLook* look = nullptr);
    static bool CanOpenFileWrite(const QString& path, int* error = nullptr, OpenFilesLook* look = nullptr);
    // Every file below the folder, but those of active uploads, can be
    // opened exclusively (one look at the other processes' files).
    bool AllTempFilesDeletable(const QString& folder);
    // True without data directory (or user); else the temporary and working folders.
    bool AreLocalFilesDeletable();

    // --- deletion ---
    // Securely deletes every file below the folder and removes its folders.
    void DeleteAllTempFiles(const QString& folder);
    void CleanTempFolder() override;
    bool RemoveEmptyFolders(const QString& folder) override;
    // The same walk for the root of an imported directory, which lies
    // anywhere the user chose: every folder without a file below it goes,
    // bottom up, never through a link (a link keeps its folder). Refuses an
    // empty path, a root that is a link, "/" and the home folder. True when
    // the root itself went.
    bool RemoveEmptyImportFolders(const QString& root);
    // Asks first when told to; true when every file that still exists went
    // into the secure-delete queue. A file another program holds open is
    // offered to the user to close.
    bool DeleteFilesSecurely(const QStringList& files, bool ask);
    bool SecureDeleteFile(const QString& path, bool ask);

    // Every user name of the local database while the window's and the
    // engine's sessions agree on online or offline; none otherwise.
    void GetUserNames(QStringList& names);

private:
    QString DataDirectory() const;
    // A data directory, a user and an office: a session whose folders the
    // session-end work may clean (it does nothing without one).
    bool HasUserFolders() const;
    QString SubFolder(const char* name, LocalFolderKind kind, bool create);
    // Makes the folder (and the root above it); empty after the message box.
    bool MakeFolder(LocalFolderKind kind, const QString& path, int* error = nullptr);
    QString MakeUniqueSubdir(const QString& parent, const char* prefix, const char* failure_text,
                             const char* function);
    bool AllDeletable(const QString& folder, const OpenFilesSnapshot& others);
    void DeleteTree(const std::string& folder);
    bool RemoveIfEmpty(const std::string& folder);
    void ShowMessage(const QString& text);

    LocalFoldersPorts ports_;
    NumberSource numbers_;
};

// True when an entry of that name exists (a link counts, dangling or not);
// full_path, when given, receives its absolute path.
bool FileExistsByFind(const QString& path, QString* full_path = nullptr);

} // namespace vc::shell
