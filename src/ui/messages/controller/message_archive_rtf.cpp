#include "ui/messages/controller/message_archive_rtf.h"

#include <cstdio>

namespace vc::messages {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point starting at text[at], and how many bytes it took; a byte
// that starts no well-formed sequence is one U+FFFD.
char32_t DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t count = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        count = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return kReplacement;
    }
    if (at + count >= text.size())
        return kReplacement;
    for (std::size_t i = 1; i <= count; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return kReplacement;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kReplacement;
    length = count + 1;
    return value;
}

void AppendUnicodeUnit(WipingString& out, std::uint16_t unit)
{
    char escape[16];
    std::snprintf(escape, sizeof escape, "\\u%d?", static_cast<int>(static_cast<std::int16_t>(unit)));
    out += escape;
}

void AppendUnicode(WipingString& out, char32_t code_point)
{
    if (code_point < 0x10000) {
        AppendUnicodeUnit(out, static_cast<std::uint16_t>(code_point));
        return;
    }
    const char32_t offset = code_point - 0x10000;
    AppendUnicodeUnit(out, static_cast<std::uint16_t>(0xD800 + (offset >> 10)));
    AppendUnicodeUnit(out, static_cast<std::uint16_t>(0xDC00 + (offset & 0x3FF)));
}

// "\r\n" becomes "\n", then every "\n" the paragraph mark and CR LF.
WipingString ParagraphMarks(std::string_view text)
{
    WipingString out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n')
            out += "\\par\r\n";
        else
            out += text[i];
    }
    return out;
}

WipingString EscapedText(std::string_view utf8)
{
    WipingString out;
    out.reserve(utf8.size() + utf8.size() / 8);
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t length = 1;
        const char32_t code_point = DecodeUtf8(utf8, at, length);
        at += length;
        if (code_point == '{' || code_point == '}' || code_point == '\\') {
            out += '\\';
            out += static_cast<char>(code_point);
        } else if (code_point < 0x80) {
            out += static_cast<char>(code_point);
        } else {
            AppendUnicode(out, code_point);
        }
    }
    return out;
}

} // namespace

std::string EscapeArchiveText(std::string_view utf8)
{
    const WipingString escaped = EscapedText(utf8);
    return std::string(escaped);
}

void AppendArchiveNamePair(WipingString& out, std::string_view full_name, std::string_view user_name)
{
    out.append(full_name).append(" (").append(user_name).append(")");
}

std::string FormatArchiveBlock(const ArchiveBlock& block)
{
    WipingString text = "<VELLUMCREST MESSAGE>\r\nFrom: ";
    AppendArchiveNamePair(text, block.sender_full_name, block.sender);
    text.append("\r\nSent: ").append(block.sent);
    text.append("\r\nTo: ").append(block.recipients);
    text.append("\r\nSubject: ").append(block.subject).append("\r\n");
    if (block.marked_for_deletion)
        text += "Marked as deleted\r\n";
    if (block.unread)
        text += "Unread\r\n";
    if (block.flag != 0) {
        text += "Flagged";
        if (!block.flag_text.empty())
            text.append(": ").append(block.flag_text);
        text += "\r\n";
    }
    text.append("\r\n").append(block.text).append("\r\n</VELLUMCREST MESSAGE>\r\n\r\n");

    const WipingString escaped = EscapedText(text);
    const WipingString marked = ParagraphMarks(escaped);
    return std::string(marked);
}

} // namespace vc::messages
