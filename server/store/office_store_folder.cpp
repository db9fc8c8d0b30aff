#include "server/store/office_store_folder.h"

#include "server/store/office_schema.h"
#include "server/store/office_serving_lock.h"
#include "server/store/office_store.h"
#include "server/store/sqlite_handles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

namespace vc::office {

namespace {

constexpr const char* kFunction = "office_store::create";

// SQLite's files beside a database: its write-ahead log, the log's index and
// its rollback journal.
constexpr std::array<const char*, 4> kSideSuffixes = {"", "-wal", "-shm", "-journal"};

// True when the serving lock's file in `folder` is a plain file nobody holds:
// left by a serve that found no finished store, it is no one's data.
bool unheld_serving_lock(int folder)
{
    const int file = ::openat(folder, office_serving_lock::kFileName,
                              O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0)
        return false;
    struct stat info
    {
    };
    const bool unheld = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
                        ::flock(file, LOCK_EX | LOCK_NB) == 0;
    ::close(file); // lets go of the lock taken to check
    return unheld;
}

bool is_one_of(std::string_view name, std::string_view base)
{
    for (const char* suffix : kSideSuffixes)
        if (name == std::string(base) + suffix)
            return true;
    return false;
}

enum class store_file_state {
    complete,
    unfinished,
    foreign,
};

// One integer the database answers; false when it answers none.
bool read_integer(sqlite::connection& db, const char* sql, std::int64_t& value)
{
    sqlite::statement statement;
    bool row = false;
    if (!statement.prepare(db, sql) || !statement.step(row) || !row)
        return false;
    value = statement.column_int64(0);
    return true;
}

// What the file under the store's name is: an office store (complete, as
// make_office writes it in one transaction), what a killed init left of
// one (an empty file, or a database that holds nothing yet), or something
// else that init must leave alone.
store_file_state classify_store_file(int folder, const std::filesystem::path& path)
{
    struct stat info
    {
    };
    if (::fstatat(folder, office_store::kStoreFileName, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return store_file_state::foreign;
    if (info.st_size == 0)
        return store_file_state::unfinished;
    sqlite::connection db;
    if (!db.open(path.string(), false))
        return store_file_state::foreign;
    std::int64_t application_id = 0;
    if (!read_integer(db, "PRAGMA application_id", application_id))
        return store_file_state::foreign;
    if (application_id == schema::kApplicationId)
        return store_file_state::complete;
    std::int64_t tables = 0;
    if (application_id != 0 || !read_integer(db, "SELECT count(*) FROM sqlite_master", tables) || tables != 0)
        return store_file_state::foreign;
    return store_file_state::unfinished;
}

std::string mode_text(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

} // namespace

office_store_folder::~office_store_folder()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

vc::Status office_store_folder::prepare(const std::filesystem::path& folder, bool& unfinished)
{
    unfinished = false;
    folder_ = folder;
    const std::string name = folder.string();
    struct stat info
    {
    };
    bool made = false;
    if (::lstat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return vc::refuse(kFunction, "cannot read " + name + ": " + std::strerror(errno));
        std::error_code ignored;
        if (folder.has_parent_path())
            std::filesystem::create_directories(folder.parent_path(), ignored);
        if (::mkdir(folder.c_str(), 0700) != 0)
            return vc::refuse(kFunction, "cannot create store folder " + name + ": " + std::strerror(errno));
        made = true;
    } else if (S_ISLNK(info.st_mode)) {
        return vc::refuse(kFunction, name + " is a symbolic link; init makes its store in the folder itself");
    }
    descriptor_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor_ < 0) {
        if (errno == ENOTDIR)
            return vc::refuse(kFunction, name + " is not a folder");
        if (errno == ELOOP)
            return vc::refuse(kFunction,
                              name + " is a symbolic link; init makes its store in the folder itself");
        return vc::refuse(kFunction, "cannot open " + name + ": " + std::strerror(errno));
    }
    if (::fstat(descriptor_, &info) != 0)
        return vc::refuse(kFunction, "cannot read " + name + ": " + std::strerror(errno));
    if (made) {
        // Exactly 0700 whatever the umask: the folder is the store's own.
        if (::fchmod(descriptor_, 0700) != 0)
            return vc::refuse(kFunction, "cannot make " + name + " private: " + std::strerror(errno));
        return vc::Status::ok();
    }
    // A folder init did not make keeps its mode: a shared folder made
    // private would lock its other users out of their files.
    if (info.st_uid != ::geteuid())
        return vc::refuse(kFunction, name + " belongs to another user");
    if ((info.st_mode & 077) != 0)
        return vc::refuse(
            kFunction, "store folder " + name + " is open to other users (mode " + mode_text(info.st_mode) +
                           "); init makes its store in a private (0700) folder or one it makes");

    const int listed = ::dup(descriptor_);
    DIR* const entries = listed < 0 ? nullptr : ::fdopendir(listed);
    if (entries == nullptr) {
        if (listed >= 0)
            ::close(listed);
        return vc::refuse(kFunction, "cannot read " + name + ": " + std::strerror(errno));
    }
    bool store_file = false;
    bool leftovers = false;
    bool others = false;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view entry_name = entry->d_name;
        if (entry_name == "." || entry_name == "..")
            continue;
        if (entry_name == office_store::kStoreFileName)
            store_file = true;
        else if (entry_name == office_serving_lock::kFileName && unheld_serving_lock(descriptor_))
            continue; // serve takes it again beside the store init makes
        else if (is_one_of(entry_name, office_store::kStoreFileName) ||
                 is_one_of(entry_name, kUnfinishedFileName))
            leftovers = true;
        else
            others = true;
    }
    ::closedir(entries);
    if (store_file) {
        switch (classify_store_file(descriptor_, folder / office_store::kStoreFileName)) {
        case store_file_state::complete:
            return vc::refuse(kFunction, name + " already holds an office store");
        case store_file_state::foreign:
            return vc::refuse(kFunction, (folder / office_store::kStoreFileName).string() +
                                             " is not an office store; init leaves it as it is");
        case store_file_state::unfinished:
            leftovers = true;
            break;
        }
    }
    if (others)
        return vc::refuse(kFunction,
                          name + " is not empty; init makes its store in an empty folder or one it makes");
    unfinished = leftovers;
    return vc::Status::ok();
}

vc::Status office_store_folder::remove_unfinished()
{
    for (const char* base : {office_store::kStoreFileName, kUnfinishedFileName})
        for (const char* suffix : kSideSuffixes) {
            const std::string file = std::string(base) + suffix;
            if (::unlinkat(descriptor_, file.c_str(), 0) != 0 && errno != ENOENT)
                return vc::refuse(kFunction,
                                  "cannot remove " + (folder_ / file).string() + ": " + std::strerror(errno));
        }
    return vc::Status::ok();
}

std::filesystem::path office_store_folder::unfinished_file() const
{
    return folder_ / kUnfinishedFileName;
}

vc::Status office_store_folder::publish()
{
    // A log left beside the new store would hold writes the renamed file
    // does not: the connection must have closed cleanly first.
    const std::string log = std::string(kUnfinishedFileName) + "-wal";
    struct stat info
    {
    };
    if (::fstatat(descriptor_, log.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return vc::refuse(kFunction, "the new store in " + folder_.string() + " did not close cleanly");
    if (::renameat2(descriptor_, kUnfinishedFileName, descriptor_, office_store::kStoreFileName,
                    RENAME_NOREPLACE) != 0)
        return vc::refuse(kFunction, "cannot put the new store in place in " + folder_.string() + ": " +
                                         std::strerror(errno));
    const std::string index = std::string(kUnfinishedFileName) + "-shm";
    static_cast<void>(::unlinkat(descriptor_, index.c_str(), 0));
    if (::fsync(descriptor_) != 0)
        return vc::refuse(kFunction, "cannot make the new store in " + folder_.string() +
                                         " durable: " + std::strerror(errno));
    return vc::Status::ok();
}

} // namespace vc::office
