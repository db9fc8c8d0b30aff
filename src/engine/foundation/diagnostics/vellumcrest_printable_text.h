#pragma once
// Text from outside (a proxy's reply, a name from the office's records) as a
// log line or a refusal may hold it: cut to a bounded length and every byte
// outside printable ASCII replaced, so that it can neither start lines of its
// own nor carry control or bidirectional characters into the log.
#include <cstddef>
#include <string>
#include <string_view>

namespace vc {

// The most bytes of an outside name a log line holds.
inline constexpr std::size_t kMaximumPrintableNameLength = 64;

// The first at_most bytes of text, each outside 0x20-0x7E as '?'.
inline std::string printable_text(std::string_view text, std::size_t at_most)
{
    std::string printable(text.substr(0, at_most));
    for (char& character : printable) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte > 0x7E)
            character = '?';
    }
    return printable;
}

} // namespace vc
