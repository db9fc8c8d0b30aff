#include "engine/foundation/utilities/vellumcrest_folder_checks.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"

#include <sys/stat.h>

bool IsSecureDatabaseLocation(const std::string& path, vc::platform::FolderProbe& probe)
{
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (!VerifyDirectory(folder, false))
        return false;
    vc::platform::FolderFacts facts;
    if (probe.describe(folder, facts) != 0 || !facts.is_directory)
        return false;
    // With POSIX ACLs the group bits show the mask, so a named user or group
    // granted write access also shows here as group-writable.
    constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;
    return vc::platform::is_local_posix_file_system(facts.file_system) &&
           facts.owner == probe.current_user() && (facts.permissions & kWritableByOthers) == 0;
}

bool UseEncryptedFileSystem(const std::string& path)
{
    LogMessageFormat(
        "UseEncryptedFileSystem: no per-folder encryption on this platform, \"%s\" left as it is",
        path.c_str());
    return true;
}
