#pragma once
// Crafted word lists for the spell checker's tests, packed as the program
// carries its list (length u32 LE, then the zlib stream of the text).
#include "ui/components/spelling/spell_checker.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vc::test {

// The text packed with its own length, or with the length given.
std::vector<std::uint8_t> PackWordList(std::string_view text,
                                       std::optional<std::uint32_t> stated_length = {});
// A reader that hands over the bytes.
SpellChecker::WordListReader ReaderOf(std::vector<std::uint8_t> bytes);
// Words joined with a TAB after each, and the final zero byte.
std::string WordListText(const std::vector<std::string>& words);
// The words of a packed list, as the format defines them (for checks of the
// built-in list that do not go through the checker).
std::vector<std::string> UnpackWords(const std::vector<std::uint8_t>& packed);

} // namespace vc::test
