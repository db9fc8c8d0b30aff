// Longer outside texts as dialogs show them: as written up to a bound, then
// cut between two characters and marked with "…".
#include "ui/components/text/shown_outside_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownOutsideText, IsCutToTheBoundBetweenTwoCharacters)
{
    const QString ellipsis(QChar(0x2026));
    const QString grinning = QString::fromUtf8("\xf0\x9f\x98\x80"); // two UTF-16 units
    const QString acute(QChar(0x0301));                             // a combining mark
    const struct
    {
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
        EXPECT_TRUE(shown.isValidUtf16());
    }
}

TEST(ShownOutsideText, AMegabyteIsCutToTheNamedBound)
{
    const QString text = QStringLiteral("update ").repeated(150000);
    const QString shown = ShownOutsideText(text);
    EXPECT_EQ(shown.size(), kMaximumShownOutsideTextLength);
    EXPECT_TRUE(text.startsWith(shown.chopped(1)));
    EXPECT_EQ(shown.back(), QChar(0x2026));
}

} // namespace
