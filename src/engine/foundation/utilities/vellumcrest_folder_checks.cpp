#include "engine/foundation/utilities/vellumcrest_folder_checks.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace {

// With POSIX ACLs the group bits show the mask, so a named user or group
// granted write access also shows here as group-writable.
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

// Adds the folders above an absolute path that out does not hold yet,
// nearest first, up to "/"; a relative path has none of its own.
void add_folders_above(const std::string& path, std::vector<std::string>& out)
{
    if (path.empty() || path.front() != '/')
        return;
    std::string folder = path;
    while (folder != "/") {
        folder.erase(folder.find_last_of('/'));
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (folder.empty())
            folder = "/";
        if (std::find(out.begin(), out.end(), folder) == out.end())
            out.push_back(folder);
    }
}

// Whoever may write to a folder above may rename the entry below it and put
// another in its place, unless the folder is sticky (like /tmp): there only
// an entry's owner, the folder's owner or root may rename it, and every
// entry on the way is checked for its owner in turn.
bool is_safe_parent(const std::string& folder, vc::platform::FolderProbe& probe)
{
    vc::platform::FolderFacts facts;
    if (probe.describe(folder, facts) != 0 || !facts.is_directory)
        return false;
    const bool trusted_owner = facts.owner == probe.current_user() || facts.owner == 0;
    const bool renames_guarded =
        (facts.permissions & kWritableByOthers) == 0 || (facts.permissions & S_ISVTX);
    return trusted_owner && renames_guarded;
}

bool is_on_removable_disk(const vc::platform::FolderFacts& facts, const std::string& sysfs_root)
{
    bool removable = false;
    return vc::platform::read_removable_flag(sysfs_root, facts.device, removable) == 0 && removable;
}

} // namespace

bool IsSecureDatabaseLocation(const std::string& path, vc::platform::FolderProbe& probe,
                              const std::string& sysfs_root)
{
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (!VerifyDirectory(folder, false))
        return false;
    vc::platform::FolderFacts facts;
    if (probe.describe(folder, facts) != 0 || !facts.is_directory)
        return false;
    if (!vc::platform::is_local_posix_file_system(facts.file_system) || facts.owner != probe.current_user() ||
        (facts.permissions & kWritableByOthers) != 0 || is_on_removable_disk(facts, sysfs_root))
        return false;
    std::string resolved;
    if (probe.resolve(folder, resolved) != 0)
        return false;
    std::vector<std::string> parents;
    add_folders_above(folder, parents);
    add_folders_above(resolved, parents);
    for (const std::string& parent : parents)
        if (!is_safe_parent(parent, probe))
            return false;
    return true;
}

bool UseEncryptedFileSystem(const std::string& path)
{
    LogMessageFormat(
        "UseEncryptedFileSystem: no per-folder encryption on this platform, \"%s\" left as it is",
        path.c_str());
    return true;
}
