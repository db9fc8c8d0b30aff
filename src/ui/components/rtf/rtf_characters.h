#pragma once
// The characters a rich text may hold, shared by the reader and the writer so
// that what one writes the other reads back as it was.
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr char32_t kLineSeparator = 0x2028;
inline constexpr char32_t kParagraphSeparator = 0x2029;

// The character to keep for a code point, or 0 to drop it: control
// characters other than the tab go, and what a text document cannot hold as
// text (surrogates, values beyond U+10FFFF, the noncharacters it uses as
// frame marks, the object replacement character) becomes U+FFFD.
inline char32_t KeptCharacter(char32_t code_point)
{
    if (code_point < 0x20)
        return code_point == '\t' ? code_point : 0;
    if (code_point == 0x7F)
        return 0;
    if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF ||
        (code_point >= 0xFDD0 && code_point <= 0xFDEF) || code_point == 0xFFFC || code_point == 0xFFFE ||
        code_point == 0xFFFF)
        return kReplacementCharacter;
    return code_point;
}

inline void AppendUtf8(std::string& out, char32_t code_point)
{
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

inline std::size_t Utf8Length(char32_t code_point)
{
    return code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
}

// Decodes the UTF-8 code point at text[at] and advances at. Malformed,
// overlong or truncated sequences give U+FFFD and advance one byte; ok (when
// given) turns false on them.
inline char32_t NextUtf8(std::string_view text, std::size_t& at, bool* ok = nullptr)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    }
    bool valid = length != 0 && at + length <= text.size();
    for (std::size_t i = 1; valid && i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            valid = false;
        else
            value = value << 6 | (byte(at + i) & 0x3F);
    }
    if (valid && (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)))
        valid = false;
    if (!valid) {
        if (ok != nullptr)
            *ok = false;
        ++at;
        return kReplacementCharacter;
    }
    at += length;
    return value;
}
