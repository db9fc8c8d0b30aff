/*
 * Turns a base folder and two names into the path of a database folder, creates that folder, and
 * empties it. Each step hands back a vc::Status, and the first refusal ends the work, so folders
 * already made or entries already deleted stay as they are. Directory changes go through the
 * FileSystem passed in, while the test for a real folder asks the operating system directly.
 */
#include "engine/database/core/vellumcrest_database_folder.h"

#include "engine/foundation/utilities/vellumcrest_path_names.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace vc::database {

namespace {

// The length is counted in bytes, so a name of 255 bytes passes and one of 256 is refused. The
// what text only serves to tell the caller which name failed.
vc::Status check_name(const char* function, const char* what, const std::string& name)
{
    if (!vc::IsSafePathName(name) || name.size() > kMaxNameBytes)
        return vc::refuse(function, std::string("invalid ") + what + " name");
    return vc::Status::ok();
}

// lstat looks at the entry itself, so a link to a folder gives false here, as does a missing path.
bool is_real_folder(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

vc::Status make_one(vc::platform::FileSystem& fs, const char* function, const std::string& path)
{
    if (is_real_folder(path))
        return vc::Status::ok();
    const int error = fs.create_directory(path);
    // EEXIST can mean that the folder appeared after the first test, which is fine, or that a file
    // or link has the name. The second is_real_folder call tells these apart.
    if (error == 0 || (error == EEXIST && is_real_folder(path)))
        return vc::Status::ok();
    return vc::refuse(function, std::string("failed to create directory - ") + std::strerror(error));
}

} // namespace

vc::Status database_folder(const char* function, const std::string& base, const std::string& user,
                           const std::string& office, std::string& out)
{
    if (base.empty())
        return vc::refuse(function, "invalid base directory");
    if (vc::Status status = check_name(function, "user", user); !status)
        return status;
    if (vc::Status status = check_name(function, "office", office); !status)
        return status;
    // With base "/data/", user "ann" and office "main" the result is "/data/ann/main". A base of
    // one character is kept whole, and of several trailing separators just the last one goes.
    std::string trimmed = base;
    if (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\'))
        trimmed.pop_back();
    out = trimmed + "/" + user + "/" + office;
    return vc::Status::ok();
}

// For "/data/ann/main" this makes "/data", "/data/ann", "/data/ann/main" and then
// "/data/ann/main/datastreams". The search starts at index 1 to step over a leading slash.
vc::Status make_database_folder(vc::platform::FileSystem& fs, const char* function, const std::string& folder)
{
    // Parents from the top down; "/" and an empty first part need no making.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
        if (vc::Status status = make_one(fs, function, folder.substr(0, slash)); !status)
            return status;
    if (vc::Status status = make_one(fs, function, folder); !status)
        return status;
    return make_one(fs, function, folder + "/datastreams");
}

vc::Status delete_below(vc::platform::FileSystem& fs, const char* function, const std::string& folder)
{
    std::vector<vc::platform::DirectoryEntry> entries;
    if (const int error = fs.list_directory(folder, entries)) {
        if (error == ENOENT)
            return vc::Status::ok();
        return vc::refuse(function, std::string("failed to list directory - ") + std::strerror(error));
    }
    for (const auto& entry : entries) {
        const std::string path = folder + "/" + entry.name;
        // Both the listing and lstat must call the entry a folder before it is entered. A link
        // therefore falls to the remove branch, and its target is left alone. The recursive call
        // comes first because a folder has to be empty before it can be removed.
        if (entry.is_directory && is_real_folder(path)) {
            if (vc::Status status = delete_below(fs, function, path); !status)
                return status;
            if (const int error = fs.remove_directory(path))
                return vc::refuse(function,
                                  std::string("failed to delete directory - ") + std::strerror(error));
        } else if (const int error = fs.remove(path)) {
            return vc::refuse(function, std::string("failed to delete file - ") + std::strerror(error));
        }
    }
    return vc::Status::ok();
}

} // namespace vc::database
