// Longer outside texts as dialogs show them: as written up to a bound, then
// cut between two characters and marked with "…".
#include "ui/components/text/shown_outside_text.h"

#include "ui/components/rich_edit/combining_marks.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace {

// The bound of 8 counts UTF-16 units and includes the ellipsis, so a text that is too long keeps
// at most 7 units of its own. The cut moves back further when it would split a character.
TEST(ShownOutsideText, IsCutToTheBoundBetweenTwoCharacters)
{
    const QString ellipsis(QChar(0x2026));
    const QString grinning = QString::fromUtf8("\xf0\x9f\x98\x80"); // two UTF-16 units
    const QString acute(QChar(0x0301));                             // a combining mark
    const struct
    {
        // Two cases traced: in "abcdef" plus an emoji, 7 units would end between the emoji's two
        // halves, so the cut falls back to 6. In "abcdeff" plus an accent, 7 units would part the
        // last f from its accent, so that f goes too. Three emoji fill 6 units, and a fourth would
        // need 8 before the ellipsis.
        const char* what;
        QString text;
        QString shown;
    } cases[] = {
        {"fits", "abcdefgh", "abcdefgh"},
        {"markup and line breaks stay as written", "<p>\n</p>", "<p>\n</p>"},
        {"one too many", "abcdefghi", "abcdefg" + ellipsis},
        {"a surrogate pair at the cut", "abcdef" + grinning + "xyz", "abcdef" + ellipsis},
        {"a pair that ends before the cut", "abcde" + grinning + "xyz", "abcde" + grinning + ellipsis},
        {"a combining mark at the cut", "abcdeff" + acute + "xyz", "abcdef" + ellipsis},
        {"a combining mark before the cut", "abcdef" + acute + "xyz", "abcdef" + acute + ellipsis},
        {"pairs only", grinning.repeated(100), grinning.repeated(3) + ellipsis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = ShownOutsideText(c.text, 8);
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(shown.size(), 8);
        // A lone half of a surrogate pair would fail here even if the length were right.
        EXPECT_TRUE(shown.isValidUtf16());
    }
}

TEST(ShownOutsideText, AMegabyteIsCutToTheNamedBound)
{
    // Seven characters 150,000 times make 1,050,000 UTF-16 units.
    const QString text = QStringLiteral("update ").repeated(150000);
    const QString shown = ShownOutsideText(text);
    EXPECT_EQ(shown.size(), kMaximumShownOutsideTextLength);
    // With the ellipsis chopped off, what is left has to be an unchanged start of the text.
    EXPECT_TRUE(text.startsWith(shown.chopped(1)));
    EXPECT_EQ(shown.back(), QChar(0x2026));
}

} // namespace

namespace {

// The length equals count only for a mark of one UTF-16 unit, as U+0301 and U+1100 are; a mark
// beyond the basic plane would take two units a time.
QString MarkRun(char32_t mark, qsizetype count)
{
    return QString::fromUcs4(&mark, 1).repeated(count);
}

// Measures in UTF-16 units the longest grapheme, which is what Qt treats as one character. The
// finder starts at 0 and returns -1 past the end, so each step closes one character: "a" followed
// by an accented "e" in two units gives lengths 1 and 2, hence 2. An empty text gives 0.
qsizetype LongestCharacter(const QString& text)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype longest = 0;
    qsizetype previous = 0;
    for (qsizetype at = characters.toNextBoundary(); at >= 0; at = characters.toNextBoundary()) {
        longest = std::max(longest, at - previous);
        previous = at;
    }
    return longest;
}

// Counts line breaks plus one, so an empty text is one line and a break at the end opens another.
// The breaks are those the bound has to count as well.
qsizetype Lines(const QString& text)
{
    qsizetype lines = 1;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar unit = text.at(at);
        // The CR of a CR LF pair is passed over and its LF counted, so "a\r\nb\rc" is three lines
        // and not four.
        if (unit == u'\r' && at + 1 < text.size() && text.at(at + 1) == u'\n')
            continue;
        if (unit == u'\n' || unit == u'\r' || unit == QChar::LineSeparator ||
            unit == QChar::ParagraphSeparator)
            ++lines;
    }
    return lines;
}

TEST(BoundOutsideText, ShowsTheLinesAndCharactersOfTheBoundAndCountsTheRest)
{
    const QString woman_and_joiner = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D");
    const struct
    {
        const char* what;
        QString text;
        ShownTextBound bound;
        QString shown;
        // Counted in code points, the line break at the cut included. Leaving out "\nl4\nl5" gives
        // 6; an emoji and a "d" give 2 although they take three units; an "e", its mark and an "f"
        // give 3. Marks thinned out of a letter that is shown are not counted, but a letter that
        // is dropped counts with all its marks: 1 + 20,000 + 1 = 20,002.
        qsizetype left_out_characters;
        qsizetype left_out_lines;
    } cases[] = {
        {"fits", "one\ntwo", {3, 100}, "one\ntwo", 0, 0},
        {"more lines", "l1\nl2\nl3\nl4\nl5", {3, 100}, "l1\nl2\nl3", 6, 2},
        {"CR LF ends one line", "a\r\nb\r\nc\rd", {2, 100}, "a\r\nb", 5, 2},
        {"line and paragraph separators", "a\u2028b\u2029c", {2, 100}, "a\u2028b", 2, 1},
        {"more characters", "abcdefghij", {10, 4}, "abcd", 6, 0},
        {"a surrogate pair at the cut", "abc\U0001F600d", {10, 4}, "abc", 2, 0},
        {"a mark at the cut", "abce\u0301f", {10, 4}, "abc", 3, 0},
        {"a flood of marks keeps a few",
         "a" + MarkRun(0x0301, 20'000) + "b",
         {10, 100},
         "a" + MarkRun(0x0301, kMostCombiningMarks) + "b",
         0,
         0},
        {"a letter whose marks pass the cut goes whole",
         "xa" + MarkRun(0x0301, 20'000) + "b",
         {10, 10},
         "x",
         20'002,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ShownText shown = BoundOutsideText(c.text, c.bound);
        EXPECT_EQ(shown.text, c.shown);
        EXPECT_EQ(shown.left_out_characters, c.left_out_characters);
        EXPECT_EQ(shown.left_out_lines, c.left_out_lines);
        // Thinning a flood of marks does not make a text cut: with nothing counted as left out,
        // Cut() is false although the shown text differs from the given one.
        EXPECT_EQ(shown.Cut(), c.left_out_characters > 0);
        EXPECT_TRUE(shown.text.isValidUtf16());
    }
    // A chain of emoji and joiners is one character to Qt, however long: it
    // is shown in pieces a zero-width space apart.
    const ShownText chain = BoundOutsideText(woman_and_joiner.repeated(1000));
    // Nothing may be dropped here: 1000 emoji with their joiners are 3000 units, and the chain is
    // broken up by added spaces alone.
    EXPECT_FALSE(chain.Cut());
    EXPECT_LE(LongestCharacter(chain.text), kLongestShownCharacter);
    QString without_spaces = chain.text;
    // The chain holds no U+200B of its own, only the joiner U+200D, so removing the spaces must
    // give back exactly what went in.
    without_spaces.remove(QChar(0x200B));
    EXPECT_EQ(without_spaces, woman_and_joiner.repeated(1000));
}

// Each shape another user can give a text, at a size the transport takes:
// what is shown stays within the bound, with no character longer than a
// piece, and the note names all that is left out.
TEST(BoundOutsideText, EveryHostileShapeIsShownWithinTheBound)
{
    const QString woman_and_joiner = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D");
    const qsizetype mebibytes = 8 * 1024 * 1024;
    const struct
    {
        const char* what;
        QString text;
        // A million marks on one letter are thinned to a few and the text then fits, so it is not
        // cut. With a mark on each of a million letters there is nothing to thin, and the length
        // forces a cut.
        bool cut;
    } cases[] = {
        {"one line of 8 MiB without a blank", QString(mebibytes, u'x'), true},
        {"one line of 8 MiB with blanks", QStringLiteral("lorem ipsum ").repeated(mebibytes / 12), true},
        {"a million short lines", QStringLiteral("x\n").repeated(1'000'000), true},
        {"a million paragraphs of RTF", "{\\rtf1 " + QStringLiteral("p\\par ").repeated(1'000'000) + "}",
         true},
        {"a letter under a million marks", "a" + MarkRun(0x0301, 1'000'000), false},
        {"a million marks, each on its letter", QStringLiteral("a\u0301").repeated(1'000'000), true},
        {"a chain of a million joined emoji", woman_and_joiner.repeated(1'000'000), true},
        {"a million Hangul leading jamo", MarkRun(0x1100, 1'000'000), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ShownText shown = BoundOutsideText(c.text);
        // The default bound applies here. Length, lines and longest character are checked apart
        // because a shape can keep to one and break another: the short lines strain the line
        // count, the joined emoji the length of a character.
        EXPECT_LE(shown.text.size(), kMostShownCharacters);
        EXPECT_LE(Lines(shown.text), kMostShownLines);
        EXPECT_LE(LongestCharacter(shown.text), kLongestShownCharacter);
        EXPECT_EQ(shown.Cut(), c.cut);
    }
}

TEST(ShownOutsideTextFromUtf8, ReadsOnlyTheStartOfALongText)
{
    const std::string text(8 * 1024 * 1024, 'x');
    const QString shown = ShownOutsideTextFromUtf8(text);
    EXPECT_EQ(shown.size(), kMaximumShownOutsideTextLength);
    EXPECT_EQ(shown.back(), QChar(0x2026));
    // A text that fits comes back byte for byte through the UTF-8 variant, without an ellipsis.
    EXPECT_EQ(ShownOutsideTextUtf8("short \xC3\xA9"), "short \xC3\xA9");
    // A cut never falls inside a UTF-8 sequence.
    std::string e_acutes;
    // The text is 40,000 bytes but 20,000 characters. The bound of 100 counts decoded characters,
    // so 99 letters and the ellipsis are expected; half a letter at the cut would show up as a
    // replacement character.
    for (int i = 0; i < 20'000; ++i)
        e_acutes += "\xC3\xA9";
    const QString cut = ShownOutsideTextFromUtf8(e_acutes, 100);
    EXPECT_EQ(cut, QString(99, QChar(0xE9)) + QChar(0x2026));
}

} // namespace
