#include "ui/messages/controller/quote_text.h"

#include "ui/documents/model/wiped_text.h"

#include "platform/vc_secure_memory.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <cstddef>
#include <vector>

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

// The code point of the character at text[at] that takes length bytes; a
// stray byte, a character cut short or a form UTF-8 forbids reads as U+FFFD,
// as it does when the text is shown.
char32_t DecodeCharacter(std::string_view text, std::size_t at, std::size_t length)
{
    constexpr char32_t kReplacement = 0xFFFD;
    const auto lead = static_cast<unsigned char>(text[at]);
    if (length == 1)
        return lead < 0x80 ? lead : kReplacement;
    const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length != expected)
        return kReplacement;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return kReplacement;
    return code;
}

// Where each character as a reader sees it starts, as byte positions in the
// text, followed by the text's size: a letter with its combining marks, an
// emoji with its modifiers or joined ones, a flag's two letters are one
// character (a grapheme cluster), and a cut between them would show the
// parts apart.
std::vector<std::size_t> CharacterStarts(std::string_view text)
{
    QString units;
    units.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = CharacterLength(text, at);
        const char32_t code = DecodeCharacter(text, at, length);
        if (QChar::requiresSurrogates(code)) {
            units.append(QChar(QChar::highSurrogate(code)));
            units.append(QChar(QChar::lowSurrogate(code)));
        } else {
            units.append(QChar(static_cast<char16_t>(code)));
        }
        at += length;
    }
    std::vector<std::size_t> starts{0};
    {
        // Given the characters, not the string: the finder keeps no copy of
        // another user's text.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, units.constData(), units.size());
        // The boundaries come in order, so the bytes are walked once.
        std::size_t at = 0;
        qsizetype unit = 0;
        for (qsizetype boundary = graphemes.toNextBoundary(); boundary > 0;
             boundary = graphemes.toNextBoundary()) {
            while (unit < boundary) {
                const std::size_t length = CharacterLength(text, at);
                unit += QChar::requiresSurrogates(DecodeCharacter(text, at, length)) ? 2 : 1;
                at += length;
            }
            starts.push_back(at);
        }
    }
    if (starts.back() != text.size())
        starts.push_back(text.size());
    vc::platform::secure_zero(units.data(), static_cast<std::size_t>(units.capacity()) * sizeof(QChar));
    return starts;
}

} // namespace

std::string QuoteText(std::string_view text, std::string_view prefix, std::uint32_t line_length)
{
    std::int64_t width = static_cast<std::int64_t>(line_length) -
                         static_cast<std::int64_t>(CharacterStarts(prefix).size() - 1);
    if (width <= kMinimumWidth)
        width = kMinimumWidth;

    std::string plain = WithoutCrLf(text);
    const std::vector<std::size_t> starts = CharacterStarts(plain);
    // The lines are cut between characters, counted by their index.
    const std::size_t count = starts.size() - 1;
    const auto line = [&](std::size_t from, std::size_t to) {
        return std::string_view(plain).substr(starts[from], starts[to] - starts[from]);
    };
    // The output grows as it needs: short lines under a long prefix come
    // out many times longer than the text. Every block it outgrows held
    // another user's words, so each is zeroed before it is freed.
    WipingString out;
    std::size_t line_start = 0;
    constexpr std::size_t kNoBreak = static_cast<std::size_t>(-1);
    std::size_t break_at = kNoBreak;
    // Characters of the line before character i.
    std::int64_t characters_before = 0;
    // Index count stands for the end of the text, a break of its own.
    for (std::size_t i = 0; i <= count;) {
        const bool at_end = i == count;
        const char c = at_end ? '\0' : plain[starts[i]];
        const std::size_t next = i + 1;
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
        // The line ends after the character it breaks at.
        const std::size_t line_end = break_at == count ? count : break_at + 1;
        AppendLine(out, line(line_start, line_end), prefix);
        line_start = line_end;
        break_at = kNoBreak;
        characters_before =
            line_start < next && next <= count ? static_cast<std::int64_t>(next - line_start) : 0;
        i = next;
    }
    WipePlainText(plain);
    return std::string(out);
}

} // namespace vc::messages
