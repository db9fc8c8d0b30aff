#include "ui/backup/dialogs/backup_banner.h"

#include "ui/backup/dialogs/backup_dialog_ids.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/wizard/banner_picture.h"

#include <QLabel>
#include <QPainter>

QPixmap BackupBannerPicture()
{
    return PaintBannerPicture(
        QSize(kBackupBannerWidth, kBackupBannerHeight),
        BannerLook{QColor(0x1e, 0x4d, 0x3a), QStringLiteral("Backup"), QColor(0xb8, 0xd8, 0xc8)});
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
