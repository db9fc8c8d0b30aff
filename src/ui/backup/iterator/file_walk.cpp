#include "ui/backup/iterator/file_walk.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/backup/iterator/backup_source_open.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::backup {

namespace {

constexpr std::uint32_t kCodeAccessRefused = 1;
constexpr std::uint32_t kCodeNotFound = 2;
constexpr std::uint32_t kCodeOtherFailure = 3;

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Owns one open folder stream.
class FolderStream
{
public:
    explicit FolderStream(int fd) : dir_(fdopendir(fd))
    {
        if (dir_ == nullptr)
            close(fd);
    }
    FolderStream(const FolderStream&) = delete;
    FolderStream& operator=(const FolderStream&) = delete;
    ~FolderStream()
    {
        if (dir_ != nullptr)
            closedir(dir_);
    }
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

bool IsDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// What an entry that is neither a regular file nor a folder is, in words.
const char* SpecialKindOfEntry(unsigned char type)
{
    switch (type) {
    case DT_LNK:
        return "a symbolic link";
    case DT_FIFO:
        return "a pipe";
    case DT_SOCK:
        return "a socket";
    case DT_CHR:
    case DT_BLK:
        return "a device";
    default:
        return "neither a file nor a folder";
    }
}

const char* SpecialKindOfMode(mode_t mode)
{
    if (S_ISLNK(mode))
        return SpecialKindOfEntry(DT_LNK);
    if (S_ISFIFO(mode))
        return SpecialKindOfEntry(DT_FIFO);
    if (S_ISSOCK(mode))
        return SpecialKindOfEntry(DT_SOCK);
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return SpecialKindOfEntry(DT_CHR);
    return SpecialKindOfEntry(DT_UNKNOWN);
}

// A link is never followed, and a pipe, socket or device holds no file to
// store: each is left out with a line saying what it is, and goes to the
// caller with the code of "any other failure", so that a backup's report
// lists it rather than passing it over in silence.
void LeaveOutSpecial(const std::string& path, const char* kind, const UnlistedFileSink& unlisted)
{
    LogMessageFormat("WalkFolder: %s left out: %s", path.c_str(), kind);
    unlisted(path, kCodeOtherFailure, kind);
}

// Walks the open folder fd (taken over) whose path is folder.
void WalkOpenFolder(int fd, const std::string& folder, bool recursive, const ListedFileSink& listed,
                    const UnlistedFileSink& unlisted)
{
    FolderStream stream(fd);
    if (stream.get() == nullptr) {
        unlisted(folder, FileAccessCode(errno), nullptr);
        return;
    }
    const int folder_fd = dirfd(stream.get());
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(stream.get());
        if (entry == nullptr) {
            if (errno != 0)
                unlisted(folder, FileAccessCode(errno), nullptr);
            return;
        }
        if (IsDotEntry(entry->d_name))
            continue;
        const unsigned char type = entry->d_type;
        if (type == DT_DIR && !recursive)
            continue;
        std::string path = JoinLocalPath(folder, entry->d_name);
        // The entry's type spares the look-up of what is neither a file nor
        // a folder when the file system gives it.
        if (type != DT_REG && type != DT_DIR && type != DT_UNKNOWN) {
            LeaveOutSpecial(path, SpecialKindOfEntry(type), unlisted);
            continue;
        }
        struct stat status;
        if (fstatat(folder_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            unlisted(path, FileAccessCode(errno), nullptr);
            continue;
        }
        if (S_ISREG(status.st_mode)) {
            listed(std::move(path), static_cast<std::uint64_t>(status.st_size));
        } else if (!S_ISDIR(status.st_mode)) {
            LeaveOutSpecial(path, SpecialKindOfMode(status.st_mode), unlisted);
        } else if (recursive) {
            // O_NOFOLLOW: a folder swapped for a link since the look-up is not entered.
            const int child = OpenBackupSource(folder_fd, entry->d_name, kFolderOpenFlags);
            if (child < 0) {
                unlisted(path, FileAccessCode(errno), nullptr);
                continue;
            }
            WalkOpenFolder(child, path, recursive, listed, unlisted);
        }
    }
}

} // namespace

std::uint32_t FileAccessCode(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return kCodeAccessRefused;
    case ENOENT:
    case ENOTDIR:
        return kCodeNotFound;
    default:
        return kCodeOtherFailure;
    }
}

bool MeasureChosenFile(const std::string& path, std::uint64_t& size, std::uint32_t& code)
{
    const int fd = OpenBackupSource(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        code = FileAccessCode(errno);
        return false;
    }
    struct stat status;
    const bool measured = fstat(fd, &status) == 0;
    const int error = errno;
    close(fd);
    if (!measured) {
        code = FileAccessCode(error);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        code = kCodeOtherFailure;
        return false;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

void WalkFolder(const std::string& folder, bool recursive, const ListedFileSink& listed,
                const UnlistedFileSink& unlisted)
{
    // The folder the caller names may be a link the user chose; the links
    // met below it are never followed.
    const int fd = OpenBackupSource(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        unlisted(folder, FileAccessCode(errno), nullptr);
        return;
    }
    WalkOpenFolder(fd, folder, recursive, listed, unlisted);
}

std::string JoinLocalPath(const std::string& folder, const std::string& name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

} // namespace vc::backup
