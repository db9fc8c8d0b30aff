/*
 * Encodes text in a single pass, appending to what the caller's string already holds. Every byte
 * is sorted through a table built at compile time, then adjusted by what follows it, and a column
 * count decides where soft breaks go. Output is written through a raw pointer into space reserved
 * for the worst case, so the estimate must hold for any change to the line rules.
 */
#include "ui/messages/mail/quoted_printable.h"

#include <array>

namespace vc::mail {

namespace {

constexpr std::size_t kLineLimit = 76;
constexpr char kHex[] = "0123456789ABCDEF";

enum class ByteClass : unsigned char { escaped, literal, blank, cr };

constexpr std::array<ByteClass, 256> MakeClasses()
{
    std::array<ByteClass, 256> classes{};
    for (auto& entry : classes)
        entry = ByteClass::escaped;
    for (int c = 33; c <= 126; ++c)
        classes[static_cast<std::size_t>(c)] = ByteClass::literal;
    // This must follow the loop, which marked '=' (61) as literal. LF is not listed and so stays
    // escaped.
    classes['='] = ByteClass::escaped;
    classes[' '] = ByteClass::blank;
    classes['\t'] = ByteClass::blank;
    classes['\r'] = ByteClass::cr;
    return classes;
}

constexpr std::array<ByteClass, 256> kClasses = MakeClasses();

} // namespace

void AppendQuotedPrintable(std::string_view text, std::string& encoded)
{
    const std::size_t size = text.size();
    // For 100 bytes, 318 characters are reserved; 100 escapes need 300 plus three soft breaks of
    // 3.
    const std::size_t start = encoded.size();
    // At worst every byte is escaped and every line of 25 escapes is cut.
    encoded.resize(start + size * 3 + (size / 25 + 2) * 3);
    char* out = encoded.data() + start;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t column = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = in[i];
        ByteClass kind = kClasses[c];
        if (kind == ByteClass::cr) {
            if (i + 1 < size && in[i + 1] == '\n') {
                *out++ = '\r';
                *out++ = '\n';
                // A hard break starts a new line, and the index skips the LF just written.
                column = 0;
                ++i;
                continue;
            }
            kind = ByteClass::escaped;
        }
        const bool at_line_end = i + 1 == size || (in[i + 1] == '\r' && i + 2 < size && in[i + 2] == '\n');
        // A blank before a line end is encoded so that no transport strips it.
        if (kind == ByteClass::blank && at_line_end)
            kind = ByteClass::escaped;
        const std::size_t width = kind == ByteClass::escaped ? 3 : 1;
        // Room for the soft break's '=' unless this is the line's last character.
        const std::size_t room = at_line_end ? kLineLimit : kLineLimit - 1;
        // With 76 literals the last lands on column 75 and fits, as 75 + 1 is 76. With 77, the
        // 76th is not last, so a break comes first and the line is 75 characters plus '='. An
        // escape at column 73 moves whole to the next line.
        if (column + width > room) {
            *out++ = '=';
            *out++ = '\r';
            *out++ = '\n';
            column = 0;
        }
        if (width == 1) {
            *out++ = static_cast<char>(c);
        } else {
            *out++ = '=';
            *out++ = kHex[c >> 4];
            *out++ = kHex[c & 0x0F];
        }
        column += width;
    }
    // Cuts off the unused part of the reserve.
    encoded.resize(static_cast<std::size_t>(out - encoded.data()));
}

} // namespace vc::mail
