#include "ui/components/dialogs/room_on_screen.h"

#include <QScreen>
#include <QSize>
#include <QWidget>

QSize RoomInside(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return screen->availableGeometry().size() - (window.frameGeometry().size() - window.size());
}
