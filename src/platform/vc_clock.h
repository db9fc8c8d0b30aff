#pragma once
// Clocks the engine reads: a millisecond tick that wraps like a 32-bit counter,
// and the wall clock in seconds since 1970.
#include <cstdint>

namespace vc::platform {

// Milliseconds from an arbitrary start, wrapping at 2^32 (about 49.7 days).
std::uint32_t tick_count_ms();

// Seconds since 1970-01-01 UTC.
std::int64_t unix_time_seconds();

} // namespace vc::platform
