// The backup controller's run reports, read back from the versions of a
// job, and the download of the versions that are missing here.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "engine/storage/streams/vellumcrest_data_streams_serialized_object.h"
#include "ui/backup/controller/backup_interface.h"
#include "ui/backup/dialogs/backup_dialog_requests.h"
#include "ui/backup/dialogs/backup_report_dlg.h"
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/jobs/backup_job_run_report.h"
#include "ui/components/ports/prompter.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/types/front_end_object_builder.h"

namespace vc::backup {

namespace {

// How many runs the report leaves out, or that none could be read.
QString UnreadRunsText(int unread, std::size_t shown)
{
    // Expects at least one unread run. With 3 unread and none shown the text says that none of the
    // 3 could be read; with 1 unread and 4 shown it says that the report leaves 1 out.
    if (shown == 0)
        return unread == 1
                   ? QStringLiteral("The run of this backup job could not be read.")
                   : QStringLiteral("None of the %1 runs of this backup job could be read.").arg(unread);
    return unread == 1
               ? QStringLiteral("1 run of this backup job could not be read; the report leaves it out.")
               : QStringLiteral("%1 runs of this backup job could not be read; the report leaves them out.")
                     .arg(unread);
}

} // namespace

// Rebuilds the report of each version in turn and shows them together. Id 0 and a job FetchJob
// cannot read end it without a message.
void CBackupInterface::OnViewReport(std::int64_t id)
{
    vellumcrest_object_info info;
    if (id == 0 || !FetchJob(id,
                             vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kVersions |
                                 vellumcrest_object_info::kVersionSummary,
                             info))
        return;
    // The reports are rebuilt from the versions held here, so nothing is shown while some are
    // missing or still arriving.
    if (info.is_unsynchronized || info.is_synchronizing)
        return;
    BackupReportRequest request;
    request.job_name = static_cast<const VellumcrestBackupJob*>(info.header_object.get())->Name;
    request.parent = ports_.dialog_parent;
    request.prompter = &ports_.prompter;
    // A run whose report does not rebuild (cut off in its upload, or
    // damaged) is left out; the others keep their numbers among all runs.
    std::uint32_t run = 0;
    // Counts the runs left out. If the second of three runs does not rebuild, unread is 1, reports
    // holds two entries and run_numbers holds 1 and 3.
    int unread = 0;
    for (const vellumcrest_object_version_info* version : info.versions) {
        ++run;
        // A null entry or version id 0 has to be sorted out before the call, since GetBackupReport
        // treats 0 as a fatal error.
        std::unique_ptr<VellumcrestBackupJobRunReport> report = version != nullptr && version->version_id != 0
                                                                    ? GetBackupReport(id, version->version_id)
                                                                    : nullptr;
        if (report == nullptr) {
            LogMessageFormat(
                "CBackupInterface::OnViewReport: the report of run %u of job %lld cannot be rebuilt", run,
                static_cast<long long>(id));
            ++unread;
            continue;
        }
        // Reports and run numbers are matched by position, so both are added together or not at
        // all.
        request.reports.push_back(std::move(report));
        request.run_numbers.push_back(run);
    }
    // The warning comes before the dialog, and no dialog follows if every run was unread. A job
    // without versions has nothing unread and opens the dialog with no reports.
    if (unread > 0) {
        ShowMessage(UnreadRunsText(unread, request.reports.size()), PromptIcon::Warning);
        if (request.reports.empty())
            return;
    }
    // A report_dialog set in the ports takes the place of the built-in modal dialog.
    if (ports_.dialogs.report_dialog) {
        ports_.dialogs.report_dialog(request);
        return;
    }
    CBackupReportDlg dialog(request);
    dialog.DoModal();
}

// The engine writes the version's bytes into the one output stream, which builds the object and
// leaves it in rebuilt. Null means the report could not be had: OnViewReport counts the run as
// unread, and ServerResponseUploadDequeue records an unknown failure.
std::unique_ptr<VellumcrestBackupJobRunReport> CBackupInterface::GetBackupReport(std::int64_t id,
                                                                                 std::uint32_t version)
{
    if (id == 0 || version == 0)
        VC_FATAL("CBackupInterface::GetBackupReport");
    // The stream keeps the address of this variable, so it has to outlive the reconstruct_version
    // call that fills it.
    std::unique_ptr<vellumcrest_serialized_object> rebuilt;
    auto outputs = std::make_unique<OutputStreamArray>();
    outputs->push_back(std::make_unique<SerializedObjectOutputStream>(
        &rebuilt, &VellumcrestFrontEndObjectBuilder, VellumcrestBackupJobRunReport::kClassTag));
    bool download_needed = false;
    if (!ports_.engine.reconstruct_version(id, version, false, std::move(outputs), nullptr, 0, nullptr,
                                           download_needed))
        return nullptr;
    return TakeRebuiltRunReport(std::move(rebuilt));
}

// True only if at least one download was queued and the pump was told. False covers a missing
// tree, nothing to download and a refused queue alike.
bool CBackupInterface::SynchronizeAllJobs()
{
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return false;
    Ids ids;
    tree->GetObjIDsInFilter(kJobsFilter, ids, false);
    vc::shell::ActionPump& pump = ports_.central.Pump();
    std::uint32_t owner = 0;
    for (const std::int64_t id : ids) {
        vellumcrest_object_info info;
        // A job whose versions are already on their way is passed over, so that it does not get a
        // second download.
        if (!FetchJob(id, vellumcrest_object_info::kVersionSummary, info) || !info.is_unsynchronized ||
            info.is_synchronizing)
            continue;
        // One owner serves the whole sweep and is made at the first job that needs it; an owner
        // still 0 after the loop means that nothing was queued.
        if (owner == 0)
            owner = pump.NewOwnerID();
        auto action = std::make_unique<Action>();
        action->SetDownloadVersions(owner, kJobKind, id, true);
        if (!pump.EnqueueAction(std::move(action), true)) {
            LogMessage("CBackupInterface::SynchronizeAllJobs: the queue refused a download; the sweep stops");
            // The sweep is all or nothing: if the third download is refused, the two queued before
            // it are taken back through their common owner.
            pump.Queue().RemoveOwnerActions(owner);
            return false;
        }
    }
    if (owner == 0)
        return false;
    pump.PostPumpActions();
    return true;
}

} // namespace vc::backup
