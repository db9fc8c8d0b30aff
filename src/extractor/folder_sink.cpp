#include "extractor/folder_sink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::extractor {
namespace {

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
    std::snprintf(sink.temporary_name, sizeof sink.temporary_name, ".vellumcrest-extract-%ld-%u",
                  static_cast<long>(getpid()), sink.counter++);
    sink.file_fd = openat(sink.folder_fd, sink.temporary_name,
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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
    unlinkat(sink.folder_fd, sink.temporary_name, 0);
    sink.entry = nullptr;
    return result;
}

} // namespace

bool OpenFolderSink(const char* folder, FolderSink& sink)
{
    sink.folder_fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return sink.folder_fd >= 0;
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
