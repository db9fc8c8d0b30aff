#pragma once
// Where a balloon hint goes and what shape it has, free of any window so the
// tests can call it. The balloon is its client area with an 8-pixel margin,
// plus 20 pixels for the tail, on top when the anchor is in the upper half
// of the desktop and at the bottom otherwise. The tail's tip points at the
// anchor even when the balloon is moved back onto the desktop.
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QSize>

constexpr int kBalloonGap = 8;
constexpr int kBalloonCloseButton = 16;
constexpr int kBalloonTail = 20;

// Header: icon, close button, title side by side with 8 pixels between the
// parts present; content 8 pixels below it (nothing when empty); client
// height = header + content + 8.
QSize BalloonHeaderSize(const QSize& icon, bool close_button, const QSize& title);
QSize BalloonClientSize(const QSize& header, const QSize& content);

struct BalloonPlacement
{
    // 0 upper right, 1 upper left, 2 lower right, 3 lower left.
    int quadrant = 0;
    bool tail_at_top = true;
    QRect window;  // screen coordinates
    QPolygon tail; // window coordinates, the tip second
    QRect client;  // window coordinates

    QPoint tip() const { return tail.point(1); }
};

BalloonPlacement PlaceBalloon(const QSize& client, const QPoint& anchor, const QRect& desktop);

// The rounded body (24 x 24 corners) joined with the tail, in window
// coordinates.
QRegion BalloonOutline(const BalloonPlacement& placement);
