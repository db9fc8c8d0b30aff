/*
 * Shuffles the indices 0 to count - 1 with one block of random bytes fetched from the engine
 * beforehand.
 */
#include "ui/security/password_reset/question_order.h"

#include "ui/shell/ports/engine_port.h"

#include <numeric>
#include <utility>

namespace vc::security {

bool PermuteResetQuestions(vc::shell::EnginePort& engine, std::int32_t count, std::vector<std::int32_t>& out)
{
    // A Fisher-Yates shuffle over the engine's random bytes, four per step.
    std::vector<std::uint8_t> random(static_cast<std::size_t>(count > 0 ? count : 0) * 4 + 4);
    // The four spare bytes keep the request from being empty when count is zero or less. On
    // failure out is untouched.
    if (!engine.generate_random(static_cast<std::uint32_t>(random.size()), false, random.data()))
        return false;
    out.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    std::iota(out.begin(), out.end(), 0);
    // Step i reads bytes 4i to 4i + 3. With i = 3 and a value of 10, 10 % 4 = 2, so places 3 and 2
    // change over.
    for (std::int32_t i = count - 1; i > 0; --i) {
        const std::size_t at = static_cast<std::size_t>(i) * 4;
        const std::uint32_t value = static_cast<std::uint32_t>(random[at]) |
                                    static_cast<std::uint32_t>(random[at + 1]) << 8 |
                                    static_cast<std::uint32_t>(random[at + 2]) << 16 |
                                    static_cast<std::uint32_t>(random[at + 3]) << 24;
        std::swap(out[static_cast<std::size_t>(i)], out[value % static_cast<std::uint32_t>(i + 1)]);
    }
    return true;
}

} // namespace vc::security
