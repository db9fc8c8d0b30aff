/*
 * Fills a buffer with characters picked from one fixed sentence by a seeded linear congruential
 * generator.
 */
#include "support/sample_content.h"

namespace vc::test {

std::vector<std::uint8_t> text_like(std::size_t n, std::uint32_t seed)
{
    static const char words[] = "the quick brown fox jumps over a lazy dog while vellum crests roll ";
    std::vector<std::uint8_t> out(n);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        // The - 1 keeps the terminating null out of the draw; the shift skips the generator's low
        // bits, which repeat soonest.
        out[i] = static_cast<std::uint8_t>(words[(state >> 8) % (sizeof words - 1)]);
    }
    return out;
}

} // namespace vc::test
