// Backup runs: the one-minute check, the start of a run, its report's
// upload, its end with the last status, and the abort at the time limit.
#include "backup_interface_fixture.h"
#include "support/ui/hard_to_compress_files.h"
#include "ui/backup/iterator/path_block.h"

#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/actions/action_queue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vc::test::backup_runs_test {
namespace {

using backup_interface_fixture::BackupInterfaceFixture;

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
    ThreeFiles()
    {
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            QFile file(root.filePath(QString::fromLatin1(name)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("content");
        }
    }
    std::string Path() const { return root.path().toStdString(); }

    QTemporaryDir root;
};

TEST(BackupRuns, TheCheckStartsDueLocalJobsAndDownloadsMissingVersionsFirst)
{
    const struct
    {
        const char* what;
        bool remote;
        bool unsynchronized;
        bool in_edit;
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
        EXPECT_EQ(f.controller.GetStateObject().HasBackupJob(11), !c.uploads.empty());
        if (!c.uploads.empty()) {
            ASSERT_EQ(f.documents.walks.size(), 1u);
            EXPECT_EQ(f.documents.walks.begin()->second->GetPathCount(), 3);
            EXPECT_EQ(f.QueuedAt(0).start_text, QStringLiteral("Setting backup job start time..."));
            const auto& header =
                dynamic_cast<const VellumcrestBackupJob&>(*f.QueuedAt(0).metadata_changes.at(0).header);
            EXPECT_EQ(header.LastStartTime, f.harness.clock.Now());
            EXPECT_EQ(f.Listed(), std::vector<std::string>{"Docs"});
            EXPECT_EQ(f.pane.ListView().GetListCtrl().GetItemText(0, vc::backup::CBackupListView::kColFiles),
                      "0/3");
        }
    }
}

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
        f.central->Pump().Queue().RemoveAll();
        for (const std::string& path : f.documents.walks.begin()->second->GetPaths())
            f.controller.ReportFileSuccess(11, path);

        f.controller.UploadRunReport(11, -1);
        ASSERT_EQ(QueuedTypes(f), (std::vector<std::int32_t>{16, 19}));
        EXPECT_EQ(f.QueuedAt(0).owner_id, f.QueuedAt(1).owner_id);
        EXPECT_NE(f.QueuedAt(0).owner_id, 0u);
        EXPECT_EQ(f.QueuedAt(1).completion_text, QStringLiteral("Backup report upload complete"));
        EXPECT_TRUE(f.controller.GetStateObject().GetBackupReport(11)->GetRunSucceeded());
        f.central->Pump().Queue().RemoveAll();

        if (c.refused)
            f.refused_versions = {3};
        Action uploaded;
        uploaded.object_ids = {11};
        uploaded.version_numbers = {3};
        f.harness.clock.SetNow(1700003600);
        f.controller.ServerResponseUploadDequeue(uploaded);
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
    walk.AdvanceIndex(); // the first file is on its way
    const VellumcrestBackupJobRunReport& report = *f.controller.GetStateObject().GetBackupReport(11);
    for (int check = 1; check < 120; ++check)
        f.controller.MaintenanceCheck();
    EXPECT_EQ(report.GetFileReportCount(), 0);
    f.controller.MaintenanceCheck();
    EXPECT_EQ(f.controller.GetStateObject().GetElapsedMinutes(11), 120);
    ASSERT_EQ(report.GetFileReportCount(), 2);
    EXPECT_EQ(report.GetFileFailureReportCount(), 2);
    EXPECT_EQ(report.GetFileReport(0).status, VellumcrestBackupJobRunReport::FormatStatus(0, false));
    EXPECT_EQ(walk.GetIndex(), 2);
    f.controller.MaintenanceCheck();
    EXPECT_EQ(report.GetFileReportCount(), 2);
    EXPECT_EQ(f.documents.uploads, std::vector<std::int64_t>{11});
}

TEST(BackupRuns, AWalkPastTheStoredLimitStartsNothingAndEndsTheRunAtOnce)
{
    BackupInterfaceFixture f;
    QTemporaryDir folder;
    HardToCompressFiles files(folder.path().toStdString());
    files.MakeFiles(files.CountsAround(kMaxStoredPathListLength, 0.005).over);
    f.jobs = {{11, {"Docs", VellumcrestBackupJob::kRunNow}}};
    f.jobs[11].folders = {folder.path().toStdString()};
    ASSERT_TRUE(f.StartShown());
    f.controller.MaintenanceCheck();
    EXPECT_FALSE(f.controller.GetStateObject().HasBackupJob(11));
    EXPECT_TRUE(f.documents.walks.empty());
    EXPECT_TRUE(f.documents.uploads.empty());
    ASSERT_EQ(QueuedTypes(f), std::vector<std::int32_t>{12});
    const auto& header =
        dynamic_cast<const VellumcrestBackupJob&>(*f.QueuedAt(0).metadata_changes.at(0).header);
    EXPECT_EQ(header.GetLastStatus(), "Error: Unknown error");
    EXPECT_EQ(header.LastStartTime, f.harness.clock.Now());
    EXPECT_EQ(header.LastEndTime, f.harness.clock.Now());
}

} // namespace
} // namespace vc::test::backup_runs_test
