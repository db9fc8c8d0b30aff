/*
 * Supplies the status bar's pictures as pixmaps painted at run time, with no image files behind
 * them. DrawStatusIcon looks in Qt's shared pixmap cache first and calls PaintStatusIcon only on a
 * miss. That function picks a shape and a colour for the icon, and the disc, arrow and bin helpers
 * paint it on a transparent square. The helpers use fixed coordinates laid out for a 16-pixel
 * square, so a change of kStatusIconSize alone would not scale the shapes.
 */
#include "ui/shell/frame_parts/status_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPolygonF>

namespace vc::shell {

namespace {

// The half-pixel origin puts the one-pixel outline on whole pixels: the box runs from 2.5 to 13.5,
// so its stroke covers 2 to 14 and stays inside the square.
void DrawDisc(QPainter& painter, const QColor& fill)
{
    painter.setPen(QPen(fill.darker(160), 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
}

void DrawArrow(QPainter& painter, const QColor& fill, bool up)
{
    const QPolygonF arrow = up ? QPolygonF({{8, 2}, {14, 9}, {10, 9}, {10, 14}, {6, 14}, {6, 9}, {2, 9}})
                               : QPolygonF({{8, 14}, {14, 7}, {10, 7}, {10, 2}, {6, 2}, {6, 7}, {2, 7}});
    painter.setPen(QPen(fill.darker(160), 1));
    painter.setBrush(fill);
    painter.drawPolygon(arrow);
}

// The lid tilts by lid_offset at both ends. 0 gives a level line at y 3.5; 2 gives a line from (3,
// 5.5) up to (13, 1.5), a lid raised on the right.
void DrawBin(QPainter& painter, const QColor& fill, int lid_offset)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fill);
    painter.drawRect(QRectF(4.5, 5.5, 7, 9));
    painter.drawLine(QPointF(3, 3.5 + lid_offset), QPointF(13, 3.5 - lid_offset));
}

QPixmap PaintStatusIcon(StatusIcon icon)
{
    QPixmap pixmap(kStatusIconSize, kStatusIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
    case StatusIcon::Online:
        DrawDisc(painter, QColor(0x2e, 0xa0, 0x43));
        break;
    case StatusIcon::Disconnected:
        DrawDisc(painter, QColor(0xc6, 0x28, 0x28));
        break;
    case StatusIcon::Offline:
        DrawDisc(painter, QColor(0xe0, 0xa8, 0x00));
        break;
    case StatusIcon::TransactionFirst:
        DrawDisc(painter, QColor(0x1e, 0x6f, 0xd9));
        break;
    case StatusIcon::TransactionSecond:
        DrawDisc(painter, QColor(0x9c, 0xc3, 0xf5));
        break;
    case StatusIcon::BytesSent:
        DrawArrow(painter, QColor(0x1e, 0x6f, 0xd9), true);
        break;
    case StatusIcon::BytesReceived:
        DrawArrow(painter, QColor(0x2e, 0xa0, 0x43), false);
        break;
    case StatusIcon::SecureDeleteIdle:
        DrawBin(painter, QColor(0xd0, 0xd0, 0xd0), 0);
        break;
    case StatusIcon::SecureDeleteWorkingFirst:
        DrawBin(painter, QColor(0x9c, 0xc3, 0xf5), 0);
        break;
    case StatusIcon::SecureDeleteWorkingSecond:
        DrawBin(painter, QColor(0x9c, 0xc3, 0xf5), 2);
        break;
    case StatusIcon::SecureDeleteError:
        DrawBin(painter, QColor(0xc6, 0x28, 0x28), 0);
        break;
    }
    return pixmap;
}

} // namespace

QPixmap DrawStatusIcon(StatusIcon icon)
{
    // The bar changes pictures with every request: each is drawn once.
    const QString key = QStringLiteral("vc-status-icon-%1").arg(static_cast<int>(icon));
    QPixmap pixmap;
    // The cache is bounded and may drop entries, so a miss can also happen for an icon painted
    // before; it is then simply painted again.
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = PaintStatusIcon(icon);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace vc::shell
