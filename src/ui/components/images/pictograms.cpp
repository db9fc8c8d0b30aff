/*
 * Draws shapes for toolbar pictures and joins finished button pictures into one transparent strip,
 * in button order. The shapes set their own pen and brush, so they don't depend on what was drawn
 * before.
 */
#include "ui/components/images/pictograms.h"

#include <QPainter>
#include <QPolygonF>

namespace vc::pictograms {

void DrawEnvelope(QPainter& painter)
{
    painter.setPen(QPen(kInk, 1));
    painter.setBrush(kPaper);
    painter.drawRect(QRectF(1.5, 3.5, 13, 9));
    painter.drawPolyline(QPolygonF({{1.5, 3.5}, {8, 9}, {14.5, 3.5}}));
}

void DrawArrow(QPainter& painter, const QColor& fill, QPointF tip, QPointF direction)
{
    // The direction turned a quarter, used for the widths. With tip (8, 2) and direction (0, -1),
    // side is (1, 0), the head's base lies at (8, 6) and the shaft ends at (8, 9).
    const QPointF side(-direction.y(), direction.x());
    const QPointF base = tip - direction * 4;
    painter.setPen(QPen(fill.darker(150), 1));
    painter.setBrush(fill);
    painter.drawPolygon(QPolygonF({tip, base + side * 3, base + side, base - direction * 3 + side,
                                   base - direction * 3 - side, base - side, base - side * 3}));
}

ToolbarDescription PictureStrip(const std::vector<std::uint32_t>& buttons, QSize size,
                                const std::function<QPixmap(std::uint32_t button)>& picture)
{
    ToolbarDescription strip;
    strip.image_size = size;
    strip.buttons = buttons;
    int images = 0;
    for (const std::uint32_t button : buttons)
        images += button != 0 ? 1 : 0;
    strip.image = QImage(images * size.width(), size.height(), QImage::Format_ARGB32_Premultiplied);
    strip.image.fill(Qt::transparent);
    QPainter painter(&strip.image);
    int index = 0;
    for (const std::uint32_t button : buttons) {
        // Separators take no room in the strip: buttons 5, 0, 7 give two pictures, at x = 0 and x
        // = width.
        if (button != 0)
            painter.drawPixmap(index++ * size.width(), 0, picture(button));
    }
    return strip;
}

} // namespace vc::pictograms
