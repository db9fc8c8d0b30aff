#include "ui/shell/secure_delete/secure_remove_directory.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/shell/secure_delete/random_rename.h"
#include "ui/shell/secure_delete/wipe_random.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace vc::shell {

namespace {

constexpr int kRenames = 3;
constexpr int kNameAttempts = 16;
constexpr std::size_t kWipeNameLength = 12;

struct DirCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool IsRealFolder(const std::string& path)
{
    struct stat status
    {
    };
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The sub-folders of the folder, or false when anything else is in it.
bool ListOnlyFolders(const std::string& folder, std::vector<std::string>& folders)
{
    const std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir)
        return false;
    while (const dirent* entry = readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const std::string path = folder + "/" + entry->d_name;
        if (!IsRealFolder(path))
            return false;
        folders.push_back(path);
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

// The folder's path after the renames (its old path when a rename failed).
std::string RenameAway(WipeRandom& random, const std::string& folder)
{
    const std::size_t slash = folder.find_last_of('/');
    const std::string parent = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    std::string current = folder;
    for (int rename = 0; rename < kRenames; ++rename) {
        std::string moved;
        if (RenameToRandomName(current, parent, kWipeNameLength, std::string(), kNameAttempts, random,
                               moved) == 0)
            current = std::move(moved);
    }
    return current;
}

bool RemoveTree(WipeRandom& random, const std::string& folder)
{
    std::vector<std::string> folders;
    if (!ListOnlyFolders(folder, folders))
        return false;
    for (const std::string& child : folders)
        if (!RemoveTree(random, child))
            return false;
    const std::string renamed = RenameAway(random, folder);
    if (rmdir(renamed.c_str()) != 0) {
        LogMessageFormat("SecureRemoveDirectory: RemoveDirectory failed (%s)", std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

bool SecureRemoveDirectory(WipeRandom& random, const std::string& folder)
{
    const std::string path = WithoutTrailingSlashes(folder);
    if (path.empty() || path == "/" || !IsRealFolder(path))
        return false;
    if (!HoldsOnlyFolders(path)) {
        LogMessage("SecureRemoveDirectory: directory is not empty");
        return false;
    }
    return RemoveTree(random, path);
}

} // namespace vc::shell
