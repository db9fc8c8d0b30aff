/*
 * Gives both wizard pages their design size, banner, button control and field warnings. The calls
 * that need the wizard go through the sheet that holds the page and do nothing without one.
 */
#include "ui/backup/dialogs/backup_job_wiz_page.h"

#include "ui/backup/dialogs/backup_banner.h"
#include "ui/backup/dialogs/backup_job_wiz_dlg.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"

#include <QLabel>

BackupJobWizPage::BackupJobWizPage(BackupJobWizardRequest& request, QWidget* parent)
    : CResizePropertyPage(QString(), 0, parent), request_(request),
      banner_(AddBackupBanner(this, kBackupWizPageWidth))
{
    resize(kBackupWizPageWidth, kBackupWizPageHeight);
}

void BackupJobWizPage::OnInitDialog()
{
    CResizePropertyPage::OnInitDialog();
    // Half of any extra width goes to each side, so the banner keeps its size and stays centred.
    AddControl(banner_, {0.5F, 0, 0.5F, 0});
}

void BackupJobWizPage::SetButtons(std::uint32_t flags)
{
    if (PropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(flags);
}

void BackupJobWizPage::WarnAtField(QWidget* control, const QString& title, const QString& text)
{
    // Recorded before the balloon appears, so LastWarning still tells which field was refused once
    // the balloon is gone.
    last_warning_ = {ControlIdOf(control), title, text};
    ShowBalloonAtControl(control, title, text, this);
    control->setFocus();
}

void BackupJobWizPage::StoreWizardPlacement()
{
    if (auto* wizard = qobject_cast<CBackupJobWizDlg*>(Sheet()))
        wizard->StorePlacement();
}

void BackupJobWizPage::paintEvent(QPaintEvent* event)
{
    // The banner label is a child widget, which Qt paints after its parent, so it lies over the
    // band.
    PaintBannerBand(*this, *banner_);
    CResizePropertyPage::paintEvent(event);
}
