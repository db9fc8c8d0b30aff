/*
 * Builds the text/plain part of a mail, choosing between folded 7Bit text and quoted-printable.
 * Line ends are made CR LF first, since the folding splits at that pair alone. GoesAs7Bit then
 * folds the text through Wrap and FoldLine and judges the result by its longest line. WritePart
 * and MakePartHeader both choose by that test, so a header made alone matches the one written with
 * the body.
 */
#include "ui/messages/mail/text_plain.h"

#include "ui/messages/mail/header_text.h"
#include "ui/messages/mail/quoted_printable.h"

#include <algorithm>

namespace vc::mail {

namespace {

constexpr std::string_view kLineBlanks = " \t";

// A NUL counts as unfit too, since 7Bit text may not hold one.
bool IsBeyond7Bit(std::string_view text)
{
    return !IsAscii(text) || text.find('\0') != std::string_view::npos;
}

std::string_view TrimRight(std::string_view text)
{
    const std::size_t end = text.find_last_not_of(kLineBlanks);
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view TrimLeft(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(kLineBlanks);
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The parameters follow the type directly, so a non-empty string must bring its own leading
// separator. The empty line at the end closes the part's header.
std::string PlainHeader(const std::string& parameters)
{
    return "Content-Type: text/plain" + parameters + "\r\nContent-Transfer-Encoding: 7Bit\r\n\r\n";
}

std::string QuotedPrintableHeader(const std::string& parameters)
{
    return "Content-Type: text/plain; charset=UTF-8" + parameters +
           "\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
}

} // namespace

std::string WithCrLfLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            out.append(text.substr(start));
            return out;
        }
        out.append(text.substr(start, end - start));
        out += "\r\n";
        // A CR LF pair is stepped over as one line end: in "a\r\nb" the CR is at 1 and the next
        // line starts at 3. Taken singly, the pair would give an extra empty line.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

void CTextPlain::FoldLine(std::string_view line, std::string& out, std::size_t& longest) const
{
    // A line length of zero or less counts as 1.
    const std::size_t limit = static_cast<std::size_t>(std::max<std::int32_t>(line_length_, 1));
    while (line.size() > limit) {
        // A fold needs a word before the blank: a fold at the line's start
        // would only put an empty line first.
        const std::size_t word = line.find_first_not_of(kLineBlanks);
        // The search includes the position at the limit itself, because the blank is dropped: with
        // limit 5, "hello world" folds at position 5 and leaves a head of exactly 5 characters.
        std::size_t blank = line.find_last_of(' ', limit);
        if (blank == std::string_view::npos || blank <= word)
            blank = line.find(' ', std::max(limit + 1, word + 1));
        // Without a usable blank, or with nothing but blanks, the remainder goes out whole below,
        // however long it is.
        if (blank == std::string_view::npos || word == std::string_view::npos)
            break;
        const std::string_view head = TrimRight(line.substr(0, blank));
        const std::string_view rest = TrimLeft(line.substr(blank));
        out += head;
        longest = std::max(longest, head.size());
        // Only blanks followed the fold, so they are dropped without starting an empty line.
        if (rest.empty())
            return;
        out += "\r\n";
        line = rest;
    }
    out += line;
    longest = std::max(longest, line.size());
}

std::string CTextPlain::Wrap(std::string_view text, std::size_t& longest) const
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    longest = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        // Text that ends in CR LF yields a last empty line here, which keeps its final line end.
        FoldLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start),
                 out, longest);
        if (end == std::string_view::npos)
            return out;
        out += "\r\n";
        start = end + 2;
    }
}

std::string CTextPlain::WrapLines(std::string_view text) const
{
    std::size_t longest = 0;
    return Wrap(text, longest);
}

bool CTextPlain::GoesAs7Bit(std::string_view text, std::string& wrapped) const
{
    if (IsBeyond7Bit(text))
        return false;
    std::size_t longest = 0;
    wrapped = Wrap(text, longest);
    // Measured after folding: 998 passes, 999 does not. The folded text is then filled in although
    // the answer is false.
    return longest <= kLongestLine;
}

std::string CTextPlain::MakePartHeader(const std::string& content, const std::string& parameters) const
{
    std::string wrapped;
    return GoesAs7Bit(WithCrLfLineEnds(content), wrapped) ? PlainHeader(parameters)
                                                          : QuotedPrintableHeader(parameters);
}

bool CTextPlain::WritePart(const std::string& content, const std::string& parameters, std::string& body) const
{
    const std::string text = WithCrLfLineEnds(content);
    std::string wrapped;
    if (GoesAs7Bit(text, wrapped)) {
        body += PlainHeader(parameters);
        body += wrapped;
    } else {
        body += QuotedPrintableHeader(parameters);
        // Encodes the unfolded text, so the folds tried for 7Bit don't reach the recipient.
        AppendQuotedPrintable(text, body);
    }
    return true;
}

} // namespace vc::mail
