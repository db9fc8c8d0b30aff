#pragma once
// Windows-1252, the code page of the RTF texts: bytes to code points and back.
#include <cstdint>
#include <optional>

// The code point of a byte. The five bytes the code page leaves undefined map
// to the C1 controls of the same value, as Windows does.
char32_t DecodeWindows1252(std::uint8_t byte);

// The byte of a code point, or none when the code page does not have it.
std::optional<std::uint8_t> EncodeWindows1252(char32_t code_point);
