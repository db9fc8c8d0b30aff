#include "ui/backup/dialogs/backup_banner.h"

#include "ui/backup/dialogs/backup_dialog_ids.h"
#include "ui/components/dialogs/control_ids.h"

#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

QPixmap BackupBannerPicture()
{
    QPixmap picture(kBackupBannerWidth, kBackupBannerHeight);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    QLinearGradient glow(0, 0, kBackupBannerWidth, 0);
    glow.setColorAt(0.0, QColor(0x1e, 0x4d, 0x3a));
    glow.setColorAt(0.6, Qt::black);
    painter.fillRect(picture.rect(), glow);
    QFont font = painter.font();
    font.setPixelSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0xf2, 0xf2, 0xf2));
    const QRect text_area(16, 0, kBackupBannerWidth - 32, kBackupBannerHeight);
    painter.drawText(text_area, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Vellumcrest"));
    font.setPixelSize(16);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(QColor(0xb8, 0xd8, 0xc8));
    painter.drawText(text_area, Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("Backup"));
    return picture;
}

void PlaceBackupControl(QWidget* control, int id, const QRect& place)
{
    if (id != 0) {
        SetControlId(control, id);
        control->setObjectName(QString::number(id));
    }
    control->setGeometry(place);
}

QLabel* AddBackupBanner(QWidget* window, int design_width)
{
    auto* banner = new QLabel(window);
    banner->setPixmap(BackupBannerPicture());
    PlaceBackupControl(
        banner, kIdBackupBanner,
        QRect((design_width - kBackupBannerWidth) / 2, 0, kBackupBannerWidth, kBackupBannerHeight));
    return banner;
}

QRect BannerBandRect(const QWidget& window, const QLabel& banner)
{
    return QRect(0, banner.y(), window.width(), banner.height());
}

void PaintBannerBand(QWidget& window, const QLabel& banner)
{
    QPainter painter(&window);
    painter.fillRect(BannerBandRect(window, banner), Qt::black);
}
