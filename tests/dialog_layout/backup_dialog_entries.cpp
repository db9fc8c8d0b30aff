// The backup job wizard, the backup report dialogs and the archive wizard.
#include "dialog_layout/dialog_catalogue.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "support/shell/fake_engine.h"
#include "support/shell/fake_platform.h"
#include "support/ui/manual_clock.h"
#include "support/ui/scripted_prompter.h"
#include "ui/backup/archive/archive_page_file_list.h"
#include "ui/backup/archive/archive_page_password.h"
#include "ui/backup/archive/archive_wizard.h"
#include "ui/backup/dialogs/backup_dialog_requests.h"
#include "ui/backup/dialogs/backup_dialogs_bench.h"
#include "ui/backup/dialogs/backup_job_wiz_dlg.h"
#include "ui/backup/dialogs/backup_job_wiz_page_files.h"
#include "ui/backup/dialogs/backup_job_wiz_page_schedule.h"
#include "ui/backup/dialogs/backup_report_details_dlg.h"
#include "ui/backup/dialogs/backup_report_dlg.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/components/shell_tree/shell_tree_ctrl.h"
#include "ui/documents/ports/archive_request.h"
#include "ui/security/office_options.h"

#include <QLineEdit>

#include <memory>

namespace vc::test {

namespace {

// Two runs, the second with a file that failed.
void AddReports(BackupReportRequest& request)
{
    // Both runs take their times from this clock, set once to a fixed value, so the reports do not
    // depend on when the test runs.
    ManualClock clock;
    clock.SetNow(1'700'000'000);
    for (int run = 0; run < 2; ++run) {
        auto report = std::make_unique<VellumcrestBackupJobRunReport>();
        report->ReportJobStart(clock);
        report->ReportFileSuccess("/home/alice/Documents/Quarterly report.odt", 0, clock);
        // Run 0 has one good file and ends in success. Run 1 has the same good file, then a locked
        // one, and ends in failure, so the list holds one report of each kind, the failed one at
        // index 1.
        if (run == 1) {
            report->ReportFileFailure("/home/alice/Documents/Budget.ods",
                                      VellumcrestBackupJobRunReport::kStatusFileLocked, clock);
            report->ReportJobFailure(VellumcrestBackupJob::kFailureSomeFiles, clock);
        } else {
            report->ReportJobSuccess(clock);
        }
        // The request takes ownership of each report, so it has to outlive the dialog that shows
        // them.
        request.reports.push_back(std::move(report));
    }
    request.job_name = "Nightly documents";
}

DialogEntry BackupWizard()
{
    // The path is known only once the bench exists inside the open function, but the page filler
    // needs it later, in a separate call. Both lambdas hold the shared pointer by value, which
    // keeps the string alive after this function has returned.
    auto ticked = std::make_shared<QString>();
    return {"Backup Job Wizard",
            {"CBackupJobWizDlg", "CBackupJobWizPageFiles", "CBackupJobWizPageSchedule"},
            [ticked](QWidget& main_window) {
                // The bench is built inside the call and lasts for the modal run, so each opening
                // starts from a new one.
                backup_dialogs_bench::BackupDialogsBench bench;
                bench.request.parent = &main_window;
                *ticked = bench.Path(QStringLiteral("home/notes.txt"));
                CBackupJobWizDlg wizard(bench.request);
                wizard.DoModal();
            },
            {},
            [ticked](QWidget& window) {
                // The filler receives a plain QWidget, so it leaves any window that is not this
                // wizard alone.
                auto* wizard = qobject_cast<CBackupJobWizDlg*>(&window);
                if (wizard == nullptr)
                    return;
                // The inspector calls this before each press of Next, whichever page is showing,
                // so both pages are filled every time: a ticked file for the first, a job name for
                // the second.
                wizard->FilesPage()->Tree().SetCheckedItems({}, {*ticked});
                wizard->SchedulePage()->NameEdit().setText(QStringLiteral("Nightly documents"));
            }};
}

// Two documents; the build writes nothing and reports success at once.
DialogEntry ArchiveWizard()
{
    return {"Archive Wizard",
            {"CArchiveWizard", "CArchivePageFileList", "CArchivePagePassword", "CArchivePageWait"},
            [](QWidget& main_window) {
                // Locals are destroyed in reverse order. The wizard, declared last, goes first,
                // while the registry, engine, prompter, wait counter and policy it was given still
                // exist. Keep it below them.
                PopupRegistry registry;
                ScopedPopupRegistry installed{registry};
                FakeEngine engine;
                ScriptedPrompter prompter;
                WaitCounter waits;
                const COfficeOptions policy;
                // The policy lambda returns a reference to the local above. That holds because
                // DoModal returns before the local goes out of scope.
                vc::backup::ArchiveWizardServices services{
                    engine, prompter, waits, [&policy]() -> const COfficeOptions& { return policy; },
                    [](const QString&) { return true; }};
                // The generic lambda accepts whatever arguments the writer is called with and
                // ignores them.
                services.writer = [](auto&&...) { return true; };
                // The two documents are only names for the list; nothing here creates them on
                // disk.
                ArchiveRequest request{
                    nullptr,
                    {QStringLiteral("/tmp/archive/Quarterly report for the board 2006.doc"),
                     QStringLiteral("/tmp/archive/Budget.ods")},
                    QStringLiteral("/tmp/archive/"),
                    QStringLiteral("alice"),
                    &main_window};
                vc::backup::CArchiveWizard wizard(request, services);
                wizard.DoModal();
            },
            {},
            [](QWidget& window) {
                auto* wizard = qobject_cast<vc::backup::CArchiveWizard*>(&window);
                if (wizard == nullptr)
                    return;
                // Filled before each Next, on every page: an output path for the file list, then
                // the same phrase in both edits so that the confirmation agrees with it.
                wizard->FileListPage().ChoosePath(QStringLiteral("/tmp/Quarterly report.archive.exe"));
                wizard->PasswordPage().PhraseEdit().SetText(ObfuscatedString("secret"));
                wizard->PasswordPage().ConfirmationEdit().SetText(ObfuscatedString("secret"));
            }};
}

} // namespace

std::vector<DialogEntry> BackupDialogEntries()
{
    return {
        BackupWizard(),
        ArchiveWizard(),
        {"Backup Report",
         {"CBackupReportDlg"},
         [](QWidget& main_window) {
             PopupRegistry registry;
             ScopedPopupRegistry installed{registry};
             BackupReportRequest request;
             // The reports are added before the dialog is built, since it receives the request in
             // its constructor.
             AddReports(request);
             // This dialog finds its parent in the request, while the details dialog below takes
             // the main window as a second argument.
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
             // Index 1 is the second run from AddReports, the one with the locked file, so the
             // details have a failure to show.
             request.selected_index = 1;
             CBackupReportDetailsDlg dialog(request, &main_window);
             dialog.DoModal();
         }},
    };
}

} // namespace vc::test
