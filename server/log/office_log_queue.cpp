/*
 * A first-in, first-out buffer between the threads that log and the one that writes. push()
 * charges each accepted text to bytes_, and both pops go through take(), which gives that charge
 * back. Drops gather in dropped_ until the next accepted line carries the count off as its
 * dropped_before, so the gap is told just before that line. lock_ guards all of this state.
 */
#include "server/log/office_log_queue.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <ctime>
#include <utility>

namespace vc::office {

office_log_queue::office_log_queue(const office_log_limits& limits) : limits_(limits) {}

bool office_log_queue::push(office_log_stream stream, std::string text)
{
    bool accepted = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A line refused after close() is not added to dropped_, so no notice will tell of it.
        if (closed_)
            return false;
        // bytes_ stays at or below limits_.bytes, so the subtraction cannot wrap. With a limit of
        // 100 and 90 held, a text of 10 still fits and one of 11 is dropped.
        if (entries_.size() >= limits_.lines || text.size() > limits_.bytes - bytes_) {
            ++dropped_;
        } else {
            bytes_ += text.size();
            entries_.push_back({{stream, std::move(text)}, std::exchange(dropped_, 0)});
            accepted = true;
        }
    }
    // A drop wakes the writer too: with nothing queued, the count is its to tell.
    changed_.notify_one();
    return accepted;
}

std::optional<office_log_line> office_log_queue::pop_wait()
{
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return closed_ || !entries_.empty() || dropped_ > 0; });
    return take(hold);
}

std::optional<office_log_line> office_log_queue::try_pop()
{
    std::unique_lock<std::mutex> hold(lock_);
    return take(hold);
}

void office_log_queue::close()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
    }
    changed_.notify_all();
}

std::uint64_t office_log_queue::untold_drops() const
{
    std::lock_guard<std::mutex> hold(lock_);
    std::uint64_t untold = dropped_;
    for (const entry& queued : entries_)
        untold += queued.dropped_before;
    return untold;
}

office_log_line office_log_queue::drop_notice(std::uint64_t dropped)
{
    // A trace-log line, as the lines around the gap are.
    std::string text = FormatLocalTime(std::time(nullptr));
    text += " - " + std::to_string(dropped) + (dropped == 1 ? " log line dropped" : " log lines dropped");
    return {office_log_stream::err, std::move(text)};
}

// Both callers pass their lock to show that lock_ is held; it is not used here.
std::optional<office_log_line> office_log_queue::take(std::unique_lock<std::mutex>&)
{
    if (entries_.empty()) {
        if (dropped_ == 0)
            return std::nullopt;
        return drop_notice(std::exchange(dropped_, 0));
    }
    // The entry stays queued while its count is told: with dropped_before at 3, one call returns
    // the notice and the next the line itself.
    entry& front = entries_.front();
    if (front.dropped_before > 0)
        return drop_notice(std::exchange(front.dropped_before, 0));
    office_log_line line = std::move(front.line);
    // Measured on the moved-out line, since front.line can no longer be relied on to hold its
    // text.
    bytes_ -= line.text.size();
    entries_.pop_front();
    return line;
}

} // namespace vc::office
