/*
 * Works out a balloon's layout by arithmetic alone. The header and content sizes give the client
 * size, PlaceBalloon turns that and an anchor into window, client and tail, and BalloonOutline
 * turns the placement into one closed shape. No state is kept between calls.
 */
#include "ui/components/balloon/balloon_geometry.h"

#include <QPainterPath>

#include <algorithm>

QSize BalloonHeaderSize(const QSize& icon, bool close_button, const QSize& title)
{
    int width = 0;
    int height = 0;
    int parts = 0;
    const auto add = [&](const QSize& part) {
        width += part.width();
        height = std::max(height, part.height());
        ++parts;
    };
    if (!icon.isEmpty())
        add(icon);
    if (close_button)
        add(QSize(kBalloonCloseButton, kBalloonCloseButton));
    if (!title.isEmpty())
        add(title);
    // Gaps go only between parts: a 16 x 16 icon, the close button and a 100 x 14 title give 132 +
    // 2 * 8 = 148 wide and 16 high.
    if (parts > 1)
        width += (parts - 1) * kBalloonGap;
    return {width, height};
}

QSize BalloonClientSize(const QSize& header, const QSize& content)
{
    // A default QSize is -1 x -1, so empty content is counted as 0 x 0 instead of taking a pixel
    // off the height.
    const QSize shown = content.isEmpty() ? QSize(0, 0) : content;
    return {std::max(header.width(), shown.width()), header.height() + shown.height() + kBalloonGap};
}

BalloonPlacement PlaceBalloon(const QSize& client, const QPoint& anchor, const QRect& desktop)
{
    const int w = client.width();
    const int h = client.height();
    const QPoint centre = desktop.center();
    const bool top = anchor.y() < centre.y();
    const bool right = anchor.x() >= centre.x();

    BalloonPlacement placement;
    placement.quadrant = (top ? 0 : 2) + (right ? 0 : 1);
    placement.tail_at_top = top;

    // For w = 204, e is 50, and a right-hand tail has its base from 150 to 170 and its tip at 170.
    // The base lies a pixel or two inside the body so that the two shapes overlap.
    const int e = (w - 4) / 4;
    const int base_y = top ? kBalloonTail + 1 : h + 14;
    const int tip_y = top ? 1 : h + 34;
    QPolygon tail =
        right ? QPolygon({QPoint(3 * e, base_y), QPoint(3 * e + 20, tip_y), QPoint(3 * e + 20, base_y)})
              : QPolygon({QPoint(e + 20, base_y), QPoint(e, tip_y), QPoint(e, base_y)});
    // Keeps the tail within the client's width on narrow balloons: w = 20 would put the right-hand
    // tip at 32, and it is pulled back to 28.
    for (QPoint& point : tail)
        point.setX(std::clamp(point.x(), kBalloonGap, w + kBalloonGap));

    const QSize size(w + 2 * kBalloonGap, h + 2 * kBalloonGap + kBalloonTail);
    QPoint top_left = anchor - tail.point(1);
    int shift_x = 0;
    if (top_left.x() + size.width() > desktop.x() + desktop.width())
        shift_x = desktop.x() + desktop.width() - (top_left.x() + size.width());
    // Tested after the right edge and replacing its shift, so a balloon wider than the desktop
    // keeps its left edge visible.
    if (top_left.x() + shift_x < desktop.x())
        shift_x = desktop.x() - top_left.x();
    int shift_y = 0;
    if (top_left.y() + size.height() > desktop.y() + desktop.height())
        shift_y = desktop.y() + desktop.height() - (top_left.y() + size.height());
    if (top_left.y() + shift_y < desktop.y())
        shift_y = desktop.y() - top_left.y();
    // With w = 204 and the anchor at x = 1900 on a desktop 1920 wide, the window would span 1730
    // to 1950. It moves 30 to the left and the tip goes from 170 to 200, which is still 1900 on
    // the screen.
    top_left += QPoint(shift_x, shift_y);
    // The tip follows the anchor across the horizontal shift.
    tail.setPoint(1, tail.point(1).x() - shift_x, tail.point(1).y());

    placement.tail = tail;
    placement.window = QRect(top_left, size);
    placement.client = QRect(kBalloonGap, kBalloonGap + (top ? kBalloonTail : 0), w, h);
    return placement;
}

QRegion BalloonOutline(const BalloonPlacement& placement)
{
    const int width = placement.window.width();
    const int height = placement.window.height();
    const QRect body = placement.tail_at_top ? QRect(0, kBalloonTail, width, height - kBalloonTail)
                                             : QRect(0, 0, width, height - kBalloonTail);
    QPainterPath path;
    path.addRoundedRect(QRectF(body), 12, 12);
    QPainterPath tail;
    tail.addPolygon(QPolygonF(placement.tail));
    tail.closeSubpath();
    // Uniting the paths removes the edge between body and tail, which leaves a single outline.
    path = path.united(tail);
    return QRegion(path.toFillPolygon().toPolygon());
}
