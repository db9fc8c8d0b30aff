#include "engine/foundation/memory/vellumcrest_secret_mask.h"

#include "platform/vc_clock.h"

std::uint8_t DrawSecretMask()
{
    // The mask only keeps characters from sitting in memory in clear; it is
    // not a key, so the tick count is source enough.
    for (;;) {
        const auto mask = static_cast<std::uint8_t>(vc::platform::tick_count_ms() % 255);
        if (mask != 0)
            return mask;
    }
}
