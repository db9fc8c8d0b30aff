/*
 * Opens the source, checks it through its descriptor, then opens the target and copies block by
 * block; the first failing step ends the copy with its errno value.
 */
#include "ui/components/shell/copy_file_no_follow.h"

#include "platform/vc_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vc::shell {

namespace {

constexpr std::size_t kCopyBlock = 256 * 1024;

int OpenNoFollow(const std::string& path, int flags, mode_t mode, vc::platform::File& out)
{
    // O_NONBLOCK: a pipe standing where a file should be must not hang the copy.
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    if (fd < 0)
        return errno;
    out = vc::platform::File(fd);
    return 0;
}

} // namespace

int CopyFileNoFollow(const std::string& source, const std::string& target, mode_t mode)
{
    vc::platform::File from;
    if (const int error = OpenNoFollow(source, O_RDONLY, 0, from); error != 0)
        return error;
    struct stat status
    {
    };
    // Asks the open descriptor, not the path, so the answer holds for the very file being read. It
    // comes before the target is opened, so a refused source leaves an existing target
    // untruncated.
    if (::fstat(from.fd(), &status) != 0)
        return errno;
    if (!S_ISREG(status.st_mode))
        return EINVAL;
    vc::platform::File to;
    if (const int error = OpenNoFollow(target, O_WRONLY | O_CREAT | O_TRUNC, mode, to); error != 0)
        return error;
    std::vector<char> buffer(kCopyBlock);
    for (;;) {
        std::size_t read = 0;
        if (const int error = vc::platform::read_fully(from.fd(), buffer.data(), buffer.size(), read);
            error != 0)
            return error;
        if (read == 0)
            break;
        if (const int error = vc::platform::write_fully(to.fd(), buffer.data(), read); error != 0)
            return error;
        // A short block is the last one: a 300 KiB file takes reads of 256 and 44 KiB, with no
        // third.
        if (read < buffer.size())
            break;
    }
    // Closed by hand because a write error may show only here; release() gives up ownership first,
    // so the descriptor is not closed twice.
    if (::close(to.release()) != 0)
        return errno;
    return 0;
}

} // namespace vc::shell
