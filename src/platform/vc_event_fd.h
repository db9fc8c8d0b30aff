#pragma once
// Signals between threads that poll() can wait for together with sockets:
// a manual-reset event (stays signalled until reset, like a latch) over an
// eventfd, and a one-shot timer over a timerfd. Both are readable while
// signalled, so a waiter polls their fd() for POLLIN.
#include "platform/vc_unique_fd.h"

#include <chrono>

namespace vc::platform {

class ManualResetEvent
{
public:
    // Not signalled. Failure to get a descriptor leaves valid() false.
    ManualResetEvent();

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    void set();
    void reset();
    bool is_set() const;

private:
    UniqueFd fd_;
};

class OneShotTimer
{
public:
    // Disarmed, on the monotonic clock. Failure leaves valid() false.
    OneShotTimer();

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    // Expires once after `delay`; a delay of zero or less expires at once.
    // Arming again replaces the earlier due time.
    void arm(std::chrono::nanoseconds delay);
    void disarm();
    bool has_expired() const;

private:
    UniqueFd fd_;
};

// True when the descriptor is readable now (no waiting).
bool is_readable_now(int fd);

} // namespace vc::platform
