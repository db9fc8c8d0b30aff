#pragma once
// The backup controller as the application shell calls it: session life,
// the one-minute maintenance tick, the enabling test of the backup command
// codes 82 to 86, the job commands and the reactions to responses.
#include <cstdint>
#include <string>
#include <vector>

class Action;

namespace vc::shell {

class BackupArea
{
public:
    using Ids = std::vector<std::int64_t>;

    static constexpr int kFirstCommand = 82;
    static constexpr int kLastCommand = 86;

    virtual ~BackupArea() = default;

    virtual bool LoadStateObject() = 0;
    // The jobs of the backup filter; the login's end also brings their
    // missing report versions down (the shell has no sweep of its own).
    virtual Ids GetJobIDs() const = 0;
    virtual void StoreState() = 0;
    // After a running job's file result: the area may write the state less
    // often than every time (its end, its abort and the session's end always
    // write it).
    virtual void StoreRunProgress() { StoreState(); }
    // The session ended: the state object released, the list emptied, the
    // area inactive and stopped.
    virtual void Stop() = 0;
    virtual void UpdateStatusText() = 0;
    virtual void MaintenanceCheck() = 0;
    // The backup pane is shown (true) or another area is.
    virtual void SetActive(bool /*active*/) {}

    virtual bool IsCommandEnabled(int code) = 0;
    virtual void OnCreateJob() = 0;
    virtual void EditJob(std::int64_t id) = 0;
    virtual void OnDeleteJobs() = 0;
    virtual void OnViewReport(std::int64_t id) = 0;

    virtual void ServerResponseCreateSuccess(Action& action) = 0;
    virtual void ServerResponseJobsChanged(Action& action) = 0;
    virtual void AddJobsToFilter(const Ids& ids, bool flag) = 0;
    virtual void ServerResponseRefreshJob(std::int64_t id) = 0;
    virtual void ServerResponseUploadProgress(std::int64_t id, std::uint32_t version, double progress) = 0;
    virtual void ServerResponseUploadDequeue(Action& action) = 0;

    // --- a running job's file walk, as the documents controller uploads it ---
    // The id of the job's file walk; false for a job that runs none.
    virtual bool GetBackupIteratorID(std::int64_t job, std::int64_t& iterator_id) = 0;
    // One line of the job's run report for the file (its untranslated path).
    virtual void ReportFileFailure(std::int64_t job, const std::string& path, std::uint32_t code) = 0;
    virtual void ReportFileSuccess(std::int64_t job, const std::string& path) = 0;
    // Uploads the finished run report, which ends the run.
    virtual void UploadRunReport(std::int64_t job) = 0;
    // Rewrites the job's row.
    virtual void RefreshJob(std::int64_t job) = 0;
};

} // namespace vc::shell
