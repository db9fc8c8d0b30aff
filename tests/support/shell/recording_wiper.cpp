/*
 * Wraps the real file wiper so that a test can hold the worker before a file and afterwards
 * inspect what the wipe did to it. Wipe passes the gate, reads the content, runs the real wiper
 * over the counting calls, reads again and appends a record. The mutex guards the gate flags and
 * the records but not the write counts, so calls to Wipe must not overlap.
 */
#include "support/shell/recording_wiper.h"

#include "platform/vc_unique_fd.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <tuple>
#include <unistd.h>

namespace vc::test {
namespace {

constexpr std::chrono::seconds kLongestHold{60};
constexpr std::chrono::milliseconds kStopLookInterval{20};

// Reads with explicit offsets, so the descriptor's position never moves and a second call starts
// at byte 0 again. An error ends the loop just as the end of the file does, returning what was
// read so far.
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
    // Takes effect at the next gate check; a wipe already past the gate runs on.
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
    // The predicate also catches a worker that was held before this call. On timeout the result is
    // false.
    return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return held_; });
}

std::vector<RecordingWiper::Wiped> RecordingWiper::wiped() const
{
    const std::lock_guard<std::mutex> guard(mutex_);
    return wiped_;
}

ssize_t RecordingWiper::CountingIo::Write(int fd, const std::uint8_t* data, std::size_t count, off_t offset)
{
    const ssize_t written = WipeFileIo::Write(fd, data, count, offset);
    if (written > 0 && offset >= 0) {
        const auto begin = static_cast<std::size_t>(offset);
        const std::size_t end = begin + static_cast<std::size_t>(written);
        // Stores only the edges of a write, based on the bytes really written. Writes over [0,4)
        // and [2,6) give +1 at 0 and 2 and -1 at 4 and 6. The extra slot makes room for the
        // closing edge.
        if (changes_.size() < end + 1)
            changes_.resize(end + 1, 0);
        ++changes_[begin];
        --changes_[end];
    }
    return written;
}

std::pair<int, int> RecordingWiper::CountingIo::WritesOver(std::size_t size) const
{
    if (size == 0)
        return {0, 0};
    int fewest = -1;
    int most = 0;
    int writes = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // The running sum is the number of writes over byte i. The edges above give 1, 1, 2, 2, 1,
        // 1, so size 6 yields {1, 2}; size 8 yields {0, 2}, as bytes past the array count as
        // unwritten.
        writes += i < changes_.size() ? changes_[i] : 0;
        fewest = fewest < 0 ? writes : std::min(fewest, writes);
        most = std::max(most, writes);
    }
    return {fewest, most};
}

vc::shell::WipeResult RecordingWiper::Wipe(const std::string& path, const vc::shell::WipeJob& job)
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Set only when the gate is closed, so WaitUntilHeld does not report a worker that passes
        // straight through.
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
    record.procedure = job.procedure;
    record.passes = job.passes;
    io_.Reset();
    // The open descriptor keeps the content readable after the name is removed. If opening fails,
    // as for a symbolic link, both snapshots stay empty and both counts are 0.
    const vc::platform::UniqueFd kept(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (kept.get() >= 0)
        record.before = ReadAll(kept.get());
    vc::shell::WipeResult result = real_.Wipe(path, job);
    record.outcome = result.outcome;
    if (kept.get() >= 0)
        record.after = ReadAll(kept.get());
    record.name_left = access(path.c_str(), F_OK) == 0;
    std::tie(record.fewest_writes, record.most_writes) =
        io_.WritesOver(static_cast<std::size_t>(record.before.size()));
    const std::lock_guard<std::mutex> guard(mutex_);
    wiped_.push_back(std::move(record));
    return result;
}

} // namespace vc::test
