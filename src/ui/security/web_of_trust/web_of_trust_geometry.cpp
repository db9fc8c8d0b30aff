/*
 * Turns a client rectangle into pixel positions for users spread evenly round a circle, for their
 * labels and for side-by-side edges. Data runs one way: CircleInClient gives the circle, PlaceUser
 * puts a user's disc and label anchor on it, and LabelBox spreads the label's extent from that
 * anchor. LabelBox relies on the quadrant and exact_quarter that PlaceUser sets, so the two must
 * agree on them. ShiftEdge stands apart and works on the two ends of a line. The functions keep no
 * state between calls.
 */
#include "ui/security/web_of_trust/web_of_trust_geometry.h"

#include <cmath>
#include <numbers>

namespace vc::security {

namespace {

int TruncateToPixel(double value)
{
    return static_cast<int>(value);
}

} // namespace

// A 400 x 300 client at the origin gives the square 50 to 350 by 0 to 300, a margin of 30, the
// centre (200, 150) and radius 120. An odd difference leaves the square one pixel longer on one
// side; the radius follows its width.
DiagramCircle CircleInClient(const DiagramRect& client)
{
    DiagramRect square = client;
    const int width = square.right - square.left;
    const int height = square.bottom - square.top;
    if (width > height) {
        square.left += (width - height) / 2;
        square.right -= (width - height) / 2;
    } else {
        square.top += (height - width) / 2;
        square.bottom -= (height - width) / 2;
    }
    const int margin_x = TruncateToPixel(0.1 * (square.right - square.left));
    const int margin_y = TruncateToPixel(0.1 * (square.bottom - square.top));
    square.left += margin_x;
    square.right -= margin_x;
    square.top += margin_y;
    square.bottom -= margin_y;
    return {(square.left + square.right) / 2, (square.top + square.bottom) / 2,
            (square.right - square.left) * 0.5};
}

UserPlacement PlaceUser(const DiagramCircle& circle, int index, int count)
{
    constexpr double kPi = std::numbers::pi;
    // With no users the step is 0, which avoids a division by zero.
    const double step = count == 0 ? 0.0 : 2.0 * kPi / count;
    const double t = index * step;
    UserPlacement placement;
    double phi = 0.0;
    // Folding the angle into 0 to pi/2 keeps cosine and sine from going negative, so truncation
    // pulls each disc toward the centre alike in all quadrants. A boundary angle belongs to the
    // lower quadrant.
    if (t <= kPi / 2) {
        placement.quadrant = 1;
        phi = t;
    } else if (t <= kPi) {
        placement.quadrant = 2;
        phi = kPi - t;
    } else if (t <= 3 * kPi / 2) {
        placement.quadrant = 3;
        phi = t - kPi;
    } else {
        placement.quadrant = 4;
        phi = 2 * kPi - t;
    }
    // Compares exactly: with four users the step is kPi / 2 and indexes 0 to 3 give quarters 0 to
    // 3.
    if (t == 0.0)
        placement.exact_quarter = 0;
    else if (t == kPi / 2)
        placement.exact_quarter = 1;
    else if (t == kPi)
        placement.exact_quarter = 2;
    else if (t == 3 * kPi / 2)
        placement.exact_quarter = 3;

    const int x = TruncateToPixel(circle.radius * std::cos(phi));
    const int y = TruncateToPixel(circle.radius * std::sin(phi));
    const bool right = placement.quadrant == 1 || placement.quadrant == 4;
    const bool upper = placement.quadrant == 1 || placement.quadrant == 2;
    placement.disc = QPoint(right ? circle.cx + x : circle.cx - x, upper ? circle.cy - y : circle.cy + y);

    if (x + y == 0) {
        // A circle below one pixel: the outward direction is undefined.
        placement.anchor = placement.disc + QPoint(10, 0);
        return placement;
    }
    // Puts the anchor 10 pixels beyond the disc, since (a * d)² + (b * d)² is 100. For x = y = 84,
    // a and b are 0.5 and d is about 14.14, so a disc at (284, 66) gets the anchor (291, 58).
    const double a = static_cast<double>(x) / (x + y);
    const double b = 1.0 - a;
    const double d = std::sqrt(100.0 / (a * a + b * b));
    placement.anchor =
        QPoint(TruncateToPixel(right ? placement.disc.x() + a * d : placement.disc.x() - a * d),
               TruncateToPixel(upper ? placement.disc.y() - b * d : placement.disc.y() + b * d));
    return placement;
}

DiagramRect LabelBox(const UserPlacement& placement, QSize extent, const DiagramRect& client)
{
    const int ax = placement.anchor.x();
    const int ay = placement.anchor.y();
    const int w = extent.width();
    const int h = extent.height();
    DiagramRect box;
    // The box grows away from the circle; at an exact quarter it is centred on the anchor instead.
    // Adding the full h after subtracting h / 2 keeps odd heights whole: h = 15 at ay = 100 spans
    // 93 to 108.
    switch (placement.quadrant) {
    case 1:
        if (placement.exact_quarter == 0)
            box = {ax, ay - h / 2, ax + w, ay - h / 2 + h};
        else if (placement.exact_quarter == 1)
            box = {ax - w / 2, ay - h, ax - w / 2 + w, ay};
        else
            box = {ax, ay - h, ax + w, ay};
        break;
    case 2:
        if (placement.exact_quarter == 2)
            box = {ax - w, ay - h / 2, ax, ay - h / 2 + h};
        else
            box = {ax - w, ay - h, ax, ay};
        break;
    case 3:
        if (placement.exact_quarter == 3)
            box = {ax - w / 2, ay, ax - w / 2 + w, ay + h};
        else
            box = {ax - w, ay, ax, ay + h};
        break;
    default:
        box = {ax, ay, ax + w, ay + h};
        break;
    }
    if (placement.quadrant == 1 || placement.quadrant == 4) {
        if (box.right > client.right)
            box.right = client.right;
    } else if (box.left < client.left) {
        box.left = client.left;
    }
    return box;
}

void ShiftEdge(int offset, QPoint& from, QPoint& to)
{
    if (offset <= 0)
        return;
    const int shift = 2 * offset;
    if (from.x() == to.x()) {
        from.rx() += shift;
        to.rx() += shift;
    } else if (from.y() == to.y()) {
        from.ry() += shift;
        to.ry() += shift;
    } else {
        from.ry() += shift;
        to.ry() += shift;
        // Swapping the ends flips both comparisons, so opposite edges shift the same way. With
        // offset 1, (0, 0) to (10, 10) becomes (-2, 2) to (8, 12).
        const bool down_right_or_up_left = (to.x() > from.x()) == (to.y() > from.y());
        from.rx() += down_right_or_up_left ? -shift : shift;
        to.rx() += down_right_or_up_left ? -shift : shift;
    }
}

} // namespace vc::security
