#pragma once
// The job list (an area list view): one row per backup job of the backup
// filter, keyed by the job's id, written by the backup controller and handed
// back to it for the double click (Edit) and every change of the selection.
// The list decides nothing about jobs.
//
// Row cells: the name with the local (47) or remote (48) picture, "Local" or
// "Remote", the status ("In progress" while running), the schedule, while
// running the files and bytes done of all and the elapsed time, and the last
// run time. Columns: eight text columns, sorted on the name ascending; the
// layout is "Backup Type Settings" / "Backup List". Tab goes to the filter
// tree; the menu key without a selection goes on to the default handling.
//
// A filter state of another filter is our own misuse (fatal "mismatched
// filter and filter state").
#include "ui/backup/pane/backup_filter_state_data.h"
#include "ui/backup/pane/backup_job_row.h"
#include "ui/shell/area_panes/area_list_view.h"

#include <QStringList>

#include <cstdint>

namespace vc::backup {

class BackupPaneHost;

class CBackupListView : public shell::CAreaListView
{
    Q_OBJECT

public:
    enum Column : int {
        kColJobName = 0,
        kColLocal = 1,
        kColStatus = 2,
        kColSchedule = 3,
        kColFiles = 4,
        kColSize = 5,
        kColElapsedTime = 6,
        kColLastRunTime = 7,
        kColumnCount = 8,
    };
    // Indexes into the program's image strip.
    enum Image : std::int32_t {
        kImageJobHeader = 46,
        kImageLocalJob = 47,
        kImageRemoteJob = 48,
    };

    explicit CBackupListView(QWidget* parent = nullptr);
    ~CBackupListView() override;

    void SetHost(BackupPaneHost* host);

    // Writes every cell of the job's row, made when the job has none. The
    // caller ends the batch with the list's Redisplay.
    void SetJobRow(const BackupJobRow& job);
    // The Job Name cells, in row order.
    void GetJobNames(QStringList& names) const;

    void GetToolTipText(int row, int column, QString& text) override;

protected:
    void OnRowDoubleClick(const QModelIndex& index) override;
    void OnSelectionChanged() override;

private:
    BackupPaneHost* host_ = nullptr;
};

} // namespace vc::backup
