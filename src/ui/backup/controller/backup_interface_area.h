/*
 * Passes the shell's backup calls on to an attached CBackupInterface and keeps no job data itself.
 * Calls that can do without a loaded session go through Forward or test Attached() directly, while
 * those that work on running jobs, the filter or requests go through ForwardReady or test Ready().
 * Results fall back to harmless values: loading succeeds, the job list is empty, and commands and
 * walk lookups answer false. A new call that reaches the controller's state belongs in the second
 * group, since asking for that state outside a session is fatal.
 */
#pragma once
// The backup area the program runs with: every call of the shell answers
// through the backup controller once one is attached; before that, and for
// the calls that need a session's state outside one, it answers as an area
// without jobs.
#include "ui/backup/controller/backup_interface.h"
#include "ui/shell/area_panes/area_port_forwarding.h"
#include "ui/shell/ports/backup_area.h"

namespace vc::backup {

// The forwarding base supplies Attached, Ready, Forward and ForwardReady; this class only chooses
// between them for each call.
class BackupInterfaceArea final : public vc::shell::BackupArea,
                                  public vc::shell::AreaPortForwarding<CBackupInterface>
{
public:
    // --- session life ---
    bool LoadStateObject() override { return Attached() == nullptr || Attached()->LoadStateObject(); }
    Ids GetJobIDs() const override { return Attached() != nullptr ? Attached()->GetJobIDs() : Ids(); }
    // Needs no ready check, because the controller itself writes only while a session is loaded
    // and started.
    void StoreState() override { Forward(&CBackupInterface::StoreState); }
    void StoreRunProgress() override { Forward(&CBackupInterface::StoreRunProgress); }
    void Stop() override { Forward(&CBackupInterface::Stop); }
    void UpdateStatusText() override { Forward(&CBackupInterface::UpdateStatusText); }
    void MaintenanceCheck() override { ForwardReady(&CBackupInterface::MaintenanceCheck); }
    void SetActive(bool active) override { Forward(&CBackupInterface::SetActive, active); }

    // --- commands ---
    bool IsCommandEnabled(int code) override
    {
        // Without a controller even an unknown code answers false; with one, a code outside 82 to
        // 86 reaches the fatal default.
        return Attached() != nullptr && Attached()->IsCommandEnabled(code);
    }
    void OnCreateJob() override { ForwardReady(&CBackupInterface::OnCreateJob); }
    void EditJob(std::int64_t id) override { ForwardReady(&CBackupInterface::EditJob, id); }
    void OnDeleteJobs() override { ForwardReady(&CBackupInterface::OnDeleteJobs); }
    void OnViewReport(std::int64_t id) override { ForwardReady(&CBackupInterface::OnViewReport, id); }

    // --- answers ---
    void ServerResponseCreateSuccess(Action& action) override
    {
        ForwardReady(&CBackupInterface::ServerResponseCreateSuccess, action);
    }
    void ServerResponseJobsChanged(Action& action) override
    {
        ForwardReady(&CBackupInterface::ServerResponseJobsChanged, action);
    }
    // The shell's second argument is dropped, as the controller's version takes only the ids.
    void AddJobsToFilter(const Ids& ids, bool) override
    {
        ForwardReady(&CBackupInterface::AddJobsToFilter, ids);
    }
    void ServerResponseRefreshJob(std::int64_t id) override
    {
        // This and RefreshJob below both end in AddJobsToFilter with a single id.
        ForwardReady(&CBackupInterface::ServerResponseRefreshJob, id);
    }
    void ServerResponseUploadProgress(std::int64_t id, std::uint32_t, double progress) override
    {
        ForwardReady(&CBackupInterface::ServerResponseUploadProgress, id, progress);
    }
    void ServerResponseUploadDequeue(Action& action) override
    {
        ForwardReady(&CBackupInterface::ServerResponseUploadDequeue, action);
    }

    // --- a running job's file walk ---
    bool GetBackupIteratorID(std::int64_t job, std::int64_t& iterator_id) override
    {
        // Ready() must come first: it guards the use of Attached(). On false iterator_id is left
        // as it was.
        return Ready() && Attached()->GetBackupIteratorID(job, iterator_id);
    }
    void ReportFileFailure(std::int64_t job, const std::string& path, std::uint32_t code) override
    {
        ForwardReady(&CBackupInterface::ReportFileFailure, job, path, code);
    }
    void ReportFileSuccess(std::int64_t job, const std::string& path) override
    {
        ForwardReady(&CBackupInterface::ReportFileSuccess, job, path);
    }
    void UploadRunReport(std::int64_t job) override
    {
        // The shell passes no code, so a report sent through here always ends with -1, which the
        // controller counts as success.
        ForwardReady(&CBackupInterface::UploadRunReport, job, -1);
    }
    void RefreshJob(std::int64_t job) override { ForwardReady(&CBackupInterface::RefreshJob, job); }
};

} // namespace vc::backup
