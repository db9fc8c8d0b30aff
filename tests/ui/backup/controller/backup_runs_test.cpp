// Backup runs: the one-minute check, the start of a run, its report's
// upload, its end with the last status, the abort at the time limit, a run
// going on across sessions, the take-up of a run nothing carries on, and
// what the walk leaves out (files that do not open, links, pipes, sockets)
// reported at the start.
#include "backup_interface_fixture.h"
#include "support/special_entries.h"
#include "support/ui/front_end_objects.h"
#include "support/ui/hard_to_compress_files.h"
#include "support/ui/refused_backup_sources.h"
#include "ui/backup/iterator/path_block.h"

#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/actions/action_queue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace vc::test::backup_runs_test {
namespace {

using backup_interface_fixture::BackupInterfaceFixture;

// Gives the type numbers of the queued actions, front first, so one comparison covers count, kind
// and order. In these tests 12 carries the job's start or end update, 16 makes a report version,
// 19 uploads into it, 18 rolls a version back and 21 fetches missing versions.
std::vector<std::int32_t> QueuedTypes(const BackupInterfaceFixture& f)
{
    std::vector<std::int32_t> types;
    for (std::size_t i = 0; i < f.Queued(); ++i)
        types.push_back(f.QueuedAt(i).type);
    return types;
}

// A folder of three small files.
struct ThreeFiles
{
    // A failed open is an EXPECT, since gtest's ASSERT macros return from the function and cannot
    // be used in a constructor.
    ThreeFiles()
    {
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            QFile file(root.filePath(QString::fromLatin1(name)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("content");
        }
    }
    std::string Path() const { return root.path().toStdString(); }

    // QTemporaryDir deletes the folder when it is destroyed, so the ThreeFiles object has to stay
    // in scope as long as the run may read its files.
    QTemporaryDir root;
};

// Each row makes the job due and changes one condition. A start shows in three places that must
// agree: an upload asked for, an update of type 12 queued, and the run present in the state
// object.
TEST(BackupRuns, TheCheckStartsDueLocalJobsAndDownloadsMissingVersionsFirst)
{
    const struct
    {
        const char* what;
        bool remote;
        bool unsynchronized;
        bool in_edit;
        // Ids of the jobs whose upload was asked for; an empty list means that the check started
        // no run.
        std::vector<std::int64_t> uploads;
        std::vector<std::int32_t> queued;
    } cases[] = {
        {"local and due", false, false, false, {11}, {12}},
        {"remote", true, false, false, {}, {}},
        {"versions missing", false, true, false, {}, {21}},
        {"in the wizard", false, false, true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupInterfaceFixture f;
        ThreeFiles files;
        f.jobs = {{11, {"Docs", VellumcrestBackupJob::kRunNow}}};
        f.jobs[11].local = !c.remote;
        f.jobs[11].unsynchronized = c.unsynchronized;
        f.jobs[11].folders = {files.Path()};
        ASSERT_TRUE(f.StartShown());
        // The check has to come while the job is being edited, so it is called from inside the
        // wizard's callback. Cancelling afterwards keeps the edit itself from adding anything to
        // the queue that is compared below.
        if (c.in_edit) {
            f.wizard = [&f](BackupJobWizardRequest&) {
                f.controller.MaintenanceCheck();
                return vc::shell::kResultCancel;
            };
            f.controller.EditJob(11);
        } else {
            f.controller.MaintenanceCheck();
        }
        EXPECT_EQ(f.documents.uploads, c.uploads);
        EXPECT_EQ(QueuedTypes(f), c.queued);
        // The run exists in the state exactly when an upload is expected, so a job held back must
        // leave no half-started run behind.
        EXPECT_EQ(f.controller.GetStateObject().HasBackupJob(11), !c.uploads.empty());
        if (!c.uploads.empty()) {
            ASSERT_EQ(f.documents.walks.size(), 1u);
            // One walk for the run, holding the three files of ThreeFiles.
            EXPECT_EQ(f.documents.walks.begin()->second->GetPathCount(), 3);
            EXPECT_EQ(f.QueuedAt(0).start_text, QStringLiteral("Setting backup job start time..."));
            const auto& header =
                dynamic_cast<const VellumcrestBackupJob&>(*f.QueuedAt(0).metadata_changes.at(0).header);
            // The test clock does not move by itself, so the start time can be compared for
            // equality.
            EXPECT_EQ(header.LastStartTime, f.harness.clock.Now());
            EXPECT_EQ(f.Listed(), std::vector<std::string>{"Docs"});
            // None of the three files has been reported yet, so the files column reads 0 of 3.
            EXPECT_EQ(f.pane.ListView().GetListCtrl().GetItemText(0, vc::backup::CBackupListView::kColFiles),
                      "0/3");
        }
    }
}

// Takes one run from start to end: every file succeeds, the report is queued as a new version, and
// the answer to its upload closes the run. The two rows differ only in whether the uploaded
// version can be read back; the status written at the end comes from that.
TEST(BackupRuns, TheReportIsUploadedAsAVersionAndTheEndWritesTheLastStatus)
{
    const struct
    {
        const char* what;
        bool refused;
        const char* status;
    } cases[] = {
        {"the report reads back", false, "Success"},
        {"the report does not read back", true, "Error: Unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupInterfaceFixture f;
        ThreeFiles files;
        f.jobs = {{11, {"Docs", VellumcrestBackupJob::kRunNow}}};
        f.jobs[11].folders = {files.Path()};
        ASSERT_TRUE(f.StartShown());
        f.controller.StartJob(11);
        ASSERT_TRUE(f.controller.GetStateObject().HasBackupJob(11));
        // Drops the start-time update, so that the report's actions are the first ones in the
        // queue.
        f.central->Pump().Queue().RemoveAll();
        for (const std::string& path : f.documents.walks.begin()->second->GetPaths())
            f.controller.ReportFileSuccess(11, path);

        f.controller.UploadRunReport(11, -1);
        // The version must come before the upload that fills it. Both carry the same owner id,
        // other than zero, which ties them together as one piece of work; the take-up test below
        // fails the pair through that id.
        ASSERT_EQ(QueuedTypes(f), (std::vector<std::int32_t>{16, 19}));
        EXPECT_EQ(f.QueuedAt(0).owner_id, f.QueuedAt(1).owner_id);
        EXPECT_NE(f.QueuedAt(0).owner_id, 0u);
        // The upload says it begins; the version made for it says nothing, so
        // the log has the line once.
        EXPECT_TRUE(f.QueuedAt(0).start_text.isEmpty());
        EXPECT_EQ(f.QueuedAt(1).start_text, QStringLiteral("Beginning backup report upload..."));
        EXPECT_EQ(f.QueuedAt(1).completion_text, QStringLiteral("Backup report upload complete"));
        // The run already counts as succeeded in the local report here, so the error status of the
        // second row can only come from reading the uploaded version back.
        EXPECT_TRUE(f.controller.GetStateObject().GetBackupReport(11)->GetRunSucceeded());
        f.central->Pump().Queue().RemoveAll();

        if (c.refused)
            f.refused_versions = {3};
        // Stands in for the server's answer to the upload: job 11, version 3. The same version
        // number is the one refused in the second row.
        Action uploaded;
        uploaded.object_ids = {11};
        uploaded.version_numbers = {3};
        // Moves the clock to a known value before the answer arrives, so the end time written can
        // be told from the start time.
        f.harness.clock.SetNow(1700003600);
        f.controller.ServerResponseUploadDequeue(uploaded);
        // The answer removes both the run and its walk, and what remains is the single update with
        // end time and status.
        EXPECT_FALSE(f.controller.GetStateObject().HasBackupJob(11));
        EXPECT_TRUE(f.documents.walks.empty());
        ASSERT_EQ(QueuedTypes(f), std::vector<std::int32_t>{12});
        EXPECT_EQ(f.QueuedAt(0).start_text, QStringLiteral("Setting backup job end time..."));
        const auto& header =
            dynamic_cast<const VellumcrestBackupJob&>(*f.QueuedAt(0).metadata_changes.at(0).header);
        EXPECT_EQ(header.LastEndTime, 1700003600);
        EXPECT_EQ(header.GetLastStatus(), c.status);
    }
}

// A run's report whose upload was cut off leaves the job's newest version
// unfinished, and no version can follow it: the report finishes it; when
// that was tried and nothing finished it, the version is rolled back and
// the report goes up anew on the roll-back's answer.
TEST(BackupRuns, AnUnfinishedReportVersionIsFinishedOrElseRolledBackAndSentAnew)
{
    // The job's unfinished_version steers UploadRunReport through four situations in turn: finish
    // version 4, roll it back, send anew once it is gone, and wait while an upload of version 5 is
    // under way.
    BackupInterfaceFixture f;
    ThreeFiles files;
    f.jobs = {{11, {"Docs", VellumcrestBackupJob::kRunNow}}};
    f.jobs[11].folders = {files.Path()};
    f.jobs[11].unfinished_version = 4;
    ASSERT_TRUE(f.StartShown());
    f.controller.StartJob(11);
    f.central->Pump().Queue().RemoveAll();

    f.controller.UploadRunReport(11, -1);
    // Only the upload is queued: version 4 already exists, so no action of type 16 goes ahead of
    // it.
    ASSERT_EQ(QueuedTypes(f), std::vector<std::int32_t>{19});
    {
        // The reference is kept in a block of its own that closes before the queue is emptied
        // below.
        const Action& finish = f.QueuedAt(0);
        EXPECT_EQ(finish.object_ids, std::vector<std::int64_t>{11});
        EXPECT_EQ(finish.version_numbers, std::vector<std::int32_t>{4});
        // The upload names the existing version 4 instead of waiting for one still to be made, and
        // it brings the report's data as its source stream.
        EXPECT_FALSE(finish.version_pending);
        EXPECT_TRUE(finish.version_flag);
        EXPECT_NE(finish.source_stream, nullptr);
        EXPECT_EQ(finish.start_text, QStringLiteral("Beginning backup report upload..."));
    }
    // The first call already ended the report. The next call finds it ended and version 4 still
    // unfinished, which is the case that leads to the roll-back.
    EXPECT_TRUE(f.controller.GetStateObject().GetBackupReport(11)->IsEnded());
    f.central->Pump().Queue().RemoveAll();

    // Taken up again with the version still unfinished: it is rolled back.
    f.controller.UploadRunReport(11, -1);
    ASSERT_EQ(QueuedTypes(f), std::vector<std::int32_t>{18});
    Action answered;
    // The answer must carry the owner id of the queued roll-back, so it is built before the queue
    // is emptied and that id is gone.
    answered.SetRollbackVersion(f.QueuedAt(0).owner_id, 3, 11, true, 4, nullptr);
    EXPECT_EQ(f.QueuedAt(0).version_numbers, std::vector<std::int32_t>{4});
    EXPECT_TRUE(f.QueuedAt(0).version_flag);
    f.central->Pump().Queue().RemoveAll();

    // Another roll-back of the job is no answer of the run's.
    Action other;
    // Same job, same version, different owner id: the id alone must decide whether the answer
    // belongs to this run.
    other.SetRollbackVersion(answered.owner_id + 1, 3, 11, true, 4, nullptr);
    // With the roll-back done the job has no unfinished version, so the matching answer leads to a
    // fresh pair of 16 and 19 instead of another 19 alone.
    f.jobs[11].unfinished_version = 0;
    f.controller.ServerResponseJobsChanged(other);
    EXPECT_EQ(f.Queued(), 0u);
    f.controller.ServerResponseJobsChanged(answered);
    EXPECT_EQ(QueuedTypes(f), (std::vector<std::int32_t>{16, 19}));
    f.central->Pump().Queue().RemoveAll();

    // While an upload of the unfinished version goes on, its end ends the run.
    f.jobs[11].unfinished_version = 5;
    // Sending again now would collide with the upload that is going on, so nothing is queued and
    // the run stays in the state until that upload's answer comes.
    f.jobs[11].uploading = true;
    f.controller.UploadRunReport(11, -1);
    EXPECT_EQ(f.Queued(), 0u);
    EXPECT_TRUE(f.controller.GetStateObject().HasBackupJob(11));
}

// Each maintenance check counts as one minute of the run, so a limit of 2 hours is reached at
// check 120. The file in hand is left alone, since its own outcome is still to come; only the
// files behind it get failure lines.
TEST(BackupRuns, AbortAfterTwoHoursFailsTheFilesAfterTheOneInHandOnce)
{
    BackupInterfaceFixture f;
    ThreeFiles files;
    f.jobs = {{11, {"Docs", VellumcrestBackupJob::kRunNow}}};
    f.jobs[11].folders = {files.Path()};
    f.jobs[11].abort_enabled = true;
    f.jobs[11].abort_hours = 2;
    ASSERT_TRUE(f.StartShown());
    f.controller.StartJob(11);
    VellumcrestFileIterator& walk = *f.documents.walks.begin()->second;
    // Puts the walk on index 0, which makes this the file in hand; indexes 1 and 2 are the ones
    // the abort has to fail.
    walk.AdvanceIndex(); // the first file is on its way
    const VellumcrestBackupJobRunReport& report = *f.controller.GetStateObject().GetBackupReport(11);
    // Runs checks 1 to 119, one short of the limit, and no file may have failed by then. The queue
    // is not emptied first, unlike in the take-up test, where two checks on an empty queue fail
    // the file in hand.
    for (int check = 1; check < 120; ++check)
        f.controller.MaintenanceCheck();
    EXPECT_EQ(report.GetFileReportCount(), 0);
    f.controller.MaintenanceCheck();
    EXPECT_EQ(f.controller.GetStateObject().GetElapsedMinutes(11), 120);
    ASSERT_EQ(report.GetFileReportCount(), 2);
    EXPECT_EQ(report.GetFileFailureReportCount(), 2);
    EXPECT_EQ(report.GetFileReport(0).status, VellumcrestBackupJobRunReport::FormatStatus(0, false));
    // The walk now stands on its last file, so nothing is left to send after the file in hand.
    EXPECT_EQ(walk.GetIndex(), 2);
    // A check past the limit must not fail the same two files again, nor ask for another upload.
    f.controller.MaintenanceCheck();
    EXPECT_EQ(report.GetFileReportCount(), 2);
    EXPECT_EQ(f.documents.uploads, std::vector<std::int64_t>{11});
}

TEST(BackupRuns, AWalkPastTheStoredLimitStartsNothingAndEndsTheRunAtOnce)
{
    BackupInterfaceFixture f;
    QTemporaryDir folder;
    HardToCompressFiles files(folder.path().toStdString());
    // Makes just enough files for the stored path list to go over kMaxStoredPathListLength, so the
    // run is turned down for the length of its list and not for any file in it.
    files.MakeFiles(files.CountsAround(kMaxStoredPathListLength, 0.005).over);
    f.jobs = {{11, {"Docs", VellumcrestBackupJob::kRunNow}}};
    f.jobs[11].folders = {folder.path().toStdString()};
    ASSERT_TRUE(f.StartShown());
    f.controller.MaintenanceCheck();
    EXPECT_FALSE(f.controller.GetStateObject().HasBackupJob(11));
    EXPECT_TRUE(f.documents.walks.empty());
    EXPECT_TRUE(f.documents.uploads.empty());
    // One update carries the start, the end and the error status together. With both times set the
    // job does not look like one that started and never ended.
    ASSERT_EQ(QueuedTypes(f), std::vector<std::int32_t>{12});
    const auto& header =
        dynamic_cast<const VellumcrestBackupJob&>(*f.QueuedAt(0).metadata_changes.at(0).header);
    EXPECT_EQ(header.GetLastStatus(), "Error: Unknown error");
    EXPECT_EQ(header.LastStartTime, f.harness.clock.Now());
    EXPECT_EQ(header.LastEndTime, f.harness.clock.Now());
}

// Hands the run's ended report back as the version the end rebuilds, ends
// the run and answers the last status it wrote.
std::string EndRun(BackupInterfaceFixture& f, std::int64_t id)
{
    f.controller.UploadRunReport(id, -1);
    const VellumcrestBackupJobRunReport uploaded = *f.controller.GetStateObject().GetBackupReport(id);
    // The script stays installed after this function returns, so it holds the report by value and
    // not by reference.
    f.harness.engine.script.reconstruct = [uploaded](std::int64_t, std::uint32_t, bool,
                                                     OutputStreamArray& outputs, auto, auto, auto, bool&) {
        // The captured report is const, while the serializer is given a pointer to an object it
        // may change, hence a second copy on each call.
        VellumcrestBackupJobRunReport copy = uploaded;
        ClearBuffer bytes;
        serialize_object_to_array(&copy, bytes);
        // Succeeds only for exactly one output that takes all the bytes and the end mark; any
        // other shape makes the rebuild fail and would show as a wrong last status.
        return outputs.size() == 1 && outputs.front()->AppendData(bytes.GetData(), bytes.GetSize(), true) &&
               outputs.front()->SetEndOfData();
    };
    // Removes the report's own actions, so that after the answer the queue holds nothing but the
    // end update.
    f.central->Pump().Queue().RemoveAll();
    Action answered;
    answered.object_ids = {id};
    answered.version_numbers = {1};
    f.controller.ServerResponseUploadDequeue(answered);
    // The function returns a string, so it cannot use ASSERT. This text matches none of the
    // expected statuses, so the caller's comparison fails with a readable message instead of
    // reading past the queue.
    if (f.Queued() != 1 || f.QueuedAt(0).metadata_changes.empty())
        return "no end written";
    return dynamic_cast<const VellumcrestBackupJob&>(*f.QueuedAt(0).metadata_changes.at(0).header)
        .GetLastStatus();
}

// Each row has exactly one source that cannot be read. It gets its line when the run starts,
// before any upload is answered, and the last status then depends on whether any other file
// succeeded: none gives "All files failed", two give "Some files failed".
TEST(BackupRuns, FilesLeftOutAtTheStartAreReportedAndDecideTheLastStatus)
{
    // Set up once before the rows, so files named locked.txt refuse to open throughout. Only the
    // second row lists such a file.
    const RefusedBackupSources refused({"locked.txt"});
    const struct
    {
        const char* what;
        const char* bad_file; // beside two good ones; null: no good ones, an empty folder
        std::uint32_t code;
        const char* status;
    } cases[] = {
        {"an empty folder and a missing file", nullptr, 2, "Error: All files failed"},
        {"a file refusing access", "locked.txt", 1, "Error: Some files failed"},
        {"a missing file", "gone.txt", 2, "Error: Some files failed"},
        {"a pipe", "pipe", 3, "Error: Some files failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupInterfaceFixture f;
        QTemporaryDir root;
        const auto path = [&root](const char* name) {
            return root.filePath(QString::fromLatin1(name)).toStdString();
        };
        f.jobs = {{11, {"Docs", VellumcrestBackupJob::kRunNow}}};
        // Here the folder adds no file and the named file is missing, so the walk is empty and the
        // one failure is the whole run.
        if (c.bad_file == nullptr) {
            ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("empty")));
            f.jobs[11].folders = {path("empty")};
            f.jobs[11].files = {path("gone.txt")};
        } else {
            for (const char* name : {"a.txt", "b.txt", "locked.txt"}) {
                QFile file(QString::fromStdString(path(name)));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("content");
            }
            ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
            // The job names its files singly, so the pipe and locked.txt lying in the same folder
            // count only when a row asks for them. The bad one stands between the good ones to
            // show that the walk goes on after it.
            f.jobs[11].files = {path("a.txt"), path(c.bad_file), path("b.txt")};
        }
        ASSERT_TRUE(f.StartShown());
        f.controller.StartJob(11);
        ASSERT_TRUE(f.controller.GetStateObject().HasBackupJob(11));
        const VellumcrestBackupJobRunReport& report = *f.controller.GetStateObject().GetBackupReport(11);
        ASSERT_EQ(report.GetFileReportCount(), 1);
        EXPECT_EQ(report.GetFileReport(0).name, c.bad_file == nullptr ? path("gone.txt") : path(c.bad_file));
        EXPECT_EQ(report.GetFileReport(0).status, VellumcrestBackupJobRunReport::FormatStatus(c.code, false));
        // Only paths in the walk are reported as successes; the file left out is not among them.
        // In the first row this loop does nothing.
        for (const std::string& listed : f.documents.walks.begin()->second->GetPaths())
            f.controller.ReportFileSuccess(11, listed);
        EXPECT_EQ(EndRun(f, 11), c.status);
    }
}

// Links, pipes and sockets in a job's folder are not uploaded: each gets a
// report line "Error: File access failed" at the start, and the last status
// says files failed, while the regular files beside them go up.
TEST(BackupRuns, EntriesThatAreNeitherFileNorFolderAreReportedAndTheRunIsNoSuccess)
{
    // Tries each kind of special entry beside two regular files and alone in the folder, which
    // separates the two failure statuses.
    for (const bool with_files : {true, false}) {
        for (const SpecialEntry entry : kEverySpecialEntry) {
            SCOPED_TRACE(std::string(SpecialEntryName(entry)) + (with_files ? " beside files" : " alone"));
            BackupInterfaceFixture f;
            QTemporaryDir root;
            const std::filesystem::path folder = root.filePath(QStringLiteral("job")).toStdString();
            // The link's target lies outside the job's folder, so it could get into the walk only
            // if a link were followed.
            const std::filesystem::path elsewhere = root.filePath(QStringLiteral("elsewhere")).toStdString();
            std::filesystem::create_directories(folder);
            std::filesystem::create_directories(elsewhere);
            // The stream is a temporary and closes at the end of the statement, so the content is
            // on disk before the run starts.
            std::ofstream(elsewhere / "target.txt") << "target";
            std::vector<std::string> files;
            if (with_files)
                for (const char* name : {"a.txt", "b.txt"}) {
                    std::ofstream(folder / name) << "content";
                    files.push_back((folder / name).string());
                }
            const std::filesystem::path special = folder / "special";
            ASSERT_TRUE(MakeSpecialEntry(entry, special, elsewhere / "target.txt", elsewhere));
            f.jobs = {{11, {"Docs", VellumcrestBackupJob::kRunNow}}};
            f.jobs[11].folders = {folder.string()};
            ASSERT_TRUE(f.StartShown());
            f.controller.StartJob(11);
            ASSERT_TRUE(f.controller.GetStateObject().HasBackupJob(11));
            const VellumcrestBackupJobRunReport& report = *f.controller.GetStateObject().GetBackupReport(11);
            ASSERT_EQ(report.GetFileReportCount(), 1);
            EXPECT_EQ(report.GetFileReport(0).name, special.string());
            EXPECT_EQ(report.GetFileReport(0).status, "Error: File access failed");
            std::vector<std::string> listed = f.documents.walks.begin()->second->GetPaths();
            // Directory order is not fixed, so the walk's paths are sorted before they are
            // compared with a.txt, b.txt.
            std::sort(listed.begin(), listed.end());
            // The special entry must be absent here: it is reported once above and must not be
            // sent as well.
            EXPECT_EQ(listed, files);
            for (const std::string& path : listed)
                f.controller.ReportFileSuccess(11, path);
            EXPECT_EQ(EndRun(f, 11), with_files ? "Error: Some files failed" : "Error: All files failed");
        }
    }
}

// The job stays due during the first check, which queues only the download. Once the versions are
// there, the next check starts the run without any further call from outside.
TEST(BackupRuns, MissingReportVersionsComeFirstAndALaterCheckStartsTheRun)
{
    BackupInterfaceFixture f;
    ThreeFiles files;
    f.jobs = {{11, {"Docs", VellumcrestBackupJob::kRunNow}}};
    f.jobs[11].folders = {files.Path()};
    f.jobs[11].unsynchronized = true;
    ASSERT_TRUE(f.StartShown());
    f.controller.MaintenanceCheck();
    EXPECT_EQ(QueuedTypes(f), std::vector<std::int32_t>{21});
    EXPECT_FALSE(f.controller.GetStateObject().HasBackupJob(11));
    // Plays the download's completion: its action leaves the queue and the job no longer lacks
    // versions.
    f.central->Pump().Queue().RemoveAll();
    f.jobs[11].unsynchronized = false;
    f.controller.MaintenanceCheck();
    EXPECT_TRUE(f.controller.GetStateObject().HasBackupJob(11));
    EXPECT_EQ(f.documents.uploads, std::vector<std::int64_t>{11});
}

// The end time reaches the job only when the office answers its update; a
// check in between must not take the job for one that never ended.
TEST(BackupRuns, AJobWhoseEndTimeIsStillOnItsWayDoesNotRunAgain)
{
    BackupInterfaceFixture f;
    ThreeFiles files;
    f.jobs = {{11, {"Docs", VellumcrestBackupJob::kRunNow}}};
    f.jobs[11].folders = {files.Path()};
    ASSERT_TRUE(f.StartShown());
    f.controller.MaintenanceCheck();
    ASSERT_EQ(f.documents.uploads, std::vector<std::int64_t>{11});
    for (const std::string& path : f.documents.walks.begin()->second->GetPaths())
        f.controller.ReportFileSuccess(11, path);
    ASSERT_EQ(EndRun(f, 11), "Success");
    ASSERT_FALSE(f.controller.GetStateObject().HasBackupJob(11));

    f.controller.MaintenanceCheck();
    EXPECT_FALSE(f.controller.GetStateObject().HasBackupJob(11))
        << "started again before its end was written";
    // Still the one upload from the first start.
    EXPECT_EQ(f.documents.uploads, std::vector<std::int64_t>{11});

    // Here the job's record never takes the end time: once nothing of it is
    // on its way, the check reads it as due again.
    f.central->Pump().Queue().RemoveAll();
    f.controller.MaintenanceCheck();
    EXPECT_TRUE(f.controller.GetStateObject().HasBackupJob(11));
}

// Sends the state through its serialized bytes, so whatever is not written out is lost at the
// reload: the run, its minutes, the id of its walk and its file lines must all come back.
TEST(BackupRuns, ARunOpenAtTheSessionsEndGoesOnAfterTheNextLoginWithItsMinutes)
{
    BackupInterfaceFixture f;
    ThreeFiles files;
    f.jobs = {{11, {"Docs", VellumcrestBackupJob::kRunNow}}};
    f.jobs[11].folders = {files.Path()};
    std::vector<std::uint8_t> stored;
    f.harness.engine.script.store_local_state = [&stored](vellumcrest_serialized_object& state,
                                                          ConstructorInputStream*, bool&) {
        stored = vc::test::write_front_end_object(state);
        return true;
    };
    f.harness.engine.script.load_local_state =
        [&stored](std::unique_ptr<vellumcrest_serialized_object>& state, OutputStream*) {
            state = vc::test::read_front_end_object<CBackupState>(stored);
            return true;
        };
    ASSERT_TRUE(f.StartShown());
    f.controller.StartJob(11);
    // A copy of the paths, used again after the controller has been stopped and has loaded its
    // state.
    const std::vector<std::string> paths = f.documents.walks.begin()->second->GetPaths();
    f.controller.ReportFileSuccess(11, paths[0]);
    // Three checks make three minutes, the number expected after the reload.
    for (int check = 0; check < 3; ++check)
        f.controller.MaintenanceCheck();
    // The state is stored before the stop, and the load below reads exactly these bytes.
    f.controller.StoreState(); // as the session ends
    f.controller.Stop();

    ASSERT_TRUE(f.controller.LoadStateObject());
    // Taken only after the load, so that it refers to the state just read back.
    CBackupState& state = f.controller.GetStateObject();
    ASSERT_TRUE(state.HasBackupJob(11));
    EXPECT_EQ(state.GetElapsedMinutes(11), 3);
    // The restored run must point to the same walk by its id, or the remaining files could not be
    // found.
    EXPECT_EQ(state.GetBackupIteratorID(11), f.documents.walks.begin()->first);
    EXPECT_EQ(state.GetBackupReport(11)->GetFileReportCount(), 1);
    f.central->Pump().Queue().RemoveAll();
    f.controller.MaintenanceCheck();
    // Counting goes on from the stored 3 and does not begin again at 0, so the time limit spans
    // sessions.
    EXPECT_EQ(state.GetElapsedMinutes(11), 4);
    EXPECT_TRUE(f.Queued() == 0) << "the check started the running job again";
    f.controller.ReportFileSuccess(11, paths[1]);
    f.controller.ReportFileSuccess(11, paths[2]);
    EXPECT_EQ(EndRun(f, 11), "Success");
}

// A run is stuck when neither the queue, the action in flight nor the transfers hold anything of
// it. One such check may fall between two steps, so only the second in a row acts: it sends the
// report anew, or fails the file in hand and asks for the next upload.
TEST(BackupRuns, TheSecondCheckInARowThatFindsNothingOfARunTakesItUp)
{
    enum class Setup {
        ReportDropped,
        ReportRefused,
        ReportQueued,
        FileDropped,
        FileDroppedAlreadyReported,
        FileTransferring,
        FileInFlight,
        FileDroppedDuringLogin,
    };
    const struct
    {
        const char* what;
        Setup setup;
        // After the second check.
        std::vector<std::int32_t> queued;
        // Counts the upload asked for at the start, so 1 means that nothing more was requested and
        // 2 that the run was moved on.
        std::size_t uploads;
        std::vector<std::string> lines; // the report's file lines: status texts
    } cases[] = {
        {"the report's Create version failed",
         Setup::ReportDropped,
         {16, 19},
         1,
         {"Success", "Success", "Success"}},
        {"the queue refused the report",
         Setup::ReportRefused,
         {16, 19},
         1,
         {"Success", "Success", "Success"}},
        {"the report's upload waits in the queue",
         Setup::ReportQueued,
         {16, 19},
         1,
         {"Success", "Success", "Success"}},
        {"a file's request failed",
         Setup::FileDropped,
         {},
         2,
         {VellumcrestBackupJobRunReport::FormatStatus(0, false)}},
        {"the failed file had its line already",
         Setup::FileDroppedAlreadyReported,
         {},
         2,
         {VellumcrestBackupJobRunReport::FormatStatus(2, false)}},
        {"a slow upload of the file", Setup::FileTransferring, {}, 1, {}},
        {"the file's request in flight", Setup::FileInFlight, {}, 1, {}},
        {"the login-time checks still going", Setup::FileDroppedDuringLogin, {}, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupInterfaceFixture f;
        ThreeFiles files;
        f.jobs = {{11, {"Docs", VellumcrestBackupJob::kRunNow}}};
        f.jobs[11].folders = {files.Path()};
        ASSERT_TRUE(f.StartShown());
        // While the login-time checks are still going the run must be left alone, even with
        // nothing of it queued.
        f.harness.frame.login_checks_done = c.setup != Setup::FileDroppedDuringLogin;
        f.controller.StartJob(11);
        ASSERT_EQ(f.documents.uploads.size(), 1u);
        // The start update also belongs to the job, so it is removed to leave the run with nothing
        // on its way.
        f.central->Pump().Queue().RemoveAll();
        vc::shell::ActionPump& pump = f.central->Pump();
        VellumcrestFileIterator& walk = *f.documents.walks.begin()->second;
        // An action of type 19 marked with the job's id, which is how a file's upload is
        // recognized as part of this run.
        const auto file_record = [] {
            auto action = std::make_unique<Action>();
            action->type = 19;
            action->SetBackupJobID(11);
            return action;
        };
        switch (c.setup) {
        case Setup::ReportDropped:
        case Setup::ReportRefused:
        case Setup::ReportQueued:
            for (const std::string& path : walk.GetPaths()) {
                walk.AdvanceIndex();
                f.controller.ReportFileSuccess(11, path);
            }
            // One step beyond the last file: the walk is finished and only the report remains to
            // be sent.
            walk.AdvanceIndex();
            // Refuses the report's version only during the call below. The rule is lifted right
            // after it, since otherwise the take-up could not queue the report either.
            if (c.setup == Setup::ReportRefused)
                pump.SetAdmissionRule([](const Action& action) { return action.type != 16; });
            f.controller.UploadRunReport(11, -1);
            pump.SetAdmissionRule({});
            // Fails the version and the upload that shares its owner id, leaving the queue empty
            // as after a failed request.
            if (c.setup == Setup::ReportDropped)
                pump.OwnerFailed(f.QueuedAt(0).owner_id);
            break;
        // The file in hand already has a line with code 2. The take-up must move on to the next
        // file without adding a second line for this one.
        case Setup::FileDroppedAlreadyReported:
            walk.AdvanceIndex();
            f.controller.ReportFileFailure(11, walk.GetCurrentFileUntranslatedPath(), 2);
            break;
        case Setup::FileTransferring:
            walk.AdvanceIndex();
            // Puts the upload among the running transfers while the queue is empty, so looking at
            // the queue alone would wrongly take the run up.
            pump.Transfers()[5] = file_record();
            break;
        case Setup::FileInFlight:
            walk.AdvanceIndex();
            // The same for an action already taken from the queue and waiting for its answer.
            pump.Queue().SetCurrentAction(file_record());
            break;
        case Setup::FileDropped:
        case Setup::FileDroppedDuringLogin:
            walk.AdvanceIndex();
            break;
        }
        // Taken after the setup, because the setups leave different queues; the first check must
        // change neither this nor the report.
        const std::vector<std::int32_t> before = QueuedTypes(f);
        const int lines_before = f.controller.GetStateObject().GetBackupReport(11)->GetFileReportCount();

        f.controller.MaintenanceCheck();
        EXPECT_EQ(QueuedTypes(f), before) << "one check alone took the run up";
        EXPECT_EQ(f.documents.uploads.size(), 1u);
        EXPECT_EQ(f.controller.GetStateObject().GetBackupReport(11)->GetFileReportCount(), lines_before);

        f.controller.MaintenanceCheck();
        EXPECT_EQ(QueuedTypes(f), c.queued);
        EXPECT_EQ(f.documents.uploads.size(), c.uploads);
        const VellumcrestBackupJobRunReport& report = *f.controller.GetStateObject().GetBackupReport(11);
        std::vector<std::string> lines;
        for (int line = 0; line < report.GetFileReportCount(); ++line)
            lines.push_back(report.GetFileReport(line).status);
        EXPECT_EQ(lines, c.lines);
        // In the two rows where the run moves on, the single line must name the first file, the
        // one that was in hand.
        if (c.uploads == 2)
            EXPECT_EQ(report.GetFileReport(0).name, walk.GetPaths().front());
    }
}

// The first, third and fourth stores happen without waiting for the clock, while file lines wait
// until 1000 ticks have passed since the last store. The list grows by one entry per store, so
// both the number and the moment of each can be checked.
TEST(BackupRuns, FileLinesAreStoredAtMostOnceASecondAndTheStartAbortAndEndAlways)
{
    BackupInterfaceFixture f;
    ThreeFiles files;
    f.jobs = {{11, {"Docs", VellumcrestBackupJob::kRunNow}}};
    f.jobs[11].folders = {files.Path()};
    // The file lines of each stored state's run.
    std::vector<int> stored;
    f.harness.engine.script.store_local_state = [&stored](vellumcrest_serialized_object& state,
                                                          ConstructorInputStream*, bool&) {
        const auto& backup = dynamic_cast<const CBackupState&>(state);
        // An entry of -1 would mean a state stored without the run, which keeps it apart from a
        // run with 0 lines.
        stored.push_back(backup.HasBackupJob(11) ? backup.GetBackupReport(11)->GetFileReportCount() : -1);
        return true;
    };
    ASSERT_TRUE(f.StartShown());
    f.controller.StartJob(11);
    EXPECT_EQ(stored, std::vector<int>{0});
    VellumcrestFileIterator& walk = *f.documents.walks.begin()->second;
    walk.AdvanceIndex();
    f.controller.ReportFileSuccess(11, walk.GetCurrentFileUntranslatedPath());
    // At 999 the line is held back; one more tick makes the full second and the store goes through
    // with 1 line.
    f.harness.clock.Advance(999);
    f.area.StoreRunProgress();
    EXPECT_EQ(stored, std::vector<int>{0}) << "stored within a second of the last store";
    f.harness.clock.Advance(1);
    f.area.StoreRunProgress();
    EXPECT_EQ(stored, (std::vector<int>{0, 1}));
    f.controller.AbortJob(11);
    // One success plus the two files failed by the abort give 3 lines.
    EXPECT_EQ(stored, (std::vector<int>{0, 1, 3}));
    f.controller.UploadRunReport(11, -1);
    // Ending the report adds no file line but is stored all the same, with the clock unmoved since
    // the last store.
    EXPECT_EQ(stored, (std::vector<int>{0, 1, 3, 3}));
    f.area.StoreState(); // the session's end
    EXPECT_EQ(stored.size(), 5u);
}

} // namespace
} // namespace vc::test::backup_runs_test
