/*
 * Builds the backup wizard from a files page and a schedule page that share one request. The pages
 * write into the request's job and metadata when they are left; the dialog itself handles the
 * title, help, the window placement and the question on cancelling. The request is held by
 * reference and must outlive the dialog.
 */
#include "ui/backup/dialogs/backup_job_wiz_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/backup/dialogs/backup_dialog_ids.h"
#include "ui/backup/dialogs/backup_dialog_prompter.h"
#include "ui/backup/dialogs/backup_dialog_requests.h"
#include "ui/backup/dialogs/backup_job_wiz_page_files.h"
#include "ui/backup/dialogs/backup_job_wiz_page_schedule.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/resize/window_placement.h"

#include <QPushButton>

CBackupJobWizDlg::CBackupJobWizDlg(BackupJobWizardRequest& request)
    : CResizePropertySheet(QString(), request.parent), RegisteredPropertySheet(this), request_(request)
{
    // Checked before any page is made, because the pages dereference both pointers without a test
    // of their own.
    VC_CHECK(request_.job != nullptr && request_.metadata != nullptr, "CBackupJobWizDlg::CBackupJobWizDlg");
    // The order of the AddPage calls is the order of the pages: files first, then the schedule.
    files_ = new CBackupJobWizPageFiles(request_);
    AddPage(files_);
    schedule_ = new CBackupJobWizPageSchedule(request_);
    AddPage(schedule_);
    SetWizardMode();
    ShowHelpButton(true);
}

CBackupJobWizDlg::~CBackupJobWizDlg() = default;

void CBackupJobWizDlg::OnInitDialog()
{
    WaitCursor wait;
    setWindowTitle(
        request_.new_job
            ? QStringLiteral("Vellumcrest - New Backup Job")
            : QStringLiteral("Vellumcrest - Backup Job: %1").arg(QString::fromStdString(request_.job->Name)));
    CResizePropertySheet::OnInitDialog();
    // Help is greyed out when there is no user's guide to open; a missing button is passed over.
    if (auto* help = qobject_cast<QPushButton*>(FindControl(this, kIdHelp)))
        help->setEnabled(ProgramUsersGuide().IsAvailable());
    // Without a parent the dialog itself stands in as the reference window.
    LoadPlacement(parentWidget() != nullptr ? parentWidget() : this, kDialogSettingsSection,
                  kBackupWizardPlacementEntry);
}

void CBackupJobWizDlg::StorePlacement() const
{
    SavePlacement(kDialogSettingsSection, kBackupWizardPlacementEntry);
}

Prompter& CBackupJobWizDlg::prompter() const
{
    return BackupDialogPrompter(request_.prompter);
}

// Any answer but Yes leaves the wizard open with its pages as they are. After a Yes the placement
// is saved before the dialog ends.
void CBackupJobWizDlg::OnCancel()
{
    // Cancel and the window's close button come here alike.
    const PromptAnswer answer =
        prompter().Prompt(this, QStringLiteral("Are you sure you want to discard your changes?"),
                          QStringLiteral("Vellumcrest"), PromptIcon::Question, PromptButtons::YesNo);
    if (answer != PromptAnswer::Yes)
        return;
    StorePlacement();
    EndDialog(kIdCancel);
}

void CBackupJobWizDlg::OnHelp()
{
    OpenHelpTopic(this, ProgramUsersGuide(), HelpTopic::Backup, &prompter());
}
