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
    QPushButton* details = AddSideButton(kIdBackupReportDetails, QStringLiteral("&Details..."), 160);
    connect(details, &QPushButton::clicked, this, [this] { OnDetails(); });
    SetColumns({QStringLiteral("Run"), QStringLiteral("Status"), QStringLiteral("Start Time"),
                QStringLiteral("End Time")},
               {50, 75, 125, 125}, 1);
}

void CBackupReportDlg::FillList()
{
    const auto& reports = request().reports;
    for (std::size_t index = 0; index < reports.size(); ++index) {
        const VellumcrestBackupJobRunReport::JobReport texts = reports[index]->GetJobReport();
        auto* row = new QTreeWidgetItem(
            &List(), {QString::number(index + 1), QString::fromStdString(texts.status),
                      QString::fromStdString(texts.start), QString::fromStdString(texts.end)});
        row->setData(0, kReportIndexRole, static_cast<int>(index));
    }
}

void CBackupReportDlg::OnDetails()
{
    const QList<QTreeWidgetItem*> selected = List().selectedItems();
    if (selected.isEmpty())
        return;
    request().selected_index = selected.front()->data(0, kReportIndexRole).toInt();
    CBackupReportDetailsDlg details(request(), this);
    details.DoModal();
}
