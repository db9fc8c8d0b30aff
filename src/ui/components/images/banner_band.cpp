/*
 * Blackens the banner's rows across the window; banner.y() counts from the banner's parent, so
 * that must be the window.
 */
#include "ui/components/images/banner_band.h"

#include <QLabel>
#include <QPainter>

QRect BannerBandRect(const QWidget& window, const QLabel& banner)
{
    return QRect(0, banner.y(), window.width(), banner.height());
}

void PaintBannerBand(QWidget& window, const QLabel& banner)
{
    QPainter painter(&window);
    painter.fillRect(BannerBandRect(window, banner), Qt::black);
}
