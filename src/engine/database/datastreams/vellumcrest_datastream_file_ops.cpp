#include "engine/database/datastreams/vellumcrest_datastream_file_ops.h"

#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "platform/vc_secure_memory.h"

#include <array>
#include <cstring>

namespace vc::database {
namespace {

bool log_failure(const char* function, const char* what, int error)
{
    LogMessageFormat("%s: %s - %s", function, what, GetErrorText(error).c_str());
    return false;
}

bool open_file(platform::FileSystem& fs, const char* function, const std::string& path,
               platform::Access access, platform::Disposition disposition, platform::File& file)
{
    platform::OpenOptions options;
    options.access = access;
    options.disposition = disposition;
    options.exclusive_lock = true;
    if (const int error = fs.open(path, options, file))
        return log_failure(function, "open file failed", error);
    return true;
}

// Flushes the entries of every folder from the file's own up to `top`.
bool sync_folders_up_to(platform::FileSystem& fs, const char* function, const std::string& path,
                        const std::string& top)
{
    std::string folder = platform::parent_directory(path);
    for (;;) {
        if (const int error = fs.sync_directory(folder))
            return log_failure(function, "sync folder failed", error);
        if (folder == top || folder.size() <= top.size())
            return true;
        folder = platform::parent_directory(folder);
    }
}

} // namespace

namespace {

// Ranges up to this size are read through a buffer on the stack: a file too
// short for the range then leaves the caller's buffer as it was without a
// question for the file's length first (a datastream chunk of a small
// content is read whole, once per rebuild, and every system call counts).
constexpr std::size_t kStagedRange = 16 * 1024;

// Reads take no lock. Every write of these files is the database's own and
// runs under the database's lock, which every read holds as well, and no
// other process opens the database while this one holds its data file; the
// lock would only turn reads that overlap one another into failures.
platform::OpenOptions reading_options()
{
    platform::OpenOptions options;
    options.access = platform::Access::read_only;
    options.disposition = platform::Disposition::open_existing;
    return options;
}

bool read_open_file_range(platform::FileSystem& fs, const char* function, const platform::File& file,
                          std::uint64_t offset, std::size_t count, void* out)
{
    // A file shorter than the range leaves the caller's buffer as it was.
    std::size_t got = 0;
    if (count <= kStagedRange) {
        // Some files hold state that is wiped wherever it is copied.
        std::array<std::uint8_t, kStagedRange> staged;
        const int error = fs.read_at(file, offset, staged.data(), count, got);
        if (error == 0 && got == count)
            std::memcpy(out, staged.data(), count);
        platform::secure_zero(staged.data(), count);
        if (error != 0)
            return log_failure(function, "read file failed", error);
        if (got != count)
            return log_failure(function, "invalid file length", EINVAL);
        return true;
    }
    std::uint64_t length = 0;
    if (const int error = fs.size(file, length))
        return log_failure(function, "get file length failed", error);
    if (length < offset || length - offset < count)
        return log_failure(function, "invalid file length", EINVAL);
    if (const int error = fs.read_at(file, offset, out, count, got))
        return log_failure(function, "read file failed", error);
    if (got != count)
        return log_failure(function, "read file failed", EIO);
    return true;
}

} // namespace

bool read_file_range(platform::FileSystem& fs, const char* function, const std::string& path,
                     std::uint64_t offset, std::size_t count, void* out)
{
    platform::File file;
    if (const int error = fs.open(path, reading_options(), file))
        return log_failure(function, "open file failed", error);
    return read_open_file_range(fs, function, file, offset, count, out);
}

bool read_file_range_in(platform::FileSystem& fs, const char* function, const platform::File& folder,
                        const std::string& folder_path, const std::string& relative, std::uint64_t offset,
                        std::size_t count, void* out)
{
    if (folder.is_open()) {
        platform::File file;
        if (fs.open_in(folder, relative, reading_options(), file) == 0)
            return read_open_file_range(fs, function, file, offset, count, out);
    }
    // The full path decides, and its failure is the one logged.
    return read_file_range(fs, function, folder_path + "/" + relative, offset, count, out);
}

namespace {

// Which folders a durable write flushes besides the file's data.
enum class FolderFlush {
    // From the file's own up to the top one, when the file was created.
    when_created,
    // The file's own, always.
    always,
};

bool write_cut_and_flush(platform::FileSystem& fs, const char* function, const std::string& path,
                         std::uint64_t offset, const void* data, std::size_t count,
                         const std::string& durable_up_to, FolderFlush folders)
{
    platform::OpenOptions options;
    options.access = platform::Access::read_write;
    options.disposition = platform::Disposition::open_existing;
    options.exclusive_lock = true;
    platform::File file;
    bool created = false;
    int error = fs.open(path, options, file);
    if (error == ENOENT) {
        options.disposition = platform::Disposition::create_new;
        error = fs.open(path, options, file);
        created = error == 0;
    }
    if (error != 0)
        return log_failure(function, "open file failed", error);
    std::uint64_t length = 0;
    if (const int size_error = fs.size(file, length))
        return log_failure(function, "get file length failed", size_error);
    if (length < offset)
        return log_failure(function, "invalid file length", EINVAL);
    if (count > 0) {
        if (const int write_error = fs.write_at(file, offset, data, count))
            return log_failure(function, "write file failed", write_error);
    }
    if (length > offset + count) {
        if (const int cut_error = fs.truncate(file, offset + count))
            return log_failure(function, "truncate file failed", cut_error);
    }
    if (durable_up_to.empty())
        return true;
    if (const int sync_error = fs.sync(file))
        return log_failure(function, "sync file failed", sync_error);
    file.close();
    return (!created && folders == FolderFlush::when_created) ||
           sync_folders_up_to(fs, function, path, durable_up_to);
}

} // namespace

bool write_and_cut(platform::FileSystem& fs, const char* function, const std::string& path,
                   std::uint64_t offset, const void* data, std::size_t count,
                   const std::string& durable_up_to)
{
    return write_cut_and_flush(fs, function, path, offset, data, count, durable_up_to,
                               FolderFlush::when_created);
}

bool write_and_flush_with_folder(platform::FileSystem& fs, const char* function, const std::string& path,
                                 const void* data, std::size_t count)
{
    return write_cut_and_flush(fs, function, path, 0, data, count, platform::parent_directory(path),
                               FolderFlush::always);
}

bool flush_file(platform::FileSystem& fs, const char* function, const std::string& path)
{
    platform::File file;
    platform::OpenOptions options;
    options.access = platform::Access::read_only;
    options.disposition = platform::Disposition::open_existing;
    if (const int error = fs.open(path, options, file))
        return log_failure(function, "open file failed", error);
    if (const int error = fs.sync(file))
        return log_failure(function, "sync file failed", error);
    return true;
}

bool cut_file(platform::FileSystem& fs, const char* function, const std::string& path, std::uint64_t length)
{
    platform::File file;
    if (!open_file(fs, function, path, platform::Access::read_write, platform::Disposition::open_existing,
                   file))
        return false;
    std::uint64_t current = 0;
    if (const int error = fs.size(file, current))
        return log_failure(function, "get file length failed", error);
    if (current <= length)
        return true;
    if (const int error = fs.truncate(file, length))
        return log_failure(function, "truncate file failed", error);
    return true;
}

bool delete_file(platform::FileSystem& fs, const char* message, const std::string& path)
{
    const int error = fs.remove(path);
    if (error == 0 || error == ENOENT)
        return true;
    LogMessageFormat("%s - %s", message, GetErrorText(error).c_str());
    return false;
}

bool flush_folder(platform::FileSystem& fs, const char* function, const std::string& folder)
{
    if (const int error = fs.sync_directory(folder))
        return log_failure(function, "sync folder failed", error);
    return true;
}

bool replace_file(platform::FileSystem& fs, const char* function, const std::string& from,
                  const std::string& to)
{
    {
        platform::File file;
        platform::OpenOptions options;
        options.access = platform::Access::read_only;
        options.disposition = platform::Disposition::open_existing;
        if (const int error = fs.open(from, options, file))
            return log_failure(function, "move file failed", error);
        if (const int error = fs.sync(file))
            return log_failure(function, "move file failed", error);
    }
    if (const int error = fs.rename(from, to, true))
        return log_failure(function, "move file failed", error);
    if (const int error = fs.sync_directory(platform::parent_directory(to)))
        return log_failure(function, "move file failed", error);
    return true;
}

bool file_opens(platform::FileSystem& fs, const std::string& path)
{
    platform::File file;
    platform::OpenOptions options;
    options.access = platform::Access::read_only;
    options.disposition = platform::Disposition::open_existing;
    return fs.open(path, options, file) == 0;
}

} // namespace vc::database
