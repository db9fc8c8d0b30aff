/*
 * Reaches a version file one path component at a time, opening each relative to the descriptor of
 * the folder before it, so no link below the package folder is followed. The name's shape is
 * checked before the disk is touched, and the type and flags are then checked on the opened
 * descriptor itself. Failures are folded into the few PackageFileOpen answers.
 */
#include "ui/documents/inter_office/package_version_file.h"

#include "ui/documents/inter_office/inter_office_file_names.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <utility>
#include <vector>

namespace {

PackageFileOpen PackageOpenFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return PackageFileOpen::kNotFound;
    case EACCES:
    case EPERM:
        return PackageFileOpen::kAccessDenied;
    default:
        return PackageFileOpen::kUnusable;
    }
}

// Cuts at every backslash, so "a\b\c" gives "a", "b" and "c". A name without one comes back whole,
// so the result is never empty and back() can be used on it.
std::vector<std::string> SplitPackageName(std::string_view name)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = name.find('\\'); at != std::string_view::npos; at = name.find('\\', start)) {
        parts.emplace_back(name.substr(start, at - start));
        start = at + 1;
    }
    parts.emplace_back(name.substr(start));
    return parts;
}

} // namespace

PackageFileOpen OpenPackageVersionFile(const std::string& folder, const std::string& relative_name,
                                       vc::platform::File& file)
{
    // Reset first, so every early return leaves the caller with a closed file.
    file = vc::platform::File();
    if (folder.empty() || !IsInterOfficeVersionFileName(relative_name))
        return PackageFileOpen::kUnusable;
    // Opened without O_NOFOLLOW: the package folder itself may be reached through a link, and the
    // stricter rule starts with the parts below it.
    vc::platform::File directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.is_open())
        return PackageOpenFromErrno(errno);
    const std::vector<std::string> parts = SplitPackageName(relative_name);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // O_NOFOLLOW on a link to a folder fails with ELOOP, or ENOTDIR with O_DIRECTORY.
        const int next =
            ::openat(directory.fd(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            struct stat status
            {
            };
            // Saved because fstatat may overwrite errno.
            const int error = errno;
            // A link or plain file in a sub-folder's place can fail with ENOTDIR, which would map
            // to kNotFound; looking at the entry itself turns that into kUnusable.
            if (::fstatat(directory.fd(), parts[i].c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(status.st_mode))
                return PackageFileOpen::kUnusable;
            return PackageOpenFromErrno(error);
        }
        directory = vc::platform::File(next);
    }
    // O_NONBLOCK keeps a FIFO from stalling the open; cleared once the file is known to be regular.
    vc::platform::File opened(
        ::openat(directory.fd(), parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!opened.is_open())
        return errno == ELOOP ? PackageFileOpen::kUnusable : PackageOpenFromErrno(errno);
    struct stat status
    {
    };
    if (::fstat(opened.fd(), &status) != 0 || !S_ISREG(status.st_mode))
        return PackageFileOpen::kUnusable;
    const int flags = ::fcntl(opened.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(opened.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return PackageFileOpen::kUnusable;
    file = std::move(opened);
    return PackageFileOpen::kOpened;
}
