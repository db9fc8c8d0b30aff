/*
 * Sorts a folder path into one of five places before the shell empties anything there. The path is
 * first judged as it stands, so that a link or a file is turned away, and only then resolved with
 * realpath and compared with the root, the home folder and the data directory.
 */
#include "ui/shell/local_folders/folder_place.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::shell {

namespace {

std::string Canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string CanonicalHomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    return home != nullptr ? Canonical(home) : std::string();
}

FolderPlace PlaceOfFolder(const std::string& data_directory, const std::string& folder)
{
    // lstat follows a link whose path ends in "/", so "/data/x/" has to be tested as "/data/x".
    const std::string path = WithoutTrailingSlashes(folder);
    if (path.empty() || path == "/")
        return FolderPlace::DriveRoot;
    struct stat status
    {
    };
    if (lstat(path.c_str(), &status) != 0)
        return FolderPlace::Missing;
    if (!S_ISDIR(status.st_mode))
        return FolderPlace::NotFolder;
    const std::string canonical = Canonical(path);
    if (canonical.empty())
        return FolderPlace::Missing;
    if (canonical == "/" || canonical == CanonicalHomeFolder())
        return FolderPlace::DriveRoot;
    std::string data = Canonical(WithoutTrailingSlashes(data_directory));
    if (data.empty())
        return FolderPlace::Outside;
    // With "/data/" (6 characters), "/data/x" matches and is Inside, while "/data" itself is too
    // short and is Outside.
    if (data.back() != '/')
        data += '/';
    return canonical.size() > data.size() && canonical.compare(0, data.size(), data) == 0
               ? FolderPlace::Inside
               : FolderPlace::Outside;
}

} // namespace vc::shell
