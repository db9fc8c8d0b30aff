/*
 * Paints the check box pictures side by side into one image and works out where a box lies in a
 * tree row. Each picture starts with the same box, over which the mark of its state is drawn.
 */
#include "ui/components/shell_tree/check_state_images.h"

#include "ui/components/images/image_strips.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void DrawBox(QPainter& painter, const QRect& square)
{
    // In a 16 pixel square this covers pixels 2 to 13 each way, since the one pixel pen adds a
    // pixel to the 11 of the rectangle.
    const QRect box = square.adjusted(2, 2, -3, -3);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(Qt::white);
    painter.drawRect(box);
}

void DrawPartMark(QPainter& painter, const QRect& square)
{
    // Without a pen the mark fills exactly pixels 5 to 10.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x30, 0x60, 0xB0));
    painter.drawRect(square.adjusted(5, 5, -5, -5));
}

void DrawTick(QPainter& painter, const QRect& square)
{
    QPainterPath tick;
    tick.moveTo(square.left() + 4.5, square.top() + 8.0);
    tick.lineTo(square.left() + 7.0, square.top() + 10.5);
    tick.lineTo(square.left() + 11.5, square.top() + 5.0);
    painter.setPen(QPen(QColor(0x10, 0x10, 0x10), 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

} // namespace

QImage DrawCheckStateStrip()
{
    QImage image(kCheckStateImageCount * kImageSide, kImageSide, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(kTransparentColour));
    QPainter painter(&image);
    // Squares 0 and 4 keep the plain fill.
    for (int index = 1; index <= 3; ++index) {
        const QRect square(index * kImageSide, 0, kImageSide, kImageSide);
        DrawBox(painter, square);
        if (index == 2)
            DrawPartMark(painter, square);
        else if (index == 3)
            DrawTick(painter, square);
    }
    return image;
}

QRect CheckBoxRect(const QRect& item_rect)
{
    // In a row 20 high the box starts 2 below the top.
    return QRect(item_rect.left() + 1, item_rect.top() + (item_rect.height() - kImageSide) / 2, kImageSide,
                 kImageSide);
}
