// The probes and the secure deletion of the local folders.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/shell/folder_files.h"
#include "ui/shell/local_folders/folder_place.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/secure_delete/open_file_probe.h"
#include "ui/shell/secure_delete/open_files_look.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vc::shell {

namespace {

struct DirCloser
{
    // unique_ptr calls this only for a non-null pointer, so a failed opendir never reaches
    // closedir.
    void operator()(DIR* dir) const { closedir(dir); }
};

// Other takes in sockets, pipes and devices. Link is told apart from File because lstat looks at
// the entry itself, whatever it points to.
enum class EntryKind { Folder, File, Link, Other, Gone };

EntryKind KindOf(const std::string& path)
{
    struct stat status
    {
    };
    if (lstat(path.c_str(), &status) != 0)
        return EntryKind::Gone;
    if (S_ISDIR(status.st_mode))
        return EntryKind::Folder;
    if (S_ISREG(status.st_mode))
        return EntryKind::File;
    return S_ISLNK(status.st_mode) ? EntryKind::Link : EntryKind::Other;
}

// The entries of the folder (its path ends in "/"), without "." and "..".
std::vector<std::string> EntriesOf(const std::string& folder)
{
    std::vector<std::string> entries;
    const std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir)
        return entries;
    // The list is complete and the directory closed before a caller acts on it. Removing entries
    // therefore cannot disturb readdir, and a deep walk does not hold one open directory per
    // level. The names are joined directly to the folder, which is why it must end in "/".
    while (const dirent* entry = readdir(dir.get()))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries.push_back(folder + entry->d_name);
    return entries;
}

std::string AsFolder(const QString& path)
{
    std::string folder = path.toStdString();
    // An empty path stays empty; adding the slash would turn it into "/", the file system root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

ProbeResult Probe(const QString& path, ProbeMode mode, OpenFilesLook* look)
{
    if (look != nullptr)
        return ProbeOpenFile(path.toStdString(), mode, look->Current());
    return ProbeOpenFile(path.toStdString(), mode, OpenFilesSnapshot::Take());
}

bool ProbeLogged(const QString& path, ProbeMode mode, const char* function, int* error, OpenFilesLook* look)
{
    const ProbeResult result = Probe(path, mode, look);
    // Written for a free file as well, so the caller's variable is set whatever the answer is.
    if (error != nullptr)
        *error = result.error;
    if (result.outcome == ProbeOutcome::Free)
        return true;
    // The outcome worth logging depends on the mode: Other for an exclusive probe, NotFound for
    // reading or writing. The remaining outcomes give false without a log line.
    const bool unexpected = mode == ProbeMode::Exclusive ? result.outcome == ProbeOutcome::Other
                                                         : result.outcome == ProbeOutcome::NotFound;
    if (unexpected)
        LogMessageFormat("%s - CFile::Open returned unexpected error", function);
    return false;
}

} // namespace

bool LocalFolders::CanOpenFileExclusive(const QString& path, int* error, OpenFilesLook* look)
{
    return ProbeLogged(path, ProbeMode::Exclusive, "CCentralInterface::CanOpenFileExclusive", error, look);
}

bool LocalFolders::CanOpenFileRead(const QString& path, int* error, OpenFilesLook* look)
{
    return ProbeLogged(path, ProbeMode::Read, "CCentralInterface::CanOpenFileRead", error, look);
}

bool LocalFolders::CanOpenFileWrite(const QString& path, int* error, OpenFilesLook* look)
{
    return ProbeLogged(path, ProbeMode::Write, "CCentralInterface::CanOpenFileWrite", error, look);
}

bool LocalFolders::AllDeletable(const QString& folder, const OpenFilesSnapshot& others)
{
    const QString data_directory = DataDirectory();
    if (data_directory.isEmpty())
        VC_FATAL("CCentralInterface::AllTempFilesDeletable");
    // A missing folder has nothing that could block its deletion, so it passes. A link or a file
    // in its place is refused, because its contents are not the user's folder.
    switch (PlaceOfFolder(data_directory.toStdString(), folder.toStdString())) {
    case FolderPlace::Inside:
        break;
    case FolderPlace::Missing:
        return true;
    case FolderPlace::NotFolder:
        LogMessage("CCentralInterface::AllTempFilesDeletable - the folder is a link or a file");
        return false;
    case FolderPlace::Outside:
    case FolderPlace::DriveRoot:
        VC_FATAL("CCentralInterface::AllTempFilesDeletable");
    }
    std::vector<std::string> found;
    GetFolderFiles(folder.toStdString(), true, found);
    QStringList files;
    files.reserve(static_cast<qsizetype>(found.size()));
    for (const std::string& file : found)
        files.append(QString::fromStdString(file));
    // Uploads leave the list before the probing, since a file still being sent would otherwise
    // make the answer false.
    ports_.documents.ExcludeActiveUploadFiles(files);
    for (const QString& file : files) {
        const ProbeResult result = ProbeOpenFile(file.toStdString(), ProbeMode::Exclusive, others);
        if (result.outcome == ProbeOutcome::Free)
            continue;
        // A file in use is an ordinary answer and is not logged. Whatever the outcome, the first
        // file that is not Free settles the result and the rest go unprobed.
        if (result.outcome == ProbeOutcome::Other)
            LogMessage("CCentralInterface::CanOpenFileExclusive - CFile::Open returned unexpected error");
        return false;
    }
    return true;
}

bool LocalFolders::AllTempFilesDeletable(const QString& folder)
{
    return AllDeletable(folder, OpenFilesSnapshot::Take());
}

bool LocalFolders::AreLocalFilesDeletable()
{
    // Without these folders nothing can hold the session back. The test also keeps the getters
    // below from their fatal error.
    if (!HasUserFolders())
        return true;
    // A folder that cannot be made holds nothing to keep the session.
    const QString temp_folder = GetTempFolder(true);
    const QString working_folder = GetWorkingFolder(true);
    // One snapshot serves both folders, so they are judged against the same moment.
    const OpenFilesSnapshot others = OpenFilesSnapshot::Take();
    // A blocked file in the temporary folder already decides the answer, and the working folder is
    // then not probed.
    return (temp_folder.isEmpty() || AllDeletable(temp_folder, others)) &&
           (working_folder.isEmpty() || AllDeletable(working_folder, others));
}

void LocalFolders::DeleteAllTempFiles(const QString& folder)
{
    const WaitCursor wait(ports_.waits);
    const QString data_directory = DataDirectory();
    const FolderPlace place = PlaceOfFolder(data_directory.toStdString(), folder.toStdString());
    // Tested before the empty data directory, so that "/" gets its own text even when there is no
    // data directory.
    if (place == FolderPlace::DriveRoot)
        VC_FATAL_TEXT("CCentralInterface::DeleteAllTempFiles", "path is drive root");
    // PlaceOfFolder can answer Missing or NotFolder before it looks at the data directory. An
    // empty one therefore needs its own test here, or those answers would let it pass.
    if (data_directory.isEmpty() || place == FolderPlace::Outside)
        VC_FATAL("CCentralInterface::DeleteAllTempFiles");
    if (place == FolderPlace::NotFolder) {
        LogMessage("CCentralInterface::DeleteAllTempFiles - the folder is a link or a file; left alone");
        return;
    }
    // Missing falls through: there is nothing to delete, and that is no error.
    if (place == FolderPlace::Inside)
        DeleteTree(AsFolder(folder));
}

// Works depth first: each sub-folder is emptied and handed over for removal inside the loop, while
// the files of this level are gathered and queued as one batch after it.
void LocalFolders::DeleteTree(const std::string& folder)
{
    QStringList files;
    for (const std::string& entry : EntriesOf(folder)) {
        switch (KindOf(entry)) {
        case EntryKind::Folder:
            // The slash is needed because EntriesOf joins names straight onto the path.
            DeleteTree(entry + "/");
            break;
        case EntryKind::File:
        case EntryKind::Link:
            files.append(QString::fromStdString(entry));
            break;
        case EntryKind::Other:
            LogMessageFormat("CCentralInterface::DeleteAllTempFiles - left alone: %s", entry.c_str());
            break;
        case EntryKind::Gone:
            break;
        }
    }
    // No question is asked here, but a file that another program holds open can still bring up the
    // request to close it.
    if (!files.isEmpty())
        DeleteFilesSecurely(files, false);
    // Comes last, since before this point the folder still holds its own files.
    ports_.deleter.SecureRemoveDirectory(QString::fromStdString(folder));
}

void LocalFolders::CleanTempFolder()
{
    // GetTempFolder would end in the fatal error of GetUserRootFolder without a session.
    if (!HasUserFolders())
        return;
    const QString temp_folder = GetTempFolder(true);
    // The temporary folder itself is handed over for removal too, not just its contents; the next
    // GetTempFolder(true) makes it again when it is gone.
    if (!temp_folder.isEmpty())
        DeleteAllTempFiles(temp_folder);
}

bool LocalFolders::RemoveEmptyFolders(const QString& folder)
{
    if (folder.isEmpty() && !HasUserFolders())
        return false;
    // An empty argument stands for the user's root folder, asked for without making it.
    const QString start = folder.isEmpty() ? GetUserRootFolder(false) : folder;
    if (start.isEmpty())
        return false;
    const FolderPlace place = PlaceOfFolder(DataDirectory().toStdString(), start.toStdString());
    if (place == FolderPlace::Inside)
        return RemoveIfEmpty(AsFolder(start));
    // A folder that is missing, or not a folder, gives false without a log line.
    if (place == FolderPlace::Outside || place == FolderPlace::DriveRoot)
        LogMessage("CCentralInterface::RemoveEmptyFolders - the folder is not inside the data directory");
    return false;
}

bool LocalFolders::RemoveEmptyImportFolders(const QString& root)
{
    if (root.isEmpty() || KindOf(root.toStdString()) != EntryKind::Folder)
        return false;
    // Both sides are resolved, so "/tmp/.." is compared as "/" and refused. A home folder that
    // cannot be resolved is empty and matches nothing, because an empty canonical path is refused
    // first.
    const QString canonical = QFileInfo(root).canonicalFilePath();
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    if (canonical.isEmpty() || canonical == QStringLiteral("/") || canonical == home) {
        LogMessage(
            "CCentralInterface::RemoveEmptyFolders - the import folder is the root or the home folder");
        return false;
    }
    return RemoveIfEmpty(AsFolder(root));
}

// True only when the folder itself was removed. If "a/" holds an empty "b/" and a "c/" with one
// file, "b/" goes, "c/" answers false, and so "a/" stays.
bool LocalFolders::RemoveIfEmpty(const std::string& folder)
{
    bool empty = true;
    for (const std::string& entry : EntriesOf(folder)) {
        // Every file-free sub-tree goes, also beside one that holds a file.
        if (KindOf(entry) != EntryKind::Folder || !RemoveIfEmpty(entry + "/"))
            empty = false;
    }
    // Removal is tried only when nothing is left inside. If it fails, the false result keeps every
    // folder above as well.
    return empty && ports_.deleter.SecureRemoveDirectory(QString::fromStdString(folder));
}

bool LocalFolders::DeleteFilesSecurely(const QStringList& files, bool ask)
{
    if (files.isEmpty())
        return true;
    if (ask) {
        const QString text =
            QString::fromLatin1(kSecureDeleteQuestion)
                .arg(files.size() > 1 ? QStringLiteral("these files") : QStringLiteral("this file"));
        // 0 is the answer that goes ahead; any other leaves before a single file is queued.
        if (ports_.dialogs.ConfirmPaths(QString::fromLatin1(kSecureDeleteTitle), text, QString(), files,
                                        true) != 0)
            return false;
    }
    // Taken after the question, which may have stood open for a long time, and shared by all the
    // files.
    const OpenFilesSnapshot others = OpenFilesSnapshot::Take();
    bool all_queued = true;
    for (const QString& file : files) {
        const std::string path = file.toStdString();
        // Only a regular file is probed for use by others; a link goes straight to the queue.
        const EntryKind kind = KindOf(path);
        // A file that is already gone needs no deletion and does not spoil the result.
        if (kind == EntryKind::Gone)
            continue;
        // Linux moves a file that another program holds open; ask first.
        const bool in_use = kind == EntryKind::File &&
                            ProbeOpenFile(path, ProbeMode::Exclusive, others).outcome == ProbeOutcome::InUse;
        // A file in use skips this first try. One that is not in use but cannot be queued goes on
        // to the same request to close it.
        if (!in_use && ports_.deleter.EnqueueFile(file))
            continue;
        // The second try runs only if the documents area reports that the file can now be opened.
        if (ports_.documents.CanOpenFileWithReason(file, QString::fromLatin1(kCloseToSecureDelete)) &&
            ports_.deleter.EnqueueFile(file))
            continue;
        // Looked at again because the file may have vanished while the user was asked. A file that
        // remains makes the result false, but the loop still handles the others.
        if (KindOf(path) != EntryKind::Gone)
            all_queued = false;
    }
    return all_queued;
}

bool LocalFolders::SecureDeleteFile(const QString& path, bool ask)
{
    // A list of one, so the question reads "this file".
    return DeleteFilesSecurely(QStringList{path}, ask);
}

} // namespace vc::shell
