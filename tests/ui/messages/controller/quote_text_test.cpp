// The quoting of an original text in a reply or forward: the width left
// beside the prefix, where lines break, the prefix's copies, CR LF and the
// line ends of the result.
#include "ui/messages/controller/msg_interface.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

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

std::string Repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(QuoteText, WidthsCountCharactersAndACutNeverSplitsOne)
{
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string cyrillic = "\xD0\xB6";
    const std::string cjk = "\xE4\xB8\xAD";
    const struct
    {
        const char* what;
        std::string text;
        std::uint32_t line_length;
    } cases[] = {
        {"emoji at the default width", Repeated(emoji, 200), 70},
        {"80 Cyrillic letters without a space", Repeated(cyrillic, 80), 70},
        {"CJK at width 10", Repeated(cjk, 50), 12},
        {"CJK at width 11", Repeated(cjk, 50), 13},
        {"CJK at width 40", Repeated(cjk, 150), 42},
        {"mixed, with breaks", Repeated("ab " + cyrillic + cjk + emoji + "-" + Repeated(cjk, 30) + ", ", 9),
         30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string quoted = CMsgInterface::QuoteText(c.text, "> ", c.line_length);
        const QString decoded = QString::fromUtf8(quoted);
        EXPECT_EQ(decoded.toStdString(), quoted) << "not valid UTF-8";
        EXPECT_FALSE(decoded.contains(QChar(0xFFFD)));
        // Every character of the text is quoted, in order.
        QString rejoined;
        const QStringList lines = decoded.split('\n');
        ASSERT_TRUE(lines.back().isEmpty());
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QString& line = lines[i];
            ASSERT_TRUE(line.startsWith("> "));
            const qsizetype characters = line.toUcs4().size();
            // A word cut hard fills the width and one character more.
            EXPECT_LE(characters, static_cast<qsizetype>(c.line_length) + 1) << line.toStdString();
            rejoined += line.mid(2);
        }
        QString expected = QString::fromUtf8(c.text);
        expected.remove(' ');
        rejoined.remove(' ');
        EXPECT_EQ(rejoined, expected);
    }
    // A word of the width's characters fills the line, however many bytes it takes.
    EXPECT_EQ(CMsgInterface::QuoteText(Repeated(cyrillic, 80), "> ", 70),
              "> " + Repeated(cyrillic, 69) + "\n> " + Repeated(cyrillic, 11) + "\n");
}

// a character the reader sees is a base letter with its combining
// marks, an emoji with its modifier, a flag of two regional indicators; a
// cut between them leaves a mark on the prefix and half a flag per line.
TEST(QuoteText, ACutNeverSplitsWhatReadsAsOneCharacter)
{
    const std::string e_acute = "e\xCC\x81";                       // e + U+0301
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";   // DE
    const std::string thumbs = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"; // thumbs up, skin tone
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"decomposed accents", Repeated(e_acute, 40)},
        {"a letter with two marks", Repeated(e_acute + "\xCC\xA3", 40)},
        {"flags", Repeated(flag, 40)},
        {"emoji with a modifier", Repeated(thumbs, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString original = QString::fromUtf8(c.text);
        const QString quoted = QString::fromUtf8(CMsgInterface::QuoteText(c.text, "> ", 14));
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, original);
        qsizetype at = 0;
        for (const QString& line : quoted.split('\n', Qt::SkipEmptyParts)) {
            ASSERT_TRUE(line.startsWith("> "));
            // Each line's text starts where a character of the original starts.
            graphemes.setPosition(at);
            EXPECT_TRUE(graphemes.isAtBoundary()) << "cut at " << at << ": " << line.toStdString();
            at += line.size() - 2;
        }
        EXPECT_EQ(at, original.size());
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
