/*
 * Paints the banner pictures in code instead of loading them. ArchiveWizardImage checks the id,
 * hands a size and two colours to PaintEmblemBanner, and passes a callback that draws the matching
 * emblem in the rectangle it is given.
 */
#include "ui/backup/archive/archive_wizard_images.h"

#include "ui/backup/archive/archive_wizard_ids.h"
#include "ui/backup/archive/archive_wizard_page.h"
#include "ui/components/images/wizard_emblem_banner.h"

#include <QPainter>

namespace vc::backup {

namespace {

constexpr int kArchiveBannerWidth = 560;

// A closed box: the documents going into one file.
void DrawArchiveBox(QPainter& painter, const QRect& area)
{
    painter.setPen(QPen(QColor(90, 60, 20), 2));
    painter.setBrush(QColor(214, 168, 96));
    const QRect lid(area.left(), area.top(), area.width(), area.height() / 4);
    // QRect::bottom() is the lid's last row, so the body overlaps it by one: an area 40 high gives
    // a lid on rows 0 to 9 and a body from row 9. The lid is drawn second to cover that seam.
    const QRect body(area.left() + 3, lid.bottom(), area.width() - 6, area.height() - lid.height());
    painter.drawRect(body);
    painter.drawRect(lid);
    painter.drawLine(body.center().x() - 6, body.top() + 8, body.center().x() + 6, body.top() + 8);
}

// Gears, while the archive is built.
void DrawArchiveGear(QPainter& painter, const QRect& area)
{
    painter.setPen(QPen(QColor(200, 200, 210), 5));
    painter.setBrush(Qt::NoBrush);
    const QPoint centre = area.center();
    const int radius = area.height() / 3;
    painter.drawEllipse(centre, radius, radius);
    for (int tooth = 0; tooth < 8; ++tooth) {
        // save and restore keep the turns from adding up; each tooth starts from the unrotated
        // painter.
        painter.save();
        painter.translate(centre);
        painter.rotate(45.0 * tooth);
        painter.drawLine(0, radius, 0, radius + 6);
        painter.restore();
    }
}

} // namespace

QPixmap ArchiveWizardImage(int image_id)
{
    // Unknown ids leave here, so the final else below can stand for the wait picture.
    if (image_id != kArchiveFileListImage && image_id != kArchivePasswordImage &&
        image_id != kArchiveWaitImage)
        return {};
    const EmblemBannerLook look{kArchiveBannerWidth, ArchiveWizardPage::kBannerHeight, QColor(20, 52, 40),
                                QColor(48, 120, 96)};
    return PaintEmblemBanner(look, [image_id](QPainter& painter, const QRect& emblem) {
        if (image_id == kArchiveFileListImage)
            DrawArchiveBox(painter, emblem);
        else if (image_id == kArchivePasswordImage)
            DrawKeyEmblem(painter, emblem.adjusted(-12, 0, 0, 0));
        else
            DrawArchiveGear(painter, emblem);
    });
}

} // namespace vc::backup
