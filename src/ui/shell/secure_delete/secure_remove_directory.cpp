/*
 * Removes a tree made up of folders alone, in two walks. The first looks at the whole tree without
 * changing it and gives up at the first entry that is no real folder; the second lists each folder
 * afresh, deals with its children, then wipes its name and removes it. Both walks use the same
 * listing, so they judge entries by the same test.
 */
#include "ui/shell/secure_delete/secure_remove_directory.h"

#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/shell/secure_delete/wipe_file_name.h"

#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vc::shell {

namespace {

const char kNotEmpty[] = "SecureRemoveDirectory: directory is not empty";

struct RemovedDirCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};

bool IsRealFolderToRemove(const std::string& path)
{
    struct stat status
    {
    };
    // lstat looks at the link itself, so a link to a folder fails S_ISDIR and is not walked into.
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The sub-folders of the folder, or false when anything else is in it.
bool ListOnlyFolders(const std::string& folder, std::vector<std::string>& folders)
{
    const std::unique_ptr<DIR, RemovedDirCloser> dir(opendir(folder.c_str()));
    if (!dir)
        return false;
    while (const dirent* entry = readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        std::string path = folder + "/" + entry->d_name;
        if (!IsRealFolderToRemove(path))
            return false;
        folders.push_back(std::move(path));
    }
    return true;
}

bool HoldsOnlyFolders(const std::string& folder)
{
    std::vector<std::string> folders;
    if (!ListOnlyFolders(folder, folders))
        return false;
    for (const std::string& child : folders)
        if (!HoldsOnlyFolders(child))
            return false;
    return true;
}

bool RemoveTree(SecureWipePRNG& generator, const std::string& folder)
{
    // The listing is complete and its stream closed before a child is renamed, so no rename
    // disturbs a running readdir.
    std::vector<std::string> folders;
    // Something arrived since the tree was looked at: leave it be.
    if (!ListOnlyFolders(folder, folders)) {
        LogMessage(kNotEmpty);
        return false;
    }
    // A sub-folder that stays makes this folder's removal fail below.
    for (const std::string& child : folders)
        RemoveTree(generator, child);
    std::string renamed;
    if (!WipeFileName(folder, generator, renamed))
        return false;
    // The folder now goes by its random name, and a refused rmdir leaves it under that name.
    if (rmdir(renamed.c_str()) != 0) {
        LogMessageFormat("SecureRemoveDirectory: RemoveDirectory failed (%s)", GetLastErrorText().c_str());
        return false;
    }
    // WipeFileName synced the renames; this flushes the removal itself.
    SyncFolder(FolderOfPath(renamed));
    return true;
}

} // namespace

bool SecureRemoveDirectory(SecureWipePRNG& generator, const std::string& folder)
{
    std::string path = folder;
    // A trailing '/' would make lstat follow a link, and would leave WipeFileName an empty last
    // component, which is fatal.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty() || path == "/" || !IsRealFolderToRemove(path))
        return false;
    if (!HoldsOnlyFolders(path)) {
        LogMessage(kNotEmpty);
        return false;
    }
    return RemoveTree(generator, path);
}

} // namespace vc::shell
