#include "ui/shell/secure_delete/file_wiper.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "platform/vc_unique_fd.h"
#include "ui/shell/secure_delete/wipe_random.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vc::shell {

namespace {

constexpr std::size_t kChunkBytes = 1 << 20;

void RemoveName(const std::string& path)
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        LogMessageFormat("SecureDeleteManager - DeleteFile failed - %s", std::strerror(errno));
}

} // namespace

WipeOutcome OverwritingWiper::Wipe(const std::string& path, WipeRandom& random, const Progress& progress)
{
    const vc::platform::UniqueFd reader(
        open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status
    {
    };
    if (reader.get() < 0 || fstat(reader.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        // A link, a pipe or a vanished name: nothing of it is ever written.
        RemoveName(path);
        return WipeOutcome::Removed;
    }
    // A work file may carry the read-only mark; the file is ours to wipe.
    fchmod(reader.get(), S_IRUSR | S_IWUSR);
    const vc::platform::UniqueFd writer(
        open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat written
    {
    };
    if (writer.get() < 0 || fstat(writer.get(), &written) != 0 || written.st_ino != status.st_ino ||
        written.st_dev != status.st_dev) {
        LogMessageFormat("SecureDeleteManager - cannot open for wiping - %s", std::strerror(errno));
        RemoveName(path);
        return WipeOutcome::NotPrivileged;
    }
    std::vector<std::uint8_t> chunk(kChunkBytes);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    bool failed = false;
    for (std::uint64_t offset = 0; offset < size && !failed;) {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, size - offset));
        random.Fill(chunk.data(), count);
        const ssize_t done = pwrite(writer.get(), chunk.data(), count, static_cast<off_t>(offset));
        if (done <= 0) {
            failed = true;
            break;
        }
        offset += static_cast<std::uint64_t>(done);
        if (offset < size && progress)
            progress(static_cast<std::uint32_t>(offset * 1000 / size));
    }
    if (!failed && fdatasync(writer.get()) != 0)
        failed = true;
    if (failed)
        LogMessageFormat("SecureDeleteManager - overwrite failed - %s", std::strerror(errno));
    RemoveName(path);
    return failed ? WipeOutcome::Failed : WipeOutcome::Wiped;
}

} // namespace vc::shell
