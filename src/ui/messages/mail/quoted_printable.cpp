#include "ui/messages/mail/quoted_printable.h"

namespace vc::mail {

namespace {

constexpr std::size_t kLineLimit = 76;
constexpr char kHex[] = "0123456789ABCDEF";

bool IsLiteral(unsigned char c)
{
    return (c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t';
}

} // namespace

void AppendQuotedPrintable(std::string_view text, std::string& encoded)
{
    encoded.reserve(encoded.size() + text.size() + text.size() / 4);
    std::size_t column = 0;
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < size && text[i + 1] == '\n') {
            encoded += "\r\n";
            column = 0;
            ++i;
            continue;
        }
        const bool at_line_end =
            i + 1 == size || (text[i + 1] == '\r' && i + 2 < size && text[i + 2] == '\n');
        const bool literal = IsLiteral(c) && !((c == ' ' || c == '\t') && at_line_end);
        const std::size_t width = literal ? 1 : 3;
        // Room for the soft break's '=' unless this is the line's last character.
        const std::size_t room = at_line_end ? kLineLimit : kLineLimit - 1;
        if (column + width > room) {
            encoded += "=\r\n";
            column = 0;
        }
        if (literal) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '=';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
        column += width;
    }
}

} // namespace vc::mail
