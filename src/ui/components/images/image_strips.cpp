#include "ui/components/images/image_strips.h"

#include <QPainter>

namespace {

int PictogramCount(int strip)
{
    if (strip == kGeneralStrip)
        return 64;
    if (strip == kFolderStrip)
        return 8;
    return 0;
}

void DrawPictogram(QPainter& painter, int index, int strip)
{
    const QRect square(index * kImageSide, 0, kImageSide, kImageSide);
    // Spread the hues so neighbouring indexes never look alike.
    const QColor colour = QColor::fromHsv((index * 47 + strip * 13) % 360, 200, 150 + (index % 3) * 40);
    painter.setPen(colour.darker(160));
    painter.setBrush(colour);
    const QRect inner = square.adjusted(2, 2, -3, -3);
    switch (index % 4) {
    case 0:
        painter.drawRect(inner);
        break;
    case 1:
        painter.drawEllipse(inner);
        break;
    case 2:
        painter.drawPolygon(
            QPolygon({QPoint(inner.center().x(), inner.top()), inner.bottomLeft(), inner.bottomRight()}));
        break;
    default:
        painter.drawRoundedRect(inner.adjusted(0, 3, 0, 0), 3, 3);
        painter.drawRect(QRect(inner.left(), inner.top() + 1, 6, 3));
        break;
    }
}

} // namespace

QImage DrawImageStrip(int strip)
{
    const int count = PictogramCount(strip);
    if (count == 0)
        return {};
    QImage image(count * kImageSide, kImageSide, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(kTransparentColour));
    QPainter painter(&image);
    for (int index = 0; index < count; ++index)
        DrawPictogram(painter, index, strip);
    return image;
}
