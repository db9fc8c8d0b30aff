#include "platform/vc_event_fd.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace vc::platform {

bool is_readable_now(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (entry.revents & POLLIN) != 0;
}

ManualResetEvent::ManualResetEvent() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void ManualResetEvent::set()
{
    // The counter only needs to be non-zero; adding 1 to a set event keeps it set.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd_.get(), &one, sizeof one);
}

void ManualResetEvent::reset()
{
    // One read returns the counter and sets it to 0 (no semaphore mode).
    std::uint64_t value = 0;
    [[maybe_unused]] const auto read = ::read(fd_.get(), &value, sizeof value);
}

bool ManualResetEvent::is_set() const
{
    return is_readable_now(fd_.get());
}

OneShotTimer::OneShotTimer() : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

void OneShotTimer::arm(std::chrono::nanoseconds delay)
{
    // A zero due time would disarm the timer; the shortest positive one
    // expires at once instead.
    const auto due = delay.count() > 0 ? delay : std::chrono::nanoseconds(1);
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(due.count() / 1'000'000'000);
    spec.it_value.tv_nsec = static_cast<long>(due.count() % 1'000'000'000);
    std::uint64_t expirations = 0;
    [[maybe_unused]] const auto read = ::read(fd_.get(), &expirations, sizeof expirations);
    ::timerfd_settime(fd_.get(), 0, &spec, nullptr);
}

void OneShotTimer::disarm()
{
    itimerspec spec{};
    ::timerfd_settime(fd_.get(), 0, &spec, nullptr);
    std::uint64_t expirations = 0;
    [[maybe_unused]] const auto read = ::read(fd_.get(), &expirations, sizeof expirations);
}

bool OneShotTimer::has_expired() const
{
    return is_readable_now(fd_.get());
}

} // namespace vc::platform
