// The backup controller's runs: the one-minute check that starts due jobs
// and counts the minutes of running ones, the start of a run, the upload of
// its report, the end when that upload leaves the queue, and the abort of a
// run that reached its time limit.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/storage/streams/vellumcrest_data_streams_serialized_object.h"
#include "ui/backup/controller/backup_documents.h"
#include "ui/backup/controller/backup_interface.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/jobs/backup_job_metadata.h"
#include "ui/backup/jobs/backup_job_run_metadata.h"
#include "ui/backup/jobs/backup_job_run_report.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>

namespace vc::backup {

namespace {

// What MaintenanceCheck reads of every job: the creation time and the header for the due test, and
// the lock, since only a job locked here is started.
constexpr std::uint32_t kCheckParts = vellumcrest_object_info::kCreation | vellumcrest_object_info::kLock |
                                      vellumcrest_object_info::kHeaderObject;
// An update sends the header and the metadata together, so a job about to go through
// QueueJobUpdate is read with both.
constexpr std::uint32_t kEditParts =
    vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kMetadataObject;
// 262144 bytes, the chunk size for a new report upload and for a continued one.
constexpr std::uint32_t kReportChunkBytes = 256 * 1024;

} // namespace

// Queues a change of the job's header and metadata. Both objects are moved out of info, so the
// caller must be done with them, and with any pointer it keeps only for reading them, before the
// call. False means the queue refused and nothing was sent.
bool CBackupInterface::QueueJobUpdate(std::int64_t id, vellumcrest_object_info& info, const char* start_text)
{
    MetadataChangeEntry entry;
    entry.fields.object_id = id;
    entry.fields.skip_unique_id_check = false;
    // The job stays locked after the update; MaintenanceCheck starts only jobs locked here, so one
    // that lost its lock would not start again.
    entry.fields.keep_locked = true;
    entry.fields.unique_id.reset();
    entry.header = std::move(info.header_object);
    entry.metadata = std::move(info.metadata_object);
    std::vector<MetadataChangeEntry> entries;
    entries.push_back(std::move(entry));
    auto action = std::make_unique<Action>();
    // The id, the timestamp and the entry describe the same job at the same position. The
    // timestamp has to come from the read that gave the objects, as it tells which state of the
    // job the change was made from.
    action->SetModifyMetadata(0, kJobKind, {id}, {info.timestamp}, std::move(entries));
    action->start_text = QString::fromLatin1(start_text);
    action->completion_text = QStringLiteral("Backup job update complete");
    vc::shell::ActionPump& pump = ports_.central.Pump();
    if (!pump.EnqueueAction(std::move(action), true)) {
        LogMessageFormat("CBackupInterface: the queue refused the update of job %lld",
                         static_cast<long long>(id));
        return false;
    }
    pump.PostPumpActions();
    return true;
}

// Minutes are counted by calls and not by the clock, so elapsed times and the abort limit are
// right only if this runs once a minute. Nothing is counted or started offline, during shutdown or
// before the state is loaded.
void CBackupInterface::MaintenanceCheck()
{
    if (ports_.central.IsShuttingDown() || !IsOnline() || state_ == nullptr)
        return;
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return;
    Ids ids;
    // The ids are copied out of the tree, because FetchJob may remove a job from it during the
    // loop.
    tree->GetObjIDsInFilter(kJobsFilter, ids, false);
    if (!ids.empty())
        TraceLine(QString::asprintf("Maintenance check of %d backups triggered: %s",
                                    static_cast<int>(ids.size()), TimeFormat(ports_.clock.Now()).c_str()));
    Ids running;
    for (const std::int64_t id : ids) {
        // A job open for editing is left alone entirely: it is not started, and if it runs, this
        // check adds no minute and tests no limit.
        if (id == job_in_edit_)
            continue;
        vellumcrest_object_info info;
        if (!FetchJob(id, kCheckParts, info))
            continue;
        const auto& job = static_cast<const VellumcrestBackupJob&>(*info.header_object);
        if (IsRunning(id)) {
            running.push_back(id);
            state_->IncrementElapsedMinutes(id);
            // Stored with every minute, so a run picked up in a later session keeps its elapsed
            // time and its limit.
            StoreState();
            // Whole hours are compared. With AbortHours 2, minute 119 gives 119 / 60 = 1 and the
            // run goes on; minute 120 gives 2 and it is aborted.
            if (job.AbortEnabled &&
                static_cast<std::int64_t>(job.AbortHours) <= state_->GetElapsedMinutes(id) / 60)
                AbortJob(id);
            // Asked again because AbortJob may have moved the run on since the first test.
            if (IsRunning(id))
                CheckForStall(id);
        } else if (info.is_locked_locally && job.GetJobDue(info.create_time, ports_.clock) &&
                   !JobHasRecords(id)) {
            // Reached only for a job that is locked here, due and without queued requests. A
            // request still queued, such as the end time of the last run, would mean that the
            // header just read is about to change.
            StartJob(id);
        }
    }
    // Rewrites the rows of the running jobs once, after the loop, so that they show the new
    // minute.
    if (!running.empty())
        AddJobsToFilter(running);
}

// Starts a run in steps that can each back out: the job's versions must be here, its files are
// walked, and the walk is handed to the documents. Only then does the state count the job as
// running, and the first file is sent last.
void CBackupInterface::StartJob(std::int64_t id)
{
    if (state_ == nullptr || IsRunning(id))
        return;
    vellumcrest_object_info first;
    // The job is read twice because two owners need a header of their own: the one in first goes
    // into the state for the length of the run, the one in second is changed and moved into the
    // update.
    vellumcrest_object_info second;
    if (!FetchJob(id, kEditParts | vellumcrest_object_info::kVersionSummary, first) ||
        !FetchJob(id, kEditParts, second))
        return;
    // Returns without changing the job, so a later check can find it due again once the download
    // is over.
    if (first.is_synchronizing)
        return;
    // Missing versions are fetched first and the run does not start in this call; here too the job
    // stays as it was for a later check.
    if (first.is_unsynchronized) {
        vc::shell::ActionPump& pump = ports_.central.Pump();
        auto action = std::make_unique<Action>();
        action->SetDownloadVersions(pump.NewOwnerID(), kJobKind, id, true);
        if (pump.EnqueueAction(std::move(action), true))
            pump.PostPumpActions();
        return;
    }
    const auto* metadata = dynamic_cast<const VellumcrestBackupJobMetadata*>(first.metadata_object.get());
    auto* second_header = static_cast<VellumcrestBackupJob*>(second.header_object.get());
    // Both copies are tested: the first supplies the folders and files to walk, the second is sent
    // back with the update.
    if (metadata == nullptr ||
        dynamic_cast<VellumcrestBackupJobMetadata*>(second.metadata_object.get()) == nullptr) {
        LogMessageFormat("CBackupInterface::StartJob: the metadata of job %lld does not read",
                         static_cast<long long>(id));
        return;
    }
    const WaitCursor wait(ports_.waits);
    auto walk =
        std::make_unique<VellumcrestFileIterator>(metadata->Folders, id, second_header->Name, metadata->Files,
                                                  ports_.documents.GetBackupsFolderName().toStdString());
    if (!walk->CanBeStored()) {
        // Too many or too long names to keep the walk across sessions: the
        // run ends before it starts, or every check would walk the folders
        // again.
        LogMessageFormat("CBackupInterface::StartJob: the file list of job %lld is too large to store; the "
                         "run does not start",
                         static_cast<long long>(id));
        // Start and end get the same time, so the job is recorded as run and failed without ever
        // entering the state.
        second_header->LastStartTime = second_header->LastEndTime = ports_.clock.Now();
        second_header->SetLastStatusFailure(VellumcrestBackupJob::kFailureUnknown);
        QueueJobUpdate(id, second, "Setting backup job end time...");
        return;
    }
    // Copied out now, because the next step moves the walk into the documents and leaves this
    // pointer null.
    const std::vector<VellumcrestFileIterator::UnlistedFile> unlisted = walk->GetUnlistedFiles();
    const std::int64_t walk_id = ports_.documents.AddFileIterator(std::move(walk));
    // 0 means the documents took no walk. Nothing has been stored or queued yet, so leaving here
    // needs no undoing.
    if (walk_id == 0) {
        LogMessageFormat("CBackupInterface::StartJob: no documents session; job %lld does not start",
                         static_cast<long long>(id));
        return;
    }
    // Files the walk could not list are entered as failures before any upload, so they count when
    // ServerResponseUploadDequeue judges the run.
    auto report = std::make_unique<VellumcrestBackupJobRunReport>();
    report->ReportJobStart(ports_.clock);
    for (const VellumcrestFileIterator::UnlistedFile& file : unlisted)
        report->ReportFileFailure(file.path, file.code, ports_.clock);
    std::unique_ptr<VellumcrestBackupJob> header(
        static_cast<VellumcrestBackupJob*>(first.header_object.release()));
    // Has to come before RefreshJob, so that the row is drawn as running, and before
    // UploadNextFile, which is given only the job's id to find the run by.
    state_->AddBackupJob(id, std::move(report), std::move(header), walk_id);
    RefreshJob(id);
    second_header->LastStartTime = ports_.clock.Now();
    // Queued ahead of the first file. The result is not looked at: a refused start time does not
    // hold up the run.
    QueueJobUpdate(id, second, "Setting backup job start time...");
    ports_.documents.UploadNextFile(id);
}

// Closes the run's report and sends it as a new version of the job. A negative code means success,
// any other is the failure code. It can be called repeatedly for one run, and each call goes as
// far as the queue and the job's versions allow; the run itself ends in
// ServerResponseUploadDequeue.
void CBackupInterface::UploadRunReport(std::int64_t id, std::int32_t code)
{
    RefreshJob(id);
    vellumcrest_object_info info;
    if (!FetchJob(id, vellumcrest_object_info::kVersionSummary, info))
        return;
    if (!IsRunning(id)) {
        LogMessageFormat("CBackupInterface::UploadRunReport: job %lld does not run",
                         static_cast<long long>(id));
        return;
    }
    VellumcrestBackupJobRunReport& report = *state_->GetBackupReport(id);
    // Only the first call writes the end. If that call came with -1, the report stays a success
    // whatever code a later call brings.
    if (!report.IsEnded()) {
        if (code < 0)
            report.ReportJobSuccess(ports_.clock);
        else
            report.ReportJobFailure(static_cast<std::uint32_t>(code), ports_.clock);
        StoreState();
    }
    // A request of the job itself still on its way (the run's start time
    // when no file was sent) changes the stamp the report's version asks
    // for, and the version would be refused: the checks take the run up
    // once nothing of the job is queued.
    if (JobHasRecords(id)) {
        LogMessageFormat("CBackupInterface::UploadRunReport: a request of job %lld is on its way; the report "
                         "waits for a later check",
                         static_cast<long long>(id));
        return;
    }
    // A version begun but not finished has to be completed or rolled back before another one is
    // created.
    if (info.has_incomplete_version) {
        FinishUnfinishedReport(id, info, report);
        return;
    }
    vc::shell::ActionPump& pump = ports_.central.Pump();
    // Creating the version and sending its content share an owner, so that a refusal of the second
    // can also take back the first; otherwise a version without content would be left behind.
    const std::uint32_t owner = pump.NewOwnerID();
    auto create = std::make_unique<Action>();
    create->SetCreateVersion(owner, kJobKind, id, info.timestamp, 1, info.current_version_id,
                             std::make_unique<VellumcrestBackupJobRunMetadata>(), nullptr, true);
    auto source = std::make_unique<SerializedObjectConstructorInputStream>(
        kReportChunkBytes, 0, static_cast<std::uint64_t>(id), info.current_version_id,
        std::make_unique<OutputStreamArray>(), report);
    // The version number is 0 because the version is made by the create action queued just before;
    // FinishUnfinishedReport passes a real number, as its version already exists.
    auto send = std::make_unique<Action>();
    send->SetUploadVersion(owner, kJobKind, id, 0, false, std::move(source), QString(), true, false, false,
                           true);
    send->start_text = QStringLiteral("Beginning backup report upload...");
    send->completion_text = QStringLiteral("Backup report upload complete");
    // If the first action is refused the second is not tried; in both cases the owner's actions
    // are removed below.
    if (!pump.EnqueueAction(std::move(create), true) || !pump.EnqueueAction(std::move(send), true)) {
        LogMessageFormat("CBackupInterface::UploadRunReport: the queue refused the report of job %lld",
                         static_cast<long long>(id));
        pump.Queue().RemoveOwnerActions(owner);
        return;
    }
    // Noted only once both actions are in the queue, so the entry names an owner whose report was
    // really queued.
    report_owners_[id] = owner;
    pump.PostPumpActions();
}

// Resolves an unfinished version in up to two attempts. For version 7 the first call continues the
// upload and notes 7; if a later call still finds 7 unfinished, it is rolled back and the note
// erased. A different unfinished version, say 8, does not match the note and is continued first.
void CBackupInterface::FinishUnfinishedReport(std::int64_t id, const vellumcrest_object_info& info,
                                              VellumcrestBackupJobRunReport& report)
{
    const std::uint32_t version = info.current_version_id;
    // An upload under way is left to finish; a second one for the same version would compete with
    // it.
    if (info.is_uploading) {
        LogMessageFormat("CBackupInterface::UploadRunReport: version %u of job %lld is uploading; its end "
                         "ends the run",
                         version, static_cast<long long>(id));
        return;
    }
    vc::shell::ActionPump& pump = ports_.central.Pump();
    const std::uint32_t owner = pump.NewOwnerID();
    auto action = std::make_unique<Action>();
    const auto tried = continued_reports_.find(id);
    if (tried == continued_reports_.end() || tried->second != version) {
        // Most often the upload of this run's own report was cut off: its
        // bytes go on where the office's end.
        LogMessageFormat("CBackupInterface::UploadRunReport: the report of job %lld finishes its unfinished "
                         "version %u",
                         static_cast<long long>(id), version);
        auto source = std::make_unique<SerializedObjectConstructorInputStream>(
            kReportChunkBytes, 0, static_cast<std::uint64_t>(id), version,
            std::make_unique<OutputStreamArray>(), report);
        action->SetUploadVersion(owner, kJobKind, id, static_cast<std::int32_t>(version), false,
                                 std::move(source), QString(), true, false, false, false);
        action->start_text = QStringLiteral("Beginning backup report upload...");
        action->completion_text = QStringLiteral("Backup report upload complete");
        continued_reports_[id] = version;
    } else {
        // Finishing it was tried and nothing finished it: it holds another
        // report (of a run this computer lost), or the office has bytes
        // this one does not. It goes, and its answer sends the report anew.
        LogMessageFormat("CBackupInterface::UploadRunReport: the unfinished version %u of job %lld is rolled "
                         "back",
                         version, static_cast<long long>(id));
        action->SetRollbackVersion(owner, kJobKind, id, true, static_cast<std::int32_t>(version), nullptr);
        continued_reports_.erase(id);
    }
    if (!pump.EnqueueAction(std::move(action), true)) {
        LogMessageFormat("CBackupInterface::UploadRunReport: the queue refused the report of job %lld",
                         static_cast<long long>(id));
        return;
    }
    report_owners_[id] = owner;
    pump.PostPumpActions();
}

// Ends the run: drops everything kept for it, then reads the report back from the finished version
// to decide the job's last status. The action must name exactly one job and one version; anything
// else is fatal.
void CBackupInterface::ServerResponseUploadDequeue(Action& action)
{
    if (action.object_ids.size() != 1 || action.version_numbers.size() != 1)
        VC_FATAL("CBackupInterface::ServerResponseUploadDequeue");
    const std::int64_t id = action.object_ids.front();
    const auto version = static_cast<std::uint32_t>(action.version_numbers.front());
    if (state_ == nullptr || !IsRunning(id)) {
        LogMessageFormat("CBackupInterface::ServerResponseUploadDequeue: job %lld does not run",
                         static_cast<long long>(id));
        return;
    }
    // The walk's id is held by the state, so it has to be read before RemoveBackupJob drops the
    // run.
    ports_.documents.RemoveFileIteratorInfo(state_->GetBackupIteratorID(id));
    state_->RemoveBackupJob(id);
    // These maps are keyed by job and not by run; an entry left behind would be taken for one of
    // the job's next run.
    idle_checks_.erase(id);
    report_owners_.erase(id);
    continued_reports_.erase(id);
    // After the removal from the state, so that the row is drawn as no longer running.
    RefreshJob(id);
    vellumcrest_object_info info;
    if (!FetchJob(id, kEditParts, info) || info.metadata_object == nullptr)
        return;
    auto& job = static_cast<VellumcrestBackupJob&>(*info.header_object);
    job.LastEndTime = ports_.clock.Now();
    // The report in memory went with RemoveBackupJob, so the status rests on what was uploaded.
    // Version 0 means there is none, and GetBackupReport must not be called with it.
    const std::unique_ptr<VellumcrestBackupJobRunReport> report =
        version != 0 ? GetBackupReport(id, version) : nullptr;
    if (report == nullptr) {
        job.SetLastStatusFailure(VellumcrestBackupJob::kFailureUnknown);
    } else if (report->GetFileFailureReportCount() == report->GetFileReportCount()) {
        // The tests run from worst to best: 4 failures among 4 files end here, 1 among 4 is
        // kFailureSomeFiles, and 0 among 4 is a success. Equal counts are tested first, so a
        // report without any files, 0 and 0, also ends here.
        job.SetLastStatusFailure(VellumcrestBackupJob::kFailureAllFiles);
    } else if (report->GetFileFailureReportCount() > 0) {
        job.SetLastStatusFailure(VellumcrestBackupJob::kFailureSomeFiles);
    } else {
        job.LastRunSucceeded = true;
        job.LastFailureCode = VellumcrestBackupJob::kNoFailure;
    }
    // Last, because it moves the header that job refers to out of info.
    QueueJobUpdate(id, info, "Setting backup job end time...");
}

// Gives up the files not yet begun but lets the one in hand finish. With 5 files and the walk at
// index 1, files 2, 3 and 4 are reported as failed and the walk is set to 4.
void CBackupInterface::AbortJob(std::int64_t id)
{
    if (!IsRunning(id))
        return;
    const std::int64_t walk_id = state_->GetBackupIteratorID(id);
    VellumcrestFileIterator* walk = ports_.documents.GetFileIterator(walk_id);
    if (walk == nullptr)
        return;
    // Index of the last file. An empty walk gives -1, and a walk that has not begun, at -1, then
    // returns at the test below.
    const std::int32_t last = walk->GetPathCount() - 1;
    // Once per run: an aborted walk stands at its last file, and the step
    // after the upload in hand passes the end and uploads the report.
    if (walk->GetIndex() >= last)
        return;
    VellumcrestBackupJobRunReport& report = *state_->GetBackupReport(id);
    const std::vector<std::string>& paths = walk->GetPaths();
    // Starts after the file in hand, which reports its own result; a walk not yet begun starts at
    // 0, so every file is entered.
    for (std::int32_t index = std::max(walk->GetIndex() + 1, 0); index <= last; ++index)
        report.ReportFileFailure(paths[static_cast<std::size_t>(index)], 0, ports_.clock);
    // Must be read before the loop moves the index, as afterwards even a walk that had not begun
    // stands at 0 or later.
    const bool file_in_hand = walk->GetIndex() >= 0;
    while (walk->GetIndex() < last)
        walk->AdvanceIndex();
    // The documents are told and the state stored only after report and walk agree, so that a
    // later session does not find files marked as failed that the walk would still send.
    ports_.documents.FileIteratorChanged(walk_id);
    StoreState();
    // Without an upload in hand no step follows: take the next one now.
    if (!file_in_hand)
        ports_.documents.UploadNextFile(id);
}

} // namespace vc::backup
