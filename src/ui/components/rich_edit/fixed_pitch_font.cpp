/*
 * Builds a font request for column text from the theme's fixed font, passing the fixed-pitch test
 * in as an argument so that the choice itself needs no font database.
 */
#include "ui/components/rich_edit/fixed_pitch_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

QFont FixedPitchRequest(QFont theme_fixed_font, bool resolves_to_fixed_pitch)
{
    theme_fixed_font.setBold(false);
    if (resolves_to_fixed_pitch)
        return theme_fixed_font;
    // Replaces the theme's families but keeps its other attributes, such as the size.
    theme_fixed_font.setFamilies({QStringLiteral("monospace")});
    theme_fixed_font.setStyleHint(QFont::Monospace);
    theme_fixed_font.setFixedPitch(true);
    return theme_fixed_font;
}

QFont FixedPitchFont()
{
    const QFont theme_fixed_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return FixedPitchRequest(theme_fixed_font, QFontInfo(theme_fixed_font).fixedPitch());
}
