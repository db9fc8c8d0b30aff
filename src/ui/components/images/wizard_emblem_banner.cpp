/*
 * Paints a wizard banner as a horizontal gradient, then lets the caller's function draw the emblem
 * on top with the same painter.
 */
#include "ui/components/images/wizard_emblem_banner.h"

#include <QLinearGradient>
#include <QPainter>

QPixmap PaintEmblemBanner(const EmblemBannerLook& look,
                          const std::function<void(QPainter&, const QRect& emblem)>& draw_emblem)
{
    QPixmap picture(look.width, look.height);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, look.width, 0);
    band.setColorAt(0, look.left);
    band.setColorAt(1, look.right);
    painter.fillRect(picture.rect(), band);
    // Leaves 8 pixels above and below and 16 at the right. A 500 by 80 banner gets a 64 pixel
    // square at x = 420, so the height must exceed 16.
    const int side = look.height - 16;
    draw_emblem(painter, QRect(look.width - 16 - side, 8, side, side));
    return picture;
}

void DrawKeyEmblem(QPainter& painter, const QRect& area)
{
    painter.setPen(QPen(QColor(240, 196, 64), 4));
    painter.setBrush(Qt::NoBrush);
    // For an area 40 high the ring has radius 10, centred 12 from the left, which leaves room for
    // the thick pen.
    const int radius = area.height() / 4;
    const QPoint ring(area.left() + radius + 2, area.center().y());
    painter.drawEllipse(ring, radius, radius);
    painter.drawLine(ring.x() + radius, ring.y(), area.right(), ring.y());
    painter.drawLine(area.right() - 6, ring.y(), area.right() - 6, ring.y() + radius);
    painter.drawLine(area.right() - 14, ring.y(), area.right() - 14, ring.y() + radius - 3);
}
