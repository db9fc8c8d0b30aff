#pragma once
// office_log_queue: the lines the office has to say, held for the thread that
// writes them, so that whoever logs never waits for the reader of the log.
// The queue is bounded in lines and in bytes: a line that does not fit is
// dropped and counted, and the count is told as a line of its own ("N log
// lines dropped") where the gap is, once there is room again, or once the
// queue has been emptied.
//
// push() never waits; pop_wait() waits for a line until the queue is closed.
// After close() nothing more is taken in, and what is queued can still be
// popped.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace vc::office {

enum class office_log_stream { out, err };

struct office_log_line
{
    office_log_stream stream = office_log_stream::err;
    std::string text; // without its newline
};

struct office_log_limits
{
    std::size_t lines = 1024;
    std::size_t bytes = 1024 * 1024;
};

class office_log_queue
{
public:
    explicit office_log_queue(const office_log_limits& limits = {});
    office_log_queue(const office_log_queue&) = delete;
    office_log_queue& operator=(const office_log_queue&) = delete;

    // False when the line was dropped: the queue is full or closed.
    bool push(office_log_stream stream, std::string text);
    // The next line (a dropped-lines count comes in its place in the order);
    // nothing once the queue is closed and empty.
    std::optional<office_log_line> pop_wait();
    std::optional<office_log_line> try_pop();
    void close();

    // Lines dropped and not told yet.
    std::uint64_t untold_drops() const;

    // The line that tells how many lines were dropped.
    static office_log_line drop_notice(std::uint64_t dropped);

private:
    struct entry
    {
        office_log_line line;
        std::uint64_t dropped_before = 0;
    };
    std::optional<office_log_line> take(std::unique_lock<std::mutex>& hold);

    const office_log_limits limits_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<entry> entries_;
    std::size_t bytes_ = 0;
    std::uint64_t dropped_ = 0;
    bool closed_ = false;
};

} // namespace vc::office
