// The backup report dialogs: one row per run and per file, Details for the
// selected run or else the newest, their placement and column widths kept,
// and Help (of the wizard too) opening the backup page.
#include "backup_dialogs_bench.h"
#include "support/ui/grab.h"
#include "support/ui/manual_clock.h"
#include "ui/backup/dialogs/backup_dialog_ids.h"
#include "ui/backup/dialogs/backup_job_wiz_dlg.h"
#include "ui/backup/dialogs/backup_job_wiz_page_files.h"
#include "ui/backup/dialogs/backup_report_details_dlg.h"
#include "ui/backup/dialogs/backup_report_dlg.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/help_pages_folder.h"
#include "ui/components/hyperlink/link_recorder.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/shell/ports/port_results.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

namespace vc::test::backup_report_dlg_test {
namespace {

using backup_dialogs_bench::BackupDialogsBench;

// The script matches dialogs by their full title, which ends in the job's name, so these two have
// to agree with the job_name set in ReportBench.
const QString kReportTitle = QStringLiteral("Vellumcrest - Backup Report: Nightly");
const QString kDetailsTitle = QStringLiteral("Vellumcrest - Backup Report Details: Nightly");

// Two runs: the first stored both files, the second failed on one of one.
struct ReportBench : BackupDialogsBench
{
    // Fills the request oldest run first, the order the dialog relies on when it looks for the
    // newest. The runs differ in status and in number of files, two against one, so a list filled
    // from the wrong run does not match.
    ReportBench()
    {
        report.job_name = "Nightly";
        report.prompter = &prompter;
        clock.SetNow(1'700'000'000);
        auto first = std::make_unique<VellumcrestBackupJobRunReport>();
        first->ReportJobStart(clock);
        first->ReportFileSuccess("/home/a.txt", 0, clock);
        clock.Advance(60'000);
        first->ReportFileSuccess("/home/b.txt", 0, clock);
        first->ReportJobSuccess(clock);
        auto second = std::make_unique<VellumcrestBackupJobRunReport>();
        // Moved on before the second run starts, so that it is the later one by its times as well
        // as by its place in the list.
        clock.Advance(86'400'000);
        second->ReportJobStart(clock);
        second->ReportFileFailure("/home/c.txt", VellumcrestBackupJobRunReport::kStatusFileLocked, clock);
        second->ReportJobFailure(VellumcrestBackupJob::kFailureAllFiles, clock);
        // The request owns the reports from here on; the tests read them back through
        // report.reports for their expected rows.
        report.reports.push_back(std::move(first));
        report.reports.push_back(std::move(second));
    }

    ManualClock clock;
    BackupReportRequest report;
};

// Each row becomes one text with its cells joined by " | ", so a whole list can be compared at
// once. A missing list gives no rows, which fails the comparison instead of ending the test run.
QStringList RowsOf(const QWidget* modal, int list_id)
{
    QStringList rows;
    const auto* list = qobject_cast<const CszListCtrl*>(FindControl(modal, list_id));
    for (int row = 0; list != nullptr && row < list->topLevelItemCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < list->columnCount(); ++column)
            cells << list->topLevelItem(row)->text(column);
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

QStringList HeadingsOf(const QWidget* modal, int list_id)
{
    const auto* list = qobject_cast<const CszListCtrl*>(FindControl(modal, list_id));
    QStringList headings;
    for (int column = 0; list != nullptr && column < list->columnCount(); ++column)
        headings << list->headerItem()->text(column);
    return headings;
}

// The expected row is built from the report's own texts. The tests thus check that the list shows
// them in the right columns, and do not depend on their wording or on how times are formatted.
QString Cells(const VellumcrestBackupJobRunReport::JobReport& texts, int number)
{
    // The number fills %1 first, and the three texts then go in by a single call, so a percent
    // sign inside one of them is not taken for a place to fill.
    return QStringLiteral("%1 | %2 | %3 | %4")
        .arg(number)
        .arg(QString::fromStdString(texts.status), QString::fromStdString(texts.start),
             QString::fromStdString(texts.end));
}

QString Cells(const VellumcrestBackupJobRunReport::FileReport& texts)
{
    return QStringLiteral("%1 | %2 | %3")
        .arg(QString::fromStdString(texts.name), QString::fromStdString(texts.status),
             QString::fromStdString(texts.time));
}

// Rows count from 0, so row 1 is the run numbered 2. Only the report dialog's list is meant, not
// the one in Details.
void SelectRow(QWidget* modal, int row)
{
    auto* list = qobject_cast<CszListCtrl*>(FindControl(modal, kIdBackupReportList));
    list->setCurrentItem(list->topLevelItem(row));
}

TEST(BackupReportDlg, ListsOneRowPerRunAndItsDetailsOneRowPerFile)
{
    ReportBench b;
    QStringList runs;
    QStringList run_headings;
    QStringList files;
    QStringList file_headings;
    // Steps belong to the title they are listed under. The report dialog's closing OK therefore
    // stands before the steps of the details dialog, although Details opens on top of it.
    b.modal.Expect(kReportTitle)
        .Run([&](QWidget* modal) {
            runs = RowsOf(modal, kIdBackupReportList);
            run_headings = HeadingsOf(modal, kIdBackupReportList);
            SelectRow(modal, 1);
        })
        .Press(QStringLiteral("Details..."))
        .Press(QStringLiteral("OK"));
    b.modal.Expect(kDetailsTitle)
        .Run([&](QWidget* modal) {
            files = RowsOf(modal, kIdBackupDetailsList);
            file_headings = HeadingsOf(modal, kIdBackupDetailsList);
        })
        .Press(QStringLiteral("OK"));
    CBackupReportDlg dialog(b.report);
    dialog.DoModal();
    EXPECT_TRUE(b.modal.finished());
    EXPECT_EQ(run_headings, QStringList({"Run", "Status", "Start Time", "End Time"}));
    EXPECT_EQ(runs, QStringList({Cells(b.report.reports[0]->GetJobReport(), 1),
                                 Cells(b.report.reports[1]->GetJobReport(), 2)}));
    EXPECT_EQ(file_headings, QStringList({"File Name", "Status", "Time"}));
    // One row, as the second run has one file; the first run would have given two.
    EXPECT_EQ(files, QStringList{Cells(b.report.reports[1]->GetFileReport(0))});
    // The dialog writes the chosen run back to the request, counted from 0.
    EXPECT_EQ(b.report.selected_index, 1);
}

// Details with no run selected opens the newest run; only a list without
// runs leaves it nothing to open.
TEST(BackupReportDlg, DetailsWithoutASelectedRunOpensTheNewest)
{
    const struct
    {
        const char* what;
        bool runs;
    } cases[] = {{"two runs", true}, {"no run", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportBench b;
        if (!c.runs)
            b.report.reports.clear();
        QStringList files;
        b.modal.Expect(kReportTitle)
            .Run([](QWidget* modal) {
                // This takes away the selection but leaves the list's current item as it is, so
                // Details must go by what is selected.
                qobject_cast<CszListCtrl*>(FindControl(modal, kIdBackupReportList))->clearSelection();
            })
            .Press(QStringLiteral("Details..."))
            .Press(QStringLiteral("OK"));
        // Without runs no second dialog may be expected: pressing Details opens nothing, and the
        // report dialog stays open for its OK.
        if (c.runs)
            b.modal.Expect(kDetailsTitle)
                .Run([&](QWidget* modal) { files = RowsOf(modal, kIdBackupDetailsList); })
                .Press(QStringLiteral("OK"));
        CBackupReportDlg dialog(b.report);
        dialog.DoModal();
        EXPECT_TRUE(b.modal.finished());
        if (c.runs) {
            // The newest is the last of the two, index 1, and it is stored as if the user had
            // selected it. With an empty list the index stays -1.
            EXPECT_EQ(b.report.selected_index, 1);
            EXPECT_EQ(files, QStringList{Cells(b.report.reports[1]->GetFileReport(0))});
        } else {
            EXPECT_EQ(b.report.selected_index, -1);
        }
    }
}

// Runs whose report could not be read are left out; the others keep their
// numbers among all the job's runs.
TEST(BackupReportDlg, RunsKeepTheirNumbersWhenOthersAreLeftOut)
{
    ReportBench b;
    // Goes in step with reports: the first is run 1 and the second is run 3, with run 2 left out.
    // The other tests leave this empty, and the rows are then numbered 1, 2 and so on.
    b.report.run_numbers = {1, 3};
    QStringList runs;
    b.modal.Expect(kReportTitle)
        .Run([&](QWidget* modal) { runs = RowsOf(modal, kIdBackupReportList); })
        .Press(QStringLiteral("OK"));
    CBackupReportDlg dialog(b.report);
    dialog.DoModal();
    EXPECT_TRUE(b.modal.finished());
    EXPECT_EQ(runs, QStringList({Cells(b.report.reports[0]->GetJobReport(), 1),
                                 Cells(b.report.reports[1]->GetJobReport(), 3)}));
}

// Opens both dialogs twice. The first round changes sizes and one column in each, the second only
// looks, so what it finds must have been stored in between.
TEST(BackupReportDlg, BothDialogsRestoreTheirPlacementAndColumnWidths)
{
    ReportBench b;
    // The two sizes differ, so that a dialog restoring the other's placement is noticed.
    const QSize report_size(640, 420);
    const QSize details_size(700, 380);
    // The report list has its first column changed and the details list its second, both to 90.
    const auto change = [](QWidget* modal, int list_id, QSize size) {
        modal->resize(size);
        qobject_cast<CszListCtrl*>(FindControl(modal, list_id))
            ->header()
            ->resizeSection(list_id == kIdBackupReportList ? 0 : 1, 90);
    };
    b.modal.Expect(kReportTitle)
        .Run([&](QWidget* modal) {
            change(modal, kIdBackupReportList, report_size);
            SelectRow(modal, 0);
        })
        .Press(QStringLiteral("Details..."))
        .Press(QStringLiteral("OK"));
    b.modal.Expect(kDetailsTitle)
        .Run([&](QWidget* modal) { change(modal, kIdBackupDetailsList, details_size); })
        .Press(QStringLiteral("OK"));
    {
        // This dialog is gone before the second round starts, so the sizes found there cannot come
        // from a window that still exists.
        CBackupReportDlg dialog(b.report);
        dialog.DoModal();
    }
    QSize report_restored;
    QSize details_restored;
    int report_width = 0;
    int details_width = 0;
    const auto width_of = [](QWidget* modal, int list_id, int column) {
        return qobject_cast<CszListCtrl*>(FindControl(modal, list_id))->header()->sectionSize(column);
    };
    b.modal.Expect(kReportTitle)
        .Run([&](QWidget* modal) {
            // Read as the first step, before anything in this round could change the size.
            report_restored = modal->size();
            report_width = width_of(modal, kIdBackupReportList, 0);
            SelectRow(modal, 0);
        })
        .Press(QStringLiteral("Details..."))
        .Press(QStringLiteral("OK"));
    b.modal.Expect(kDetailsTitle)
        .Run([&](QWidget* modal) {
            details_restored = modal->size();
            details_width = width_of(modal, kIdBackupDetailsList, 1);
        })
        .Press(QStringLiteral("OK"));
    CBackupReportDlg dialog(b.report);
    dialog.DoModal();
    EXPECT_TRUE(b.modal.finished());
    EXPECT_EQ(report_restored, report_size);
    EXPECT_EQ(details_restored, details_size);
    EXPECT_EQ(report_width, 90);
    EXPECT_EQ(details_width, 90);
}

// The end comes between the constructor and DoModal(), as in the wizard's test; no dialog is
// expected in the script.
TEST(BackupReportDlg, TheEndOfTheSessionEndsIt)
{
    ReportBench b;
    CBackupReportDlg dialog(b.report);
    b.registry.KillAllPopups();
    EXPECT_EQ(dialog.DoModal(), vc::shell::kResultKilled);
}

TEST(BackupDialogs, HelpOpensTheBackupPageAndTheBannerSitsOnABlackBand)
{
    // Help opens its page through the recorder, which notes the link. These objects are declared
    // before the bench and the dialogs, so they are destroyed after them.
    HelpPagesFolder help;
    LinkRecorder links;
    const UsersGuide guide(QString(), help.path(), &links);
    ScopedUsersGuide installed(guide);
    ReportBench b;
    std::vector<QColor> band_edges;
    // The window is made 200 wider first, so that the band has to fill more than the banner's own
    // width. One pixel near each side is then taken at half the banner's height; in a window 800
    // wide these are at x = 1 and x = 798.
    const auto look = [&](QWidget* window, QLabel* banner) {
        window->resize(window->width() + 200, window->height());
        for (const int x : {1, window->width() - 2})
            band_edges.push_back(PixelAt(window, QPoint(x, banner->y() + banner->height() / 2)));
    };
    b.modal.Expect(kReportTitle)
        .Run([&](QWidget* modal) { look(modal, qobject_cast<CBackupReportDlg*>(modal)->Banner()); })
        .Press(QStringLiteral("Help"))
        .Run([](QWidget* modal) { SelectRow(modal, 0); })
        .Press(QStringLiteral("Details..."))
        .Press(QStringLiteral("OK"));
    b.modal.Expect(kDetailsTitle).Press(QStringLiteral("Help")).Press(QStringLiteral("OK"));
    b.modal.Expect(QStringLiteral("Vellumcrest - New Backup Job"))
        .Run([&](QWidget* modal) {
            // In the wizard the banner belongs to the page, so the page is widened and not the
            // dialog around it.
            BackupJobWizPage* page = qobject_cast<CBackupJobWizDlg*>(modal)->FilesPage();
            look(page, page->Banner());
        })
        .Press(QStringLiteral("Help"))
        .Press(QStringLiteral("Cancel"));
    // For the wizard's Cancel, the one step in this script that asks a question.
    b.prompter.Answer(PromptAnswer::Yes);
    {
        CBackupReportDlg dialog(b.report);
        dialog.DoModal();
    }
    CBackupJobWizDlg wizard(b.request);
    wizard.DoModal();
    EXPECT_TRUE(b.modal.finished());
    const QUrl page = QUrl::fromLocalFile(help.PagePath(HelpTopic::Backup));
    // One link each from the report dialog, its details and the wizard, all to the same page.
    EXPECT_EQ(links.opened(), std::vector<QUrl>({page, page, page}));
    EXPECT_EQ(HelpPageName(HelpTopic::Backup), "backup.html");
    for (const QColor& edge : band_edges)
        EXPECT_EQ(edge, QColor(Qt::black));
}

} // namespace
} // namespace vc::test::backup_report_dlg_test
