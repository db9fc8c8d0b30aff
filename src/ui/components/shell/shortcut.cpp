/*
 * Makes a symbolic link under a random temporary name and renames it over the wanted path, so that
 * path never lacks an entry in between.
 */
#include "ui/components/shell/shortcut.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

int CreateShortcut(const std::string& target, const std::string& shortcut, const std::string& /*description*/,
                   const std::string& /*icon_file*/, int /*icon_index*/)
{
    if (target.empty() || shortcut.empty())
        return -EINVAL;
    struct stat existing
    {
    };
    // lstat looks at the entry itself, so a link that points to a folder is replaced like other
    // links.
    if (lstat(shortcut.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return -EISDIR;
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temporary = shortcut + ".vc-link-" + std::to_string(random());
        if (symlink(target.c_str(), temporary.c_str()) != 0) {
            // The random name is taken; another is tried, up to 16 times.
            if (errno == EEXIST)
                continue;
            return -errno;
        }
        // rename replaces a file or link, and refuses a folder that appeared meanwhile.
        if (std::rename(temporary.c_str(), shortcut.c_str()) != 0) {
            // Kept because unlink may change errno.
            const int error = errno;
            unlink(temporary.c_str());
            return -error;
        }
        return 0;
    }
    return -EEXIST;
}
