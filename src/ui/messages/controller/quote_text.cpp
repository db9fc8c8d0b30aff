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

void AppendLine(std::string& out, std::string_view line, std::string_view prefix)
{
    if (PrefixCopies(line, prefix) < kMostPrefixCopies)
        out.append(prefix);
    std::size_t end = line.size();
    while (end > 0 && IsTrailingSpace(line[end - 1]))
        --end;
    out.append(line.substr(0, end));
    out.push_back('\n');
}

} // namespace

std::string QuoteText(std::string_view text, std::string_view prefix, std::uint32_t line_length)
{
    std::int64_t width = static_cast<std::int64_t>(line_length) - static_cast<std::int64_t>(prefix.size());
    if (width <= kMinimumWidth)
        width = kMinimumWidth;

    std::string plain = WithoutCrLf(text);
    const std::size_t size = plain.size();
    // The output grows as it needs: short lines under a long prefix come
    // out many times longer than the text.
    std::string out;
    std::size_t line_start = 0;
    constexpr std::size_t kNoBreak = static_cast<std::size_t>(-1);
    std::size_t break_at = kNoBreak;
    // Position size stands for the end of the text, a break of its own.
    for (std::size_t i = 0; i <= size; ++i) {
        const bool at_end = i == size;
        const char c = at_end ? '\0' : plain[i];
        if (at_end || IsBreak(c))
            break_at = i;
        const auto line_so_far = static_cast<std::int64_t>(i - line_start + 1);
        if (!at_end && c != '\n' && line_so_far <= width)
            continue;
        if (break_at == kNoBreak)
            break_at = i;
        const std::size_t line_end = break_at == size ? size : break_at + 1;
        AppendLine(out, std::string_view(plain).substr(line_start, line_end - line_start), prefix);
        line_start = break_at + 1;
        break_at = kNoBreak;
    }
    WipePlainText(plain);
    return out;
}

} // namespace vc::messages
