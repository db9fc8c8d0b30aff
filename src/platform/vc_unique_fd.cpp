/*
 * Replaces an owned descriptor; resetting to the same number keeps it open.
 */
#include "platform/vc_unique_fd.h"

#include <unistd.h>

namespace vc::platform {

void UniqueFd::reset(int fd) noexcept
{
    if (fd_ >= 0 && fd_ != fd)
        ::close(fd_);
    fd_ = fd;
}

} // namespace vc::platform
