// The backup controller's filter and list: filter 301 of the filter tree
// holds every job the engine can read, the list one row per job while the
// pane is shown.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/backup/controller/backup_documents.h"
#include "ui/backup/controller/backup_interface.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/pane/backup_job_row.h"
#include "ui/backup/pane/backup_list_view.h"
#include "ui/components/list/vellum_list_ctrl.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/shell/filter_tree/filter_info.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

#include <algorithm>

namespace vc::backup {

// False before LoadStateObject has made the state and again after Stop. WriteRow and
// MaintenanceCheck use state_ without a null check of their own once this has said true.
bool CBackupInterface::IsRunning(std::int64_t id) const
{
    return state_ != nullptr && state_->HasBackupJob(id);
}

// True means the engine answered and, if kHeaderObject was among the parts, that header_object is
// a VellumcrestBackupJob; callers static_cast it on that promise. False has side effects: the id
// has left every filter and its row is gone, so a loop over jobs must run on its own copy of the
// ids.
bool CBackupInterface::FetchJob(std::int64_t id, std::uint32_t parts, vellumcrest_object_info& info)
{
    // The header is tested only when asked for, so a caller such as SynchronizeAllJobs, which
    // wants the version summary alone, is not refused for a header it never requested.
    bool fetched = ports_.engine.get_object_info(id, parts, info);
    // The header comes from the office: one that does not read as a job is
    // a job we cannot show.
    if (fetched && (parts & vellumcrest_object_info::kHeaderObject) != 0 &&
        (!info.has(vellumcrest_object_info::kHeaderObject) ||
         dynamic_cast<VellumcrestBackupJob*>(info.header_object.get()) == nullptr)) {
        LogMessageFormat("CBackupInterface: the header of job %lld does not read",
                         static_cast<long long>(id));
        fetched = false;
    }
    if (fetched)
        return true;
    // Tree and list are looked up separately, because either may be missing while the other still
    // shows the job.
    if (vc::shell::CHostTreeView* tree = FilterTree())
        tree->RemoveObjIDfromAllFilters(id, true);
    if (CBackupListView* list = List())
        list->DeleteRowOf(id);
    return false;
}

// Builds the row from an info read with kRowParts and hands it to the list. False, for a missing
// list or a header that is not a job, makes RefreshList drop the id and AddJobsToFilter delete its
// row.
bool CBackupInterface::WriteRow(const vellumcrest_object_info& info)
{
    CBackupListView* list = List();
    const auto* job = dynamic_cast<const VellumcrestBackupJob*>(info.header_object.get());
    if (list == nullptr || job == nullptr)
        return false;
    BackupJobRow row;
    row.job_id = static_cast<std::int64_t>(info.object_id);
    row.name = job->Name;
    row.local = info.is_locked_locally;
    // Set before the run time and the progress fields below, which both depend on it.
    row.running = IsRunning(row.job_id);
    row.last_status = job->GetLastStatus();
    row.last_run_time = row.running ? job->LastStartTime : job->LastEndTime;
    row.schedule = job->GetJobScheduleDescription();
    if (row.running) {
        row.elapsed_minutes = state_->GetElapsedMinutes(row.job_id);
        // The state knows only the id of the walk; the documents hold the walk itself and may have
        // none for that id. The four file fields then keep the values BackupJobRow starts with.
        if (const VellumcrestFileIterator* walk =
                ports_.documents.GetFileIterator(state_->GetBackupIteratorID(row.job_id));
            walk != nullptr) {
            row.file_count = walk->GetPathCount();
            // The index is negative until the first file is taken, so a run at -1 is shown at 0.
            row.file_index = std::max(walk->GetIndex(), 0);
            row.total_bytes = static_cast<std::int64_t>(walk->GetTotalSize());
            row.bytes_done = static_cast<std::int64_t>(walk->GetProcessedSize());
        }
    }
    list->SetJobRow(row);
    return true;
}

// A filter outside the range is ignored and the old one stays. A valid one is remembered even
// while the session is unusable or the pane inactive, so that a later call with filter_ can show
// it.
void CBackupInterface::SetFilter(std::uint32_t filter, bool refresh)
{
    if (filter < kFirstFilter || filter > kLastFilter)
        return;
    filter_ = filter;
    if (!IsUsable() || !active_)
        return;
    if (refresh)
        RefreshList();
    if (vc::shell::CHostTreeView* tree = FilterTree(); tree != nullptr && vc::shell::FilterInfoIndex(filter_))
        tree->SetFilter(filter_);
}

// Fills the jobs filter from the engine, then builds the rows. The order matters: RefreshList
// takes its ids from the tree, not from the engine, and would find an empty filter if it ran
// first.
void CBackupInterface::DoInitialFilterAndDisplaySequence()
{
    const WaitCursor wait(ports_.waits);
    const std::uint32_t start_tick = ports_.clock.TickCount();
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree != nullptr) {
        // The tree may have outlived an earlier session.
        tree->RemoveAllObjIDsfromFilter(kJobsFilter);
        std::vector<std::int64_t> ids;
        // An unusable session or a refused query leaves the filter empty; the list, status text
        // and counts are still brought up to date below.
        if (IsUsable() && ports_.engine.get_object_ids(kJobKind, ids))
            for (const std::int64_t id : ids) {
                vellumcrest_object_info info;
                if (FetchJob(id, kRowParts, info))
                    tree->AddObjIDtoFilter(kJobsFilter, id);
            }
    }
    TraceLine(QString::asprintf("CBackupInterface::DoInitialFilterAndDisplaySequence: %d ms",
                                static_cast<int>(ports_.clock.TickCount() - start_tick)));
    RefreshList();
    UpdateStatusText();
    if (tree != nullptr)
        tree->UpdateObjectCounts();
}

// Empties the list first, so an unusable session, an inactive pane or a missing tree ends with no
// rows instead of old ones.
void CBackupInterface::RefreshList()
{
    const WaitCursor wait(ports_.waits);
    CBackupListView* list = List();
    if (list == nullptr)
        return;
    const std::uint32_t start_tick = ports_.clock.TickCount();
    list->EmptyList();
    vc::shell::CHostTreeView* tree = FilterTree();
    if (!IsUsable() || !active_ || tree == nullptr)
        return;
    Ids ids;
    if (vc::shell::FilterInfoIndex(filter_))
        tree->GetObjIDsInFilter(filter_, ids, false);
    // A job that vanished leaves the filters, and the rows are made again
    // from those left, until a pass reads every job.
    for (bool failed = true; failed;) {
        // A failed id is not carried over, so each further pass has fewer ids and the loop must
        // end. With ids 5, 8 and 9 where 8 fails, the first pass keeps 5 and 9, the second reads
        // both and stops. No ids at all take one pass.
        failed = false;
        list->EmptyList();
        Ids remaining;
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            if (FetchJob(id, kRowParts, info) && WriteRow(info))
                remaining.push_back(id);
            else
                failed = true;
        }
        ids = std::move(remaining);
    }
    list->GetListCtrl().Redisplay();
    TraceLine(QString::asprintf("CBackupInterface::RefreshList: %d jobs: %d ms", static_cast<int>(ids.size()),
                                static_cast<int>(ports_.clock.TickCount() - start_tick)));
    UpdateStatusText();
}

// Updates the given jobs only, without emptying the list as RefreshList does; MaintenanceCheck
// uses it for the rows of running jobs.
void CBackupInterface::AddJobsToFilter(const Ids& ids)
{
    vc::shell::CHostTreeView* tree = FilterTree();
    CBackupListView* list = List();
    // The last job whose row was written, 0 for none; this relies on 0 never being a job's id. If
    // 5 and 8 are written and 9 cannot be read, the list scrolls to 8.
    std::int64_t last = 0;
    for (const std::int64_t id : ids) {
        vellumcrest_object_info info;
        // Nothing to undo here: FetchJob has already taken the id out of the filters and the list.
        if (!FetchJob(id, kRowParts, info))
            continue;
        if (tree != nullptr)
            tree->AddObjIDtoFilter(kJobsFilter, id);
        if (list == nullptr)
            continue;
        // A hidden pane keeps no rows: showing it lists the filter again.
        if (active_ && WriteRow(info))
            last = id;
        else
            list->DeleteRowOf(id);
    }
    if (list != nullptr) {
        list->GetListCtrl().Redisplay();
        if (last != 0)
            list->GetListCtrl().EnsureObjectVisible(static_cast<std::uint64_t>(last));
    }
    UpdateStatusText();
    if (tree != nullptr)
        tree->UpdateObjectCounts();
}

// A selection takes precedence over the row count: 2 rows selected out of 7 give "2 selected". An
// inactive pane leaves the frame's text alone.
void CBackupInterface::UpdateStatusText()
{
    const CBackupListView* list = List();
    if (!active_ || list == nullptr)
        return;
    const int selected = list->SelectedCount();
    const int rows = list->RowCount();
    QString text;
    if (selected > 0)
        text = QString::asprintf("%d selected", selected);
    else if (rows == 1)
        text = QStringLiteral("1 job");
    else
        text = QString::asprintf("%d jobs", rows);
    ports_.frame.SetStatusText(text);
}

CBackupInterface::Ids CBackupInterface::SelectedIds() const
{
    Ids ids;
    if (const CBackupListView* list = List())
        list->GetSelectedObjectIDs(ids);
    return ids;
}

// The names come from the rows and not from the engine, so without a pane the answer is empty.
QStringList CBackupInterface::JobNames() const
{
    QStringList names;
    if (const CBackupListView* list = List())
        list->GetJobNames(names);
    return names;
}

} // namespace vc::backup
