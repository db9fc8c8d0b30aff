/*
 * Checks the text rules behind the rich edit, mostly as plain functions from a string to ranges or
 * to another string. Word and link functions return offsets into the text, which Texts turns back
 * into strings so that the tables can list readable words. The run length measured by
 * LongestUnbreakableRun is what decides the wrap mode that WrapLongRunsAnywhere sets on a real
 * QTextEdit. The combining mark cases compare the capped text and also count graphemes before and
 * after, because a cap that merged or split characters could still look right in length.
 */
#include "ui/components/rich_edit/combining_marks.h"
#include "ui/components/rich_edit/long_words.h"
#include "ui/components/rich_edit/rich_edit_words.h"

#include <QTextBoundaryFinder>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// Cuts the text at each range's start and length, keeping the order of the ranges, so a wrong
// order fails as well as a wrong offset.
std::vector<QString> Texts(const QString& text, const std::vector<TextRange>& ranges)
{
    std::vector<QString> texts;
    for (const TextRange& range : ranges)
        texts.push_back(text.mid(range.start, range.length()));
    return texts;
}

TEST(RichEditWords, WordsAreTrimmedToAsciiLettersAtBothEnds)
{
    struct Case
    {
        QString text;
        std::vector<QString> words;
    };
    // A run between spaces loses everything before its first and after its last ASCII letter, so
    // "2nd" gives "nd", and "42", "--" and "..." vanish because no letter is left.
    const Case cases[] = {
        {"helo, world", {"helo", "world"}},
        // Inner quotes, hyphens and digits stay; outer ones go.
        {"'don't' well-known \"b2b\"", {"don't", "well-known", "b2b"}},
        {"2nd (x) 42 -- ...", {"nd", "x"}},
        // Letters beyond ASCII count as non-letters at the ends only.
        {QString::fromUtf8("\xC3\xA9t\xC3\xA9 na\xC3\xAFve"), {"t", QString::fromUtf8("na\xC3\xAFve")}},
        {"  \n\t ", {}},
        {"line\nnext\tword", {"line", "next", "word"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texts(c.text, WordsToCheck(c.text)), c.words) << c.text.toStdString();
}

TEST(RichEditWords, WordUnderAPositionIsTheTrimmedRunAroundIt)
{
    const QString text = "say helo, now";
    struct Case
    {
        int position;
        QString word;
    };
    // The run around 4 to 8 is "helo," with its comma, so 8 and 9 still touch it and give the
    // trimmed "helo". Position 3 touches the end of "say", and 13 is the end of the text and
    // touches "now". Positions -1 and 14 lie outside and give an empty range.
    const Case cases[] = {
        {4, "helo"}, {6, "helo"}, {8, "helo"}, {9, "helo"}, // on the comma, just after it
        {3, "say"},  {0, "say"},  {13, "now"}, {-1, ""},    {14, ""},
    };
    for (const Case& c : cases) {
        const TextRange word = WordAt(text, c.position);
        EXPECT_EQ(text.mid(word.start, word.length()), c.word) << c.position;
    }
    // Position 2 has a space on both sides, so it touches no run.
    EXPECT_TRUE(WordAt("a  b", 2).empty());
}

TEST(RichEditWords, OnlyWebAndMailAddressesAreLinks)
{
    struct Case
    {
        QString text;
        std::vector<QString> links;
    };
    // The scheme is matched in any case but returned as typed. A closing full stop, comma, bracket
    // or quote is left out of the link. A scheme with nothing after it, or glued to a letter
    // before it, makes no link.
    const Case cases[] = {
        {"see http://example.org/a?b=c.", {"http://example.org/a?b=c"}},
        {"(HTTPS://Example.org/Path) and mailto:ann@example.org, ok",
         {"HTTPS://Example.org/Path", "mailto:ann@example.org"}},
        {"file:///etc/passwd /usr/bin/xterm C:\\Windows\\calc.exe ftp://x.org", {}},
        {"http:// alone, xhttp://glued.org", {}},
        {"<https://a.org>\"https://b.org\"", {"https://a.org", "https://b.org"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texts(c.text, FindLinks(c.text)), c.links) << c.text.toStdString();
}

TEST(RichEditWords, SuggestionsTakeTheCaseOfTheTypedWord)
{
    struct Case
    {
        QString typed;
        QString listed;
        QString shown;
    };
    // Capitals throughout give capitals, a leading capital alone gives a capitalised word, and
    // lower case gives lower case, even for a listed "HeLp". Other mixtures such as "hELo" leave
    // the listed spelling as it is. The single letter "X" counts as capitals throughout, hence
    // "XY".
    const Case cases[] = {
        {"HELO", "hello", "HELLO"}, {"Helo", "hello", "Hello"}, {"helo", "hello", "hello"},
        {"hELo", "hello", "hello"}, {"hELo", "HeLp", "HeLp"},   {"helo", "HeLp", "help"},
        {"HeLo", "hello", "hello"}, {"Helo", "HELP", "Help"},   {"X", "xy", "XY"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdaptSuggestionCase(c.typed, c.listed), c.shown) << c.typed.toStdString();
}

// The length includes the character that ends the run: "one" and its line break make 4, and "aa"
// with the zero-width space makes 3, as long as the "bbb" after it.
TEST(LongWords, TheLongestRunEndsWhereALineMayBreak)
{
    const struct
    {
        QString text;
        qsizetype longest;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"ab abcd", 4},            // the space stays with the word before it
        {"one\ntwo", 4},           // a line break ends a run
        {"a\u00a0b\u00a0c", 5},    // a no-break space does not
        {"aa\u200bbbb", 3},        // a zero-width space does
        {"\u6f22\u5b57\u6f22", 1}, // ideographs break between each other
    };
    for (const auto& c : cases)
        EXPECT_EQ(LongestUnbreakableRun(c.text), c.longest) << c.text.toStdString();
}

// The bound applies to one run and not to the whole text: 1000 short words stay at word wrapping
// although they are 5000 characters long, while a single run one character over the bound switches
// the edit, even between short words.
TEST(LongWords, AnEditWrapsAnywhereOnlyForARunBeyondTheBound)
{
    const struct
    {
        QString text;
        QTextOption::WrapMode wrap;
    } cases[] = {
        {QString(kLongestWrappedRun, u'x'), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {QStringLiteral("word ").repeated(1000), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {QString(kLongestWrappedRun + 1, u'x'), QTextOption::WrapAnywhere},
        {"start " + QString(kLongestWrappedRun + 1, u'x') + " end", QTextOption::WrapAnywhere},
    };
    for (const auto& c : cases) {
        QTextEdit edit;
        WrapLongRunsAnywhere(edit, c.text);
        EXPECT_EQ(edit.wordWrapMode(), c.wrap) << c.text.size();
    }
}

// toNextBoundary returns -1 once the end is passed, which ends the loop; an empty text counts as
// 0.
qsizetype Graphemes(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Takes a whole code point because some marks lie beyond the basic plane and need two QChars,
// which must be repeated as a pair.
QString Marks(char32_t mark, qsizetype count)
{
    return QString::fromUcs4(&mark, 1).repeated(count);
}

TEST(CombiningMarks, EachCharacterKeepsAtMostTheCapAndStillReadsAsTheSameCharacters)
{
    const QString acute = Marks(0x0301, 1);
    const QString joiner = Marks(0x200D, 1);
    const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D");
    const QString skin = QString::fromUtf8("\xF0\x9F\x8F\xBD");
    const QString spacing_mark = Marks(0x1D166, 1);
    // The cap counts code points, and what is dropped comes from the middle of a run. With 30
    // acutes and one other mark, the cap less one acutes remain, so the last mark still fits.
    // Where a spacing mark or an earlier joiner decides whether the last joiner connects two
    // emoji, that one is kept too and only the cap less two plain marks remain.
    const struct
    {
        const char* what;
        QString text;
        QString shown;
    } cases[] = {
        {"no marks", "plain text", "plain text"},
        {"as many marks as the cap", "a" + Marks(0x0301, kMostCombiningMarks) + "b",
         "a" + Marks(0x0301, kMostCombiningMarks) + "b"},
        {"a flood of marks on each letter", "a" + Marks(0x0301, 20'000) + "b" + Marks(0x0323, 17) + "c",
         "a" + Marks(0x0301, kMostCombiningMarks) + "b" + Marks(0x0323, kMostCombiningMarks) + "c"},
        {"marks beyond the basic plane", "a" + Marks(0x1D167, 40), "a" + Marks(0x1D167, kMostCombiningMarks)},
        {"emoji modifiers", thumbs + skin.repeated(30) + "x",
         thumbs + skin.repeated(kMostCombiningMarks) + "x"},
        {"the run's last mark is kept", "a" + Marks(0x0301, 30) + Marks(0x0323, 1),
         "a" + Marks(0x0301, kMostCombiningMarks - 1) + Marks(0x0323, 1)},
        {"a joiner after plain marks still joins the next emoji",
         thumbs + Marks(0x0301, 30) + joiner + thumbs,
         thumbs + Marks(0x0301, kMostCombiningMarks - 1) + joiner + thumbs},
        {"a spacing mark that stops the joiner is kept",
         thumbs + Marks(0x0301, 20) + spacing_mark + Marks(0x0301, 5) + joiner + thumbs,
         thumbs + Marks(0x0301, kMostCombiningMarks - 2) + spacing_mark + joiner + thumbs},
        {"a joiner that stops the last joiner is kept",
         thumbs + Marks(0x0301, 20) + joiner + Marks(0x0301, 5) + joiner + thumbs,
         thumbs + Marks(0x0301, kMostCombiningMarks - 2) + joiner + joiner + thumbs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = CapCombiningMarks(c.text);
        EXPECT_EQ(shown, c.shown);
        // Losing the joiner between two emoji would turn one visible character into two, and
        // losing a mark that blocks it would do the opposite. Either way the count changes.
        EXPECT_EQ(Graphemes(shown), Graphemes(c.text));
    }
}

} // namespace
