// Balloon layout and placement: the tail on the anchor's side of the desktop
// centre, the balloon moved back onto the desktop with the tip still on the
// anchor, and a header-only balloon for empty content.
#include "ui/components/balloon/balloon_geometry.h"

#include <gtest/gtest.h>

namespace {

const QRect kDesktop(0, 0, 1024, 768);
const QSize kClient(200, 60);

TEST(BalloonGeometry, PlacementTable)
{
    struct Case
    {
        const char* name;
        QPoint anchor;
        int quadrant;
        bool tail_at_top;
    };
    const Case cases[] = {
        {"upper left", QPoint(100, 100), 1, true},
        {"upper right", QPoint(700, 100), 0, true},
        {"lower left", QPoint(100, 600), 3, false},
        {"lower right", QPoint(700, 600), 2, false},
        {"near the right edge", QPoint(1020, 100), 0, true},
        {"near the left edge", QPoint(2, 100), 1, true},
        {"near the bottom right corner", QPoint(1020, 766), 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BalloonPlacement p = PlaceBalloon(kClient, c.anchor, kDesktop);
        EXPECT_EQ(p.quadrant, c.quadrant);
        EXPECT_EQ(p.tail_at_top, c.tail_at_top);
        EXPECT_EQ(p.window.size(), QSize(216, 96));
        EXPECT_TRUE(kDesktop.contains(p.window)) << p.window.x() << "," << p.window.y();
        EXPECT_EQ(p.window.topLeft() + p.tip(), c.anchor);
        EXPECT_EQ(p.tip().y(), c.tail_at_top ? 1 : 94);
        EXPECT_EQ(p.client, QRect(8, c.tail_at_top ? 28 : 8, 200, 60));
        const QRegion outline = BalloonOutline(p);
        EXPECT_TRUE(outline.contains(p.client.center()));
        EXPECT_FALSE(outline.contains(c.tail_at_top ? QPoint(1, 21) : QPoint(1, 74))); // rounded corner
    }
}

TEST(BalloonGeometry, TailStaysWithinTheBodyUnshifted)
{
    // e = (200 - 4) / 4 = 49: the upper-left tail runs from x 69 to its tip at 49.
    const BalloonPlacement p = PlaceBalloon(kClient, QPoint(300, 200), kDesktop);
    EXPECT_EQ(p.tail, QPolygon({QPoint(69, 21), QPoint(49, 1), QPoint(49, 21)}));
    // A narrow client clamps the tail into 8 .. w + 8.
    const BalloonPlacement narrow = PlaceBalloon(QSize(4, 30), QPoint(700, 200), kDesktop);
    for (const QPoint& point : narrow.tail)
        EXPECT_TRUE(point.x() >= 8 && point.x() <= 12) << point.x();
}

TEST(BalloonGeometry, LayoutSizes)
{
    const QSize header = BalloonHeaderSize(QSize(16, 16), true, QSize(60, 14));
    EXPECT_EQ(header, QSize(16 + 8 + 16 + 8 + 60, 16));
    EXPECT_EQ(BalloonHeaderSize(QSize(), false, QSize(60, 20)), QSize(60, 20));
    // Empty content: the header only, plus the gap below.
    EXPECT_EQ(BalloonClientSize(header, QSize()), QSize(108, 24));
    EXPECT_EQ(BalloonClientSize(header, QSize(300, 40)), QSize(300, 64));
}

} // namespace
