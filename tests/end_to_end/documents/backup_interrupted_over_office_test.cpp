// Backup runs cut off over the stand-in office, each followed by the job's
// next run: a file that shrinks while its new version uploads; an upload
// whose connection is lost, or a version made when the program ended before
// its upload, with the resume declined at the next login; and a report
// whose version was made when the program ended before its upload. Each
// leaves a version unfinished, which no new version can follow; the run or
// the next one finishes it or reports the file, and every file either comes
// back equal to the disk or has a report line that says why not. The job
// runs as the program runs it: a daily job made in the wizard, started and
// taken up by the one-minute check on a test clock.
#include "documents_over_office.h"

#include "server/session/office_faults.h"
#include "support/generated_content.h"
#include "support/office_versions.h"
#include "support/ui/manual_clock.h"
#include "support/ui/modal_script.h"
#include "ui/backup/dialogs/backup_job_wiz_dlg.h"
#include "ui/backup/dialogs/backup_job_wiz_page_files.h"
#include "ui/backup/dialogs/backup_job_wiz_page_schedule.h"
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/jobs/backup_job_run_report.h"
#include "ui/components/shell_tree/shell_tree_ctrl.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/actions/action_pump.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace vc::test::backup_interrupted_over_office_test {
namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;
const QString kResumeUploads =
    QStringLiteral("Do you wish to resume your uploads from the previous session?");
const QString kDisconnected = QStringLiteral("Disconnected from Vellumcrest server.");
const std::string kSuccess = "Success";

// How the second run's first version upload is cut off.
enum class Cut {
    // The office stores its first chunk and closes instead of answering.
    LostConnection,
    // The program ends once the version is made, before its upload is sent.
    EndBeforeUpload,
};

class InterruptedBackupOverOffice : public DocumentsOverOffice
{
protected:
    using Lines = std::map<std::string, std::string>;

    void SetUp() override
    {
        DocumentsOverOffice::SetUp();
        // An hour back: the daily job made now is not due before the test
        // moves the clock, whenever the window's own minute timer fires.
        now_ = QDateTime::currentSecsSinceEpoch() - 60 * 60;
        clock_.SetNow(now_);
        // Each larger than an upload chunk.
        files_ = {{"Ledger.bin", GeneratedContent(400 * 1024, 1)},
                  {"Minutes.bin", GeneratedContent(300 * 1024, 2)}};
        for (const auto& [name, content] : files_)
            WriteFile(name, content);
    }

    QString Folder() const { return QString::fromStdString(data_.path().string()) + "/disk"; }
    QString PathOf(const std::string& name) const { return Folder() + "/" + QString::fromStdString(name); }

    void WriteFile(const std::string& name, const QByteArray& content)
    {
        ASSERT_TRUE(QDir().mkpath(Folder()));
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
        files_[name] = content;
    }

    std::unique_ptr<UserWindow> OpenAlice() { return OpenWindow("alice", nullptr, -1, &clock_); }

    // The window ends without a disconnect (its session was cut), and the
    // next login answers the resume question, when one is given.
    std::unique_ptr<UserWindow> ReopenAlice(std::unique_ptr<UserWindow>& alice,
                                            std::optional<PromptAnswer> resume)
    {
        alice->app.ExitInstance(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        alice.reset();
        auto reopened = std::make_unique<UserWindow>("alice", nullptr, &clock_);
        EXPECT_TRUE(reopened->app.InitInstance());
        if (resume)
            reopened->prompter.Answer(*resume);
        ModalScript script;
        EXPECT_TRUE(LoginThroughWindow(reopened->app, script, "alice"));
        EXPECT_TRUE(script.finished());
        return reopened;
    }

    // A daily job over the folder, made in the wizard.
    std::int64_t CreateDailyJob(UserWindow& alice)
    {
        const QString parent = QFileInfo(Folder()).path();
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - New Backup Job"))
            .Run([&](QWidget* modal) {
                CShellTreeCtrl& tree = qobject_cast<CBackupJobWizDlg*>(modal)->FilesPage()->Tree();
                tree.InitRoot(parent, parent);
                tree.SetCheckedItems({Folder()}, {});
            })
            .Press(QStringLiteral("Next >"))
            .Run([](QWidget* modal) {
                CBackupJobWizPageSchedule& schedule = *qobject_cast<CBackupJobWizDlg*>(modal)->SchedulePage();
                schedule.NameEdit().setText(QStringLiteral("Office files"));
                schedule.KindButton(VellumcrestBackupJob::kDaily).click();
            })
            .Press(QStringLiteral("Finish"));
        alice.wiring().BackupInterface().OnCreateJob();
        EXPECT_TRUE(script.finished());
        std::vector<std::int64_t> ids;
        WaitUntil([&] { return alice.client().get_object_ids(3, ids) && !ids.empty(); }, kDocumentWait);
        EXPECT_EQ(ids.size(), 1u);
        EXPECT_TRUE(Settles(alice.app));
        return ids.empty() ? 0 : ids.front();
    }

    static VellumcrestBackupJob JobHeader(UserWindow& window, std::int64_t job)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(job, vellumcrest_object_info::kHeaderObject, info))
            return {};
        const auto* header = dynamic_cast<const VellumcrestBackupJob*>(info.get_header_object());
        return header != nullptr ? *header : VellumcrestBackupJob();
    }

    static bool IsRunning(UserWindow& window, std::int64_t job)
    {
        std::int64_t walk = 0;
        return window.wiring().BackupInterface().GetBackupIteratorID(job, walk);
    }

    // Two days on a daily moment has passed: the check starts the run.
    void StartNextRun(UserWindow& alice)
    {
        now_ += 2 * kDay;
        clock_.SetNow(now_);
        alice.wiring().Background().OnTimer(app::MainFrameBackground::kMaintenanceTimer);
    }

    // Two checks in a row that find nothing of the run take it up.
    static void CheckTwice(UserWindow& alice)
    {
        ASSERT_TRUE(Settles(alice.app));
        for (int check = 0; check < 2; ++check)
            alice.wiring().Background().OnTimer(app::MainFrameBackground::kMaintenanceTimer);
    }

    // The run has ended and written its end time; false when it did not.
    bool RunEnds(UserWindow& alice, std::int64_t job)
    {
        return WaitUntil([&] { return !IsRunning(alice, job) && JobHeader(alice, job).LastEndTime == now_; },
                         kDocumentWait * 4) &&
               Settles(alice.app);
    }

    // The report of the job's newest run: each file's name and status.
    static Lines NewestReport(UserWindow& alice, std::int64_t job)
    {
        vellumcrest_object_info info;
        EXPECT_TRUE(alice.client().get_object_info(job, vellumcrest_object_info::kVersionSummary, info));
        const std::unique_ptr<VellumcrestBackupJobRunReport> report =
            alice.wiring().BackupInterface().GetBackupReport(job, info.last_complete_version_id);
        EXPECT_NE(report, nullptr) << "the newest report does not rebuild";
        Lines lines;
        for (int i = 0; report != nullptr && i < report->GetFileReportCount(); ++i) {
            const VellumcrestBackupJobRunReport::FileReport line = report->GetFileReport(i);
            lines[QFileInfo(QString::fromStdString(line.name)).fileName().toStdString()] = line.status;
        }
        return lines;
    }

    Lines AllSucceeded() const
    {
        Lines lines;
        for (const auto& [name, content] : files_)
            lines[name] = kSuccess;
        return lines;
    }

    struct Versions
    {
        std::uint32_t last_complete = 0;
        bool incomplete = false;
        bool uploading = false;
    };
    static Versions VersionsOf(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info))
            return {};
        return {info.last_complete_version_id, info.has_incomplete_version, info.is_uploading};
    }

    // Her next session's office stores the first chunk of an upload and
    // closes instead of answering; the session's end is acknowledged.
    void CutNextSession(std::unique_ptr<UserWindow>& alice)
    {
        CloseWindow(alice);
        office_->set_fault(office::office_fault::lost_upload_answer);
        alice = OpenAlice();
        alice->prompter.Answer(PromptAnswer::Ok);
    }

    // The job is made and its first run stores every file.
    std::int64_t FirstRun(UserWindow& alice)
    {
        const std::int64_t job = CreateDailyJob(alice);
        StartNextRun(alice);
        EXPECT_TRUE(RunEnds(alice, job));
        EXPECT_EQ(JobHeader(alice, job).GetLastStatus(), kSuccess);
        EXPECT_EQ(NewestReport(alice, job), AllSucceeded());
        for (const auto& [name, content] : files_)
            documents_[name] = FindDocument(alice, name);
        return job;
    }

    // Every file that the newest run stored comes back equal to the disk.
    void ExpectRestoredEqual(UserWindow& alice, const Lines& lines)
    {
        for (const auto& [name, status] : lines) {
            SCOPED_TRACE(name);
            if (status == kSuccess)
                EXPECT_EQ(RestoredNewest(alice, documents_.at(name)), files_.at(name));
        }
    }

    // The second run's first version upload is cut off, the next login
    // declines its resume, the checks take the run up, and the next run
    // finishes the version from the file.
    void ResumeDeclinedThenTheNextRunFinishesTheVersion(Cut how);

    // The second run's first version upload is cut off as `how` says, the
    // next login declines its resume and the checks end the run. The name
    // of the file whose version is left unfinished.
    std::string CutTheSecondRun(std::unique_ptr<UserWindow>& alice, std::int64_t job, Cut how);

    // The next run, taken up by the checks when nothing carries it on;
    // false when it never ends.
    bool NextRunEnds(UserWindow& alice, std::int64_t job);

    // After a cut, the file is changed by `grow` bytes (0: same length, new
    // bytes); the next two runs must store what the disk holds.
    void ChangedAfterTheCutIsStoredByTheNextRuns(Cut how, int grow);

    ManualClock clock_;
    std::int64_t now_ = 0;
    std::map<std::string, QByteArray> files_;
    std::map<std::string, std::int64_t> documents_;
};

TEST_F(InterruptedBackupOverOffice,
       AFileThatShrankWhileItsVersionUploadedIsReportedByItsRunAndTheNextRunStoresIt)
{
    auto alice = OpenAlice();
    const std::int64_t job = FirstRun(*alice);
    ASSERT_NE(job, 0);
    const std::map<std::string, QByteArray> first = files_;
    for (const auto& [name, content] : first)
        WriteFile(name, content + GeneratedContent(7000, 3));

    // The run queues its first file's version; before the upload reads the
    // file, the file is cut to half its length.
    StartNextRun(*alice);
    std::string cut;
    const shell::ActionQueue& queue = alice->pump().Queue();
    const auto note_version = [&cut](const Action* action) {
        if (action != nullptr && action->type == 16 && !action->file_paths.isEmpty())
            cut = QFileInfo(action->file_paths.front()).fileName().toStdString();
    };
    note_version(queue.CurrentAction());
    for (std::size_t i = 0; i < queue.Count(); ++i)
        note_version(&queue.At(i));
    ASSERT_FALSE(cut.empty()) << "the run queued no version";
    ASSERT_TRUE(QFile::resize(PathOf(cut), files_.at(cut).size() / 2));
    files_[cut].truncate(files_.at(cut).size() / 2);
    // The upload ends at the short read: the same run reports the file, its
    // version rolled back, and stores the others; it ends without waiting
    // for the one-minute checks.
    ASSERT_TRUE(RunEnds(*alice, job));
    EXPECT_EQ(JobHeader(*alice, job).GetLastStatus(), "Error: Some files failed");
    Lines expected = AllSucceeded();
    expected[cut] = "Error: File access failed";
    Lines lines = NewestReport(*alice, job);
    EXPECT_EQ(lines, expected);
    ExpectRestoredEqual(*alice, lines);
    // The reported file's document still gives its last stored content.
    EXPECT_TRUE(WaitUntil([&] { return !VersionsOf(*alice, documents_.at(cut)).incomplete; }, kDocumentWait));
    EXPECT_EQ(RestoredNewest(*alice, documents_.at(cut)), first.at(cut));

    // The run after stores the file as the disk holds it.
    StartNextRun(*alice);
    ASSERT_TRUE(RunEnds(*alice, job));
    EXPECT_EQ(JobHeader(*alice, job).GetLastStatus(), kSuccess);
    lines = NewestReport(*alice, job);
    EXPECT_EQ(lines, AllSucceeded());
    ExpectRestoredEqual(*alice, lines);
    EXPECT_TRUE(alice->prompter.asked().empty());
    CloseWindow(alice);
}

void InterruptedBackupOverOffice::ResumeDeclinedThenTheNextRunFinishesTheVersion(Cut how)
{
    auto alice = OpenAlice();
    const std::int64_t job = FirstRun(*alice);
    ASSERT_NE(job, 0);
    // New bytes throughout: each version's upload takes more than a chunk.
    for (const auto& [name, content] : std::map<std::string, QByteArray>(files_))
        WriteFile(name, GeneratedContent(content.size() + 7000, 4));

    if (how == Cut::LostConnection) {
        CutNextSession(alice);
        StartNextRun(*alice);
        ASSERT_TRUE(
            WaitUntil([&] { return ConnectionPane(alice->app) == "Disconnected"; }, kDocumentWait * 2));
        office_->set_fault(office::office_fault::none);
        ASSERT_EQ(alice->prompter.asked().size(), 1u);
        EXPECT_EQ(alice->prompter.asked()[0].text, kDisconnected);
    } else {
        StartNextRun(*alice);
        shell::ActionQueue& queue = alice->pump().Queue();
        const Action* upload = nullptr;
        for (std::size_t i = 0; i < queue.Count(); ++i)
            if (queue.At(i).type == 19 && queue.At(i).object_kind == 1)
                upload = &queue.At(i);
        ASSERT_NE(upload, nullptr) << "the run queued no version";
        const std::int64_t id = upload->object_ids.front();
        ASSERT_NE(queue.Remove(upload), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return VersionsOf(*alice, id).incomplete; }, kDocumentWait));
        ASSERT_TRUE(Settles(alice->app));
    }

    // The next login's resume is declined: the version stays unfinished and
    // the checks take the run up.
    alice = ReopenAlice(alice, PromptAnswer::No);
    ASSERT_EQ(alice->prompter.asked().size(), 1u);
    EXPECT_EQ(alice->prompter.asked()[0].text, kResumeUploads);
    std::string cut;
    for (const auto& [name, id] : documents_)
        if (VersionsOf(*alice, id).incomplete)
            cut = name;
    ASSERT_FALSE(cut.empty()) << "no version was left unfinished";
    CheckTwice(*alice);
    ASSERT_TRUE(RunEnds(*alice, job));
    Lines expected = AllSucceeded();
    expected[cut] = "Error: Unknown error";
    EXPECT_EQ(NewestReport(*alice, job), expected);

    // The next run finishes the version from the unchanged file.
    StartNextRun(*alice);
    ASSERT_TRUE(RunEnds(*alice, job));
    EXPECT_EQ(JobHeader(*alice, job).GetLastStatus(), kSuccess);
    const Lines lines = NewestReport(*alice, job);
    EXPECT_EQ(lines, AllSucceeded());
    EXPECT_FALSE(VersionsOf(*alice, documents_.at(cut)).incomplete);
    ExpectRestoredEqual(*alice, lines);
    EXPECT_EQ(alice->prompter.asked().size(), 1u);
    CloseWindow(alice);
}

std::string InterruptedBackupOverOffice::CutTheSecondRun(std::unique_ptr<UserWindow>& alice, std::int64_t job,
                                                         Cut how)
{
    for (const auto& [name, content] : std::map<std::string, QByteArray>(files_))
        WriteFile(name, GeneratedContent(content.size() + 7000, 4));
    if (how == Cut::LostConnection) {
        CutNextSession(alice);
        StartNextRun(*alice);
        EXPECT_TRUE(
            WaitUntil([&] { return ConnectionPane(alice->app) == "Disconnected"; }, kDocumentWait * 2));
        office_->set_fault(office::office_fault::none);
    } else {
        StartNextRun(*alice);
        shell::ActionQueue& queue = alice->pump().Queue();
        const Action* upload = nullptr;
        for (std::size_t i = 0; i < queue.Count(); ++i)
            if (queue.At(i).type == 19 && queue.At(i).object_kind == 1)
                upload = &queue.At(i);
        if (upload == nullptr)
            return {};
        const std::int64_t id = upload->object_ids.front();
        EXPECT_NE(queue.Remove(upload), nullptr);
        EXPECT_TRUE(WaitUntil([&] { return VersionsOf(*alice, id).incomplete; }, kDocumentWait));
        EXPECT_TRUE(Settles(alice->app));
    }
    alice = ReopenAlice(alice, PromptAnswer::No);
    std::string cut;
    for (const auto& [name, id] : documents_)
        if (VersionsOf(*alice, id).incomplete)
            cut = name;
    CheckTwice(*alice);
    EXPECT_TRUE(RunEnds(*alice, job));
    return cut;
}

bool InterruptedBackupOverOffice::NextRunEnds(UserWindow& alice, std::int64_t job)
{
    StartNextRun(alice);
    const auto ended = [&] { return !IsRunning(alice, job) && JobHeader(alice, job).LastEndTime == now_; };
    if (WaitUntil(ended, kDocumentWait) && Settles(alice.app))
        return true;
    // Nothing may carry it on: the checks take it up.
    for (int check = 0; check < 3 && !ended(); ++check) {
        Settles(alice.app);
        alice.wiring().Background().OnTimer(app::MainFrameBackground::kMaintenanceTimer);
        alice.wiring().Background().OnTimer(app::MainFrameBackground::kMaintenanceTimer);
    }
    return WaitUntil(ended, kDocumentWait) && Settles(alice.app);
}

void InterruptedBackupOverOffice::ChangedAfterTheCutIsStoredByTheNextRuns(Cut how, int grow)
{
    auto alice = OpenAlice();
    const std::int64_t job = FirstRun(*alice);
    ASSERT_NE(job, 0);
    const std::string cut = CutTheSecondRun(alice, job, how);
    ASSERT_FALSE(cut.empty()) << "no version was left unfinished";
    const std::size_t prompts = alice->prompter.asked().size();

    // The person edits the file before the next run.
    WriteFile(cut, GeneratedContent(static_cast<std::uint64_t>(files_.at(cut).size() + grow), 9));
    Lines lines;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(NextRunEnds(*alice, job)) << "the run never ends";
        lines = NewestReport(*alice, job);
    }
    EXPECT_EQ(lines, AllSucceeded()) << cut << " is never stored again";
    EXPECT_EQ(JobHeader(*alice, job).GetLastStatus(), kSuccess);
    ExpectRestoredEqual(*alice, lines);
    EXPECT_EQ(alice->prompter.asked().size(), prompts) << "a backup run asked the person";
    CloseWindow(alice);
}

TEST_F(InterruptedBackupOverOffice, AFileGrownAfterAVersionMadeButNeverUploadedIsStoredByTheNextRuns)
{
    ChangedAfterTheCutIsStoredByTheNextRuns(Cut::EndBeforeUpload, 5000);
}

TEST_F(InterruptedBackupOverOffice, AFileGrownAfterAnUploadCutByALostConnectionIsStoredByTheNextRuns)
{
    ChangedAfterTheCutIsStoredByTheNextRuns(Cut::LostConnection, 5000);
}

// The first run's first upload, a new document's only version, is cut by a
// lost connection; the file then grows. Its document is left without a
// version until a run makes the first one anew from the file.
TEST_F(InterruptedBackupOverOffice, AFileGrownAfterItsFirstUploadWasCutIsStoredByTheNextRuns)
{
    auto alice = OpenAlice();
    CutNextSession(alice);
    const std::int64_t job = CreateDailyJob(*alice);
    ASSERT_NE(job, 0);
    StartNextRun(*alice);
    ASSERT_TRUE(WaitUntil([&] { return ConnectionPane(alice->app) == "Disconnected"; }, kDocumentWait * 2));
    office_->set_fault(office::office_fault::none);
    alice = ReopenAlice(alice, PromptAnswer::No);
    std::string cut;
    std::vector<std::int64_t> ids;
    ASSERT_TRUE(alice->client().get_object_ids(1, ids));
    for (const std::int64_t id : ids) {
        vellumcrest_object_info info;
        ASSERT_TRUE(alice->client().get_object_info(id, vellumcrest_object_info::kHeaderObject, info));
        const auto* header = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
        if (header != nullptr && VersionsOf(*alice, id).incomplete) {
            EXPECT_EQ(VersionsOf(*alice, id).last_complete, 0u);
            cut = header->GetDocumentName();
        }
    }
    ASSERT_EQ(files_.count(cut), 1u) << "no first version was left unfinished";
    CheckTwice(*alice);
    ASSERT_TRUE(RunEnds(*alice, job));
    const std::size_t prompts = alice->prompter.asked().size();

    WriteFile(cut, GeneratedContent(static_cast<std::uint64_t>(files_.at(cut).size() + 5000), 9));
    Lines lines;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(NextRunEnds(*alice, job)) << "the run never ends";
        lines = NewestReport(*alice, job);
    }
    EXPECT_EQ(lines, AllSucceeded()) << cut << " is never stored";
    EXPECT_EQ(JobHeader(*alice, job).GetLastStatus(), kSuccess);
    for (const auto& [name, content] : files_)
        documents_[name] = FindDocument(*alice, name);
    ExpectRestoredEqual(*alice, lines);
    EXPECT_EQ(alice->prompter.asked().size(), prompts) << "a backup run asked the person";
    CloseWindow(alice);
}

TEST_F(InterruptedBackupOverOffice,
       AnUploadCutByALostConnectionIsFinishedByTheNextRunAfterTheResumeWasDeclined)
{
    ResumeDeclinedThenTheNextRunFinishesTheVersion(Cut::LostConnection);
}

TEST_F(InterruptedBackupOverOffice,
       AVersionMadeButNeverUploadedIsFinishedByTheNextRunAfterTheResumeWasDeclined)
{
    ResumeDeclinedThenTheNextRunFinishesTheVersion(Cut::EndBeforeUpload);
}

TEST_F(InterruptedBackupOverOffice, AReportVersionLeftUnfinishedIsFinishedWhenTheRunIsTakenUp)
{
    auto alice = OpenAlice();
    const std::int64_t job = FirstRun(*alice);
    ASSERT_NE(job, 0);
    const std::map<std::string, QByteArray> kept = files_;

    // With its files gone the run has no file to send, and the checks send
    // its report once the run's start time is stored. The program ends once
    // the report's version is made, before its upload is sent.
    for (const auto& [name, content] : kept)
        ASSERT_TRUE(QFile::remove(PathOf(name)));
    StartNextRun(*alice);
    CheckTwice(*alice);
    shell::ActionQueue& queue = alice->pump().Queue();
    const Action* upload = nullptr;
    for (std::size_t i = 0; i < queue.Count(); ++i)
        if (queue.At(i).type == 19 && queue.At(i).object_kind == 3)
            upload = &queue.At(i);
    ASSERT_NE(upload, nullptr) << "the run queued no report";
    ASSERT_NE(queue.Remove(upload), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return VersionsOf(*alice, job).incomplete; }, kDocumentWait));
    ASSERT_TRUE(Settles(alice->app));
    alice = ReopenAlice(alice, std::nullopt);
    EXPECT_TRUE(alice->prompter.asked().empty());

    // Nothing carries the run on: the checks take it up, and its report
    // finishes the unfinished version.
    CheckTwice(*alice);
    ASSERT_TRUE(RunEnds(*alice, job));
    EXPECT_FALSE(VersionsOf(*alice, job).incomplete);
    EXPECT_EQ(JobHeader(*alice, job).GetLastStatus(), "Error: All files failed");
    EXPECT_EQ(NewestReport(*alice, job), Lines{});

    // The files are back, and the next run stores them.
    for (const auto& [name, content] : kept)
        WriteFile(name, content);
    StartNextRun(*alice);
    ASSERT_TRUE(RunEnds(*alice, job));
    EXPECT_EQ(JobHeader(*alice, job).GetLastStatus(), kSuccess);
    const Lines lines = NewestReport(*alice, job);
    EXPECT_EQ(lines, AllSucceeded());
    ExpectRestoredEqual(*alice, lines);
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::backup_interrupted_over_office_test
