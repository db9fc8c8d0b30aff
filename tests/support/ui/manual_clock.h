#pragma once
// A clock that moves only when the test moves it.
#include "ui/components/ports/clock.h"

namespace vc::test {

class ManualClock : public Clock
{
public:
    std::uint32_t TickCount() const override { return tick_; }
    std::int64_t Now() const override { return now_; }
    void Advance(std::uint32_t milliseconds)
    {
        tick_ += milliseconds;
        now_ += milliseconds / 1000;
    }
    void SetNow(std::int64_t seconds) { now_ = seconds; }

private:
    std::uint32_t tick_ = 0;
    std::int64_t now_ = 0;
};

} // namespace vc::test
