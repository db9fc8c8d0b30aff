/*
 * Shows the file entries of a single run as list rows. The constructor checks the request's
 * selected index, and FillList, called later by the base class, reads that index again and relies
 * on the check. Neither the index nor the reports may change in between.
 */
#include "ui/backup/dialogs/backup_report_details_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/backup/dialogs/backup_dialog_ids.h"
#include "ui/backup/dialogs/backup_dialog_requests.h"
#include "ui/components/listview/sz_list_ctrl.h"

namespace {

constexpr int kFileIndexRole = Qt::UserRole;

} // namespace

CBackupReportDetailsDlg::CBackupReportDetailsDlg(BackupReportRequest& request, QWidget* parent)
    : CBackupListDialog(request, parent,
                        {QStringLiteral("Vellumcrest - Backup Report Details"),
                         QStringLiteral("Run Details:"), kIdBackupDetailsList,
                         kBackupReportDetailsPlacementEntry, kBackupReportDetailsListEntry})
{
    const std::int32_t index = request.selected_index;
    // The null test comes last, so the report is looked up only with an index in range: with two
    // reports, 1 passes and 2 is fatal.
    VC_CHECK(index >= 0 && static_cast<std::size_t>(index) < request.reports.size() &&
                 request.reports[static_cast<std::size_t>(index)] != nullptr,
             "CBackupReportDetailsDlg::CBackupReportDetailsDlg");
    // The name column stretches, so its 200 is only a starting value.
    SetColumns({QStringLiteral("File Name"), QStringLiteral("Status"), QStringLiteral("Time")},
               {200, 75, 125}, 0);
}

void CBackupReportDetailsDlg::FillList()
{
    const VellumcrestBackupJobRunReport& report =
        *request().reports[static_cast<std::size_t>(request().selected_index)];
    for (int index = 0; index < report.GetFileReportCount(); ++index) {
        const VellumcrestBackupJobRunReport::FileReport texts = report.GetFileReport(index);
        // Constructing the item with the list as its parent appends the row and gives the list
        // ownership of it.
        auto* row = new QTreeWidgetItem(&List(), {QString::fromStdString(texts.name),
                                                  QString::fromStdString(texts.status),
                                                  QString::fromStdString(texts.time)});
        row->setData(0, kFileIndexRole, index);
    }
}
