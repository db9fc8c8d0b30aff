#pragma once
// The first second of a progress dialog as a test lets it pass: fires when
// the manual clock reaches the deadline, never by itself.
#include "support/ui/manual_clock.h"
#include "ui/shell/dialogs/delay_timer.h"

#include <functional>

namespace vc::test {

class ManualDelayTimer : public DelayTimer
{
public:
    explicit ManualDelayTimer(ManualClock& clock) : clock_(clock) {}

    void Start(int milliseconds, std::function<void()> fired) override
    {
        deadline_ = clock_.TickCount() + static_cast<std::uint32_t>(milliseconds);
        fired_ = std::move(fired);
        running_ = true;
    }
    void Stop() override { running_ = false; }

    void Advance(std::uint32_t milliseconds)
    {
        clock_.Advance(milliseconds);
        if (running_ && clock_.TickCount() >= deadline_) {
            running_ = false;
            const std::function<void()> fired = fired_;
            fired();
        }
    }
    bool running() const { return running_; }

private:
    ManualClock& clock_;
    std::uint32_t deadline_ = 0;
    std::function<void()> fired_;
    bool running_ = false;
};

} // namespace vc::test
