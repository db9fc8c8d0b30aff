/*
 * Carries out file and folder operations with POSIX calls and reports each result as 0 or an errno
 * value. An open that takes OpenOptions turns them into flags, makes the call, then passes the new
 * descriptor through locked_as_asked, which applies the checks and the lock that open flags cannot
 * express. Only after that does the caller's File receive the descriptor; on an earlier return a
 * local File closes it. Positional reads and writes go through the shared transfer loop, which the
 * free functions at the end also use on bare descriptors. The base class versions of the optional
 * operations refuse with ENOTSUP or work by path through the other virtual methods.
 */
#include "platform/vc_file.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::platform {

namespace {

// One system call moves at most this much; keeps ssize_t results positive.
constexpr std::size_t kMaxChunk = 1u << 30;

int open_flags(const OpenOptions& options)
{
    // Close-on-exec is set by the open itself, so a program started by another thread at that
    // moment cannot inherit the descriptor.
    int flags = O_CLOEXEC;
    switch (options.access) {
    case Access::read_only:
        flags |= O_RDONLY;
        break;
    case Access::write_only:
        flags |= O_WRONLY;
        break;
    case Access::read_write:
        flags |= O_RDWR;
        break;
    }
    switch (options.disposition) {
    case Disposition::open_existing:
        break;
    // O_EXCL makes the existence check and the creation one step, so of two callers creating the
    // same name just one succeeds.
    case Disposition::create_new:
        flags |= O_CREAT | O_EXCL;
        break;
    case Disposition::open_always:
        flags |= O_CREAT;
        break;
    case Disposition::create_always:
        flags |= O_CREAT | O_TRUNC;
        break;
    }
    if (options.no_follow)
        flags |= O_NOFOLLOW;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one. The type check comes later, in locked_as_asked, which
    // also clears O_NONBLOCK again.
    if (options.regular_file_only)
        flags |= O_NONBLOCK | O_NOCTTY;
    return flags;
}

// A NUL is refused because c_str() would end the name there, and the system would act on a shorter
// name than the one checked.
bool is_plain_name(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Plain names joined by single '/': nothing that leads out of a folder.
bool is_relative_plain_path(const std::string& relative)
{
    if (relative.empty() || relative.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    // Checks one piece per pass. For "a/b" it takes "a" (start 0, end 1), then "b" from start 2,
    // where no slash is left. A leading, doubled or trailing slash yields an empty piece, which
    // is_plain_name refuses; after "a/" the start equals the length, which substr still accepts.
    for (;;) {
        const std::size_t end = relative.find('/', start);
        if (!is_plain_name(relative.substr(start, end == std::string::npos ? end : end - start)))
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// Refuses what is not a regular file when the options ask so (and lets the
// file block again), takes the exclusive lock they ask for, then hands the
// file out.
int locked_as_asked(File file, const OpenOptions& options, File& out)
{
    // The type is read from the open descriptor, not from the path, so the answer is about the
    // very file handed out even if the name changes meanwhile.
    if (options.regular_file_only) {
        struct stat info
        {
        };
        if (::fstat(file.fd(), &info) != 0)
            return errno;
        if (!S_ISREG(info.st_mode))
            return EINVAL;
        // F_SETFL replaces the status flags as a set, so the present ones are read first and just
        // O_NONBLOCK is taken out.
        const int flags = ::fcntl(file.fd(), F_GETFL);
        if (flags < 0 || ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            return errno;
    }
    if (options.exclusive_lock) {
        int result;
        // LOCK_NB answers at once instead of waiting for the holder. The lock belongs to this open
        // file description and goes away when it is closed, so it lasts as long as the File handed
        // out.
        do {
            result = ::flock(file.fd(), LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0)
            return errno == EWOULDBLOCK ? kHeldByAnotherProcess : errno;
    }
    out = std::move(file);
    return 0;
}

EntryKind kind_of_mode(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryKind::file;
    if (S_ISDIR(mode))
        return EntryKind::directory;
    if (S_ISLNK(mode))
        return EntryKind::symbolic_link;
    return EntryKind::other;
}

// DT_UNKNOWN is left to the caller, which asks fstatat.
EntryKind kind_of_type(unsigned char type)
{
    switch (type) {
    case DT_REG:
        return EntryKind::file;
    case DT_DIR:
        return EntryKind::directory;
    case DT_LNK:
        return EntryKind::symbolic_link;
    default:
        return EntryKind::other;
    }
}

// Keeps no data members: what an operation needs comes in its arguments, so one instance serves
// the whole process.
class RealFileSystem final : public FileSystem
{
public:
    int open(const std::string& path, const OpenOptions& options, File& out) override
    {
        // Closing first means a failed open leaves out closed, and a lock held through the old
        // descriptor does not refuse a new open of the same file.
        out.close();
        int fd;
        do {
            fd = ::open(path.c_str(), open_flags(options), options.create_mode);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return errno;
        return locked_as_asked(File(fd), options, out);
    }

    int open_folder(const std::string& path, File& out) override
    {
        out.close();
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return errno;
        out = File(fd);
        return 0;
    }

    int open_in(const File& folder, const std::string& relative, const OpenOptions& options,
                File& out) override
    {
        out.close();
        // Checked before the call because openat ignores the folder when it is given an absolute
        // path.
        if (!folder.is_open() || !is_relative_plain_path(relative))
            return EINVAL;
        int fd;
        do {
            fd = ::openat(folder.fd(), relative.c_str(), open_flags(options), options.create_mode);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return errno;
        return locked_as_asked(File(fd), options, out);
    }

    int read_at(const File& file, std::uint64_t offset, void* buffer, std::size_t count,
                std::size_t& bytes_read) override
    {
        return read_fully_at(file.fd(), offset, buffer, count, bytes_read);
    }

    int write_at(const File& file, std::uint64_t offset, const void* data, std::size_t count) override
    {
        return write_fully_at(file.fd(), offset, data, count);
    }

    int size(const File& file, std::uint64_t& out) override
    {
        struct stat info
        {
        };
        if (::fstat(file.fd(), &info) != 0)
            return errno;
        out = static_cast<std::uint64_t>(info.st_size);
        return 0;
    }

    int truncate(const File& file, std::uint64_t size) override
    {
        // off_t is signed, so a larger size would turn negative in the cast below.
        if (size > static_cast<std::uint64_t>(LLONG_MAX))
            return EFBIG;
        int result;
        do {
            result = ::ftruncate(file.fd(), static_cast<off_t>(size));
        } while (result != 0 && errno == EINTR);
        return result == 0 ? 0 : errno;
    }

    int sync(const File& file) override
    {
        int result;
        do {
            // fdatasync also writes the metadata needed to read the data back, such as a changed
            // size, but may leave out timestamps.
            result = ::fdatasync(file.fd());
        } while (result != 0 && errno == EINTR);
        return result == 0 ? 0 : errno;
    }

    int rename(const std::string& from, const std::string& to, bool replace) override
    {
        if (replace)
            return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        // EINVAL and ENOSYS lead to the fallback; another error, such as EEXIST for a taken
        // target, is the final answer.
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // A file system without RENAME_NOREPLACE: link refuses an existing
        // target, so link then unlink gives the same result.
        if (::link(from.c_str(), to.c_str()) != 0)
            return errno;
        // Until this call both names lead to the same file, so its content has a name throughout.
        return ::unlink(from.c_str()) == 0 ? 0 : errno;
    }

    int remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

    int sync_directory(const std::string& path) override
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        // Owns the descriptor so that it is closed on return; the errno value is read before that
        // close runs.
        const File dir(fd);
        int result;
        do {
            result = ::fsync(dir.fd());
        } while (result != 0 && errno == EINTR);
        return result == 0 ? 0 : errno;
    }

    int create_directory(const std::string& path) override
    {
        return ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno;
    }

    int remove_directory(const std::string& path) override { return ::rmdir(path.c_str()) == 0 ? 0 : errno; }

    // Entries come in the order readdir gives them, unsorted. After an error partway, out holds
    // those read so far.
    int list_directory(const std::string& path, std::vector<DirectoryEntry>& out) override
    {
        out.clear();
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return errno;
        // From here the stream owns fd, and closedir closes both. Only when fdopendir fails does
        // fd remain to be closed by hand, with errno saved first because close may change it.
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), &::closedir);
        if (!dir) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        for (;;) {
            // readdir returns null both at the end and on failure, and only errno tells them
            // apart. It is cleared on each pass since calls in the loop body may set it; at the
            // end the return below therefore gives 0.
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (!entry)
                return errno;
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            EntryKind kind = kind_of_type(entry->d_type);
            // Some file systems do not fill in the type. The name is then looked up in the folder
            // already open, without following a link.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info
                {
                };
                if (::fstatat(dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                    return errno;
                kind = kind_of_mode(info.st_mode);
            }
            out.push_back({name, kind});
        }
    }

    int status(const std::string& path, EntryStatus& out) override
    {
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) != 0)
            return errno;
        out.kind = kind_of_mode(info.st_mode);
        out.permissions = info.st_mode & 07777;
        out.size = static_cast<std::uint64_t>(info.st_size);
        return 0;
    }

    int read_link(const std::string& path, std::string& target) override
    {
        target.clear();
        std::string buffer(256, '\0');
        // readlink cuts a long target silently, so a result that fills the buffer proves nothing.
        // A target of 256 bytes fills the first buffer and is read again with 512, where 256 < 512
        // shows it is whole. Sizes double up to 1 MiB; a target that fills even that gives
        // ENAMETOOLONG.
        for (;;) {
            const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
            if (length < 0)
                return errno;
            if (static_cast<std::size_t>(length) < buffer.size()) {
                buffer.resize(static_cast<std::size_t>(length));
                target = std::move(buffer);
                return 0;
            }
            // Possibly cut off: try again with more room.
            if (buffer.size() >= (1u << 20))
                return ENAMETOOLONG;
            buffer.resize(buffer.size() * 2);
        }
    }

    int create_link(const std::string& target, const std::string& path) override
    {
        return ::symlink(target.c_str(), path.c_str()) == 0 ? 0 : errno;
    }

    int open_beneath(const std::string& root, const std::vector<std::string>& components,
                     const OpenOptions& options, File& out) override
    {
        out.close();
        // All names are checked before the first folder is made, so a bad last name leaves nothing
        // behind on disk.
        if (components.empty() || !std::all_of(components.begin(), components.end(), is_plain_name))
            return EINVAL;
        int fd;
        do {
            fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return errno;
        File folder(fd);
        // Handles all components but the last: for a, b, f it makes and enters a and b, and f is
        // opened after the loop. With a single component the loop does not run.
        for (std::size_t i = 0; i + 1 < components.size(); ++i) {
            const char* name = components[i].c_str();
            // EEXIST is accepted whatever the entry is; the openat below finds out whether it is a
            // real folder.
            if (::mkdirat(folder.fd(), name, 0700) != 0 && errno != EEXIST)
                return errno;
            do {
                fd = ::openat(folder.fd(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0)
                return errno;
            // The assignment closes the parent only now, after the child was opened relative to
            // it.
            folder = File(fd);
        }
        // O_NOFOLLOW is added here even when the options leave no_follow off.
        do {
            fd = ::openat(folder.fd(), components.back().c_str(), open_flags(options) | O_NOFOLLOW,
                          options.create_mode);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return errno;
        return locked_as_asked(File(fd), options, out);
    }

    int clear_write_permissions(const File& file) override
    {
        struct stat info
        {
        };
        if (::fstat(file.fd(), &info) != 0)
            return errno;
        // The mask 07777 drops the file type bits that st_mode also carries. For example 0644
        // becomes 0444 and 0755 becomes 0555.
        const mode_t wanted = info.st_mode & 07777 & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
        return ::fchmod(file.fd(), wanted) == 0 ? 0 : errno;
    }
};

} // namespace

File& File::operator=(File&& other) noexcept
{
    // Without this test a self-assignment would close the descriptor and then take over -1.
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

int File::release()
{
    const int fd = fd_;
    // Leaves this File closed, so its destructor does not close a descriptor that now belongs to
    // someone else.
    fd_ = -1;
    return fd;
}

void File::close()
{
    if (fd_ >= 0) {
        // close() is not retried on EINTR: on Linux the descriptor is gone.
        ::close(fd_);
        fd_ = -1;
    }
}

int FileSystem::clear_write_permissions(const File&)
{
    return ENOTSUP;
}

int FileSystem::open_folder(const std::string&, File& out)
{
    // Closes out even though nothing is opened, keeping the rule that a failed open leaves out
    // closed.
    out.close();
    return ENOTSUP;
}

int FileSystem::open_in(const File&, const std::string&, const OpenOptions&, File& out)
{
    out.close();
    return ENOTSUP;
}

int FileSystem::open_beneath(const std::string& root, const std::vector<std::string>& components,
                             const OpenOptions& options, File& out)
{
    out.close();
    if (components.empty() || !std::all_of(components.begin(), components.end(), is_plain_name))
        return EINVAL;
    std::string path = root;
    for (std::size_t i = 0; i < components.size(); ++i) {
        // Adds a slash only where one is lacking: the roots "/data" and "/data/" both give
        // "/data/a" for the component "a".
        if (path.empty() || path.back() != '/')
            path += '/';
        path += components[i];
        if (i + 1 == components.size())
            break;
        EntryStatus entry;
        int error = status(path, entry);
        // EEXIST from the creation means someone else made the entry after the first status call.
        // Status is asked again in both cases, because the kind check below needs a filled entry.
        if (error == ENOENT) {
            error = create_directory(path);
            if (error == 0 || error == EEXIST)
                error = status(path, entry);
        }
        if (error != 0)
            return error;
        // As openat with O_DIRECTORY | O_NOFOLLOW answers for a link.
        if (entry.kind != EntryKind::directory)
            return ENOTDIR;
    }
    // Works on a copy, as the caller's options are const and may leave no_follow off.
    OpenOptions last = options;
    last.no_follow = true;
    return open(path, last, out);
}

FileSystem& real_file_system()
{
    static RealFileSystem instance;
    return instance;
}

// Works on the text alone, without asking the disk: "a/b/c" gives "a/b", "/x" gives "/" and "x"
// gives ".".
std::string parent_directory(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// pread takes the offset itself and leaves the descriptor's file position alone. Reaching the end
// of the file is still success, with bytes_read below count, so callers must compare the two.
int read_fully_at(int fd, std::uint64_t offset, void* buffer, std::size_t count, std::size_t& bytes_read)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    return detail::transfer_loop(
        [&](std::size_t done, std::size_t left) {
            // Both the buffer and the offset advance by what has arrived. A 3 GiB request is asked
            // for in pieces of at most 1 GiB.
            return ::pread(fd, bytes + done, std::min(left, kMaxChunk), static_cast<off_t>(offset + done));
        },
        count, false, bytes_read);
}

int write_fully_at(int fd, std::uint64_t offset, const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The loop needs a counter, but it is not passed on: after an error the caller is not told how
    // many bytes were already written.
    std::size_t written = 0;
    return detail::transfer_loop(
        [&](std::size_t done, std::size_t left) {
            return ::pwrite(fd, bytes + done, std::min(left, kMaxChunk), static_cast<off_t>(offset + done));
        },
        count, true, written);
}

// Reads from the descriptor's current position and advances it, so it also works on pipes and
// other streams without offsets.
int read_fully(int fd, void* buffer, std::size_t count, std::size_t& bytes_read)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    return detail::transfer_loop(
        [&](std::size_t done, std::size_t left) {
            return ::read(fd, bytes + done, std::min(left, kMaxChunk));
        },
        count, false, bytes_read);
}

// Also moves the file position; after a failure, part of the data may already be written.
int write_fully(int fd, const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t written = 0;
    return detail::transfer_loop(
        [&](std::size_t done, std::size_t left) {
            return ::write(fd, bytes + done, std::min(left, kMaxChunk));
        },
        count, true, written);
}

} // namespace vc::platform
