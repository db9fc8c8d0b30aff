// Tool tips with outside text show it as written, markup or not.
#include "ui/components/text/plain_tool_tip.h"

#include "support/ui/markup_shown_check.h"

#include <gtest/gtest.h>

namespace {

TEST(PlainToolTip, ShowsEveryTextAsWritten)
{
    // Qt takes a tool tip for rich text when a tag or an escaped less-than sign stands before the
    // first line break. So markup on the second line may go to Qt untouched, while markup on the
    // first line has to come back changed.
    const struct
    {
        const char* what;
        QString text;
        bool unchanged; // Qt shows it as plain text already
    } cases[] = {
        {"a name", QStringLiteral("carol smith - head office"), true},
        {"an ampersand", QStringLiteral("Smith & Sons"), true},
        {"markup", QStringLiteral("<b>Carol</b> & <i>Co</i>"), false},
        {"an image", QStringLiteral("<img src=\"/dev/zero\">"), false},
        {"an escaped character Qt would read", QStringLiteral("x &lt; y"), false},
        {"markup after a line", QStringLiteral("first\n<b>second</b>"), true},
        {"markup over lines", QStringLiteral("<b>first</b>\n  second"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString tip = PlainToolTip(c.text);
        EXPECT_EQ(tip == c.text, c.unchanged) << tip.toStdString();
        // The tag must not survive as written, or Qt would read it as an image to load. This case
        // is left out of the comparison of shown texts below.
        EXPECT_FALSE(tip.contains(QStringLiteral("<img"))) << tip.toStdString();
        if (!c.text.contains(QStringLiteral("<img")))
            EXPECT_EQ(vc::test::ShownToolTip(tip).toStdString(), c.text.toStdString());
    }
}

} // namespace
