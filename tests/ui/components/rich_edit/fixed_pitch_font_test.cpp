// The fixed-pitch font request: the theme's fixed font where it resolves to
// a fixed-pitch face, otherwise the fixed-pitch family asked for by name.
// Only the request is checked: which faces this machine has is not.
#include "ui/components/rich_edit/fixed_pitch_font.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(FixedPitchFont, TheRequestNamesTheFixedPitchFamilyOnlyWhereTheThemeFontIsNotOne)
{
    struct Case
    {
        const char* what;
        bool resolves_to_fixed_pitch;
        QStringList families;
        bool fixed_pitch;
        QFont::StyleHint hint;
    };
    const Case cases[] = {
        {"resolves to a fixed-pitch face", true, {"Theme Mono"}, false, QFont::TypeWriter},
        {"resolves to a face that says it is proportional", false, {"monospace"}, true, QFont::Monospace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFont theme(QStringLiteral("Theme Mono"), 11);
        theme.setStyleHint(QFont::TypeWriter);
        theme.setBold(true);
        const QFont request = FixedPitchRequest(theme, c.resolves_to_fixed_pitch);
        EXPECT_EQ(request.families(), c.families);
        EXPECT_EQ(request.fixedPitch(), c.fixed_pitch);
        EXPECT_EQ(request.styleHint(), c.hint);
        EXPECT_EQ(request.pointSize(), 11) << "the theme's size stays";
        EXPECT_FALSE(request.bold());
    }
}

} // namespace
