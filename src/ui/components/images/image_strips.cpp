/*
 * Draws a whole strip of pictograms into one image, square after square from the left.
 * DrawImageStrip asks PictogramCount for the length, fills the image with the transparent colour
 * and sends each index to the drawing function for its strip. The functions share one painter and
 * work out their own left edge as index times kImageSide. No clipping is set, so a shape has to
 * keep within its 16 pixels or it marks its neighbour.
 */
#include "ui/components/images/image_strips.h"

#include <QPainter>

namespace {

int PictogramCount(int strip)
{
    if (strip == kGeneralStrip)
        return 64;
    if (strip == kFolderStrip)
        return 8;
    if (strip == kTrustStrip)
        return 5;
    return 0;
}

// A shield per trust level: green with a tick, amber with a chain link,
// red with a cross.
void DrawTrustPictogram(QPainter& painter, int index)
{
    // An index without a trust level returns before anything is painted, which leaves its square
    // transparent. The final else further down can therefore only mean untrusted.
    QColor fill;
    if (index == kTrustImageFull)
        fill = QColor(0, 150, 0);
    else if (index == kTrustImageIndirect)
        fill = QColor(230, 160, 0);
    else if (index == kTrustImageUntrusted)
        fill = QColor(200, 0, 0);
    else
        return;
    const int left = index * kImageSide;
    const QPolygon shield({QPoint(left + 2, 1), QPoint(left + 13, 1), QPoint(left + 13, 8),
                           QPoint(left + 7, 14), QPoint(left + 2, 8)});
    painter.setPen(fill.darker(170));
    painter.setBrush(fill);
    painter.drawPolygon(shield);
    // The sign goes on after the shield, as white strokes two pixels wide over the fill. Index 3,
    // for example, starts at x = 48.
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    if (index == kTrustImageFull) {
        painter.drawPolyline(QPolygon({QPoint(left + 4, 7), QPoint(left + 7, 10), QPoint(left + 11, 4)}));
    } else if (index == kTrustImageIndirect) {
        painter.drawEllipse(QRect(left + 4, 4, 4, 4));
        painter.drawEllipse(QRect(left + 7, 7, 4, 4));
    } else {
        painter.drawLine(left + 5, 4, left + 10, 9);
        painter.drawLine(left + 10, 4, left + 5, 9);
    }
}

// Three heads side by side, the middle one in front.
void DrawShareGroupPictogram(QPainter& painter)
{
    const int left = kShareGroupImage * kImageSide;
    const QColor back(70, 110, 190);
    const QColor front(40, 80, 170);
    painter.setPen(back.darker(150));
    painter.setBrush(back);
    // The outer two figures come first because the middle one overlaps both: their bodies cover
    // columns 1 to 6 and 9 to 14, the middle body 4 to 11.
    for (const int x : {left + 1, left + 9}) {
        painter.drawEllipse(QRect(x + 1, 2, 5, 5));
        painter.drawRoundedRect(QRect(x, 8, 6, 6), 2, 2);
    }
    painter.setPen(front.darker(150));
    painter.setBrush(front);
    painter.drawEllipse(QRect(left + 5, 3, 6, 6));
    painter.drawRoundedRect(QRect(left + 4, 9, 8, 6), 2, 2);
}

// The marks of the pass-phrase criteria and of a text to read first: a
// green tick, a red cross, a blue arrow pointing right.
bool DrawMarkPictogram(QPainter& painter, int index)
{
    // Returns true when the index has a mark of its own, and false with nothing painted otherwise,
    // so that the caller draws the generic shape. The tick at index 54 starts at x = 864.
    const int left = index * kImageSide;
    painter.setBrush(Qt::NoBrush);
    if (index == kGeneralImageTick) {
        painter.setPen(QPen(QColor(0, 150, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygon({QPoint(left + 2, 7), QPoint(left + 6, 11), QPoint(left + 14, 3)}));
        return true;
    }
    if (index == kGeneralImageCross) {
        painter.setPen(QPen(QColor(210, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(left + 3, 3, left + 12, 12);
        painter.drawLine(left + 12, 3, left + 3, 12);
        return true;
    }
    if (index == kGeneralImageArrow) {
        const QColor blue(20, 80, 200);
        painter.setPen(blue.darker(150));
        painter.setBrush(blue);
        painter.drawPolygon(
            QPolygon({QPoint(left + 1, 6), QPoint(left + 7, 6), QPoint(left + 7, 2), QPoint(left + 14, 8),
                      QPoint(left + 7, 14), QPoint(left + 7, 10), QPoint(left + 1, 10)}));
        return true;
    }
    return false;
}

void DrawPictogram(QPainter& painter, int index, int strip)
{
    // The index alone settles place, colour and shape, so a strip looks the same at each drawing.
    // Index 5 of strip 23 starts at x = 80, has hue (235 + 299) % 360 = 174 and value 150 + 2 * 40
    // = 230, and is an ellipse because 5 % 4 is 1.
    const QRect square(index * kImageSide, 0, kImageSide, kImageSide);
    // Spread the hues so neighbouring indexes never look alike.
    const QColor colour = QColor::fromHsv((index * 47 + strip * 13) % 360, 200, 150 + (index % 3) * 40);
    painter.setPen(colour.darker(160));
    painter.setBrush(colour);
    // The outline of a rectangle reaches one pixel past its right and bottom edge, so the uneven
    // insets leave two free pixels on all four sides.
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
    // A new QImage holds undefined pixels, so the fill must come before any drawing. The painter
    // keeps antialiasing off: blended edge pixels would no longer equal the transparent colour and
    // would show as a pink fringe once masked.
    image.fill(QColor::fromRgb(kTransparentColour));
    QPainter painter(&image);
    // The share group is tested first because its index lies inside the trust strip, where
    // DrawTrustPictogram would draw nothing for it. In the general strip a mark is tried before
    // the generic shape.
    for (int index = 0; index < count; ++index) {
        if (strip == kTrustStrip && index == kShareGroupImage)
            DrawShareGroupPictogram(painter);
        else if (strip == kTrustStrip)
            DrawTrustPictogram(painter, index);
        else if (strip != kGeneralStrip || !DrawMarkPictogram(painter, index))
            DrawPictogram(painter, index, strip);
    }
    return image;
}
