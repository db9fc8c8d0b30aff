/*
 * Maps a participant's status text to an index in the presence strip and paints that strip. Both
 * halves rest on one numbering: 0 for someone who left, then pairs of an odd plain index and the
 * even typing index after it.
 */
#include "ui/chat/panes/presence_images.h"

#include "ui/components/images/image_strips.h"

#include <QPainter>

int PresenceImage(std::string_view status_text, bool typing)
{
    int image = kPresenceOther;
    if (status_text == "Online")
        image = kPresenceOnline;
    else if (status_text == "Be Right Back" || status_text == "Away" || status_text == "Out To Lunch")
        image = kPresenceAway;
    else if (status_text == "Logging In" || status_text == "Busy" || status_text == "On The Phone")
        image = kPresenceBusy;
    return typing ? image + 1 : image;
}

namespace {

// A head and shoulders in the presence's colour; typing adds a pencil
// stroke, having left leaves an empty outline.
void DrawPerson(QPainter& painter, int index)
{
    const int left = index * kImageSide;
    if (index == kPresenceLeft) {
        painter.setPen(QColor(150, 150, 150));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRect(left + 5, 1, 6, 6));
        painter.drawRoundedRect(QRect(left + 3, 8, 10, 7), 3, 3);
        return;
    }
    // Integer division folds a typing index back onto its plain one: 4 gives 3 / 2 * 2 + 1 = 3,
    // and 3 gives 3 as well. Index 7 or 8 gives 7, which matches no branch below and keeps the
    // grey.
    const int presence = (index - 1) / 2 * 2 + 1;
    QColor colour(110, 110, 110);
    if (presence == kPresenceOnline)
        colour = QColor(0, 150, 0);
    else if (presence == kPresenceAway)
        colour = QColor(230, 160, 0);
    else if (presence == kPresenceBusy)
        colour = QColor(200, 0, 0);
    painter.setPen(colour.darker(160));
    painter.setBrush(colour);
    painter.drawEllipse(QRect(left + 4, 1, 6, 6));
    painter.drawRoundedRect(QRect(left + 2, 8, 10, 7), 3, 3);
    if (index % 2 == 0) {
        painter.setPen(QPen(QColor(40, 40, 40), 2));
        painter.drawLine(left + 14, 6, left + 10, 12);
    }
}

} // namespace

QImage DrawPresenceStrip()
{
    QImage image(kPresenceImageCount * kImageSide, kImageSide, QImage::Format_RGB32);
    // RGB32 stores no alpha, so whatever the figures leave unpainted must carry the transparent
    // colour.
    image.fill(QColor::fromRgb(kTransparentColour));
    QPainter painter(&image);
    for (int index = 0; index < kPresenceImageCount; ++index)
        DrawPerson(painter, index);
    return image;
}
