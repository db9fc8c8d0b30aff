#include "ui/messages/controller/quote_text.h"

#include "ui/documents/model/wiped_text.h"

#include <cstddef>

namespace vc::messages {
namespace {

constexpr std::int64_t kMinimumWidth = 10;
constexpr std::size_t kMostPrefixCopies = 5;

bool IsBreak(char c)
{
    switch (c) {
    case '\n':
    case '\r':
    case '\t':
    case ' ':
    case ';':
    case ',':
    case '-':
        return true;
    default:
        return false;
    }
}

bool IsTrailingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// How many whole copies of the prefix lead the line.
std::size_t PrefixCopies(std::string_view line, std::string_view prefix)
{
    if (prefix.empty())
        return 0;
    std::size_t matched = 0;
    while (matched < line.size() && line[matched] == prefix[matched % prefix.size()])
        ++matched;
    return matched / prefix.size();
}

// The text with every CR LF as one LF; the copy is another user's text.
std::string WithoutCrLf(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        plain.push_back(text[i]);
    }
    return plain;
}

void AppendLine(WipingString& out, std::string_view line, std::string_view prefix)
{
    if (PrefixCopies(line, prefix) < kMostPrefixCopies)
        out.append(prefix);
    std::size_t end = line.size();
    while (end > 0 && IsTrailingSpace(line[end - 1]))
        --end;
    out.append(line.substr(0, end));
    out.push_back('\n');
}

// How many bytes the character at text[at] takes: its lead byte's count,
// cut short where a byte does not continue it; a stray byte counts alone.
std::size_t CharacterLength(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (lead >= 0xF0 && lead < 0xF8)
        length = 4;
    else if (lead >= 0xE0 && lead < 0xF0)
        length = 3;
    else if (lead >= 0xC0 && lead < 0xE0)
        length = 2;
    std::size_t end = at + 1;
    while (end < at + length && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return end - at;
}

// How many characters lie between the byte positions from and to.
std::int64_t CountCharacters(std::string_view text, std::size_t from, std::size_t to)
{
    std::int64_t count = 0;
    for (std::size_t at = from; at < to; at += CharacterLength(text, at))
        ++count;
    return count;
}

} // namespace

std::string QuoteText(std::string_view text, std::string_view prefix, std::uint32_t line_length)
{
    std::int64_t width = static_cast<std::int64_t>(line_length) -
                         static_cast<std::int64_t>(CountCharacters(prefix, 0, prefix.size()));
    if (width <= kMinimumWidth)
        width = kMinimumWidth;

    std::string plain = WithoutCrLf(text);
    const std::size_t size = plain.size();
    // The output grows as it needs: short lines under a long prefix come
    // out many times longer than the text. Every block it outgrows held
    // another user's words, so each is zeroed before it is freed.
    WipingString out;
    std::size_t line_start = 0;
    constexpr std::size_t kNoBreak = static_cast<std::size_t>(-1);
    std::size_t break_at = kNoBreak;
    // Characters of the line before position i.
    std::int64_t characters_before = 0;
    // Position size stands for the end of the text, a break of its own.
    for (std::size_t i = 0; i <= size;) {
        const bool at_end = i == size;
        const char c = at_end ? '\0' : plain[i];
        const std::size_t next = at_end ? size + 1 : i + CharacterLength(plain, i);
        if (at_end || IsBreak(c))
            break_at = i;
        const std::int64_t line_so_far = characters_before + 1;
        if (!at_end && c != '\n' && line_so_far <= width) {
            characters_before = line_so_far;
            i = next;
            continue;
        }
        if (break_at == kNoBreak)
            break_at = i;
        // A hard cut ends after the whole character, never inside it.
        const std::size_t line_end = break_at == size ? size : break_at + CharacterLength(plain, break_at);
        AppendLine(out, std::string_view(plain).substr(line_start, line_end - line_start), prefix);
        line_start = line_end;
        break_at = kNoBreak;
        characters_before = line_start < next && next <= size ? CountCharacters(plain, line_start, next) : 0;
        i = next;
    }
    WipePlainText(plain);
    return std::string(out);
}

} // namespace vc::messages
