/*
 * Converts both ways between bytes and code points, with a table for 0x80 to 0x9F and equal values
 * elsewhere.
 */
#include "ui/components/rtf/windows_1252.h"

#include <array>

namespace {

// Bytes 0x80 to 0x9F; the rest are Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char32_t DecodeWindows1252(std::uint8_t byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

std::optional<std::uint8_t> EncodeWindows1252(char32_t code_point)
{
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF))
        return static_cast<std::uint8_t>(code_point);
    // The position in the table gives the byte: U+20AC is at 0 and becomes 0x80. U+0080 is not in
    // the table, so it gives none.
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == code_point)
            return static_cast<std::uint8_t>(0x80 + i);
    return std::nullopt;
}
