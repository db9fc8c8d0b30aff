/*
 * Gives the wizard's pages their banner, their access to the shared record and their way of
 * reporting a bad field. The settings and services are reached through the record's pointers,
 * which the wizard checks before it makes a page. Calls meant for the sheet do nothing while the
 * page is in none.
 */
#include "ui/documents/create_wizard/create_wiz_page.h"

#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/images/banner_band.h"
#include "ui/documents/create_wizard/create_wiz_banner.h"
#include "ui/documents/create_wizard/create_wiz_dlg.h"
#include "ui/documents/create_wizard/create_wiz_info.h"

#include <QLabel>

CreateWizPage::CreateWizPage(CreateWizInfo& info, QWidget* parent)
    : CResizePropertyPage(QString(), 0, parent), info_(info), banner_(new QLabel(this))
{
    banner_->setPixmap(CreateWizBannerPicture());
    // The control's area is taken from the pixmap, so the picture must be set first.
    IdentifyControl(banner_, kIdCreateWizBanner, QRect(QPoint(0, 0), banner_->pixmap().size()));
    resize(kCreateWizPageWidth, kCreateWizPageHeight);
}

DocumentCreateSettings& CreateWizPage::settings() const
{
    return *info_.settings;
}

CreateWizServices& CreateWizPage::services() const
{
    return *info_.services;
}

CCreateWizDlg* CreateWizPage::Wizard() const
{
    // Also null when the sheet is of another class.
    return qobject_cast<CCreateWizDlg*>(Sheet());
}

void CreateWizPage::SetButtons(std::uint32_t flags)
{
    if (PropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(flags);
}

void CreateWizPage::WarnAtField(QWidget* control, const QString& title, const QString& text)
{
    // Recorded before the balloon appears, and overwritten by the next warning.
    last_warning_ = {ControlIdOf(control), title, text};
    ShowBalloonAtControl(control, title, text, this);
    control->setFocus();
}

void CreateWizPage::StoreWizardPlacement()
{
    if (CCreateWizDlg* wizard = Wizard())
        wizard->StorePlacement();
}

QRect CreateWizPage::BandRect() const
{
    return BannerBandRect(*this, *banner_);
}

void CreateWizPage::paintEvent(QPaintEvent* event)
{
    // The band is painted first, so whatever the base class paints lies over it.
    PaintBannerBand(*this, *banner_);
    CResizePropertyPage::paintEvent(event);
}
