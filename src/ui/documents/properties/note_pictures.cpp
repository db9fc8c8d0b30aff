/*
 * Paints a small picture for each note type and hands the set out either as an image list or as
 * icons. Both makers call the same drawing function in type order, so the position in either
 * result is the type number. IsKnownNoteType checks a number against the same count before it is
 * used as such a position.
 */
#include "ui/documents/properties/note_pictures.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>

namespace {

// The image has no alpha channel, so this colour marks the background. Pure white inside a picture
// would become transparent as well.
constexpr QRgb kNoteTransparentWhite = 0xFFFFFFFF;

void DrawNoteSign(QPainter& painter, const QColor& colour, const QString& sign)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRect(1, 1, kNoteImageSide - 2, kNoteImageSide - 2));
    QFont font = painter.font();
    // A size in pixels, not points, keeps the sign inside the 12-pixel disc whatever the screen's
    // resolution.
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::yellow);
    painter.drawText(QRect(0, 0, kNoteImageSide, kNoteImageSide), Qt::AlignCenter, sign);
}

QPixmap DrawNotePicture(int type)
{
    QImage image(kNoteImageSide, kNoteImageSide, QImage::Format_RGB32);
    image.fill(kNoteTransparentWhite);
    {
        // The inner block ends the painter before the image is read below.
        QPainter painter(&image);
        // Smoothed edges would mix with the white into near-white pixels, which the mask would
        // keep as a pale fringe.
        painter.setRenderHint(QPainter::Antialiasing, false);
        switch (type) {
        case 0: // a sheet with lines
            painter.setPen(QColor(0x40, 0x40, 0x40));
            painter.setBrush(QColor(0xFF, 0xF4, 0xA0));
            painter.drawRect(QRect(2, 1, 9, 11));
            // Draws three lines, at heights 4, 7 and 10.
            for (int y = 4; y <= 10; y += 3)
                painter.drawLine(4, y, 9, y);
            break;
        case 1: { // a warning triangle
            QPainterPath triangle;
            triangle.moveTo(7, 1);
            triangle.lineTo(13, 12);
            triangle.lineTo(1, 12);
            triangle.closeSubpath();
            painter.setPen(QColor(0x80, 0x40, 0x00));
            painter.setBrush(QColor(0xFF, 0xA0, 0x00));
            painter.drawPath(triangle);
            painter.setPen(Qt::black);
            painter.drawLine(7, 5, 7, 8);
            painter.drawPoint(7, 10);
            break;
        }
        case 2:
            DrawNoteSign(painter, QColor(0x20, 0x50, 0xC0), QStringLiteral("i"));
            break;
        case 3:
            DrawNoteSign(painter, QColor(0x20, 0x90, 0x30), QStringLiteral("?"));
            break;
        // Takes type 4 and any number without a case of its own.
        default:
            DrawNoteSign(painter, QColor(0xC0, 0x20, 0x20), QStringLiteral("x"));
            break;
        }
    }
    QPixmap picture = QPixmap::fromImage(image);
    picture.setMask(QBitmap::fromImage(image.createMaskFromColor(kNoteTransparentWhite, Qt::MaskInColor)));
    return picture;
}

} // namespace

ListImageList MakeNoteImages()
{
    ListImageList list;
    list.image_size = QSize(kNoteImageSide, kNoteImageSide);
    for (int type = 0; type < kNoteTypeCount; ++type)
        list.images.push_back(DrawNotePicture(type));
    return list;
}

QList<QIcon> MakeNoteTypeIcons()
{
    QList<QIcon> icons;
    for (int type = 0; type < kNoteTypeCount; ++type)
        icons.append(QIcon(DrawNotePicture(type)));
    return icons;
}

bool IsKnownNoteType(std::uint32_t type)
{
    // The comparison is unsigned, so a huge number cannot turn negative and pass: 4 is known, 5 is
    // not.
    return type < static_cast<std::uint32_t>(kNoteTypeCount);
}
