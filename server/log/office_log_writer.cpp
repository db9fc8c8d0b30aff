#include "server/log/office_log_writer.h"

#include "platform/vc_event_fd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <future>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <utility>

namespace vc::office {

namespace {

using clock_type = std::chrono::steady_clock;

// Once the drain limit has passed, how long the destructor still waits for a
// write that poll() said would not block.
constexpr std::chrono::milliseconds kLeaveBehindAfter{1000};

// Threads started while it lives take no asynchronous signals.
class signals_blocked
{
public:
    signals_blocked()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before_);
    }
    ~signals_blocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    signals_blocked(const signals_blocked&) = delete;
    signals_blocked& operator=(const signals_blocked&) = delete;

private:
    sigset_t before_;
};

} // namespace

struct office_log_writer::state
{
    explicit state(const office_log_writer_options& options)
        : queue(options.limits), out_fd(options.out_fd), err_fd(options.err_fd),
          drain_limit(options.drain_limit)
    {}

    void run();
    // False once the drain limit has passed.
    bool write_line(const office_log_line& line);
    // What is left of the drain limit, as a poll() time-out.
    int time_left() const;

    office_log_queue queue;
    const int out_fd;
    const int err_fd;
    const std::chrono::milliseconds drain_limit;
    bool out_failed = false;
    bool err_failed = false;
    // The stop is told through the flag (after give_up_at is set); the event
    // only wakes a wait.
    std::atomic<bool> stop_requested{false};
    vc::platform::ManualResetEvent stopping;
    std::atomic<clock_type::time_point> give_up_at{clock_type::time_point::max()};
    std::promise<void> finished;
};

void office_log_writer::state::run()
{
    while (const std::optional<office_log_line> line = queue.pop_wait())
        if (!write_line(*line))
            break;
    finished.set_value();
}

int office_log_writer::state::time_left() const
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(give_up_at.load() - clock_type::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

bool office_log_writer::state::write_line(const office_log_line& line)
{
    const bool to_out = line.stream == office_log_stream::out;
    bool& failed = to_out ? out_failed : err_failed;
    const int fd = to_out ? out_fd : err_fd;
    if (failed)
        return true;
    const std::string bytes = line.text + '\n';
    std::size_t written = 0;
    while (written < bytes.size()) {
        const bool stop_seen = stop_requested.load(std::memory_order_acquire);
        const int timeout = stop_seen ? time_left() : -1;
        if (timeout == 0)
            return false;
        // Before the stop its event wakes the wait; after it, the time-out does.
        pollfd entries[2] = {{fd, POLLOUT, 0}, {stopping.fd(), POLLIN, 0}};
        const int ready = ::poll(entries, stop_seen ? 1 : 2, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (entries[0].revents & (POLLERR | POLLNVAL))) {
            failed = true;
            return true;
        }
        if ((entries[0].revents & (POLLOUT | POLLHUP)) == 0)
            continue;
        // No more than a pipe takes whole once poll() has said it has room,
        // so that the write does not wait.
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - written, PIPE_BUF);
        const ssize_t count = ::write(fd, bytes.data() + written, chunk);
        if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (count <= 0) {
            failed = true;
            return true;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

office_log_writer::office_log_writer(const office_log_writer_options& options)
    : state_(std::make_shared<state>(options))
{
    const signals_blocked quiet;
    thread_ = std::thread([shared = state_] { shared->run(); });
}

office_log_writer::~office_log_writer()
{
    std::future<void> finished = state_->finished.get_future();
    state_->give_up_at = clock_type::now() + state_->drain_limit;
    state_->stop_requested.store(true, std::memory_order_release);
    state_->stopping.set();
    state_->queue.close();
    if (finished.wait_until(state_->give_up_at.load() + kLeaveBehindAfter) == std::future_status::ready)
        thread_.join();
    else
        thread_.detach();
}

bool office_log_writer::write(office_log_stream stream, std::string text)
{
    return state_->queue.push(stream, std::move(text));
}

} // namespace vc::office
