#pragma once
// The word list embedded in the program at build time, in the format of
// word_list_format.h.
#include <cstdint>
#include <optional>
#include <vector>

// The resource's bytes, or nothing when the program carries none (a broken
// build).
std::optional<std::vector<std::uint8_t>> ReadEmbeddedWordList();
