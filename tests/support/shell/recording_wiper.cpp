#include "support/shell/recording_wiper.h"

#include "platform/vc_unique_fd.h"

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace vc::test {
namespace {

constexpr std::chrono::seconds kLongestHold{60};
constexpr std::chrono::milliseconds kStopLookInterval{20};

QByteArray ReadAll(int fd)
{
    QByteArray bytes;
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t count = pread(fd, buffer, sizeof buffer, offset);
        if (count <= 0)
            return bytes;
        bytes.append(buffer, count);
        offset += count;
    }
}

} // namespace

void RecordingWiper::Close()
{
    const std::lock_guard<std::mutex> guard(mutex_);
    closed_ = true;
}

void RecordingWiper::Open()
{
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        closed_ = false;
    }
    changed_.notify_all();
}

bool RecordingWiper::WaitUntilHeld(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return held_; });
}

std::vector<RecordingWiper::Wiped> RecordingWiper::wiped() const
{
    const std::lock_guard<std::mutex> guard(mutex_);
    return wiped_;
}

vc::shell::WipeResult RecordingWiper::Wipe(const std::string& path, const vc::shell::WipeJob& job)
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        held_ = closed_;
        changed_.notify_all();
        // The queue's stop opens the gate too (its flag has no wake-up of
        // ours, so it is looked at now and then); a test that never opens
        // the gate fails rather than hangs.
        const auto give_up = std::chrono::steady_clock::now() + kLongestHold;
        const auto stopping = [&job] { return job.abort != nullptr && job.abort->load(); };
        while (closed_ && !stopping() && std::chrono::steady_clock::now() < give_up)
            changed_.wait_for(lock, kStopLookInterval);
        held_ = false;
    }
    Wiped record;
    record.path = path;
    const vc::platform::UniqueFd kept(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (kept.get() >= 0)
        record.before = ReadAll(kept.get());
    vc::shell::WipeResult result = real_.Wipe(path, job);
    record.outcome = result.outcome;
    if (kept.get() >= 0)
        record.after = ReadAll(kept.get());
    record.name_left = access(path.c_str(), F_OK) == 0;
    const std::lock_guard<std::mutex> guard(mutex_);
    wiped_.push_back(std::move(record));
    return result;
}

} // namespace vc::test
