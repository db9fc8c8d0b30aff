/*
 * Reads the compression flag of a file through an ioctl on a read-only descriptor and turns it
 * into a yes or no on wiping. Only when the file does not exist does the search climb from folder
 * to folder. The two steps are linked through errno, which CompressionOf leaves set whenever it
 * answers Unknown.
 */
#include "ui/components/shell/secure_delete_check.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

enum class Compression { Off, On, Unknown };

// Unknown carries errno when the entry cannot be opened.
Compression CompressionOf(const std::string& path)
{
    // O_NONBLOCK keeps the open from hanging on a pipe that has no writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Compression::Unknown;
    int flags = 0;
    const int result = ioctl(fd, FS_IOC_GETFLAGS, &flags);
    // Saved because close may overwrite errno, which the caller reads.
    const int error = errno;
    close(fd);
    if (result != 0) {
        errno = error;
        // No attribute flags on this file system: nothing is compressed.
        return (error == ENOTTY || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
                   ? Compression::Off
                   : Compression::Unknown;
    }
    return (flags & FS_COMPR_FL) != 0 ? Compression::On : Compression::Off;
}

std::string ParentOf(const std::string& path)
{
    // The search starts before the last character, so a closing slash is passed over: "/a/b/"
    // gives "/a".
    const std::size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool CanSecureDeleteIfCompressed(const std::string& path)
{
    const Compression own = CompressionOf(path);
    if (own != Compression::Unknown)
        return own == Compression::Off;
    // Taken before logging, which may change errno.
    const int error = errno;
    LogMessage(std::string("CanSecureDeleteIfCompressed: GetFileAttributes failed : ") +
               std::strerror(error));
    if (error != ENOENT || path.empty())
        return true;
    // A file not written yet takes the flag of its folder.
    for (std::string folder = ParentOf(path);; folder = ParentOf(folder)) {
        const Compression inherited = CompressionOf(folder);
        if (inherited == Compression::On)
            return false;
        if (inherited == Compression::Off || errno != ENOENT || folder == "/" || folder == ".")
            return true;
    }
}
