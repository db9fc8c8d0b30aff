/*
 * Paints a banner in layers: black, a gradient, the program's name, then the optional word at the
 * right.
 */
#include "ui/components/wizard/banner_picture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

QPixmap PaintBannerPicture(QSize size, const BannerLook& look)
{
    QPixmap picture(size);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    QLinearGradient glow(0, 0, size.width(), 0);
    glow.setColorAt(0.0, look.glow);
    // The gradient stays black beyond its last stop, so at a width of 500 the glow ends at x =
    // 300.
    glow.setColorAt(0.6, Qt::black);
    painter.fillRect(picture.rect(), glow);
    QFont font = painter.font();
    font.setPixelSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0xf2, 0xf2, 0xf2));
    // Leaves 16 pixels free at either side: a width of 500 gives a text area 468 wide.
    const QRect text_area(16, 0, size.width() - 32, size.height());
    painter.drawText(text_area, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Vellumcrest"));
    if (look.right_word.isEmpty())
        return picture;
    font.setPixelSize(16);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(look.word_colour);
    painter.drawText(text_area, Qt::AlignVCenter | Qt::AlignRight, look.right_word);
    return picture;
}
