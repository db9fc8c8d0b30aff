// Runs that nothing carries on any more: a request of the run failed on the
// office or was refused by the queue (its records dropped with their owner),
// or the resume of its upload was declined at login. Nothing would call the
// upload step again, so the run would stay registered for ever: never run
// again and never deletable. The one-minute check takes such a run up.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/backup/controller/backup_documents.h"
#include "ui/backup/controller/backup_interface.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/backup/jobs/backup_job_run_report.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/main_frame_port.h"

#include <algorithm>

namespace vc::backup {

namespace {

// Two checks: one alone may fall between a file's answer and its next
// request, or see a slow upload that is about to finish.
constexpr int kIdleChecksBeforeTakeUp = 2;

bool BelongsToRun(const Action& action, std::int64_t job, std::uint32_t report_owner)
{
    if (action.GetBackupJobID() == job || (report_owner != 0 && action.owner_id == report_owner))
        return true;
    for (const std::unique_ptr<Action>& follow_up : action.follow_ups)
        if (follow_up != nullptr && BelongsToRun(*follow_up, job, report_owner))
            return true;
    return false;
}

bool NamesJob(const Action& action, std::int64_t job)
{
    if (action.object_kind == CBackupInterface::kJobKind &&
        std::find(action.object_ids.begin(), action.object_ids.end(), job) != action.object_ids.end())
        return true;
    for (const std::unique_ptr<Action>& follow_up : action.follow_ups)
        if (follow_up != nullptr && NamesJob(*follow_up, job))
            return true;
    return false;
}

} // namespace

bool CBackupInterface::AnyRecord(const std::function<bool(const Action&)>& matches)
{
    vc::shell::ActionPump& pump = ports_.central.Pump();
    const vc::shell::ActionQueue& queue = pump.Queue();
    if (queue.CurrentAction() != nullptr && matches(*queue.CurrentAction()))
        return true;
    for (std::size_t index = 0; index < queue.Count(); ++index)
        if (matches(queue.At(index)))
            return true;
    for (const auto& [request, transfer] : pump.Transfers())
        if (transfer != nullptr && matches(*transfer))
            return true;
    return false;
}

bool CBackupInterface::RunHasRecords(std::int64_t id)
{
    const auto owner = report_owners_.find(id);
    const std::uint32_t report_owner = owner != report_owners_.end() ? owner->second : 0;
    return AnyRecord(
        [id, report_owner](const Action& action) { return BelongsToRun(action, id, report_owner); });
}

bool CBackupInterface::JobHasRecords(std::int64_t id)
{
    return AnyRecord([id](const Action& action) { return NamesJob(action, id); });
}

void CBackupInterface::CheckForStall(std::int64_t id)
{
    // Before the login-time checks are done the session's own resume may
    // still be asking the user; its uploads are not queued yet.
    if (!ports_.frame.AreLoginChecksDone() || RunHasRecords(id)) {
        idle_checks_.erase(id);
        return;
    }
    if (++idle_checks_[id] < kIdleChecksBeforeTakeUp)
        return;
    idle_checks_.erase(id);
    TakeUpStalledRun(id);
}

void CBackupInterface::TakeUpStalledRun(std::int64_t id)
{
    LogMessageFormat(
        "CBackupInterface::MaintenanceCheck: nothing carries the run of job %lld on; it is taken up",
        static_cast<long long>(id));
    VellumcrestBackupJobRunReport& report = *state_->GetBackupReport(id);
    VellumcrestFileIterator* walk = ports_.documents.GetFileIterator(state_->GetBackupIteratorID(id));
    // The report's own upload was lost, or the walk has nothing left: the
    // report goes up (again).
    if (report.IsEnded() || walk == nullptr || walk->GetIndex() >= walk->GetPathCount()) {
        UploadRunReport(id, -1);
        return;
    }
    // The file in hand never got its answer: it is recorded as failed, once.
    if (walk->GetIndex() >= 0) {
        const std::string& path = walk->GetCurrentFileUntranslatedPath();
        if (!report.NamesFile(path))
            ReportFileFailure(id, path, VellumcrestBackupJobRunReport::kStatusUnknownError);
    }
    ports_.documents.UploadNextFile(id);
}

} // namespace vc::backup
