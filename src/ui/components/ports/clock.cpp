/*
 * Asks the platform clock functions afresh at each call, keeping nothing.
 */
#include "ui/components/ports/clock.h"

#include "platform/vc_clock.h"

std::uint32_t SystemClock::TickCount() const
{
    return vc::platform::tick_count_ms();
}

std::int64_t SystemClock::Now() const
{
    return vc::platform::unix_time_seconds();
}
