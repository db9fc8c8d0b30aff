#pragma once
// Where the web-of-trust diagram puts its users: a circle inside the client
// area and, for each user, its disc, the anchor of its label and the label's
// box. Integer divisions by 2 and every real number turned into a pixel
// truncate toward zero. Rectangles are given by their edges, right and bottom
// exclusive.
#include <QPoint>
#include <QSize>

namespace vc::security {

struct DiagramRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct DiagramCircle
{
    int cx = 0;
    int cy = 0;
    double radius = 0.0;
};

// The square centred in the client area, less a tenth at each end.
DiagramCircle CircleInClient(const DiagramRect& client);

struct UserPlacement
{
    QPoint disc;
    QPoint anchor;
    // 1 to 4, counter-clockwise from the right.
    int quadrant = 1;
    // The exact angle 0, pi/2, pi or 3 pi/2: 0 to 3; -1 for any other.
    int exact_quarter = -1;
};

// User index of count users, counter-clockwise from the right of the centre.
UserPlacement PlaceUser(const DiagramCircle& circle, int index, int count);

// The box of a label of the given extent at the placement, clipped to the
// client area on the outer side only.
DiagramRect LabelBox(const UserPlacement& placement, QSize extent, const DiagramRect& client);

// The shift of an edge with a positive offset: the two ends move 2 x offset
// across the line's main direction.
void ShiftEdge(int offset, QPoint& from, QPoint& to);

} // namespace vc::security
