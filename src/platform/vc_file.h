#pragma once
// Files and folders over POSIX: an owning descriptor, whole-transfer loops
// that survive short transfers and signals, and the FileSystem seam through
// which storage code does every operation that touches the disk, so that tests
// can make any of them fail or simulate a power loss.
//
// Every operation returns 0 on success or an errno value; callers turn that
// into their own log line or failure.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vc::platform {

// The errno value open() reports when the exclusive lock of another open file
// description (another process, or another open in this one) holds the file.
inline constexpr int kHeldByAnotherProcess = EWOULDBLOCK;

// An owned file descriptor, closed when it goes out of scope.
class File
{
public:
    File() = default;
    explicit File(int fd) : fd_(fd) {}
    ~File() { close(); }
    File(File&& other) noexcept : fd_(other.release()) {}
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Gives up ownership without closing.
    int release();
    // Closes now; closing a closed file does nothing.
    void close();

private:
    int fd_ = -1;
};

enum class Access { read_only, write_only, read_write };
enum class Disposition {
    open_existing, // fails with ENOENT when missing
    create_new,    // fails with EEXIST when present
    open_always,   // creates when missing
    create_always  // creates or truncates
};

struct OpenOptions
{
    Access access = Access::read_only;
    Disposition disposition = Disposition::open_existing;
    // Takes an exclusive advisory lock; a file already locked elsewhere makes
    // the open fail with kHeldByAnotherProcess. This stands for "no sharing".
    bool exclusive_lock = false;
    // Refuses a symbolic link as the last path component (names from outside).
    bool no_follow = false;
    // Opens without waiting (a FIFO with no writer, a device) and refuses
    // anything but a regular file with EINVAL (paths from outside); the file
    // handed out blocks as usual.
    bool regular_file_only = false;
    // Permission bits of a created file.
    mode_t create_mode = 0600;
};

// What a name in a folder is, seen without following a symbolic link.
enum class EntryKind { file, directory, symbolic_link, other };

struct DirectoryEntry
{
    std::string name;
    EntryKind kind = EntryKind::file;
};

// What lstat() reports of a name: a symbolic link is described as the link.
struct EntryStatus
{
    EntryKind kind = EntryKind::file;
    // Permission bits only (07777).
    mode_t permissions = 0;
    std::uint64_t size = 0;
};

// The seam. Storage code holds a FileSystem& and never calls POSIX itself.
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    virtual int open(const std::string& path, const OpenOptions& options, File& out) = 0;
    // Reads up to count bytes at offset, stopping early only at the end of
    // the file; bytes_read receives how many arrived.
    virtual int read_at(const File& file, std::uint64_t offset, void* buffer, std::size_t count,
                        std::size_t& bytes_read) = 0;
    // Writes all count bytes at offset or fails.
    virtual int write_at(const File& file, std::uint64_t offset, const void* data, std::size_t count) = 0;
    virtual int size(const File& file, std::uint64_t& out) = 0;
    virtual int truncate(const File& file, std::uint64_t size) = 0;
    // Makes the file's data (and its size) durable.
    virtual int sync(const File& file) = 0;
    // Renames; without replace an existing target fails with EEXIST.
    virtual int rename(const std::string& from, const std::string& to, bool replace) = 0;
    // Deletes a file; a missing file fails with ENOENT.
    virtual int remove(const std::string& path) = 0;
    // Makes the folder's entries (creations, renames, deletions) durable.
    virtual int sync_directory(const std::string& path) = 0;
    // Creates one folder with permission bits 0700; an existing one fails
    // with EEXIST.
    virtual int create_directory(const std::string& path) = 0;
    virtual int remove_directory(const std::string& path) = 0;
    // The entries of a folder without "." and "..", each with its kind as the
    // entry itself is (a link is reported as a link, never followed). A path
    // whose last component is a symbolic link is refused (ELOOP or ENOTDIR),
    // so a walk cannot be led out of its tree by a link put in its way.
    virtual int list_directory(const std::string& path, std::vector<DirectoryEntry>& out) = 0;
    // Describes the name itself; a symbolic link is not followed.
    virtual int status(const std::string& path, EntryStatus& out) = 0;
    // The text a symbolic link holds; EINVAL when the name is not a link.
    virtual int read_link(const std::string& path, std::string& target) = 0;
    // Makes path a symbolic link holding target; an existing path fails with
    // EEXIST (it is never replaced).
    virtual int create_link(const std::string& target, const std::string& path) = 0;

    // --- permissions of an open file ---
    // Clears every write permission bit of an open file (through the file, so
    // no link is followed). A file system that cannot change permissions
    // answers ENOTSUP.
    virtual int clear_write_permissions(const File& file);

    // --- files below a root without following links ---
    // Opens root/components[0]/.../components[n-1] with `options`, walking
    // from the root one folder at a time: each folder is made (0700) when
    // missing and entered without following a symbolic link, and the file is
    // opened without following one either, so nothing put in the way leads
    // the open out of the root. A link or another kind of entry where a
    // folder should be fails with ENOTDIR; a link as the file itself with
    // ELOOP (EEXIST when creating new). The root is the caller's and may be
    // reached through links. Components must be plain names (not empty, ".",
    // ".." or holding '/' or NUL): EINVAL otherwise. This base version walks
    // by path (status, then create_directory) for doubles; the real one holds
    // each folder open, so a folder swapped for a link meanwhile cannot
    // redirect it.
    virtual int open_beneath(const std::string& root, const std::vector<std::string>& components,
                             const OpenOptions& options, File& out);

    // --- files named from a folder held open ---
    // Opens a folder to name files from (open_in); a folder name that is a
    // symbolic link is followed, as open() does. A file system that cannot
    // open a file relative to a folder answers ENOTSUP here, and the caller
    // names its files by full path instead.
    virtual int open_folder(const std::string& path, File& out);
    // Opens `relative` (plain names joined by '/') inside the folder as
    // open() opens a path: same options, same lock, same errors. Anything
    // else as `relative` (empty, absolute, "." or ".." components) fails with
    // EINVAL, so the name stays inside the folder.
    virtual int open_in(const File& folder, const std::string& relative, const OpenOptions& options,
                        File& out);
};

// The process-wide real implementation.
FileSystem& real_file_system();

// The folder part of a path ("." when it has none), for sync_directory.
std::string parent_directory(const std::string& path);

// Loops over descriptors, shared by the real FileSystem and the sequential
// helpers of the engine. They retry EINTR and short transfers.
int read_fully_at(int fd, std::uint64_t offset, void* buffer, std::size_t count, std::size_t& bytes_read);
int write_fully_at(int fd, std::uint64_t offset, const void* data, std::size_t count);
int read_fully(int fd, void* buffer, std::size_t count, std::size_t& bytes_read);
int write_fully(int fd, const void* data, std::size_t count);

namespace detail {

// The loop itself, over any transfer function with the shape of pread/pwrite
// (returns bytes moved, 0 at the end, -1 with errno). Reads stop at the end
// of the file; a write that moves 0 bytes fails with EIO.
template <typename Transfer>
int transfer_loop(Transfer&& transfer, std::size_t count, bool is_write, std::size_t& done)
{
    done = 0;
    while (done < count) {
        const ssize_t moved = transfer(done, count - done);
        if (moved < 0) {
            if (errno == EINTR)
                continue;
            return errno != 0 ? errno : EIO;
        }
        if (moved == 0)
            return is_write ? EIO : 0;
        done += static_cast<std::size_t>(moved);
    }
    return 0;
}

} // namespace detail

} // namespace vc::platform
