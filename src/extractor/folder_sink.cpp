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

// Overwrites a temporary of ours with zeros and removes it: it holds clear
// text. Only a regular file of this user with no other name is overwritten; a
// name that leads elsewhere is only removed, and another user's file is left.
void WipeAndRemove(int folder_fd, const char* name)
{
    const int fd = openat(folder_fd, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
        if (fd >= 0)
            close(fd);
        return;
    }
    if (status.st_nlink == 1) {
        static const std::uint8_t zeros[16384] = {};
        for (off_t at = 0; at < status.st_size;) {
            const off_t left = status.st_size - at;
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
// under a hidden name: they are wiped when their process is gone.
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
        if (ParseTemporaryName(found->d_name, pid) && pid != static_cast<long>(getpid()) &&
            (pid > 0x7FFFFFFFL || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)))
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
    struct stat status;
    if (fstatat(sink.folder_fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0)
        return ArchiveError::kExists;
    std::snprintf(sink.temporary_name, sizeof sink.temporary_name, "%s%ld-%u", kTemporaryPrefix,
                  static_cast<long>(getpid()), sink.counter++);
    // The files hold the archive's clear contents: for their owner alone.
    sink.file_fd = openat(sink.folder_fd, sink.temporary_name,
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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

ArchiveError Finish(void* context, bool keep)
{
    auto& sink = *static_cast<FolderSink*>(context);
    ArchiveError result = ArchiveError::kNone;
    if (close(sink.file_fd) != 0 && keep) {
        sink.last_errno = errno;
        result = ArchiveError::kWriteFailed;
    }
    sink.file_fd = -1;
    if (keep && result == ArchiveError::kNone) {
        char name[256];
        std::memcpy(name, sink.entry->name.bytes, sink.entry->name.length);
        name[sink.entry->name.length] = '\0';
        // link, unlike rename, refuses to replace a file that appeared meanwhile.
        if (linkat(sink.folder_fd, sink.temporary_name, sink.folder_fd, name, 0) != 0) {
            sink.last_errno = errno;
            result = errno == EEXIST ? ArchiveError::kExists : ArchiveError::kWriteFailed;
        }
    }
    // Once linked the clear contents live on under the entry's name; any
    // other way the temporary is all there is of them, and it is wiped.
    if (keep && result == ArchiveError::kNone)
        unlinkat(sink.folder_fd, sink.temporary_name, 0);
    else
        WipeAndRemove(sink.folder_fd, sink.temporary_name);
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
