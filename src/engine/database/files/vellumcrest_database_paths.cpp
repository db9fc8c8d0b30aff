/*
 * Builds the path of a database folder from a base, a user name and an office name, and creates
 * that folder on request. DatabaseFolderPath only works on text; CreateDatabaseFolder calls it
 * first, so a bad name is refused before the disk is touched. Creation then goes from the outside
 * in: the base, the user folder, the office folder. The output path is filled in only on success.
 */
#include "engine/database/files/vellumcrest_database_paths.h"

#include "engine/database/files/vellumcrest_database_folders.h"
#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/utilities/vellumcrest_path_names.h"

#include <cerrno>

namespace vc {

namespace {

// Makes one folder of the database's own (0700): an existing folder is
// taken, a symbolic link or anything else in its place is refused. A folder
// made is flushed in its parent: a power loss would take its name, and the
// database below it, with it.
Status make_own_folder(const std::string& path, platform::FileSystem& file_system)
{
    const int error = file_system.create_directory(path);
    if (error != 0 && error != EEXIST)
        return refuse("CreateDatabaseFolder", "create directory failed - " + GetErrorText(error));
    // Only a folder made by this call has a new name to flush; EEXIST skips this step.
    if (error == 0) {
        if (const int sync_error = file_system.sync_directory(platform::parent_directory(path)))
            return refuse("CreateDatabaseFolder", "flush directory failed - " + GetErrorText(sync_error));
    }
    // EEXIST says only that something has this name, so the kind is looked up afterwards, for a
    // new folder as well.
    platform::EntryStatus entry;
    if (const int status_error = file_system.status(path, entry))
        return refuse("CreateDatabaseFolder", "cannot examine the folder - " + GetErrorText(status_error));
    if (entry.kind != platform::EntryKind::directory)
        return refuse("CreateDatabaseFolder", entry.kind == platform::EntryKind::symbolic_link
                                                  ? "a symbolic link stands where a folder belongs"
                                                  : "a file stands where a folder belongs");
    return Status::ok();
}

} // namespace

Status CheckPathName(std::string_view what, std::string_view name)
{
    if (name.empty())
        return refuse("CheckPathName", std::string(what) + " is empty");
    // The limit counts bytes, not characters: 128 characters of two bytes each make 256 bytes and
    // are refused.
    if (name.size() > kMaxPathNameBytes)
        return refuse("CheckPathName", std::string(what) + " is longer than 255 bytes");
    if (!IsSafePathName(name))
        return refuse("CheckPathName", std::string(what) + " cannot be a folder name");
    return Status::ok();
}

Status DatabaseFolderPath(const std::string& base, std::string_view user_name, std::string_view office_name,
                          std::string& folder)
{
    folder.clear();
    if (base.empty())
        return refuse("DatabaseFolderPath", "empty base folder");
    if (Status status = CheckPathName("user name", user_name); !status)
        return status;
    if (Status status = CheckPathName("office name", office_name); !status)
        return status;
    // Both "/data" and "/data/" with "ann" and "main" give "/data/ann/main", and the base "/"
    // gives "/ann/main".
    folder = RemoveTrailingBackslash(base);
    folder += '/';
    folder += user_name;
    folder += '/';
    folder += office_name;
    return Status::ok();
}

Status CreateDatabaseFolder(const std::string& base, std::string_view user_name, std::string_view office_name,
                            std::string& folder, platform::FileSystem& file_system)
{
    // The path is built in a local string so that `folder` stays empty until both folders exist.
    std::string path;
    if (Status status = DatabaseFolderPath(base, user_name, office_name, path); !status) {
        folder.clear();
        return status;
    }
    folder.clear();
    // The base may be a link that the user made; the two folders below it go through
    // make_own_folder, which refuses links.
    if (Status status = CreateAllDirectories(base, file_system); !status)
        return status;
    // The path ends with the office name, so its parent is the user folder. That one comes first
    // because it has to be a real folder before anything is made inside it.
    const std::string user_folder = platform::parent_directory(path);
    if (Status status = make_own_folder(user_folder, file_system); !status)
        return status;
    if (Status status = make_own_folder(path, file_system); !status)
        return status;
    folder = std::move(path);
    return Status::ok();
}

} // namespace vc
