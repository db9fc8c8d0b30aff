/*
 * Paints the wizard's banner at its fixed size, using the shared banner painter.
 */
#include "ui/documents/create_wizard/create_wiz_banner.h"

#include "ui/components/wizard/banner_picture.h"

QPixmap CreateWizBannerPicture()
{
    return PaintBannerPicture(QSize(kCreateWizBannerWidth, kCreateWizBannerHeight),
                              BannerLook{QColor(0x1c, 0x3a, 0x5e), {}, {}});
}
