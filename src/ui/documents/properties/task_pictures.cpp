/*
 * Draws one clipboard icon per task state and returns them in the order of the state constants, so
 * a state's value is also its index in the list.
 */
#include "ui/documents/properties/task_pictures.h"

#include <QBitmap>
#include <QPainter>

namespace {

constexpr QRgb kTaskTransparentWhite = 0xFFFFFFFF;

// A clipboard; open tasks carry a blank sheet, overdue ones a red clock
// hand, completed ones a green tick.
QPixmap DrawTaskPicture(int state)
{
    QImage image(kTaskImageSide, kTaskImageSide, QImage::Format_RGB32);
    image.fill(kTaskTransparentWhite);
    {
        // The inner block ends the painter before the image is converted and masked below.
        QPainter painter(&image);
        painter.setPen(QColor(0x60, 0x40, 0x20));
        painter.setBrush(QColor(0xC0, 0x90, 0x50));
        painter.drawRect(QRect(2, 1, 11, 14));
        // One step off pure white on purpose: the mask matches 0xFFFFFF exactly, so a pure white
        // sheet would turn transparent along with the background.
        painter.setBrush(QColor(0xFE, 0xFE, 0xFE));
        painter.drawRect(QRect(4, 3, 7, 10));
        QPen mark(state == kTaskImageCompleted ? QColor(0x10, 0x90, 0x20) : QColor(0xD0, 0x20, 0x20));
        mark.setWidth(2);
        painter.setPen(mark);
        if (state == kTaskImageCompleted) {
            painter.drawLine(5, 8, 7, 11);
            painter.drawLine(7, 11, 11, 5);
        } else if (state == kTaskImageOverdue) {
            painter.drawLine(7, 5, 7, 9);
            painter.drawLine(7, 9, 10, 9);
        } else {
            painter.setPen(QColor(0x80, 0x80, 0x80));
            // Gives four ruled lines, at y = 5, 7, 9 and 11.
            for (int y = 5; y <= 11; y += 2)
                painter.drawLine(5, y, 9, y);
        }
    }
    QPixmap picture = QPixmap::fromImage(image);
    picture.setMask(QBitmap::fromImage(image.createMaskFromColor(kTaskTransparentWhite, Qt::MaskInColor)));
    return picture;
}

} // namespace

QList<QIcon> MakeTaskStateIcons()
{
    QList<QIcon> icons;
    // Relies on the constants being consecutive, 0 to 2.
    for (int state = kTaskImageOpen; state <= kTaskImageCompleted; ++state)
        icons.append(QIcon(DrawTaskPicture(state)));
    return icons;
}
