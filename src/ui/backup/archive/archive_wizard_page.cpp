/*
 * Sets up the shared page; the top margin of 60 + 8 = 68 pixels keeps the controls clear of the
 * banner.
 */
#include "ui/backup/archive/archive_wizard_page.h"

#include <QVBoxLayout>

namespace vc::backup {

ArchiveWizardPage::ArchiveWizardPage(int template_id, int image_id, QWidget* parent)
    : CbmpPropertyPageFixedSize(image_id, parent), column_(new QVBoxLayout(this))
{
    setObjectName(QString::number(template_id));
    column_->setContentsMargins(12, kBannerHeight + 8, 12, 4);
}

} // namespace vc::backup
