/*
 * Gives tests a live controller whose engine answers are computed from an editable map of job
 * records, so a change to a record shows at the next engine call. The constructor builds the tree
 * and pane, attaches the area and installs engine callbacks that read the fixture's members when
 * called. StartShown lists the map's ids in the engine, starts the session, shows the pane and
 * loads the state; object lookups then go through FillInfo and reports through the reconstruct
 * callback. What the controller does in return is read back from the prompter, the frame, the
 * action queue, the fake documents and the recorded dialog requests.
 */
#pragma once
// The backup controller over the real central interface on the shell
// harness, the real filter tree and backup pane (offscreen), scripted
// dialogs and runs, and a few jobs of kind 3 the fake engine answers for:
// each with its name, schedule, lock, versions and whether they are all
// stored here. A job left out of `jobs` is one the engine cannot read.
#include "../../shell/central/central_fixture.h"
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "../pane/backup_pane_fixture.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/backup/controller/backup_documents.h"
#include "ui/backup/controller/backup_interface.h"
#include "ui/backup/controller/backup_interface_area.h"
#include "ui/backup/dialogs/backup_dialog_requests.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/jobs/backup_job_metadata.h"
#include "ui/backup/jobs/backup_job_run_report.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/port_results.h"

#include <QItemSelectionModel>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vc::test::backup_interface_fixture {

// Owns the walks and only records upload requests. Nothing is uploaded and no answer comes back,
// so a run started here goes no further than what the controller does by itself.
class FakeBackupDocuments : public BackupDocuments
{
public:
    QString GetBackupsFolderName() const override { return QStringLiteral("alice's backups"); }
    void UploadNextFile(std::int64_t job) override { uploads.push_back(job); }
    // Ids start at 1 because the counter is raised before use, so 0 is not handed out. The map
    // takes ownership of the iterator.
    std::int64_t AddFileIterator(std::unique_ptr<VellumcrestFileIterator> iterator) override
    {
        walks[++last_id] = std::move(iterator);
        return last_id;
    }
    // The pointer is borrowed: it is valid until RemoveFileIteratorInfo erases that id. An unknown
    // id gives null.
    VellumcrestFileIterator* GetFileIterator(std::int64_t id) override
    {
        const auto found = walks.find(id);
        return found == walks.end() ? nullptr : found->second.get();
    }
    void FileIteratorChanged(std::int64_t) override {}
    void RemoveFileIteratorInfo(std::int64_t id) override { walks.erase(id); }

    std::map<std::int64_t, std::unique_ptr<VellumcrestFileIterator>> walks;
    std::int64_t last_id = 0;
    // Job ids in the order of the requests, one entry per call, so a repeated request shows up as
    // a duplicate.
    std::vector<std::int64_t> uploads;
};

// The defaults describe an idle daily job, locked on this machine, with no versions. A test sets
// only the fields its case is about.
struct JobRecord
{
    // Lets a record be written as {"Docs", kind} while the remaining fields keep their defaults.
    // With both arguments defaulted it is also the default constructor, which jobs[13] needs to
    // make a new entry.
    JobRecord(std::string job_name = {}, std::uint32_t kind = VellumcrestBackupJob::kDaily)
        : name(std::move(job_name)), schedule(kind)
    {}

    std::string name;
    std::uint32_t schedule = VellumcrestBackupJob::kDaily;
    // Decides which side holds the lock: FillInfo reports every job as locked, here when true and
    // remotely when false.
    bool local = true;
    bool unsynchronized = false;
    // Each number does double duty: it identifies the version and is the number of files in that
    // version's report, so version 3 rebuilds with three files.
    std::vector<std::uint32_t> versions;
    // Copied into the object info; the edit test expects this same value back in the queued
    // action.
    std::uint64_t timestamp = 77;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    bool abort_enabled = false;
    std::uint32_t abort_hours = 1;
    // An unfinished newest version; 0 when none.
    std::uint32_t unfinished_version = 0;
    bool uploading = false;
};

class BackupInterfaceFixture : public CentralFixture
{
public:
    BackupInterfaceFixture()
    {
        tree.Initialize();
        tree.AddAllFilters();
        tree.UpdateFilters();
        pane.InitializeView();
        pane.Initialize(&pane_host);
        pane.resize(900, 600);
        area.Attach(&controller);
        // The callbacks capture this and look at jobs and refused_versions at call time, so a test
        // may change either after construction.
        harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
            return FillInfo(id, flags, info);
        };
        // An empty but non-null snapshot, which is enough for a creation to go through. A test
        // replaces this callback to play a missing one.
        harness.engine.script.local_users_info = [] { return std::make_unique<vellumcrest_user_info>(); };
        // Each version's report: its number of files, all done.
        harness.engine.script.reconstruct = [this](std::int64_t, std::uint32_t version, bool,
                                                   OutputStreamArray& outputs, auto, auto, auto, bool&) {
            // Both refusals come before anything is written, so a failed rebuild leaves the output
            // untouched.
            if (refused_versions.count(version) != 0 || outputs.size() != 1)
                return false;
            VellumcrestBackupJobRunReport report;
            report.ReportJobStart(harness.clock);
            for (std::uint32_t file = 0; file < version; ++file)
                report.ReportFileSuccess("file " + std::to_string(file), 0, harness.clock);
            report.ReportJobSuccess(harness.clock);
            ClearBuffer bytes;
            serialize_object_to_array(&report, bytes);
            // The end of data is set only if the append succeeded, and the rebuild counts as done
            // only if both did.
            return outputs.front()->AppendData(bytes.GetData(), bytes.GetSize(), true) &&
                   outputs.front()->SetEndOfData();
        };
        // Report times are taken from this clock when a callback runs, so they do not depend on
        // the machine's time.
        harness.clock.SetNow(1700000000);
    }

    // Answers one lookup from the record. An id without a record fails and leaves info as it was,
    // which is how a deleted or unreadable job is played.
    bool FillInfo(std::int64_t id, std::uint32_t flags, vellumcrest_object_info& info)
    {
        const auto found = jobs.find(id);
        if (found == jobs.end())
            return false;
        const JobRecord& job = found->second;
        // The caller may pass an info that was filled before; clearing it keeps old parts from
        // showing through when the flags ask for less.
        info.clear();
        info.presence_flags = flags;
        info.object_id = static_cast<std::uint64_t>(id);
        info.object_type = 3;
        info.timestamp = job.timestamp;
        info.is_locked = true;
        info.is_locked_locally = job.local;
        info.is_locked_remotely = !job.local;
        info.is_unsynchronized = job.unsynchronized;
        info.has_incomplete_version = job.unfinished_version != 0;
        info.is_uploading = job.uploading;
        if (job.unfinished_version != 0)
            info.current_version_id = job.unfinished_version;
        // Header, metadata and versions are filled only when their flag is set, so a caller that
        // does not ask for a part does not get it.
        if ((flags & vellumcrest_object_info::kHeaderObject) != 0) {
            auto header = std::make_unique<VellumcrestBackupJob>();
            header->Name = job.name;
            header->ScheduleKind = job.schedule;
            header->AbortEnabled = job.abort_enabled;
            header->AbortHours = job.abort_hours;
            info.header_object = std::move(header);
        }
        if ((flags & vellumcrest_object_info::kMetadataObject) != 0) {
            auto metadata = std::make_unique<VellumcrestBackupJobMetadata>();
            metadata->Folders = job.folders;
            metadata->Files = job.files;
            info.metadata_object = std::move(metadata);
        }
        if ((flags & vellumcrest_object_info::kVersions) != 0)
            for (const std::uint32_t number : job.versions) {
                auto version = new vellumcrest_object_version_info();
                version->version_id = number;
                info.versions.Add(version);
            }
        return true;
    }

    // An online session with the central interface started, the state
    // loaded and the pane shown.
    bool StartShown()
    {
        // The ids must be in the engine before the session starts. A record added to jobs
        // afterwards can be looked up but is not in this list until it is made again.
        ListJobsInEngine();
        if (!StartSession())
            return false;
        controller.SetActive(true);
        return controller.LoadStateObject();
    }
    // Replaces the whole list for kind 3, in ascending id order because the map is sorted by id.
    void ListJobsInEngine()
    {
        std::vector<std::int64_t>& ids = harness.engine.script.object_ids[3];
        ids.clear();
        for (const auto& [id, job] : jobs)
            ids.push_back(id);
    }
    // The job runs as far as the controller can tell.
    void MarkRunning(std::int64_t id)
    {
        // The id needs a record, since at() throws without one. Only the controller's state is
        // touched: no walk is registered and no file is asked for.
        auto header = std::make_unique<VellumcrestBackupJob>();
        header->Name = jobs.at(id).name;
        auto report = std::make_unique<VellumcrestBackupJobRunReport>();
        report->ReportJobStart(harness.clock);
        controller.GetStateObject().AddBackupJob(id, std::move(report), std::move(header), 0);
    }
    void Select(const std::vector<std::int64_t>& ids) { pane.ListView().SelectRows(ids); }
    // Job names in the order the list gives them, as std::string for easy comparison.
    std::vector<std::string> Listed() const
    {
        QStringList names;
        pane.ListView().GetJobNames(names);
        std::vector<std::string> listed;
        for (const QString& name : names)
            listed.push_back(name.toStdString());
        return listed;
    }
    QString LastStatus() const
    {
        return harness.frame.status_messages.empty() ? QString() : harness.frame.status_messages.back();
    }
    std::size_t Queued() const { return central->Pump().Queue().Count(); }
    // The index must be below Queued(), so tests assert the count first.
    const Action& QueuedAt(std::size_t index) const { return central->Pump().Queue().At(index); }
    // The texts of all prompts so far, in the order they were asked.
    std::vector<std::string> PromptTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& asked : harness.prompter.asked())
            texts.push_back(asked.text.toStdString());
        return texts;
    }

    std::map<std::int64_t, JobRecord> jobs{{11, {"Mail"}}, {12, {"Photos"}}};
    // Version numbers whose rebuild fails, whichever job they belong to.
    std::set<std::uint32_t> refused_versions;
    RecordingFilterTreeHost tree_host;
    FixedClientWindowProbe probe;
    RecordingMainWindow main_window;
    vc::shell::CHostTreeView tree{tree_host, probe, &main_window};
    vc::backup::BackupInterfaceArea area;
    RecordingBackupPaneHost pane_host{area};
    vc::backup::CBackupView pane;
    FakeBackupDocuments documents;
    // The wizard's answer, after it ran with the request (none: Finish).
    std::function<int(BackupJobWizardRequest&)> wizard;
    // Holds "new " or "edit " and the job's name as it was before the scripted wizard could change
    // it.
    std::vector<std::string> wizard_calls;
    std::vector<BackupReportRequest> shown_reports;
    // Declared last because its initializer uses the members above and the base's central
    // interface; being last, it is also destroyed before them.
    vc::backup::CBackupInterface controller{
        {harness.engine,
         *central,
         harness.frame,
         harness.prompter,
         harness.waits,
         harness.clock,
         documents,
         [this] { return &tree; },
         [this] { return &pane; },
         nullptr,
         {[this](BackupJobWizardRequest& request) {
              wizard_calls.push_back((request.new_job ? "new " : "edit ") + request.job->Name);
              return wizard ? wizard(request) : vc::shell::kResultFinish;
          },
          [this](BackupReportRequest& request) { shown_reports.push_back(std::move(request)); }}}};
};

} // namespace vc::test::backup_interface_fixture
