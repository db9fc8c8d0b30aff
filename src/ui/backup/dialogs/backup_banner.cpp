/*
 * Draws the backup banner through the shared banner painter and places controls for the backup
 * windows, the banner label among them.
 */
#include "ui/backup/dialogs/backup_banner.h"

#include "ui/backup/dialogs/backup_dialog_ids.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/wizard/banner_picture.h"

#include <QLabel>

QPixmap BackupBannerPicture()
{
    return PaintBannerPicture(
        QSize(kBackupBannerWidth, kBackupBannerHeight),
        BannerLook{QColor(0x1e, 0x4d, 0x3a), QStringLiteral("Backup"), QColor(0xb8, 0xd8, 0xc8)});
}

void PlaceBackupControl(QWidget* control, int id, const QRect& place)
{
    IdentifyControl(control, id, place);
}

QLabel* AddBackupBanner(QWidget* window, int design_width)
{
    // The window is the label's Qt parent and deletes it. A design width of 458 puts its left edge
    // at 0, one of 600 at 71.
    auto* banner = new QLabel(window);
    banner->setPixmap(BackupBannerPicture());
    PlaceBackupControl(
        banner, kIdBackupBanner,
        QRect((design_width - kBackupBannerWidth) / 2, 0, kBackupBannerWidth, kBackupBannerHeight));
    return banner;
}
