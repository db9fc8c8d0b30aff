/*
 * Keeps a list of folders in a record file, so that files with queue names left in them can be
 * found at a later start. Add extends the list and writes it out; TakeLeftovers reads it back,
 * collects the matching files and drops folders with nothing to find. Both change folders_ and the
 * record under lock_. A list with entries goes to a second file that is flushed and then renamed
 * over the record, so a reader meets the old list or the new one, not half of one.
 */
#include "ui/shell/secure_delete/wipe_folders_elsewhere.h"

#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "platform/vc_unique_fd.h"
#include "ui/shell/secure_delete/wipe_file_name.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vc::shell {

namespace {

constexpr const char* kWipeSuffix = ".wipe";
constexpr std::size_t kShortestRandomPart = 16;
constexpr const char* kNewSuffix = ".new";

bool IsUpperHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The path of an entry of the folder; the root has no separator to add.
std::string InFolder(const std::string& folder, const std::string& name)
{
    return folder == "/" ? folder + name : folder + '/' + name;
}

// A record entry as the queue writes it: absolute, without a trailing '/'
// (but for the root), no "." or ".." among its components.
bool IsFolderEntry(const std::string& folder)
{
    if (folder.empty() || folder.front() != '/' || (folder.size() > 1 && folder.back() == '/'))
        return false;
    const std::string marked = folder + '/';
    return marked.find("/./") == std::string::npos && marked.find("/../") == std::string::npos &&
           marked.find("//") == std::string::npos;
}

enum class FolderLook {
    kListed,
    // Not there, or not to be opened now: a drive not mounted, a share away.
    kAway,
    // Something other than a folder in its place, a link included.
    kNoFolder,
};

// Adds the queue's regular files in the folder to files.
FolderLook ListQueueFiles(const std::string& folder, std::vector<std::string>& files)
{
    // O_NOFOLLOW refuses a link as the last component; the entries below are then looked up in the
    // folder opened here, even if its path changes meanwhile.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat status
        {
        };
        // A file or link in the folder's place means kNoFolder. A path that is missing, or a
        // folder that exists but may not be opened, means kAway, so the record keeps it.
        return lstat(folder.c_str(), &status) == 0 && !S_ISDIR(status.st_mode) ? FolderLook::kNoFolder
                                                                               : FolderLook::kAway;
    }
    // On success the stream owns fd and closedir closes it; on failure fd is still ours and is
    // closed by hand.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
    if (!dir) {
        close(fd);
        return FolderLook::kAway;
    }
    while (const dirent* entry = readdir(dir.get())) {
        struct stat status
        {
        };
        // The name test comes first and also sorts out "." and "..". A file that vanishes before
        // fstatat, or a link with a fitting name, is passed over.
        if (IsQueueFileName(entry->d_name) &&
            fstatat(dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode))
            files.push_back(InFolder(folder, entry->d_name));
    }
    return FolderLook::kListed;
}

// The record as written: each folder ended by a NUL byte.
std::string RecordBytes(const std::vector<std::string>& folders)
{
    std::string bytes;
    for (const std::string& folder : folders) {
        bytes += folder;
        bytes += '\0';
    }
    return bytes;
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

} // namespace

bool IsQueueFileName(const std::string& name)
{
    // The shortest name that fits has 16 digits and 5 characters of suffix, 21 in all. The length
    // test also keeps the compare position from wrapping below zero.
    const std::size_t suffix = std::char_traits<char>::length(kWipeSuffix);
    if (name.size() < kShortestRandomPart + suffix ||
        name.compare(name.size() - suffix, suffix, kWipeSuffix) != 0)
        return false;
    return std::all_of(name.begin(), name.end() - static_cast<std::ptrdiff_t>(suffix), IsUpperHexDigit);
}

WipeFoldersElsewhere::WipeFoldersElsewhere(std::string wipe_folder)
    : record_path_(std::move(wipe_folder) + kRecordName)
{}

bool WipeFoldersElsewhere::Add(const std::string& folder)
{
    const std::lock_guard<std::mutex> guard(lock_);
    // The folders an earlier session named stay named.
    if (!loaded_) {
        folders_ = Read();
        loaded_ = true;
    }
    if (std::find(folders_.begin(), folders_.end(), folder) != folders_.end())
        return true;
    // A record longer than Read takes would lose every folder it names.
    std::size_t length = folder.size() + 1;
    // Counted as RecordBytes writes it, one NUL per folder: "/a" and "/bc" take 3 + 4 = 7 bytes.
    for (const std::string& named : folders_)
        length += named.size() + 1;
    if (length > kLongestRecord)
        return false;
    // Write puts out folders_, so the folder goes in first and comes out again on failure; left
    // in, it would make the next Add return true for a folder the record does not name.
    folders_.push_back(folder);
    if (Write())
        return true;
    folders_.pop_back();
    return false;
}

std::vector<std::string> WipeFoldersElsewhere::TakeLeftovers()
{
    const std::lock_guard<std::mutex> guard(lock_);
    // A new record that a kill kept from replacing the old one.
    unlink((record_path_ + kNewSuffix).c_str());
    const std::vector<std::string> named = Read();
    std::vector<std::string> files;
    folders_.clear();
    loaded_ = true;
    for (const std::string& folder : named) {
        // A folder named twice would have its files listed twice.
        if (std::find(folders_.begin(), folders_.end(), folder) != folders_.end())
            continue;
        const std::size_t before = files.size();
        const FolderLook look = ListQueueFiles(folder, files);
        if (look == FolderLook::kAway) {
            // Its files wait for a start that finds it back.
            LogMessageFormat("SecureDeleteManager::Start: a folder of the wipe record is away; kept (%s)",
                             folder.c_str());
            folders_.push_back(folder);
            continue;
        }
        if (look == FolderLook::kNoFolder) {
            LogMessageFormat(
                "SecureDeleteManager::Start: a folder of the wipe record is no folder; dropped (%s)",
                folder.c_str());
            continue;
        }
        if (files.size() == before) {
            LogMessageFormat("SecureDeleteManager::Start: a folder of the wipe record holds no file of the "
                             "queue; dropped (%s)",
                             folder.c_str());
            continue;
        }
        folders_.push_back(folder);
    }
    // Rewritten when a folder was dropped or named twice. After a failed write folders_ still
    // holds the shorter list, which the next successful Write puts on disk.
    if (folders_ != named && !Write())
        LogMessage("SecureDeleteManager::Start: the wipe record cannot be written");
    return files;
}

// Takes no lock: the callers hold lock_, a plain mutex that must not be taken again by the same
// thread. The same goes for Write.
std::vector<std::string> WipeFoldersElsewhere::Read() const
{
    std::vector<std::string> folders;
    const vc::platform::UniqueFd file(open(record_path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid()) {
        // No record is the normal state when there are no folders to remember, so ENOENT is not
        // logged.
        if (errno != ENOENT)
            LogMessageFormat("SecureDeleteManager::Start: the wipe record cannot be read (%s)",
                             GetErrorText(errno).c_str());
        return folders;
    }
    struct stat status
    {
    };
    // The checks are made on the open file, so the file checked is the file read. The size limit
    // also bounds the buffer allocated below.
    if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) > kLongestRecord) {
        LogMessage("SecureDeleteManager::Start: the wipe record is no record of the queue's; ignored");
        return folders;
    }
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(file.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    // Only entries with their ending NUL count: a cut record loses its last.
    std::size_t start = 0;
    // For "/a", NUL, "/bc", NUL the ends are 2 and 6; the search from 7 finds nothing and ends the
    // loop.
    for (std::size_t end = bytes.find('\0'); end != std::string::npos;
         start = end + 1, end = bytes.find('\0', start)) {
        std::string folder = bytes.substr(start, end - start);
        if (IsFolderEntry(folder))
            folders.push_back(std::move(folder));
        else
            LogMessage("SecureDeleteManager::Start: an entry of the wipe record names no folder; dropped");
    }
    return folders;
}

bool WipeFoldersElsewhere::Write() const
{
    // An empty list is kept as no file at all, so a record already gone counts as written.
    if (folders_.empty())
        return unlink(record_path_.c_str()) == 0 || errno == ENOENT;
    const std::string bytes = RecordBytes(folders_);
    const std::string fresh = record_path_ + kNewSuffix;
    bool written = false;
    {
        // O_TRUNC empties what an earlier attempt left under this name. The braces close the file
        // before it is renamed.
        const vc::platform::UniqueFd file(
            open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        written = file.valid() && WriteAll(file.get(), bytes) && fsync(file.get()) == 0;
    }
    // The content was flushed before the rename, so the record's name does not come to stand for
    // unwritten data after a crash. On failure the old record stays as it was.
    if (!written || std::rename(fresh.c_str(), record_path_.c_str()) != 0) {
        unlink(fresh.c_str());
        return false;
    }
    SyncFolder(FolderOfPath(record_path_));
    return true;
}

} // namespace vc::shell
