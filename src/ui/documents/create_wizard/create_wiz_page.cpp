#include "ui/documents/create_wizard/create_wiz_page.h"

#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/documents/create_wizard/create_wiz_banner.h"
#include "ui/documents/create_wizard/create_wiz_dlg.h"
#include "ui/documents/create_wizard/create_wiz_info.h"

#include <QLabel>
#include <QPainter>

void IdentifyControl(QWidget* control, int id, const QRect& place)
{
    if (id != 0) {
        SetControlId(control, id);
        control->setObjectName(QString::number(id));
    }
    control->setGeometry(place);
}

CreateWizPage::CreateWizPage(CreateWizInfo& info, QWidget* parent)
    : CResizePropertyPage(QString(), 0, parent), info_(info), banner_(new QLabel(this))
{
    SetControlId(banner_, kIdCreateWizBanner);
    banner_->setObjectName(QString::number(kIdCreateWizBanner));
    banner_->setPixmap(CreateWizBannerPicture());
    banner_->setGeometry(QRect(QPoint(0, 0), CreateWizBannerPicture().size()));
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
    return qobject_cast<CCreateWizDlg*>(Sheet());
}

void CreateWizPage::SetButtons(std::uint32_t flags)
{
    if (PropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(flags);
}

void CreateWizPage::WarnAtField(QWidget* control, const QString& title, const QString& text)
{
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
    return QRect(0, banner_->y(), width(), banner_->height());
}

void CreateWizPage::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(BandRect(), Qt::black);
    }
    CResizePropertyPage::paintEvent(event);
}
