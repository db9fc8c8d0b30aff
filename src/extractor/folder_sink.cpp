#include "extractor/folder_sink.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::extractor {
namespace {

constexpr char kTemporaryPrefix[] = ".vellumcrest-extract-";

// Overwrites an open file with zeros to its end.
void OverwriteWithZeros(int fd, off_t size)
{
    static const std::uint8_t zeros[16384] = {};
    for (off_t at = 0; at < size;) {
        const off_t left = size - at;
        const std::size_t piece =
            left < static_cast<off_t>(sizeof zeros) ? static_cast<std::size_t>(left) : sizeof zeros;
        const ssize_t wrote = pwrite(fd, zeros, piece, at);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        at += wrote;
    }
    fdatasync(fd);
}

// Overwrites a temporary of ours with zeros and removes it: it holds clear
// text. Only a regular file of this user with no other name is overwritten,
// and only such a file is removed: a link or another user's file is left.
void WipeAndRemove(int folder_fd, const char* name)
{
    const int fd = openat(folder_fd, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
        if (fd >= 0)
            close(fd);
        return;
    }
    if (status.st_nlink == 1)
        OverwriteWithZeros(fd, status.st_size);
    close(fd);
    unlinkat(folder_fd, name, 0);
}

// The digits of a decimal number without leading zeros at text, up to 10;
// 0 when there are none.
std::size_t DecimalLength(const char* text)
{
    std::size_t length = 0;
    while (length < 11 && text[length] >= '0' && text[length] <= '9')
        ++length;
    if (length == 0 || length > 10 || (length > 1 && text[0] == '0'))
        return 0;
    return length;
}

// True for a name this extractor gives its temporaries, with the process id
// it holds.
bool ParseTemporaryName(const char* name, long& pid)
{
    const std::size_t prefix = sizeof kTemporaryPrefix - 1;
    if (std::strncmp(name, kTemporaryPrefix, prefix) != 0)
        return false;
    const char* at = name + prefix;
    const std::size_t pid_length = DecimalLength(at);
    if (pid_length == 0 || at[pid_length] != '-')
        return false;
    const char* counter = at + pid_length + 1;
    const std::size_t counter_length = DecimalLength(counter);
    if (counter_length == 0 || counter[counter_length] != '\0')
        return false;
    pid = std::strtol(at, nullptr, 10);
    return pid > 0;
}

// Temporaries that a killed extractor left behind hold a whole clear file
// under a hidden name: they are wiped when their process is gone. One under
// this process's own id is as stale (ids come round again): when the folder
// is opened this process has made nothing in it yet.
void RemoveStaleTemporaries(int folder_fd)
{
    const int listing_fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listing_fd >= 0 ? fdopendir(listing_fd) : nullptr;
    if (listing == nullptr) {
        if (listing_fd >= 0)
            close(listing_fd);
        return;
    }
    while (const dirent* found = readdir(listing)) {
        long pid = 0;
        // No process has an id beyond the range of pid_t.
        if (ParseTemporaryName(found->d_name, pid) &&
            (pid > 0x7FFFFFFFL || pid == static_cast<long>(getpid()) ||
             (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)))
            WipeAndRemove(folder_fd, found->d_name);
    }
    closedir(listing);
}

ArchiveError Begin(void* context, const ArchiveEntry& entry)
{
    auto& sink = *static_cast<FolderSink*>(context);
    char name[256];
    if (entry.name.length >= sizeof name || !IsSafeEntryName(entry.name.bytes, entry.name.length))
        return ArchiveError::kInvalidData;
    std::memcpy(name, entry.name.bytes, entry.name.length);
    name[entry.name.length] = '\0';
    // A file given back under a temporary's name would be wiped by the next
    // run into the folder.
    long pid = 0;
    if (ParseTemporaryName(name, pid))
        return ArchiveError::kInvalidData;
    struct stat status;
    if (fstatat(sink.folder_fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0)
        return ArchiveError::kExists;
    // The files hold the archive's clear contents: for their owner alone.
    // Made without a name where the file system can, so that a kill leaves
    // nothing behind; else under a temporary name a later run wipes.
    sink.temporary_name[0] = '\0';
    sink.file_fd = openat(sink.folder_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (sink.file_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        std::snprintf(sink.temporary_name, sizeof sink.temporary_name, "%s%ld-%u", kTemporaryPrefix,
                      static_cast<long>(getpid()), sink.counter++);
        sink.file_fd = openat(sink.folder_fd, sink.temporary_name,
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (sink.file_fd < 0) {
        sink.last_errno = errno;
        return ArchiveError::kWriteFailed;
    }
    sink.entry = &entry;
    return ArchiveError::kNone;
}

bool Write(void* context, const std::uint8_t* bytes, std::size_t length)
{
    auto& sink = *static_cast<FolderSink*>(context);
    while (length > 0) {
        const ssize_t wrote = write(sink.file_fd, bytes, length);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            sink.last_errno = errno;
            return false;
        }
        bytes += wrote;
        length -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// Gives a file made without a name the entry's name; link, unlike rename,
// refuses to replace a file that appeared meanwhile. The descriptor's entry in
// /proc serves any user; AT_EMPTY_PATH needs a privilege.
int LinkUnnamed(int file_fd, int folder_fd, const char* name)
{
    char own[64];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", file_fd);
    if (linkat(AT_FDCWD, own, folder_fd, name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno == EEXIST)
        return EEXIST;
    return linkat(file_fd, "", folder_fd, name, AT_EMPTY_PATH) == 0 ? 0 : errno;
}

ArchiveError Finish(void* context, bool keep)
{
    auto& sink = *static_cast<FolderSink*>(context);
    const bool named = sink.temporary_name[0] != '\0';
    char name[256];
    std::memcpy(name, sink.entry->name.bytes, sink.entry->name.length);
    name[sink.entry->name.length] = '\0';
    ArchiveError result = ArchiveError::kNone;
    int link_error = 0;
    if (keep && !named)
        link_error = LinkUnnamed(sink.file_fd, sink.folder_fd, name);
    if (!named && (!keep || link_error != 0)) {
        // What was written goes with the descriptor; its blocks are zeroed first.
        struct stat status;
        if (fstat(sink.file_fd, &status) == 0)
            OverwriteWithZeros(sink.file_fd, status.st_size);
    }
    if (close(sink.file_fd) != 0 && keep) {
        sink.last_errno = errno;
        result = ArchiveError::kWriteFailed;
    }
    sink.file_fd = -1;
    if (keep && result == ArchiveError::kNone && named &&
        linkat(sink.folder_fd, sink.temporary_name, sink.folder_fd, name, 0) != 0)
        link_error = errno;
    if (keep && result == ArchiveError::kNone && link_error != 0) {
        sink.last_errno = link_error;
        result = link_error == EEXIST ? ArchiveError::kExists : ArchiveError::kWriteFailed;
    }
    // An unnamed file that was linked and then failed to close is removed
    // again under the entry's name: it may be incomplete.
    if (!named && keep && link_error == 0 && result != ArchiveError::kNone)
        WipeAndRemove(sink.folder_fd, name);
    // Once linked the clear contents live on under the entry's name; any
    // other way the temporary is all there is of them, and it is wiped.
    if (named) {
        if (keep && result == ArchiveError::kNone)
            unlinkat(sink.folder_fd, sink.temporary_name, 0);
        else
            WipeAndRemove(sink.folder_fd, sink.temporary_name);
    }
    sink.entry = nullptr;
    return result;
}

} // namespace

bool OpenFolderSink(const char* folder, FolderSink& sink)
{
    sink.folder_fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sink.folder_fd < 0)
        return false;
    RemoveStaleTemporaries(sink.folder_fd);
    return true;
}

void CloseFolderSink(FolderSink& sink)
{
    if (sink.file_fd >= 0)
        close(sink.file_fd);
    if (sink.folder_fd >= 0)
        close(sink.folder_fd);
    sink.file_fd = -1;
    sink.folder_fd = -1;
}

EntrySink MakeEntrySink(FolderSink& sink)
{
    EntrySink entry_sink;
    entry_sink.context = &sink;
    entry_sink.begin = &Begin;
    entry_sink.write = &Write;
    entry_sink.finish = &Finish;
    return entry_sink;
}

} // namespace vc::extractor
