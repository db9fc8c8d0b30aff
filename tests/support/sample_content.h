#pragma once
// Reproducible content for tests and vector generators: text that compresses
// like prose, from a seeded generator, so that the same call always gives the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vc::test {

// n bytes of words drawn from a short sentence.
std::vector<std::uint8_t> text_like(std::size_t n, std::uint32_t seed = 1);

} // namespace vc::test
