#include "ui/documents/creation/write_content.h"

#include <cerrno>
#include <unistd.h>

bool WriteContentAndRewind(int fd, const char* data, std::size_t size)
{
    std::size_t written = 0;
    while (written < size) {
        const ssize_t result = ::write(fd, data + written, size - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        written += static_cast<std::size_t>(result);
    }
    return ::lseek(fd, 0, SEEK_SET) == 0;
}
