/*
 * Paints the prompts' small pictures on a magenta ground and then makes that ground transparent.
 * FlagImages cuts the strip from DrawFlagStrip into icons, while PromptWindowIcon paints a single
 * larger picture; both go through Masked.
 */
#include "ui/documents/prompts/prompt_pictograms.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>

#include <array>

namespace {

constexpr int kSide = 16;
// No picture may use this colour itself, or those pixels would vanish with the ground.
constexpr QRgb kMaskColour = 0xFFFF00FF;
// The order must follow the flag values 1 to 5, and the length sets the strip's width: 5 * 16 = 80
// pixels.
constexpr std::array<QRgb, 5> kFlagColours{0xFFD02020, 0xFF2050D0, 0xFFFFFFFF, 0xFF20A040, 0xFFF0D020};

// Draws within the 16-pixel square that starts at left. For the second flag left is 16, so the
// pole stands at x = 19 and the tip of the cloth at x = 29.
void DrawFlag(QPainter& painter, int left, const QColor& colour)
{
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawLine(left + 3, 1, left + 3, 14);
    painter.setBrush(colour);
    painter.drawPolygon(QPolygon({QPoint(left + 4, 2), QPoint(left + 13, 4), QPoint(left + 4, 8)}));
}

QPixmap Masked(const QImage& image)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    // The colour match is exact. Antialiased drawing would blend edges with the magenta, and those
    // pixels would stay visible.
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(kMaskColour, Qt::MaskInColor)));
    return pixmap;
}

QImage BlankSquare(int side)
{
    // RGB32 pixels read back with alpha 0xFF, as kMaskColour has it, so the comparison in Masked
    // can match.
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(kMaskColour));
    return image;
}

void DrawSheet(QPainter& painter, const QRect& sheet)
{
    painter.setPen(QColor(0x50, 0x50, 0x50));
    painter.setBrush(Qt::white);
    painter.drawRect(sheet);
    // For the sheet at (4, 2) sized 18 by 26, top is 2 and bottom is 27, so lines fall at y = 7,
    // 11, 15, 19 and 23.
    for (int y = sheet.top() + 5; y < sheet.bottom() - 3; y += 4)
        painter.drawLine(sheet.left() + 3, y, sheet.right() - 3, y);
}

QImage DrawWindowPicture(PromptWindowPicture picture)
{
    constexpr int side = 32;
    QImage image = BlankSquare(side);
    QPainter painter(&image);
    // Later shapes cover earlier ones, so the arrow, tick or star has to be drawn after the folder
    // or sheet it lies on.
    switch (picture) {
    case PromptWindowPicture::MoveDocuments:
        painter.setPen(QColor(0x80, 0x60, 0x10));
        painter.setBrush(QColor(0xF0, 0xC0, 0x40));
        painter.drawRect(QRect(2, 10, 22, 18));
        painter.drawRect(QRect(2, 7, 9, 3));
        painter.setBrush(QColor(0x20, 0x70, 0xD0));
        painter.drawPolygon(QPolygon({QPoint(18, 14), QPoint(30, 20), QPoint(18, 26)}));
        break;
    case PromptWindowPicture::CheckIn:
        DrawSheet(painter, QRect(4, 2, 18, 26));
        painter.setPen(QPen(QColor(0x20, 0xA0, 0x40), 3));
        painter.drawPolyline(QPolygon({QPoint(14, 20), QPoint(19, 26), QPoint(29, 12)}));
        break;
    case PromptWindowPicture::DetectNewFiles:
        DrawSheet(painter, QRect(4, 2, 18, 26));
        painter.setPen(QColor(0xA0, 0x70, 0x00));
        painter.setBrush(QColor(0xFF, 0xD0, 0x20));
        painter.drawPolygon(QPolygon({QPoint(24, 12), QPoint(27, 19), QPoint(31, 22), QPoint(26, 24),
                                      QPoint(24, 31), QPoint(21, 24), QPoint(16, 22), QPoint(21, 19)}));
        break;
    }
    return image;
}

} // namespace

QImage DrawFlagStrip()
{
    QImage strip(kSide * static_cast<int>(kFlagColours.size()), kSide, QImage::Format_RGB32);
    strip.fill(QColor::fromRgb(kMaskColour));
    QPainter painter(&strip);
    for (std::size_t i = 0; i < kFlagColours.size(); ++i)
        DrawFlag(painter, static_cast<int>(i) * kSide, QColor::fromRgb(kFlagColours[i]));
    return strip;
}

QList<QIcon> FlagImages()
{
    const QImage strip = DrawFlagStrip();
    QList<QIcon> images;
    // Takes whole squares only: for a width of 80, left runs through 0, 16, 32, 48 and 64, giving
    // five icons in strip order.
    for (int left = 0; left + kSide <= strip.width(); left += kSide)
        images.append(QIcon(Masked(strip.copy(left, 0, kSide, kSide))));
    return images;
}

QIcon PromptWindowIcon(PromptWindowPicture picture)
{
    return QIcon(Masked(DrawWindowPicture(picture)));
}
