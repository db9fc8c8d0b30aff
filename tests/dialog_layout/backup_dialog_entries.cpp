// The backup job wizard and the backup report dialogs.
#include "dialog_layout/dialog_catalogue.h"
#include "support/ui/manual_clock.h"
#include "ui/backup/dialogs/backup_dialog_requests.h"
#include "ui/backup/dialogs/backup_dialogs_bench.h"
#include "ui/backup/dialogs/backup_job_wiz_dlg.h"
#include "ui/backup/dialogs/backup_job_wiz_page_files.h"
#include "ui/backup/dialogs/backup_job_wiz_page_schedule.h"
#include "ui/backup/dialogs/backup_report_details_dlg.h"
#include "ui/backup/dialogs/backup_report_dlg.h"
#include "ui/components/shell_tree/shell_tree_ctrl.h"

#include <QLineEdit>

#include <memory>

namespace vc::test {

namespace {

// Two runs, the second with a file that failed.
void AddReports(BackupReportRequest& request)
{
    ManualClock clock;
    clock.SetNow(1'700'000'000);
    for (int run = 0; run < 2; ++run) {
        auto report = std::make_unique<VellumcrestBackupJobRunReport>();
        report->ReportJobStart(clock);
        report->ReportFileSuccess("/home/alice/Documents/Quarterly report.odt", 0, clock);
        if (run == 1) {
            report->ReportFileFailure("/home/alice/Documents/Budget.ods",
                                      VellumcrestBackupJobRunReport::kStatusFileLocked, clock);
            report->ReportJobFailure(VellumcrestBackupJob::kFailureSomeFiles, clock);
        } else {
            report->ReportJobSuccess(clock);
        }
        request.reports.push_back(std::move(report));
    }
    request.job_name = "Nightly documents";
}

DialogEntry BackupWizard()
{
    auto ticked = std::make_shared<QString>();
    return {"Backup Job Wizard",
            {"CBackupJobWizDlg", "CBackupJobWizPageFiles", "CBackupJobWizPageSchedule"},
            [ticked](QWidget& main_window) {
                backup_dialogs_bench::BackupDialogsBench bench;
                bench.request.parent = &main_window;
                *ticked = bench.Path(QStringLiteral("home/notes.txt"));
                CBackupJobWizDlg wizard(bench.request);
                wizard.DoModal();
            },
            {},
            [ticked](QWidget& window) {
                auto* wizard = qobject_cast<CBackupJobWizDlg*>(&window);
                if (wizard == nullptr)
                    return;
                wizard->FilesPage()->Tree().SetCheckedItems({}, {*ticked});
                wizard->SchedulePage()->NameEdit().setText(QStringLiteral("Nightly documents"));
            }};
}

} // namespace

std::vector<DialogEntry> BackupDialogEntries()
{
    return {
        BackupWizard(),
        {"Backup Report",
         {"CBackupReportDlg"},
         [](QWidget& main_window) {
             PopupRegistry registry;
             ScopedPopupRegistry installed{registry};
             BackupReportRequest request;
             AddReports(request);
             request.parent = &main_window;
             CBackupReportDlg dialog(request);
             dialog.DoModal();
         }},
        {"Backup Report Details",
         {"CBackupReportDetailsDlg"},
         [](QWidget& main_window) {
             PopupRegistry registry;
             ScopedPopupRegistry installed{registry};
             BackupReportRequest request;
             AddReports(request);
             request.selected_index = 1;
             CBackupReportDetailsDlg dialog(request, &main_window);
             dialog.DoModal();
         }},
    };
}

} // namespace vc::test
