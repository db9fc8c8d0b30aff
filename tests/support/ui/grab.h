#pragma once
// Pixel checks on widgets rendered offscreen: what a widget draws, grabbed
// into an image at one device pixel per logical pixel.
#include <QColor>
#include <QImage>
#include <QPoint>

class QWidget;

namespace vc::test {

QImage GrabImage(QWidget* widget);
QColor PixelAt(QWidget* widget, QPoint point);
// How many pixels of the image have exactly this colour.
int CountPixels(const QImage& image, QColor colour);
// The widget rendered through a painter that doubles it, as a print or a
// zoomed preview draws it, over transparent pixels.
QImage RenderEnlarged(QWidget& widget);

} // namespace vc::test
