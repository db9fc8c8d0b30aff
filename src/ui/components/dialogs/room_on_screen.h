#pragma once
// How large a window's inside may grow: its screen's available area less
// the window's frame. A window on no screen, or on a screen that reports no
// usable area (a monitor off or being reconnected), is not limited.
class QRect;
class QSize;
class QWidget;

QSize RoomInside(const QWidget& window);
// The same for a given available area and the size the frame adds.
QSize RoomWithin(const QRect& available, const QSize& frame);
