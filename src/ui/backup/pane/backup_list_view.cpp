/*
 * Shows the backup jobs as rows and answers the list's tooltips, double clicks and selection
 * changes. A row carries its job's id as user data, by which SetJobRow finds it again and updates
 * it in place. The tooltips and the list of names are read back from the cells, so they show what
 * the list shows. SetHost comes before the first double click, which hands the selected job to the
 * host.
 */
#include "ui/backup/pane/backup_list_view.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/backup/pane/backup_menu.h"
#include "ui/backup/pane/backup_pane_host.h"
#include "ui/components/list/list_column.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace vc::backup {

namespace {

// The eight titles and the empty entry that closes their table.
constexpr std::array<const char*, CBackupListView::kColumnCount + 1> kBackupColumnTitles = {
    "Job Name", "Local", "Status", "Schedule", "Files", "Size", "Elapsed Time", "Last Run Time", ""};
// If kColumnCount grows without a new title, the last entry is a null pointer and this check does
// not compile.
static_assert(kBackupColumnTitles[CBackupListView::kColumnCount][0] == '\0',
              "the column titles end with an empty entry");

// The positions must match the kCol constants, by which SetJobRow and the tooltip address the
// cells.
constexpr std::array<shell::AreaListColumn, CBackupListView::kColumnCount> kBackupColumns = {{
    {kBackupColumnTitles[0], ColumnText, CBackupListView::kImageJobHeader, 150, true, false},
    {kBackupColumnTitles[1], ColumnText, -1, 100, true, false},
    {kBackupColumnTitles[2], ColumnText, -1, 100, true, false},
    {kBackupColumnTitles[3], ColumnText, -1, 250, true, false},
    // Progress changes every few seconds while a job runs: the list keeps
    // its order meanwhile.
    {kBackupColumnTitles[4], ColumnText, -1, 100, false, false},
    {kBackupColumnTitles[5], ColumnText, -1, 300, false, false},
    {kBackupColumnTitles[6], ColumnText, -1, 100, false, false},
    {kBackupColumnTitles[7], ColumnText, -1, 150, true, false},
}};

shell::AreaListTraits BackupListTraits()
{
    shell::AreaListTraits traits;
    traits.columns = kBackupColumns;
    traits.sort_column = CBackupListView::kColJobName;
    traits.ascending = true;
    // No second sort column: the name alone orders the rows.
    traits.tie_break_column = CBackupListView::kColJobName;
    traits.layout_section = "Backup Type Settings";
    traits.layout_entry = "Backup List";
    // Ties the kept top row and selection to the one filter that IsBackupFilter accepts.
    traits.filter_state = shell::RowIdsStateKindOf<BackupFilterStateData, &IsBackupFilter>();
    traits.class_name = "CBackupListView";
    traits.menu = kBackupRowMenu;
    // Create New Backup Job needs no row.
    traits.menu_without_row = true;
    return traits;
}

std::string FilesText(const BackupJobRow& job)
{
    // Before the first file the index is below 0 and shows as 0, such as "0/12".
    const std::int64_t index = std::max<std::int64_t>(job.file_index, 0);
    return NumberFormat(index) + "/" + NumberFormat(job.file_count);
}

std::string SizeText(const BackupJobRow& job)
{
    // The total alone picks the unit, so both numbers share it: 512 of 900 gives "512/900 bytes",
    // and 1536 of 10240 gives "1/10 KB", as the divisions drop the remainder.
    if (job.total_bytes < 1024)
        return NumberFormat(job.bytes_done) + "/" + NumberFormat(job.total_bytes) + " bytes";
    return NumberFormat(job.bytes_done / 1024) + "/" + NumberFormat(job.total_bytes / 1024) + " KB";
}

std::string ElapsedText(std::int64_t minutes)
{
    // A clock set back while the job runs would give a negative span.
    const std::int64_t shown = std::max<std::int64_t>(minutes, 0);
    // Holds the longest text with room to spare: 18 digits of hours, a colon, two digits of
    // minutes and the closing zero. 125 minutes give "02:05"; from 100 hours on the hours simply
    // take more digits.
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(shown / 60),
                  static_cast<long long>(shown % 60));
    return text;
}

} // namespace

CBackupListView::CBackupListView(QWidget* parent) : CAreaListView(BackupListTraits(), 0, parent) {}

CBackupListView::~CBackupListView() = default;

void CBackupListView::SetHost(BackupPaneHost* host)
{
    // The host is kept here as well as in the base class, because the handlers below call it as a
    // BackupPaneHost.
    host_ = host;
    SetAreaHost(host);
}

void CBackupListView::SetJobRow(const BackupJobRow& job)
{
    CVellumListCtrl& list = GetListCtrl();
    int row = FindRowOf(job.job_id);
    if (row == -1) {
        row = list.AddRow();
        // The id must be set on the new row, otherwise the next update would not find it and would
        // add the job a second time.
        list.SetRowUserData(row, static_cast<std::uint64_t>(job.job_id));
    }
    list.SetText(row, kColJobName, job.name);
    list.SetImage(row, kColJobName, job.local ? kImageLocalJob : kImageRemoteJob);
    list.SetText(row, kColLocal, job.local ? "Local" : "Remote");
    list.SetText(row, kColStatus, job.running ? std::string("In progress") : job.last_status);
    list.SetText(row, kColSchedule, job.schedule);
    // The three progress cells are emptied once the job stops, which also drops their lines from
    // the tooltip.
    list.SetText(row, kColFiles, job.running ? FilesText(job) : std::string());
    list.SetText(row, kColSize, job.running ? SizeText(job) : std::string());
    list.SetText(row, kColElapsedTime, job.running ? ElapsedText(job.elapsed_minutes) : std::string());
    list.SetText(row, kColLastRunTime,
                 job.last_run_time != 0 ? DateTimeFormat(job.last_run_time) : std::string());
}

void CBackupListView::GetJobNames(QStringList& names) const
{
    const CVellumListCtrl& list = GetListCtrl();
    names.clear();
    for (int row = 0; row < list.GetRowCount(); ++row)
        names.push_back(QString::fromStdString(list.GetItemText(row, kColJobName)));
}

void CBackupListView::GetToolTipText(int row, int /*column*/, QString& text)
{
    text.clear();
    const CVellumListCtrl& list = GetListCtrl();
    // A position outside the rows leaves the text empty, and returning here also keeps the final
    // chop from working on a text without lines.
    if (row < 0 || row >= list.GetRowCount())
        return;
    const auto cell = [&list, row](int column) {
        return QString::fromStdString(list.GetItemText(row, column));
    };
    const auto line = [this](int column, const QString& value) {
        return ColumnTitle(column) + QStringLiteral(": ") + value + QLatin1Char('\n');
    };
    // Name and place share one line, such as "Job Name: Photos (Local)".
    text += line(kColJobName, cell(kColJobName) + QStringLiteral(" (") + cell(kColLocal) + QLatin1Char(')'));
    text += line(kColStatus, cell(kColStatus));
    text += line(kColSchedule, cell(kColSchedule));
    // These cells can be empty, for a job that is not running or has never run, and an empty one
    // gets no line.
    for (const int column : {kColFiles, kColSize, kColElapsedTime, kColLastRunTime}) {
        const QString value = cell(column);
        if (!value.isEmpty())
            text += line(column, value);
    }
    // Each line ends with a line break; the last one is removed so that the tooltip has no blank
    // line at its end.
    text.chop(1);
}

void CBackupListView::OnRowDoubleClick(const QModelIndex& /*index*/)
{
    // The job comes from the selection, not from the clicked index; an id of 0 is taken as no job.
    const std::int64_t id = GetSelectedRowUserData();
    if (id != 0)
        host_->EditJob(id);
}

void CBackupListView::OnSelectionChanged()
{
    // A selection change before SetHost has no status text to update and is ignored.
    if (host_ != nullptr)
        host_->UpdateStatusText();
}

} // namespace vc::backup
