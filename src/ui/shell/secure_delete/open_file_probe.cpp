/*
 * Finds out whether a file can be opened now and whether another process holds it. Take walks
 * /proc and collects the device and inode of the regular files behind other processes'
 * descriptors. ProbeOpenFile opens the path first and takes the identity from the descriptor, so
 * its lock and its lookup in the caller's snapshot concern the very file it opened, even if the
 * name changes meanwhile.
 */
#include "ui/shell/secure_delete/open_file_probe.h"

#include "platform/vc_unique_fd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::shell {

namespace {

struct DirCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Accepts a name only when it is a positive number to its last character: "1234" gives 1234, while
// "self" and "12a" are refused.
bool IsProcessId(const char* name, pid_t& pid)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(name, &end, 10);
    if (errno != 0 || end == name || *end != '\0' || value <= 0)
        return false;
    pid = static_cast<pid_t>(value);
    return true;
}

void AddOpenFilesOf(int proc_fd, const char* pid_name, OpenFilesSnapshot& snapshot)
{
    const std::string fd_folder = std::string(pid_name) + "/fd";
    const int folder_fd = openat(proc_fd, fd_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0)
        return; // another user's process, or it ended meanwhile
    DirHandle dir(fdopendir(folder_fd));
    if (!dir) {
        // fdopendir takes over the descriptor only when it succeeds, so it is closed by hand here;
        // afterwards closedir closes it.
        close(folder_fd);
        return;
    }
    while (const dirent* entry = readdir(dir.get())) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat status
        {
        };
        // Follows the descriptor's link to the open file itself.
        if (fstatat(dirfd(dir.get()), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode))
            snapshot.Add(status.st_dev, status.st_ino);
    }
}

ProbeOutcome OutcomeOfOpenError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ProbeOutcome::NotFound;
    case EACCES:
    case EPERM:
        return ProbeOutcome::AccessDenied;
    // A program that is being run cannot be opened for writing, which counts as use by another
    // process.
    case ETXTBSY:
        return ProbeOutcome::InUse;
    default:
        return ProbeOutcome::Other;
    }
}

} // namespace

OpenFilesSnapshot OpenFilesSnapshot::Take()
{
    OpenFilesSnapshot snapshot;
    const int proc_fd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc_fd < 0)
        return snapshot;
    DirHandle dir(fdopendir(proc_fd));
    if (!dir) {
        close(proc_fd);
        return snapshot;
    }
    const pid_t self = getpid();
    while (const dirent* entry = readdir(dir.get())) {
        pid_t pid = 0;
        // This process is left out, or files it holds open itself would read as in use.
        if (IsProcessId(entry->d_name, pid) && pid != self)
            AddOpenFilesOf(dirfd(dir.get()), entry->d_name, snapshot);
    }
    return snapshot;
}

void OpenFilesSnapshot::Add(dev_t device, ino_t inode)
{
    held_.insert(Key{static_cast<std::uint64_t>(device), static_cast<std::uint64_t>(inode)});
}

bool OpenFilesSnapshot::IsHeld(dev_t device, ino_t inode) const
{
    return held_.count(Key{static_cast<std::uint64_t>(device), static_cast<std::uint64_t>(inode)}) != 0;
}

ProbeResult ProbeOpenFile(const std::string& path, ProbeMode mode, const OpenFilesSnapshot& others)
{
    if (path.empty())
        return {ProbeOutcome::NotFound, ENOENT};
    const int access = mode == ProbeMode::Write ? O_WRONLY : O_RDONLY;
    // O_NONBLOCK: a pipe standing where a file should be must not hang the probe.
    const vc::platform::UniqueFd file(
        open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        const int error = errno;
        return {OutcomeOfOpenError(error), error};
    }
    struct stat status
    {
    };
    if (fstat(file.get(), &status) != 0)
        return {ProbeOutcome::Other, errno};
    // The open succeeds for folders and pipes too, so the type is checked on the descriptor.
    if (!S_ISREG(status.st_mode))
        return {ProbeOutcome::Other, S_ISDIR(status.st_mode) ? EISDIR : EINVAL};
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting. The lock taken here
    // goes when the descriptor closes on return.
    if (mode == ProbeMode::Exclusive && flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        return {error == EWOULDBLOCK ? ProbeOutcome::InUse : ProbeOutcome::Other,
                error == EWOULDBLOCK ? 0 : error};
    }
    if (others.IsHeld(status.st_dev, status.st_ino))
        return {ProbeOutcome::InUse, 0};
    return {ProbeOutcome::Free, 0};
}

} // namespace vc::shell
