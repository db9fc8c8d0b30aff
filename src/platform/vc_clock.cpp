/*
 * Reads the steady clock for ticks and the system clock for calendar time.
 */
#include "platform/vc_clock.h"

#include <chrono>

namespace vc::platform {

std::uint32_t tick_count_ms()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, which produces the wrap.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::int64_t unix_time_seconds()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

} // namespace vc::platform
