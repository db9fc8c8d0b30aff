/*
 * Lists the runs of a job and opens a second dialog on the files of one of them. The two dialogs
 * share the request: OnDetails writes the selected index into it, and the details dialog reads it
 * from there. The constructor checks the reports and run numbers once, and FillList then uses them
 * unchecked.
 */
#include "ui/backup/dialogs/backup_report_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/backup/dialogs/backup_dialog_ids.h"
#include "ui/backup/dialogs/backup_dialog_requests.h"
#include "ui/backup/dialogs/backup_report_details_dlg.h"
#include "ui/components/listview/sz_list_ctrl.h"

#include <QPushButton>

namespace {

constexpr int kReportIndexRole = Qt::UserRole;

} // namespace

CBackupReportDlg::CBackupReportDlg(BackupReportRequest& request)
    : CBackupListDialog(request, request.parent,
                        {QStringLiteral("Vellumcrest - Backup Report"), QStringLiteral("Job Runs:"),
                         kIdBackupReportList, kBackupReportPlacementEntry, kBackupReportListEntry})
{
    for (const auto& report : request.reports)
        VC_CHECK(report != nullptr && report->IsStarted() && report->IsEnded(),
                 "CBackupReportDlg::CBackupReportDlg");
    VC_CHECK(request.run_numbers.empty() || request.run_numbers.size() == request.reports.size(),
             "CBackupReportDlg::CBackupReportDlg");
    QPushButton* details = AddSideButton(kIdBackupReportDetails, QStringLiteral("&Details..."), 160);
    connect(details, &QPushButton::clicked, this, [this] { OnDetails(); });
    SetColumns({QStringLiteral("Run"), QStringLiteral("Status"), QStringLiteral("Start Time"),
                QStringLiteral("End Time")},
               {50, 75, 125, 125}, 1);
}

void CBackupReportDlg::FillList()
{
    const auto& reports = request().reports;
    const std::vector<std::uint32_t>& numbers = request().run_numbers;
    for (std::size_t index = 0; index < reports.size(); ++index) {
        const VellumcrestBackupJobRunReport::JobReport texts = reports[index]->GetJobReport();
        // Without run numbers the rows count from 1; with numbers 7, 8 and 9, the first row shows
        // 7.
        const qulonglong number = numbers.empty() ? index + 1 : numbers[index];
        auto* row = new QTreeWidgetItem(
            &List(), {QString::number(number), QString::fromStdString(texts.status),
                      QString::fromStdString(texts.start), QString::fromStdString(texts.end)});
        // The row keeps its position in the reports, not the number shown: the row showing 9 of 7,
        // 8, 9 holds 2.
        row->setData(0, kReportIndexRole, static_cast<int>(index));
    }
}

// Reports run oldest first, so with three of them and no selection the index becomes 2. With none,
// the request is left unchanged.
void CBackupReportDlg::OnDetails()
{
    const QList<QTreeWidgetItem*> selected = List().selectedItems();
    if (!selected.isEmpty())
        request().selected_index = selected.front()->data(0, kReportIndexRole).toInt();
    else if (!request().reports.empty())
        request().selected_index = static_cast<std::int32_t>(request().reports.size() - 1);
    else
        return;
    // The index must be stored by now, since this constructor checks it.
    CBackupReportDetailsDlg details(request(), this);
    details.DoModal();
}
