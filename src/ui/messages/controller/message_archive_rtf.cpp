#include "ui/messages/controller/message_archive_rtf.h"

#include "ui/documents/model/wiped_text.h"

#include <cctype>
#include <cstdio>

namespace vc::messages {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kBlockOpen = "<VELLUMCREST MESSAGE>";
constexpr std::string_view kBlockClose = "</VELLUMCREST MESSAGE>";

// Control characters go into the file as hexadecimal escapes, never raw; the
// tab stays a tab, CR and LF become paragraph marks.
bool IsEscapedControl(char32_t code_point)
{
    return (code_point < 0x20 && code_point != '\t' && code_point != '\r' && code_point != '\n') ||
           code_point == 0x7F;
}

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

// "\r\n" becomes "\n", then every "\n" and every lone "\r" the paragraph
// mark and CR LF: a reader would break the line at either.
WipingString ParagraphMarks(std::string_view text)
{
    WipingString out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n' || text[i] == '\r')
            out += "\\par\r\n";
        else
            out += text[i];
    }
    return out;
}

// How many bytes of the line break at text[at], 0 when none starts there:
// LF, CR, VT and FF, and NEL, the line and the paragraph separator, which
// some readers show as breaks too.
std::size_t LineBreakLength(std::string_view text, std::size_t at)
{
    switch (text[at]) {
    case '\n':
    case '\r':
    case '\v':
    case '\f':
        return 1;
    default:
        break;
    }
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("\xC2\x85"))
        return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9"))
        return 3;
    return 0;
}

// Whether a byte never reaches the reader's text: the archive drops a zero
// byte, and the reader drops every control byte written as an escape.
bool IsDroppedOnTheWay(char c)
{
    return c == '\0' || IsEscapedControl(static_cast<unsigned char>(c));
}

std::size_t SkipDropped(std::string_view text, std::size_t at)
{
    while (at < text.size() && IsDroppedOnTheWay(text[at]))
        ++at;
    return at;
}

// Whether text[at...] reads as starting with start once the bytes dropped on
// the way are gone, letter case aside.
bool ReadsAsStart(std::string_view text, std::size_t at, std::string_view start)
{
    for (const char expected : start) {
        at = SkipDropped(text, at);
        if (at == text.size() || std::tolower(static_cast<unsigned char>(text[at])) !=
                                     std::tolower(static_cast<unsigned char>(expected)))
            return false;
        ++at;
    }
    return true;
}

// Whether a line starting at text[at] would read as a block's marker: one
// after any blanks, tabs and '>' characters. The line is judged as it will
// be read: a dropped byte in front of a marker or inside it hides nothing.
bool LooksLikeMarker(std::string_view text, std::size_t at)
{
    at = SkipDropped(text, at);
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '>'))
        at = SkipDropped(text, at + 1);
    return ReadsAsStart(text, at, kBlockOpen) || ReadsAsStart(text, at, kBlockClose);
}

// Appends a field of another user's words so that none of its lines can
// read as a block's marker: such a line gets one '>' in front, as mail
// boxes do with a "From " line, so that one message cannot pass for two.
void AppendGuarded(WipingString& out, std::string_view field, bool starts_line)
{
    bool line_start = starts_line;
    for (std::size_t at = 0; at < field.size();) {
        if (line_start && LooksLikeMarker(field, at))
            out += '>';
        const std::size_t line_break = LineBreakLength(field, at);
        line_start = line_break != 0;
        const std::size_t length = line_start ? line_break : 1;
        out.append(field.substr(at, length));
        at += length;
    }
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
        } else if (code_point == 0) {
            // Dropped: a zero byte ends the text for many readers.
        } else if (IsEscapedControl(code_point)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\'%02x", static_cast<unsigned>(code_point));
            out += escape;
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
    WipingString text(kBlockOpen);
    // Appended piece by piece: no temporary copy of a field is left unwiped.
    text += "\r\nFrom: ";
    AppendGuarded(text, block.sender_full_name, false);
    text += " (";
    AppendGuarded(text, block.sender, false);
    text += ')';
    text += "\r\nSent: ";
    AppendGuarded(text, block.sent, false);
    text += "\r\nTo: ";
    AppendGuarded(text, block.recipients, false);
    text += "\r\nSubject: ";
    AppendGuarded(text, block.subject, false);
    text += "\r\n";
    if (block.marked_for_deletion)
        text += "Marked as deleted\r\n";
    if (block.unread)
        text += "Unread\r\n";
    if (block.flag != 0) {
        text += "Flagged";
        if (!block.flag_text.empty()) {
            text += ": ";
            AppendGuarded(text, block.flag_text, false);
        }
        text += "\r\n";
    }
    text += "\r\n";
    AppendGuarded(text, block.text, true);
    text.append("\r\n").append(kBlockClose).append("\r\n\r\n");

    const WipingString escaped = EscapedText(text);
    const WipingString marked = ParagraphMarks(escaped);
    return std::string(marked);
}

} // namespace vc::messages
