// The quoting of an original text in a reply or forward: the width left
// beside the prefix, where lines break, the prefix's copies, CR LF and the
// line ends of the result.
#include "ui/messages/controller/msg_interface.h"

#include <gtest/gtest.h>

#include <string>

namespace vc::test {
namespace {

struct QuoteCase
{
    const char* what;
    std::string text;
    std::string prefix;
    std::uint32_t line_length;
    std::string quoted;
};

const std::string kForty(40, '|');

TEST(QuoteText, RewrapsAndPrefixesEveryLine)
{
    const QuoteCase cases[] = {
        {"68 characters fit beside \"> \" at length 70", std::string(60, 'a') + " " + std::string(7, 'b'),
         "> ", 70, "> " + std::string(60, 'a') + " " + std::string(7, 'b') + "\n"},
        {"69 characters break at the blank", std::string(60, 'a') + " " + std::string(8, 'b'), "> ", 70,
         "> " + std::string(60, 'a') + "\n> " + std::string(8, 'b') + "\n"},
        {"a 70-character word at a line's start is cut after its 69th", std::string(70, 'w'), "> ", 70,
         "> " + std::string(69, 'w') + "\n> w\n"},
        {"a word cut after the first line's break", "ab " + std::string(70, 'w'), "> ", 70,
         "> ab\n> " + std::string(69, 'w') + "\n> w\n"},
        {"length 5 gives the width 10", "aaaa bbbb cccc", "> ", 5, "> aaaa bbbb\n> cccc\n"},
        {"',', ';' and '-' stay at the line's end", "aaaa,bbbb-cccc;dddd", "> ", 12,
         "> aaaa,bbbb-\n> cccc;dddd\n"},
        {"four copies of the prefix get a fifth", "> > > > x", "> ", 70, "> > > > > x\n"},
        {"five copies get none", "> > > > > x", "> ", 70, "> > > > > x\n"},
        {"CR LF quotes as LF", "one\r\ntwo\r\n", "> ", 70, "> one\n> two\n> \n"},
        {"a lone CR is a break but no line end", "one\rtwo", "> ", 70, "> one\rtwo\n"},
        {"an empty text gives the prefix and LF", "", "> ", 70, "> \n"},
        {"a trailing LF gives a last line of the prefix alone", "one\n", "> ", 70, "> one\n> \n"},
        {"trailing white space is dropped", "abc \t \nxyz  ", "> ", 70, "> abc\n> xyz\n"},
        {"an empty prefix only rewraps", "aaaa bbbb cccc", "", 10, "aaaa bbbb\ncccc\n"},
        {"short lines under a 40-character prefix", "a\nb\nc\nd", kForty, 70,
         kForty + "a\n" + kForty + "b\n" + kForty + "c\n" + kForty + "d\n"},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CMsgInterface::QuoteText(c.text, c.prefix, c.line_length), c.quoted);
    }
}

TEST(QuoteText, ACrLfBodyQuotesExactlyAsItsLfTwin)
{
    std::string lf;
    for (int line = 0; line < 12; ++line)
        lf += "line " + std::to_string(line) + " of a paragraph that runs past the width of a quoted line\n";
    std::string crlf;
    for (const char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(CMsgInterface::QuoteText(crlf, "> ", 40), CMsgInterface::QuoteText(lf, "> ", 40));
}

} // namespace
} // namespace vc::test
