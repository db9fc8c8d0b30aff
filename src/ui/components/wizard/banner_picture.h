#pragma once
// The pictures across the top of the program's wizards and their dialogs:
// the program's name in light lettering on black, a glow of the area's own
// colour fading in from the left, and optionally the area's word at the
// right. Black at the right edge, so a black band painted behind the picture
// continues it to any window width.
#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

struct BannerLook
{
    QColor glow;
    // Drawn at the right in the word colour; none when empty.
    QString right_word;
    QColor word_colour;
};

QPixmap PaintBannerPicture(QSize size, const BannerLook& look);
