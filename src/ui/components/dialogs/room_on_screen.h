#pragma once
// How large a window's inside may grow: its screen's available area less
// the window's frame. A window on no screen is not limited.
class QSize;
class QWidget;

QSize RoomInside(const QWidget& window);
