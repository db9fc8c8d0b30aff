#include "ui/documents/create_wizard/create_wiz_banner.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

QPixmap CreateWizBannerPicture()
{
    QPixmap picture(kCreateWizBannerWidth, kCreateWizBannerHeight);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    QLinearGradient glow(0, 0, kCreateWizBannerWidth, 0);
    glow.setColorAt(0.0, QColor(0x1c, 0x3a, 0x5e));
    glow.setColorAt(0.6, Qt::black);
    painter.fillRect(picture.rect(), glow);
    QFont font = painter.font();
    font.setPixelSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0xf2, 0xf2, 0xf2));
    painter.drawText(QRect(16, 0, kCreateWizBannerWidth - 32, kCreateWizBannerHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Vellumcrest"));
    return picture;
}
