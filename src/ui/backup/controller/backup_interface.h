#pragma once
// The backup controller: the backup area's session (its state of running
// jobs stored as local persistent state kind 3), the backup filter 301 of
// the filter tree and the job list, the enabling of the backup commands 82
// to 86, creating, editing and deleting jobs through the job wizard, the
// run reports, and the office's answers about objects of kind 3. Every
// request goes through an Action of the central interface's queue; a queue
// that refuses one abandons the operation. Everything runs on the
// user-interface thread.
//
// Online: the window is online and so is the engine's session; usable:
// online, or the window and the engine are offline. The list fills only
// while the session is usable and the pane active; a job whose object
// information cannot be fetched leaves every filter and its row.
//
// A failed store of the state (the disk is outside input) is logged, stays
// owed until the next change or the session's end, and is shown once.
//
// Fatal (the program's own misuse): the state asked for outside a session,
// a command code outside 82 to 86, a creation answer without exactly one id
// and one parameter, an upload progress of job 0 or of 0, a report asked for
// job or version 0, an end of a run that names other than one job and one
// version.
#include "ui/backup/state/backup_state.h"
#include "ui/backup/state/backup_state_store.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Action;
class BackupDocuments;
class Clock;
class Prompter;
class QWidget;
class VellumcrestBackupJobRunReport;
class WaitIndicator;
class vellumcrest_object_info;
struct BackupJobWizardRequest;
struct BackupReportRequest;
enum class PromptIcon;

namespace vc::shell {
class CHostTreeView;
class CentralInterface;
class EnginePort;
class MainFramePort;
} // namespace vc::shell

namespace vc::backup {

class CBackupListView;
class CBackupView;

// The dialogs the controller opens; each left empty is the program's own.
struct BackupDialogRunners
{
    // The job wizard; its result (kResultFinish on Finish). None: CBackupJobWizDlg.
    std::function<int(BackupJobWizardRequest& request)> job_wizard;
    // The list of a job's runs. None: CBackupReportDlg.
    std::function<void(BackupReportRequest& request)> report_dialog;
};

struct BackupInterfacePorts
{
    vc::shell::EnginePort& engine;
    vc::shell::CentralInterface& central;
    vc::shell::MainFramePort& frame;
    Prompter& prompter;
    WaitIndicator& waits;
    const Clock& clock;
    BackupDocuments& documents;
    // The live filter tree view, or null while there is none.
    std::function<vc::shell::CHostTreeView*()> filter_tree;
    // The backup pane, or null while there is none.
    std::function<CBackupView*()> view;
    // The parent of the controller's boxes and dialogs.
    QWidget* dialog_parent = nullptr;
    BackupDialogRunners dialogs = {};
};

class CBackupInterface final : public BackupStateStore
{
public:
    using Ids = std::vector<std::int64_t>;

    static constexpr std::uint32_t kJobKind = 3;
    static constexpr std::int32_t kStateKind = 3;
    static constexpr std::uint32_t kFirstFilter = 300;
    static constexpr std::uint32_t kJobsFilter = 301;
    static constexpr std::uint32_t kLastFilter = 302;
    static constexpr int kCmdSelectAll = 82;
    static constexpr int kCmdCreate = 83;
    static constexpr int kCmdEdit = 84;
    static constexpr int kCmdDelete = 85;
    static constexpr int kCmdViewReport = 86;
    // The object parts a row shows: lock state and header.
    static constexpr std::uint32_t kRowParts = 0x104;

    explicit CBackupInterface(const BackupInterfacePorts& ports);
    CBackupInterface(const CBackupInterface&) = delete;
    CBackupInterface& operator=(const CBackupInterface&) = delete;
    ~CBackupInterface() override;

    // --- the session ---
    bool LoadStateObject();
    CBackupState& GetStateObject() const;
    bool HasStateObject() const { return state_ != nullptr; }
    bool IsStarted() const { return started_; }
    // Writes the state while a session is loaded and started (nothing for a
    // user without a key, or when that cannot be told): at the session's end
    // and at a run's start, abort and end.
    void StoreState() override;
    // After a file's line in a run's report: writes the state at most once a
    // second (storing the whole report after every file makes a run square
    // in its files); the next store writes what waited, so a crash loses at
    // most the lines of one second.
    void StoreRunProgress();
    // The session ended: the state let go, the list emptied, the pane
    // inactive and not started.
    void Stop();
    void SetActive(bool active) { active_ = active; }
    bool IsActive() const { return active_; }
    std::uint32_t GetCurrentFilter() const { return filter_; }
    // The job whose wizard is open; 0 none.
    std::int64_t GetJobInEdit() const { return job_in_edit_; }
    // The jobs of filter 301, after their missing versions were asked for.
    Ids GetJobIDs();

    // --- filter and list ---
    void SetFilter(std::uint32_t filter, bool refresh);
    void DoInitialFilterAndDisplaySequence();
    void RefreshList();
    void AddJobsToFilter(const Ids& ids);
    void RefreshJob(std::int64_t id) { AddJobsToFilter({id}); }
    void UpdateStatusText();

    // --- commands ---
    bool IsCommandEnabled(int code);
    void OnCreateJob();
    void EditJob(std::int64_t id);
    void OnDeleteJobs();
    void DeleteJobs(const Ids& ids);
    // The job's runs in the report dialog. Runs whose report does not
    // rebuild are left out, and a message says how many; when none
    // rebuilds, the message alone.
    void OnViewReport(std::int64_t id);
    // The run report stored as the job's version; null when it cannot be
    // rebuilt.
    std::unique_ptr<VellumcrestBackupJobRunReport> GetBackupReport(std::int64_t id, std::uint32_t version);
    // Queues the download of every job's missing versions under one owner;
    // true when something was queued.
    bool SynchronizeAllJobs();

    // --- answers ---
    void ServerResponseCreateSuccess(Action& action);
    void ServerResponseJobsChanged(Action& action);
    void ServerResponseRefreshJob(std::int64_t id) { RefreshJob(id); }
    void ServerResponseUploadProgress(std::int64_t id, double progress);

    // --- a running job, as the documents controller uploads it ---
    bool GetBackupIteratorID(std::int64_t job, std::int64_t& iterator_id) const;
    void ReportFileFailure(std::int64_t job, const std::string& path, std::uint32_t code);
    void ReportFileSuccess(std::int64_t job, const std::string& path);

    // --- runs ---
    // The one-minute check: due local jobs start, running ones count a
    // minute and are aborted at their limit.
    void MaintenanceCheck();
    // A run of a job that is not running: its missing versions are
    // downloaded first; a walk too large to store ends the run at once.
    void StartJob(std::int64_t job);
    // The walk's end: the report ends (success for a code below 0) and is
    // queued as the job's new version.
    void UploadRunReport(std::int64_t job, std::int32_t code);
    // The report's upload left the queue: the run ends with its last status.
    void ServerResponseUploadDequeue(Action& action);
    // The files after the one in hand fail, and the walk ends with it.
    void AbortJob(std::int64_t job);

private:
    bool IsOnline() const;
    bool IsUsable() const;
    bool IsSessionUsable() const;
    vc::shell::CHostTreeView* FilterTree() const;
    CBackupListView* List() const;
    Ids SelectedIds() const;
    bool IsRunning(std::int64_t id) const;
    // Fetches the object's information; a failure drops the job from every
    // filter and its row.
    bool FetchJob(std::int64_t id, std::uint32_t parts, vellumcrest_object_info& info);
    // Writes the job's row from its information (lock state and header).
    bool WriteRow(const vellumcrest_object_info& info);
    QStringList JobNames() const;
    int RunWizard(BackupJobWizardRequest& request);
    bool AskYes(const QString& text) const;
    void ShowMessage(const QString& text, PromptIcon icon) const;
    void TraceLine(const QString& text) const;
    void ReportRefusedStore();
    // Queues the update of the job to the header and metadata of the
    // information (taken over), with its start text; false when refused.
    bool QueueJobUpdate(std::int64_t id, vellumcrest_object_info& info, const char* start_text);
    // A run that nothing carries on (a failed or refused request dropped
    // its records, or a resume was declined) would never end: the second
    // check in a row that finds none of its records takes it up.
    void CheckForStall(std::int64_t id);
    // Whether a record of the run is queued, in flight or transferring: its
    // files' by their job id, its report's by the report's owner.
    bool RunHasRecords(std::int64_t id);
    // Whether a record of the job itself (its start or end time, a download
    // of its versions) is queued, in flight or transferring. Until the end
    // time's update is answered the job still reads as never ended, and a
    // check would start it again.
    bool JobHasRecords(std::int64_t id);
    // Whether any queued, in-flight or transferring record matches.
    bool AnyRecord(const std::function<bool(const Action&)>& matches);
    void TakeUpStalledRun(std::int64_t id);
    // The job's newest version is unfinished, and no version can follow it:
    // the report finishes it, or when that was tried in this session and
    // nothing finished it, the version is rolled back and the report goes
    // up anew on the roll-back's answer.
    void FinishUnfinishedReport(std::int64_t id, const vellumcrest_object_info& info,
                                VellumcrestBackupJobRunReport& report);

    BackupInterfacePorts ports_;
    std::unique_ptr<CBackupState> state_;
    bool active_ = false;
    std::uint32_t filter_ = kJobsFilter;
    bool started_ = false;
    std::int64_t job_in_edit_ = 0;
    bool refusal_shown_ = false;
    // When the state was last written (the clock's tick), once it was.
    std::optional<std::uint32_t> last_store_tick_;
    // The checks in a row that found nothing of the run; per running job.
    std::map<std::int64_t, int> idle_checks_;
    // The owner of the records that upload a run's report; per running job.
    std::map<std::int64_t, std::uint32_t> report_owners_;
    // The unfinished version the report was sent to finish; per running job.
    std::map<std::int64_t, std::uint32_t> continued_reports_;
};

} // namespace vc::backup
