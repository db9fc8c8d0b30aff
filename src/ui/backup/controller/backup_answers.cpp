// The office's answers about backup jobs, and what a run asks of the
// controller.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/backup/controller/backup_interface.h"
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/jobs/backup_job_run_report.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_types.h"

namespace vc::backup {

// OnCreateJob queues one object per action, so an answer with any other number of ids or
// parameters is a program error and ends fatally. The counts must be checked before front() is
// called on either list.
void CBackupInterface::ServerResponseCreateSuccess(Action& action)
{
    if (action.object_ids.size() != 1 || action.create_parameters.size() != 1)
        VC_FATAL("CBackupInterface::ServerResponseCreateSuccess");
    const std::int64_t id = action.object_ids.front();
    AddJobsToFilter({id});
    // The schedule is read from the header sent with the request, so the new job need not be
    // fetched. A null header or one of another type casts to null, and nothing starts. Jobs with
    // other schedules are left to MaintenanceCheck.
    const auto* job =
        dynamic_cast<const VellumcrestBackupJob*>(action.create_parameters.front().header.get());
    if (job != nullptr && job->ScheduleKind == VellumcrestBackupJob::kRunNow)
        StartJob(id);
}

void CBackupInterface::ServerResponseJobsChanged(Action& action)
{
    // The rows are refreshed for every action type; the roll-back case below is an addition to
    // that.
    AddJobsToFilter(action.object_ids);
    // The unfinished version a run's report could not finish is gone: the
    // report goes up as a new version.
    if (action.type == vc::shell::kRollbackVersion && action.object_ids.size() == 1) {
        const std::int64_t id = action.object_ids.front();
        const auto owner = report_owners_.find(id);
        // The owner must match the one recorded for this run's report, so a roll-back queued for
        // another purpose only refreshes the row. The end() test has to come before owner->second
        // is read.
        if (IsRunning(id) && owner != report_owners_.end() && owner->second == action.owner_id)
            UploadRunReport(id, -1);
    }
}

void CBackupInterface::ServerResponseUploadProgress(std::int64_t id, double /*progress*/)
{
    if (id == 0)
        VC_FATAL("CBackupInterface::ServerResponseUploadProgress");
    // The progress value is not used; the row is rebuilt from the job's information instead.
    RefreshJob(id);
}

bool CBackupInterface::GetBackupIteratorID(std::int64_t job, std::int64_t& iterator_id) const
{
    // On false iterator_id keeps the caller's value, so the result must be checked before it is
    // used.
    if (!IsRunning(job))
        return false;
    iterator_id = state_->GetBackupIteratorID(job);
    return true;
}

void CBackupInterface::ReportFileFailure(std::int64_t job, const std::string& path, std::uint32_t code)
{
    // An answer can name a job that is no longer running; it is dropped before the state is asked
    // for a report.
    if (!IsRunning(job))
        return;
    state_->GetBackupReport(job)->ReportFileFailure(path, code, ports_.clock);
    StoreRunProgress();
}

void CBackupInterface::ReportFileSuccess(std::int64_t job, const std::string& path)
{
    if (!IsRunning(job))
        return;
    state_->GetBackupReport(job)->ReportFileSuccess(path, 0, ports_.clock);
    StoreRunProgress();
}

} // namespace vc::backup
