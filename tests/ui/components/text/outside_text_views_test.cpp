// Every view that shows text another user or the office stored, fed each
// shape of text that once froze one: a line of megabytes with and without
// blanks, a million short lines, a million paragraphs of RTF, a letter under
// a million marks and a million emoji joined into one character. Qt lays out
// all a view holds, at a cost that grows faster than the text, so what each
// view holds is checked against the rule's bound: no text of it beyond the
// shown characters and lines (and a note), no character longer than a
// piece, and no more heap than a few copies of the text (the whole text
// kept for Copy and the saved log) besides a bounded layout.
#include "support/ui/outside_text_views.h"
#include "ui/components/text/shown_outside_text.h"

#include <QString>

#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vc::test {
namespace {

// The note after a cut text, and the lines of a window's own around it (a
// chat log's headings and "says" line).
constexpr qsizetype kRoomForNotes = 512;
constexpr qsizetype kLinesForNotes = 16;
// What a window may take besides copies of the text: the layout of what it
// shows, and Qt's caches of glyphs and fonts.
constexpr std::size_t kLayoutHeap = std::size_t{64} << 20;
constexpr std::size_t kCopiesOfTheText = 6;

struct Shape
{
    const char* what;
    std::string text;
};

std::string Repeated(const std::string& piece, std::size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

std::vector<Shape> HostileShapes()
{
    constexpr std::size_t kMebibytes = std::size_t{8} << 20;
    constexpr std::size_t kMillion = 1'000'000;
    return {
        {"one line of 8 MiB without a blank", std::string(kMebibytes, 'x')},
        {"one line of 8 MiB with blanks", Repeated("lorem ipsum ", kMebibytes / 12)},
        {"a million short lines", Repeated("x\n", kMillion)},
        {"a million paragraphs of RTF", "{\\rtf1 " + Repeated("p\\par ", kMillion) + "}"},
        {"a letter under a million marks", "a" + Repeated("\xCC\x81", kMillion)},
        {"a million emoji joined into one character", Repeated("\xF0\x9F\x91\xA9\xE2\x80\x8D", kMillion)},
    };
}

// One case per view, so that the test program's shards share the views.
class OutsideTextInEachView : public ::testing::TestWithParam<std::size_t>
{
};

TEST_P(OutsideTextInEachView, ShowsEveryHostileShapeWithinTheBound)
{
    const OutsideTextView& view = OutsideTextViews().at(GetParam());
    for (const Shape& shape : HostileShapes()) {
        SCOPED_TRACE(std::string(view.name) + ", " + shape.what);
        const LaidOutText laid = view.show(shape.text);
        ASSERT_TRUE(laid.shown);
        EXPECT_GT(laid.texts, 0);
        EXPECT_LE(laid.widest, kMostShownCharacters + kRoomForNotes);
        EXPECT_LE(laid.most_lines, kMostShownLines + kLinesForNotes);
        EXPECT_LE(laid.longest_character, kLongestShownCharacter);
        EXPECT_LE(laid.heap, kCopiesOfTheText * 2 * shape.text.size() + kLayoutHeap);
    }
}

std::string ViewCaseName(const ::testing::TestParamInfo<std::size_t>& info)
{
    std::string name = OutsideTextViews().at(info.param).name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Views, OutsideTextInEachView,
                         ::testing::Range<std::size_t>(0, OutsideTextViews().size()), ViewCaseName);

// The bound leaves an ordinary text whole: every view shows all of a page of
// prose with its accents.
TEST(OutsideTextInViews, AnOrdinaryTextIsShownWhole)
{
    const std::string text = Repeated("Caf\xC3\xA9 au lait, na\xC3\xAFve r\xC3\xA9sum\xC3\xA9. ", 40);
    for (const OutsideTextView& view : OutsideTextViews()) {
        SCOPED_TRACE(view.name);
        const LaidOutText laid = view.show(text);
        ASSERT_TRUE(laid.shown);
        EXPECT_GE(laid.widest, static_cast<qsizetype>(QString::fromStdString(text).size()) - 1);
    }
}

} // namespace
} // namespace vc::test
