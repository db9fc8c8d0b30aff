/*
 * Keeps the raw bytes of object versions under the pair of object id and version id, either in
 * files or in a map. An empty folder_ selects the map, and each operation branches on that once it
 * holds the lock. An append has to continue at or before the end of what is held: it cuts the
 * tail, writes the chunk and, for files, flushes before it reports success. Reads and size queries
 * create nothing. Removal works from a list of versions to keep, which the free function at the
 * end builds from the object itself.
 */
#include "server/store/office_version_chunks.h"

#include "engine/objects/stored/vellumcrest_object.h"
#include "platform/vc_unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace vc::office {

namespace {

constexpr const char* kAppend = "office_version_chunks::append";
constexpr const char* kRead = "office_version_chunks::read";
constexpr const char* kRemove = "office_version_chunks::remove";

std::string version_name(std::uint64_t object_id, std::uint32_t version_id)
{
    return "version " + std::to_string(version_id) + " of object " + std::to_string(object_id);
}

// Takes the reason from errno, so it fits only right after a system call that failed. Refusals
// this code decides by itself go to vc::refuse directly.
vc::Status system_failure(const char* function, const std::string& what)
{
    return vc::refuse(function, what + " failed - " + std::strerror(errno));
}

// A folder with mode 0700, made durable in its parent when it is new.
vc::Status ensure_folder(const char* function, const std::filesystem::path& folder)
{
    // Tries to create first and sorts out the failure afterwards. EEXIST is the normal result from
    // the second append on, and then the parent is not flushed again.
    if (::mkdir(folder.c_str(), 0700) == 0) {
        const vc::platform::UniqueFd parent(
            ::open(folder.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent.valid() || ::fsync(parent.get()) != 0)
            return system_failure(function, "flushing the folder of " + folder.string());
        return vc::Status::ok();
    }
    if (errno != EEXIST)
        return system_failure(function, "creating " + folder.string());
    struct stat info
    {
    };
    // lstat does not follow links, so a symbolic link under this name is refused even when it
    // points to a folder.
    if (::lstat(folder.c_str(), &info) != 0)
        return system_failure(function, "reading " + folder.string());
    if (!S_ISDIR(info.st_mode))
        return vc::refuse(function, folder.string() + " is not a folder");
    return vc::Status::ok();
}

vc::Status write_all(int fd, std::uint64_t offset, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        // pwrite may take fewer bytes than asked. With 10 bytes for offset 100 and 4 written, the
        // next round writes the remaining 6 at 104. An interrupted call has moved nothing and is
        // simply repeated.
        const ssize_t written = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return system_failure(kAppend, "writing");
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return vc::Status::ok();
}

} // namespace

office_version_chunks::office_version_chunks(std::filesystem::path folder) : folder_(std::move(folder)) {}
office_version_chunks::~office_version_chunks() = default;

std::unique_ptr<office_version_chunks> office_version_chunks::in_folder(const std::filesystem::path& folder)
{
    // Nothing is created on disk here; the folders come with the first append. An empty path would
    // select the map, since folder_ is the only switch between the two kinds.
    return std::unique_ptr<office_version_chunks>(new office_version_chunks(folder));
}

std::unique_ptr<office_version_chunks> office_version_chunks::in_memory()
{
    return std::unique_ptr<office_version_chunks>(new office_version_chunks({}));
}

std::filesystem::path office_version_chunks::object_folder(std::uint64_t object_id) const
{
    return folder_ / std::to_string(object_id);
}

// Object 7, version 3 is folder_/7/3. remove_versions_except compares file names with the same
// decimal text, so the two must change together.
std::filesystem::path office_version_chunks::version_file(std::uint64_t object_id,
                                                          std::uint32_t version_id) const
{
    return object_folder(object_id) / std::to_string(version_id);
}

vc::Status office_version_chunks::append(std::uint64_t object_id, std::uint32_t version_id,
                                         std::uint64_t offset, const std::uint8_t* data, std::size_t size)
{
    std::lock_guard held(lock_);
    if (!folder_.empty())
        return append_file(object_id, version_id, offset, data, size);
    // Creates an empty entry for an unknown version, which lets a first chunk at offset 0 through.
    // If the chunk is refused the empty entry stays, and held_size gives 0 for it just as for an
    // absent one.
    std::vector<std::uint8_t>& bytes = memory_[{object_id, version_id}];
    if (bytes.size() < offset)
        return vc::refuse(kAppend, version_name(object_id, version_id) + " holds " +
                                       std::to_string(bytes.size()) + " bytes, not the " +
                                       std::to_string(offset) + " the chunk continues");
    // After the check above this can only shrink. With 100 bytes held, a chunk of 30 at offset 60
    // leaves 90, and one at offset 120 is refused.
    bytes.resize(static_cast<std::size_t>(offset));
    bytes.insert(bytes.end(), data, data + size);
    return vc::Status::ok();
}

vc::Status office_version_chunks::append_file(std::uint64_t object_id, std::uint32_t version_id,
                                              std::uint64_t offset, const std::uint8_t* data,
                                              std::size_t size)
{
    // mkdir makes one level at a time, so the outer folder has to come before the object's. The
    // parent of folder_ must already exist.
    if (vc::Status status = ensure_folder(kAppend, folder_); !status)
        return status;
    if (vc::Status status = ensure_folder(kAppend, object_folder(object_id)); !status)
        return status;
    const std::filesystem::path file = version_file(object_id, version_id);
    // O_NOFOLLOW makes the open fail when the file name is a symbolic link, and mode 0600 matters
    // only when the file is created.
    const vc::platform::UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return system_failure(kAppend, "opening " + file.string());
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) != 0)
        return system_failure(kAppend, "reading " + file.string());
    // The size before any cut; the test for a new file further down relies on this older value.
    const auto held = static_cast<std::uint64_t>(info.st_size);
    if (held < offset)
        return vc::refuse(kAppend, version_name(object_id, version_id) + " holds " + std::to_string(held) +
                                       " bytes, not the " + std::to_string(offset) + " the chunk continues");
    // Without the cut, 30 bytes written at offset 60 of a 100 byte file would leave old bytes at
    // 90 to 99 behind the new end.
    if (held > offset && ::ftruncate(fd.get(), static_cast<off_t>(offset)) != 0)
        return system_failure(kAppend, "truncating " + file.string());
    if (vc::Status status = write_all(fd.get(), offset, data, size); !status)
        return status;
    if (::fdatasync(fd.get()) != 0)
        return system_failure(kAppend, "flushing " + file.string());
    // Also true for a file that exists but is empty, such as one left by an append that failed
    // after creating it; its name is then flushed once more.
    if (held == 0 && offset == 0) {
        // A new file: its name must be durable too before the record counts it.
        const vc::platform::UniqueFd parent(
            ::open(object_folder(object_id).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent.valid() || ::fsync(parent.get()) != 0)
            return system_failure(kAppend, "flushing the folder of " + file.string());
    }
    return vc::Status::ok();
}

vc::Status office_version_chunks::read(std::uint64_t object_id, std::uint32_t version_id,
                                       std::uint64_t offset, std::uint32_t length, std::uint8_t* out)
{
    std::lock_guard held(lock_);
    const auto missing = [&] {
        return vc::refuse(kRead, version_name(object_id, version_id) + " does not hold bytes " +
                                     std::to_string(offset) + " to " + std::to_string(offset + length));
    };
    if (folder_.empty()) {
        const auto found = memory_.find({object_id, version_id});
        const std::size_t size = found == memory_.end() ? 0 : found->second.size();
        // The offset is tested first so that size - offset cannot wrap below zero. With 100 bytes
        // held, 20 from offset 90 are refused because only 10 remain.
        if (offset > size || length > size - offset)
            return missing();
        // An absent version passes the check above when offset and length are both 0; found is
        // then end() and must not be dereferenced.
        if (length > 0)
            std::memcpy(out, found->second.data() + offset, length);
        return vc::Status::ok();
    }
    const std::filesystem::path file = version_file(object_id, version_id);
    const vc::platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    // A file that does not exist counts as missing bytes, the same refusal as a file that is too
    // short; other errors are reported as file system failures.
    if (!fd.valid())
        return errno == ENOENT ? missing() : system_failure(kRead, "opening " + file.string());
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd.get(), out + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return system_failure(kRead, "reading " + file.string());
        // End of file before length was reached. Bytes from earlier rounds are already in out, so
        // its contents mean nothing after a refusal.
        if (got == 0)
            return missing();
        done += static_cast<std::size_t>(got);
    }
    return vc::Status::ok();
}

vc::Status office_version_chunks::held_size(std::uint64_t object_id, std::uint32_t version_id,
                                            std::uint64_t& out)
{
    std::lock_guard held(lock_);
    // Set before any lookup, so a version that was never written gives 0 and an ok status in both
    // variants.
    out = 0;
    if (folder_.empty()) {
        const auto found = memory_.find({object_id, version_id});
        if (found != memory_.end())
            out = found->second.size();
        return vc::Status::ok();
    }
    struct stat info
    {
    };
    const std::filesystem::path file = version_file(object_id, version_id);
    if (::lstat(file.c_str(), &info) != 0)
        return errno == ENOENT ? vc::Status::ok() : system_failure(kRead, "reading " + file.string());
    out = static_cast<std::uint64_t>(info.st_size);
    return vc::Status::ok();
}

vc::Status office_version_chunks::remove_object(std::uint64_t object_id)
{
    // Takes no lock here: remove_versions_except locks the same std::mutex, which a thread must
    // not lock twice. The empty list keeps nothing.
    return remove_versions_except(object_id, {});
}

vc::Status office_version_chunks::remove_versions_except(std::uint64_t object_id,
                                                         const std::vector<std::uint32_t>& keep)
{
    std::lock_guard held(lock_);
    const auto kept = [&](std::uint32_t version_id) {
        return std::find(keep.begin(), keep.end(), version_id) != keep.end();
    };
    if (folder_.empty()) {
        std::erase_if(memory_, [&](const auto& entry) {
            return entry.first.first == object_id && !kept(entry.first.second);
        });
        return vc::Status::ok();
    }
    const std::filesystem::path folder = object_folder(object_id);
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // An object without a folder has no bytes to forget, so that counts as success, and a repeated
    // removal does too.
    if (error)
        return error == std::errc::no_such_file_or_directory
                   ? vc::Status::ok()
                   : vc::refuse(kRemove, "reading " + folder.string() + " failed - " + error.message());
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Compared as text, so an entry whose name is no version number goes as well. Keeping 1
        // and 2 in a folder with 1, 2 and 3 removes 3.
        if (std::any_of(keep.begin(), keep.end(),
                        [&](std::uint32_t version_id) { return std::to_string(version_id) == name; }))
            continue;
        std::filesystem::remove(entry.path(), error);
        if (error)
            return vc::refuse(kRemove, "removing " + entry.path().string() + " failed - " + error.message());
    }
    // Only when nothing is kept can the folder go too. The outcome is not checked; a later append
    // makes the folder again if needed.
    if (keep.empty())
        std::filesystem::remove(folder, error);
    return vc::Status::ok();
}

void forget_removed_version_bytes(office_version_chunks& chunks, const vellumcrest_object& object)
{
    // Built from the versions the object holds at this moment, so call this after the roll-back
    // has changed the object. With no versions left the list is empty and the object's folder is
    // removed as well.
    std::vector<std::uint32_t> kept;
    for (const auto& version : object.versions())
        kept.push_back(version->get_version_id());
    static_cast<void>(chunks.remove_versions_except(object.get_object_id(), kept));
}

} // namespace vc::office
