#pragma once
// What ends a send before its steps do, from another thread: the user's
// cancel, and the limit on the whole send however long each step may take.
// The channel waits for the cancel together with its socket, so a cancel
// ends a wait at once.
#include "platform/vc_event_fd.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace vc::mail {

class SmtpSendStop
{
public:
    using Clock = std::chrono::steady_clock;

    // The whole send must end within `whole_send_limit` from now.
    explicit SmtpSendStop(std::chrono::milliseconds whole_send_limit)
        : deadline_(Clock::now() + whole_send_limit)
    {}
    SmtpSendStop(const SmtpSendStop&) = delete;
    SmtpSendStop& operator=(const SmtpSendStop&) = delete;

    void Cancel()
    {
        cancelled_ = true;
        if (wake_.valid())
            wake_.set();
    }
    bool cancelled() const { return cancelled_.load(); }
    // Readable once cancelled; -1 when the system gave no descriptor (the
    // waits then look at cancelled() at short intervals).
    int wake_fd() const { return wake_.valid() ? wake_.fd() : -1; }
    // The whole send's limit has passed.
    bool Passed() const { return Clock::now() >= deadline_; }
    // The earlier of a step's own deadline and the whole send's.
    Clock::time_point Bound(Clock::time_point step_deadline) const
    {
        return std::min(step_deadline, deadline_);
    }

private:
    vc::platform::ManualResetEvent wake_;
    std::atomic<bool> cancelled_{false};
    Clock::time_point deadline_;
};

} // namespace vc::mail
