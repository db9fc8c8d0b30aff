/*
 * Computes the largest inner size a window can take on its screen, with QWIDGETSIZE_MAX in both
 * directions standing for no limit.
 */
#include "ui/components/dialogs/room_on_screen.h"

#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>

QSize RoomWithin(const QRect& available, const QSize& frame)
{
    if (available.isEmpty())
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return available.size() - frame;
}

QSize RoomInside(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // A window 400 by 300 inside and 416 by 339 with its frame passes on 16 by 39.
    return RoomWithin(screen->availableGeometry(), window.frameGeometry().size() - window.size());
}
