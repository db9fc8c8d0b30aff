/*
 * Wraps descriptor and path calls so that callers get a bool and an out value. Reads and writes
 * hand the whole transfer to the platform loops. The existence test goes through a replaceable
 * FileSystem, while the read-only switch acts on the real one directly.
 */
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "platform/vc_file.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool FileSeek(int handle, std::int64_t* position, std::int64_t distance, int method)
{
    if (handle < 0)
        return false;
    const off_t result = ::lseek(handle, static_cast<off_t>(distance), method);
    // lseek answers the offset from the start of the file: from position 100, a distance of -20
    // with SEEK_CUR stores 80.
    if (result < 0) {
        *position = -1;
        return false;
    }
    *position = static_cast<std::int64_t>(result);
    return true;
}

bool GetFileLength(int handle, std::int64_t* length)
{
    *length = -1;
    if (handle < 0)
        return false;
    return GetFileLengthOrError(handle, length);
}

bool GetFileLengthOrError(int handle, std::int64_t* length)
{
    struct stat info
    {
    };
    if (::fstat(handle, &info) != 0)
        return false;
    *length = static_cast<std::int64_t>(info.st_size);
    return true;
}

bool FileRead(std::size_t count, int handle, void* buffer, std::size_t* bytes_read)
{
    std::size_t done = 0;
    const int error = vc::platform::read_fully(handle, buffer, count, done);
    // On an error *bytes_read keeps its old value, so callers may use it only after true.
    if (error != 0)
        return false;
    *bytes_read = done;
    return true;
}

bool FileWrite(int handle, const void* bytes, std::size_t count)
{
    return vc::platform::write_fully(handle, bytes, count) == 0;
}

bool FileExists(const std::string& path, vc::platform::FileSystem& file_system)
{
    if (path.empty())
        VC_FATAL("FileExists");
    vc::platform::EntryStatus status;
    const int error = file_system.status(path, status);
    if (error == 0)
        return true;
    // ENOTDIR means that a parent in the path is not a folder, so the entry is absent too. Other
    // errors also end in false, after the log line.
    if (error != ENOENT && error != ENOTDIR)
        LogMessageFormat("FileExists - FindFile returned unexpected error: %d%s", error,
                         error == ENAMETOOLONG ? "; filename is too long" : "");
    return false;
}

bool SetFileReadOnly(const std::string& path, bool read_only)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return false;
    constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
    // One write bit for anybody is enough to count as writable.
    const bool is_read_only = (info.st_mode & kWriteBits) == 0;
    if (is_read_only == read_only)
        return true;
    const mode_t permissions = info.st_mode & 07777;
    // Clearing does not undo setting exactly: 0664 becomes 0444, then 0644, because only the
    // owner's bit comes back.
    const mode_t wanted = read_only ? (permissions & ~kWriteBits) : (permissions | S_IWUSR);
    return ::chmod(path.c_str(), wanted) == 0;
}
