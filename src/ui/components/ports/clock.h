#pragma once
// Time as the user interface reads it: a millisecond tick that wraps like a
// 32-bit counter (for intervals) and the wall clock (for what it shows). A
// seam so that tests can step time instead of waiting.
#include <cstdint>

class Clock
{
public:
    virtual ~Clock() = default;
    virtual std::uint32_t TickCount() const = 0;
    // Seconds since 1970-01-01 UTC.
    virtual std::int64_t Now() const = 0;
};

class SystemClock : public Clock
{
public:
    std::uint32_t TickCount() const override;
    std::int64_t Now() const override;
};
