#pragma once
// The change notification of an edit field, as its dialog receives it: the
// numbered message WM_COMMAND with the field's control id in the low word and
// EN_CHANGE in the high word of the first word, the field as the second.
#include <cstdint>

inline constexpr std::uint32_t kWmCommand = 0x0111;
inline constexpr std::uint32_t kEnChange = 0x0300;

constexpr std::uintptr_t MakeCommandFirst(int control_id, std::uint32_t notification)
{
    return (static_cast<std::uintptr_t>(notification & 0xFFFF) << 16) |
           (static_cast<std::uint32_t>(control_id) & 0xFFFF);
}
constexpr int CommandControlId(std::uintptr_t first)
{
    return static_cast<int>(first & 0xFFFF);
}
constexpr std::uint32_t CommandNotification(std::uintptr_t first)
{
    return static_cast<std::uint32_t>((first >> 16) & 0xFFFF);
}
