#pragma once
// The extension the flat header keeps for each of its sections: width limits,
// fixed width and the tip text.
#include <cstdint>
#include <string>

// Extension flags.
inline constexpr std::uint32_t kHeaderAutoWidth = 0x01;      // width follows the content
inline constexpr std::uint32_t kHeaderAutoWidthArrow = 0x02; // ... with room for the sort triangle
inline constexpr std::uint32_t kHeaderFixedWidth = 0x04;     // never resized, limits ignored
inline constexpr std::uint32_t kHeaderKeptFlags = 0x18;      // kept with the section, no effect

struct HDITEMEX
{
    std::uint32_t flags = 0;
    std::int32_t min_width = 0;
    std::int32_t max_width = 0; // 0: none
    std::string tip_text;       // UTF-8
};
