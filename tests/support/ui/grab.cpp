/*
 * Renders widgets into images without a screen and reads or counts their pixels, so tests can
 * check what was drawn.
 */
#include "support/ui/grab.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace vc::test {

QImage GrabImage(QWidget* widget)
{
    // RGB32 carries no alpha, so pixelColor gives opaque colours that compare equal to plain
    // QColor values.
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    return image;
}

QColor PixelAt(QWidget* widget, QPoint point)
{
    return GrabImage(widget).pixelColor(point);
}

int CountPixels(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                ++count;
        }
    }
    return count;
}

QImage RenderEnlarged(QWidget& widget)
{
    QImage drawn(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before painting.
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.scale(2, 2);
    widget.render(&painter);
    return drawn;
}

} // namespace vc::test
