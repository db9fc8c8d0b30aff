// The text part: how lines are folded at blanks, and when the text cannot go
// as written and goes as UTF-8 in quoted-printable instead.
#include "ui/messages/mail/quoted_printable.h"
#include "ui/messages/mail/text_plain.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vc::mail::CTextPlain;

// The result has no blank in it, so it can never be folded inside.
std::string MailWord(std::size_t length, char letter = 'w')
{
    return std::string(length, letter);
}

TEST(MailTextPart, FoldsEachLineAtItsOwnLastBlank)
{
    struct Case
    {
        const char* label;
        std::string text;
        std::string folded;
    };
    const std::string w70 = MailWord(70);
    // With w70, " abcde" brings the line to exactly 76, so the blank right after it is still a
    // place to fold. A fold replaces the whole run of blanks: after "fghij" two blanks go, while
    // the runs of two and four before it stay. With no blank in reach, as after 90 letters, the
    // line stays too long up to the next one.
    const Case cases[] = {
        {"a short line stays", "short line", "short line"},
        {"a line of exactly the length stays", MailWord(76), MailWord(76)},
        {"folds at the last blank within the length", w70 + " abcde fghij", w70 + " abcde\r\nfghij"},
        {"the blanks at the fold go, inner ones stay", MailWord(60) + "  abcde    fghij  klmno",
         MailWord(60) + "  abcde    fghij\r\nklmno"},
        {"a long line folds more than once", MailWord(50) + " " + MailWord(50) + " " + MailWord(50),
         MailWord(50) + "\r\n" + MailWord(50) + "\r\n" + MailWord(50)},
        {"never at a blank of an earlier line", "a b\r\n" + MailWord(100), "a b\r\n" + MailWord(100)},
        {"never at the line's start: no empty line first", " " + MailWord(100), " " + MailWord(100)},
        {"a long word folds at the first blank after it", MailWord(90) + " tail", MailWord(90) + "\r\ntail"},
        {"the second line counts from its own start", MailWord(70) + "\r\n" + MailWord(70) + " abcde fghij",
         MailWord(70) + "\r\n" + MailWord(70) + " abcde\r\nfghij"},
        {"trailing blanks past the length add no empty line", MailWord(76) + "      ", MailWord(76)},
    };
    const CTextPlain agent(0, 76);
    for (const Case& c : cases)
        EXPECT_EQ(agent.WrapLines(c.text), c.folded) << c.label;
}

TEST(MailTextPart, ChoosesTheTransferEncodingByContent)
{
    struct Case
    {
        const char* label;
        std::string content;
        std::string part;
    };
    const std::string plain = "Content-Type: text/plain\r\nContent-Transfer-Encoding: 7Bit\r\n\r\n";
    const std::string quoted =
        "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
    // The 999 letters become 13 lines of 75 and one of 24 (975 + 24); the "=" of each soft break
    // fills a line to 76. One letter fewer is 998, the longest line SMTP allows without its CR LF,
    // and goes as written. The "Gr" literal is split because the "e" would otherwise be read as
    // part of the hex escape before it.
    const Case cases[] = {
        {"ASCII goes as written", "Hello\r\nthere", plain + "Hello\r\nthere"},
        {"lone LF and CR become CR LF", "one\ntwo\rthree", plain + "one\r\ntwo\r\nthree"},
        {"UTF-8 goes quoted-printable",
         "Gr\xC3\xBC\xC3\x9F"
         "e = 1",
         quoted + "Gr=C3=BC=C3=9Fe =3D 1"},
        {"a line no blank folds under 998 octets", MailWord(999),
         quoted + MailWord(75) + "=\r\n" + MailWord(75) + "=\r\n" + MailWord(75) + "=\r\n" + MailWord(75) +
             "=\r\n" + MailWord(75) + "=\r\n" + MailWord(75) + "=\r\n" + MailWord(75) + "=\r\n" +
             MailWord(75) + "=\r\n" + MailWord(75) + "=\r\n" + MailWord(75) + "=\r\n" + MailWord(75) +
             "=\r\n" + MailWord(75) + "=\r\n" + MailWord(75) + "=\r\n" + MailWord(24)},
        {"a line of 998 octets still goes as written", MailWord(998), plain + MailWord(998)},
    };
    const CTextPlain agent(0, 76);
    for (const Case& c : cases) {
        std::string body;
        EXPECT_TRUE(agent.WritePart(c.content, "", body)) << c.label;
        EXPECT_EQ(body, c.part) << c.label;
        // The + 4 keeps the empty line that ends the header. MakePartHeader must come to the same
        // encoding as WritePart from the same content, or the header would misdescribe the body.
        EXPECT_EQ(agent.MakePartHeader(c.content, ""), c.part.substr(0, c.part.find("\r\n\r\n") + 4))
            << c.label;
    }
}

TEST(MailTextPart, QuotedPrintableKeepsLinesShortAndBlanksVisible)
{
    struct Case
    {
        const char* label;
        std::string text;
        std::string encoded;
    };
    // An escape takes three characters, so after 74 letters "=C3" would end at 77: the soft break
    // comes early and the escape moves down whole. Blanks count as trailing before a CR LF and
    // also at the end of the text. Only CR LF is a line end here, so a lone LF is encoded as data.
    const Case cases[] = {
        {"blank before a line end is encoded", "end \r\nnext\t", "end=20\r\nnext=09"},
        {"blank inside a line stays", "a b", "a b"},
        {"an escape is never cut by a soft break", MailWord(74) + "\xC3\xA9", MailWord(74) + "=\r\n=C3=A9"},
        {"a 76-character last line needs no soft break", MailWord(76), MailWord(76)},
        {"a lone LF is encoded", "a\nb", "a=0Ab"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, since the encoder appends to the string it is given.
        std::string encoded;
        vc::mail::AppendQuotedPrintable(c.text, encoded);
        EXPECT_EQ(encoded, c.encoded) << c.label;
    }
}

} // namespace
