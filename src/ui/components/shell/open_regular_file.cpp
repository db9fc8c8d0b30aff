/*
 * Opens first and checks afterwards on the descriptor, so the type and size belong to the very
 * file that will be read, whatever happens to the path meanwhile.
 */
#include "ui/components/shell/open_regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace vc::shell {

vc::platform::File OpenRegularFileToRead(const std::string& path, std::uint64_t& size)
{
    // O_NONBLOCK lets the open of a pipe without a writer return at once, so the type check below
    // is reached.
    vc::platform::File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!file.is_open())
        return file;
    struct stat status
    {
    };
    if (::fstat(file.fd(), &status) != 0)
        return vc::platform::File();
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return vc::platform::File();
    }
    // The reads that follow expect a blocking descriptor.
    const int flags = ::fcntl(file.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return vc::platform::File();
    // The size is written only on success; on the earlier exits the caller's value stays.
    size = static_cast<std::uint64_t>(status.st_size);
    return file;
}

} // namespace vc::shell
