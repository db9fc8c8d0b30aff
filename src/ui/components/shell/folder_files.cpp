/*
 * Walks a folder depth first through open directory descriptors and appends the paths of regular
 * files to the caller's list. Below the top folder the path text serves only the result: entries
 * are examined and opened relative to their parent's descriptor.
 */
#include "ui/components/shell/folder_files.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DirCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};

// Takes ownership of folder_fd.
void ListFolder(int folder_fd, const std::string& folder, bool recurse, std::vector<std::string>& files)
{
    DIR* raw = fdopendir(folder_fd);
    if (raw == nullptr) {
        // A failed fdopendir leaves the descriptor with the caller; after success the stream owns
        // it and closedir closes it.
        close(folder_fd);
        return;
    }
    const std::unique_ptr<DIR, DirCloser> dir(raw);
    const int dir_fd = dirfd(raw);
    while (const dirent* entry = readdir(raw)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat status
        {
        };
        if (fstatat(dir_fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const std::string path = folder + name;
        if (S_ISREG(status.st_mode)) {
            files.push_back(path);
        } else if (S_ISDIR(status.st_mode) && recurse) {
            // The parent's stream stays open during the recursion, so the walk holds one
            // descriptor for each level of depth.
            const int child = openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                ListFolder(child, path + "/", recurse, files);
        }
    }
}

} // namespace

void GetFolderFiles(const std::string& folder, bool recurse, std::vector<std::string>& files)
{
    if (folder.empty())
        return;
    // The folder itself is the caller's choice and may be reached through a link.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Names are appended directly to this prefix, so "/a" and "/a/" must both arrive as "/a/".
    ListFolder(fd, folder.back() == '/' ? folder : folder + "/", recurse, files);
}
