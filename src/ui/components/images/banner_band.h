#pragma once
// The black band a wizard page or dialog paints behind its banner picture:
// the banner's rows across the window's whole width, so that the picture
// (black at its right edge) reaches both edges however wide the window is
// made.
#include <QRect>

class QLabel;
class QWidget;

// In the window's coordinates.
QRect BannerBandRect(const QWidget& window, const QLabel& banner);
// From the window's paint event, before the window paints its children.
void PaintBannerBand(QWidget& window, const QLabel& banner);
