/*
 * Prepares subjects and display names for mail header lines. Each of those functions first blanks
 * control characters and then chooses plain text, a quoted string or UTF-8 encoded words. The
 * cleaning has to come first, as it would also blank the line folds that EncodedWords puts in.
 */
#include "ui/messages/mail/header_text.h"

#include "ui/messages/mail/base64.h"

#include <algorithm>

namespace vc::mail {

namespace {

// Input bytes per encoded word: 45 bytes make 60 Base64 characters, and with
// "=?UTF-8?B?" and "?=" the word stays within 75.
constexpr std::size_t kWordBytes = 45;
// Longer ASCII subjects go as encoded words, which fold; a header line must
// stay under 998 octets.
constexpr std::size_t kLongestPlainSubject = 900;

bool IsUtf8Continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace

// Each control character becomes one blank, so the length stays the same and a CR LF pair leaves
// two blanks. Bytes from 0x80 up pass, which keeps UTF-8 whole.
std::string WithoutLineBreaks(std::string_view text)
{
    std::string clean(text);
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return clean;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string EncodedWords(std::string_view text)
{
    std::string words;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = std::min(text.size(), start + kWordBytes);
        // Moves the cut back to the start of a character: one occupying bytes 44 and 45 goes whole
        // into the next word. Stopping at start + 1 guarantees progress even on malformed text.
        while (end > start + 1 && end < text.size() &&
               IsUtf8Continuation(static_cast<unsigned char>(text[end])))
            --end;
        // Folds the header; mail readers drop the white space between neighbouring encoded words.
        if (!words.empty())
            words += "\r\n ";
        words += "=?UTF-8?B?";
        CBase64::AppendEncoded(reinterpret_cast<const std::uint8_t*>(text.data() + start), end - start,
                               words);
        words += "?=";
        start = end;
    }
    return words;
}

std::string SubjectText(std::string_view subject)
{
    const std::string clean = WithoutLineBreaks(subject);
    if (IsAscii(clean) && clean.size() <= kLongestPlainSubject)
        return clean;
    return EncodedWords(clean);
}

std::string QuotedDisplayName(std::string_view name)
{
    const std::string clean = WithoutLineBreaks(name);
    if (!IsAscii(clean))
        return EncodedWords(clean);
    return Quoted(clean);
}

std::string ListDisplayName(std::string_view name)
{
    const std::string clean = WithoutLineBreaks(name);
    if (!IsAscii(clean))
        return EncodedWords(clean) + (clean.ends_with(' ') ? " " : "");
    // Quotes only where a character has a meaning in an address list: the comma in "Sales, North"
    // would otherwise split the name in two.
    if (clean.find_first_of("\"\\,;:<>@()[]") != std::string::npos)
        return Quoted(clean);
    return clean;
}

} // namespace vc::mail
