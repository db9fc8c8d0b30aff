// Backup runs over the stand-in office. With a scripted backup area, alice's
// window runs the documents' backup step over three local files: the first
// run creates a document for each file whose content the office stores; once
// alice shares them, bob logs in and downloads them equal to the files. A
// second run over the changed files adds a version to each, and bob
// downloads the new versions equal. Files whose unique ids collide (names
// of another case, folders split elsewhere) are reported, never stored in
// one another's documents. With the window's own backup
// controller on a test clock, a job made in the backup wizard runs as the
// program runs it: at once for Run Now, then at the one-minute check once a
// daily moment has passed; links, pipes and sockets in its folder each get
// a report line, and the files beside them are stored.
#include "documents_over_office.h"

#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "support/generated_content.h"
#include "support/office_versions.h"
#include "support/shell/fake_areas.h"
#include "support/special_entries.h"
#include "support/ui/manual_clock.h"
#include "support/ui/modal_script.h"
#include "ui/backup/dialogs/backup_job_wiz_dlg.h"
#include "ui/backup/dialogs/backup_job_wiz_page_files.h"
#include "ui/backup/dialogs/backup_job_wiz_page_schedule.h"
#include "ui/backup/iterator/backup_source_open.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/jobs/backup_job_run_report.h"
#include "ui/components/shell_tree/shell_tree_ctrl.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/shell/actions/action_pump.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace vc::test::backup_over_office_test {
namespace {

constexpr std::int64_t kNightlyJob = 41;
constexpr std::uint64_t kBackupFileBytes = 300 * 1024;

// The file's next content: a few bytes changed and a little appended, as a
// user's edit would.
QByteArray EditedBackupContent(QByteArray content, std::uint64_t seed)
{
    for (qsizetype at = 1000; at < content.size(); at += 70000)
        content[at] = static_cast<char>(~content[at]);
    content.append(GeneratedContent(5000, seed));
    return content;
}

class BackupOverOffice : public DocumentsOverOffice
{
protected:
    struct BackupSourceFile
    {
        std::string name;
        QByteArray content;
    };

    QString BackupSourceFolder() const { return QString::fromStdString(data_.path().string()) + "/disk/"; }

    std::vector<std::string> WriteBackupFiles(const std::vector<BackupSourceFile>& files)
    {
        EXPECT_TRUE(QDir().mkpath(BackupSourceFolder()));
        std::vector<std::string> paths;
        for (const BackupSourceFile& file_to_write : files) {
            const QString path = BackupSourceFolder() + QString::fromStdString(file_to_write.name);
            EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            EXPECT_EQ(file.write(file_to_write.content), file_to_write.content.size());
            paths.push_back(path.toStdString());
        }
        return paths;
    }

    // One run of the job over the files, as the backup controller starts it:
    // a new file walk in the documents state, the first step, and every
    // later step taken by the finished uploads until the run report goes
    // up. Answers the run's report lines (job, path, succeeded, code).
    using ReportLines = std::vector<std::tuple<std::int64_t, std::string, bool, std::uint32_t>>;
    ReportLines RunBackup(UserWindow& window, FakeBackupArea& backup, const std::vector<std::string>& paths,
                          const std::vector<std::string>& folders = {})
    {
        CDocState& state = window.documents().GetStateObject();
        const auto running = backup.running_walks.find(kNightlyJob);
        if (running != backup.running_walks.end())
            state.RemoveFileIteratorInfo(running->second);
        backup.running_walks[kNightlyJob] = state.AddFileIterator(std::make_unique<VellumcrestFileIterator>(
            folders, kNightlyJob, "Nightly", paths, window.documents().GetBackupsFolderName().toStdString()));
        const std::size_t lines_before = backup.report_lines.size();
        const std::size_t reports_before = backup.uploaded_reports.size();
        window.documents().UploadNextFile(kNightlyJob);
        EXPECT_TRUE(
            WaitUntil([&] { return backup.uploaded_reports.size() > reports_before; }, kDocumentWait * 4));
        EXPECT_TRUE(Settles(window.app));
        ReportLines lines;
        for (std::size_t i = lines_before; i < backup.report_lines.size(); ++i) {
            const FakeBackupArea::ReportLine& line = backup.report_lines[i];
            lines.emplace_back(line.job, line.path, line.succeeded, line.code);
        }
        return lines;
    }

    static ReportLines Successes(const std::vector<std::string>& paths)
    {
        ReportLines lines;
        for (const std::string& path : paths)
            lines.emplace_back(kNightlyJob, path, true, 0);
        return lines;
    }

    // How many documents of that name the window's engine holds.
    static std::size_t DocumentsNamed(UserWindow& window, const std::string& name)
    {
        std::size_t count = 0;
        EXPECT_TRUE(ForEachDocument(window, [&](std::int64_t, const VellumcrestDocument& document) {
            count += document.GetDocumentName() == name ? 1 : 0;
        }));
        return count;
    }

    // The document's folders.
    static std::vector<std::string> FoldersOf(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kHeaderObject, info))
            return {};
        const auto* document = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
        return document != nullptr ? document->GetPathFolders() : std::vector<std::string>();
    }

    static std::uint32_t NewestVersionOf(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info) ||
            info.has_incomplete_version)
            return 0;
        return info.last_complete_version_id;
    }

    // The owner shares the documents with the reader, keeping its locks.
    static void ShareWith(UserWindow& owner, const std::vector<std::int64_t>& ids, const std::string& reader)
    {
        std::unique_ptr<vellumcrest_user_info> users;
        ASSERT_TRUE(owner.client().get_local_users_info(users));
        std::vector<std::uint64_t> timestamps;
        std::vector<ShareListChangeEntry> changes;
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            ASSERT_TRUE(owner.client().get_object_info(id, vellumcrest_object_info::kLock, info));
            timestamps.push_back(info.timestamp);
            ShareListChangeEntry change;
            change.fields.user_directory_timestamp = users->get_newest_user_timestamp();
            change.fields.object_id = id;
            change.fields.keep_locked = true;
            change.fields.share_list = make_share_list({{owner.user, 4095}, {reader, kReader}});
            changes.push_back(std::move(change));
        }
        auto action = std::make_unique<Action>();
        action->SetModifySharelist(owner.pump().NewOwnerID(), 1, ids, timestamps, std::move(changes));
        ASSERT_TRUE(owner.pump().EnqueueAction(std::move(action), true));
        owner.pump().PostPumpActions();
    }

    // The reader stores the document's newest version, once it is the
    // given one or a later one, and rebuilds it.
    static QByteArray DownloadedBy(UserWindow& reader, std::int64_t id, std::uint32_t newer_than)
    {
        EXPECT_TRUE(WaitUntil([&] { return NewestVersionOf(reader, id) > newer_than; }, kDocumentWait));
        return RestoredNewest(reader, id);
    }
};

TEST_F(BackupOverOffice, AFirstRunCreatesTheDocumentsAndASecondAddsVersionsBobDownloadsEqual)
{
    FakeBackupArea backup;
    auto alice = OpenWindow("alice", &backup);
    std::vector<BackupSourceFile> files = {
        {"Ledger.bin", GeneratedContent(kBackupFileBytes, 1)},
        {"Minutes.bin", GeneratedContent(kBackupFileBytes + 17, 2)},
        {"Plans.bin", GeneratedContent(3 * kBackupFileBytes, 3)},
    };
    const std::vector<std::string> paths = WriteBackupFiles(files);

    EXPECT_EQ(RunBackup(*alice, backup, paths), Successes(paths));
    std::vector<std::int64_t> ids;
    std::vector<std::uint32_t> first_versions;
    for (const BackupSourceFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::int64_t id = FindDocument(*alice, file.name);
        ASSERT_NE(id, 0);
        ids.push_back(id);
        first_versions.push_back(NewestVersionOf(*alice, id));
        EXPECT_NE(first_versions.back(), 0u);
        // Kept locked for the next run's versions.
        EXPECT_TRUE(LockOf(*alice, id).here);
    }

    // Bob logs in once they are shared: his engine takes in documents newly
    // shared with him from the office at the login.
    ShareWith(*alice, ids, "bob");
    ASSERT_TRUE(Settles(alice->app));
    auto bob = OpenWindow("bob");
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        ASSERT_EQ(FindDocument(*bob, files[i].name), ids[i]);
        EXPECT_EQ(DownloadedBy(*bob, ids[i], 0), files[i].content);
    }

    for (std::size_t i = 0; i < files.size(); ++i)
        files[i].content = EditedBackupContent(files[i].content, 10 + i);
    ASSERT_EQ(WriteBackupFiles(files), paths);
    EXPECT_EQ(RunBackup(*alice, backup, paths), Successes(paths));
    // The changed file's new version holds its new bytes, the others theirs.
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        EXPECT_EQ(DownloadedBy(*bob, ids[i], first_versions[i]), files[i].content);
    }
    // Every run ended with its report, and no document was made twice.
    EXPECT_EQ(backup.uploaded_reports, (std::vector<std::int64_t>{kNightlyJob, kNightlyJob}));
    for (const BackupSourceFile& file : files)
        EXPECT_EQ(DocumentsNamed(*alice, file.name), 1u) << file.name;

    CloseWindow(bob);
    CloseWindow(alice);
}

// The unique id of a backed-up file folds case and joins its folders and
// name without a separator, so two files may share one: the second of each
// pair is reported (code 6) and stored nowhere, and each document holds its
// own file alone, which bob's download gives back equal.
TEST_F(BackupOverOffice, FilesSharingAUniqueIdAreReportedAndEveryOtherComesBackEqual)
{
    FakeBackupArea backup;
    auto alice = OpenWindow("alice", &backup);
    const std::vector<BackupSourceFile> files = {
        {"Notes.txt", GeneratedContent(7000, 41)},
        {"notes.txt", GeneratedContent(9000, 42)},
        {"x/ab/c.txt", GeneratedContent(5000, 43)},
        {"xa/b/c.txt", GeneratedContent(6000, 44)},
        {"Plans.bin", GeneratedContent(kBackupFileBytes, 45)},
    };
    const std::vector<std::string> paths = WriteBackupFiles(files);

    ReportLines expected = Successes(paths);
    constexpr std::uint32_t kDuplicateId = VellumcrestBackupJobRunReport::kStatusDuplicateId;
    expected[1] = {kNightlyJob, paths[1], false, kDuplicateId};
    expected[3] = {kNightlyJob, paths[3], false, kDuplicateId};
    EXPECT_EQ(RunBackup(*alice, backup, paths), expected);

    EXPECT_EQ(DocumentsNamed(*alice, "notes.txt"), 0u);
    EXPECT_EQ(DocumentsNamed(*alice, "c.txt"), 1u);
    // The stored ones: Notes.txt, x/ab/c.txt and Plans.bin.
    const std::vector<std::size_t> stored = {0, 2, 4};
    std::vector<std::int64_t> ids;
    for (const std::size_t i : stored) {
        const std::string name = files[i].name.substr(files[i].name.rfind('/') + 1);
        ids.push_back(FindDocument(*alice, name));
        ASSERT_NE(ids.back(), 0) << files[i].name;
    }
    const std::vector<std::string> folders = FoldersOf(*alice, ids[1]);
    ASSERT_GE(folders.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(folders.end() - 2, folders.end()),
              (std::vector<std::string>{"x", "ab"}));

    ShareWith(*alice, ids, "bob");
    ASSERT_TRUE(Settles(alice->app));
    auto bob = OpenWindow("bob");
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(files[stored[i]].name);
        EXPECT_EQ(DownloadedBy(*bob, ids[i], 0), files[stored[i]].content);
    }

    CloseWindow(bob);
    CloseWindow(alice);
}

// A file appended to while its new document is made: the size its first
// version records is the size of the bytes that version holds.
TEST_F(BackupOverOffice, AFileGrownWhileItsDocumentIsMadeRecordsTheSizeItsVersionHolds)
{
    FakeBackupArea backup;
    auto alice = OpenWindow("alice", &backup);
    const std::vector<std::string> paths = WriteBackupFiles({{"grow/Log.bin", GeneratedContent(7000, 71)}});
    CDocState& state = alice->documents().GetStateObject();
    backup.running_walks[kNightlyJob] = state.AddFileIterator(
        std::make_unique<VellumcrestFileIterator>(std::vector<std::string>{}, kNightlyJob, "Nightly", paths,
                                                  alice->documents().GetBackupsFolderName().toStdString()));
    alice->documents().UploadNextFile(kNightlyJob);
    // The step measured the file and asked for its document; it grows.
    {
        std::ofstream log(paths[0], std::ios::app | std::ios::binary);
        log << std::string(5000, 'x');
    }
    ASSERT_TRUE(WaitUntil([&] { return !backup.uploaded_reports.empty(); }, kDocumentWait * 4));
    ASSERT_TRUE(Settles(alice->app));
    const std::int64_t id = FindDocument(*alice, "Log.bin");
    ASSERT_NE(id, 0);
    const QByteArray held = DownloadedBy(*alice, id, 0);
    EXPECT_EQ(held, GeneratedContent(7000, 71)) << "the version holds what was measured";
    vellumcrest_object_info info;
    ASSERT_TRUE(alice->client().get_object_info(
        id, vellumcrest_object_info::kVersions | vellumcrest_object_info::kVersionMetadata, info));
    ASSERT_GT(info.get_versions().GetSize(), 0);
    const auto* metadata = dynamic_cast<const VellumcrestDocumentVersionMetadata*>(
        info.get_versions()[info.get_versions().GetSize() - 1]->metadata_object.get());
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(metadata->Size, static_cast<std::uint64_t>(held.size()))
        << "the version records another size than the bytes it holds";
    CloseWindow(alice);
}

// Between the walk and its turn, a listed file is swapped for a link to the
// other listed file, a pipe nobody writes to or a folder, or it goes: the
// upload step reports it (code 3; 2 when gone), does not wait on the pipe,
// and never stores the other file's bytes under its name.
TEST_F(BackupOverOffice, AFileSwappedAfterTheWalkIsReportedNeitherFollowedNorWaitedOn)
{
    FakeBackupArea backup;
    auto alice = OpenWindow("alice", &backup);
    enum class Swap { Link, Pipe, Folder, Gone };
    struct Case
    {
        std::string folder;
        Swap by;
        std::uint32_t code;
    };
    for (const Case& swap : {Case{"link", Swap::Link, 3}, Case{"pipe", Swap::Pipe, 3},
                             Case{"folder", Swap::Folder, 3}, Case{"gone", Swap::Gone, 2}}) {
        SCOPED_TRACE(swap.folder);
        const std::vector<std::string> paths =
            WriteBackupFiles({{swap.folder + "/" + swap.folder + "-a.bin", GeneratedContent(7000, 51)},
                              {swap.folder + "/" + swap.folder + "-b.bin", GeneratedContent(9000, 52)}});
        std::string swapped;
        // A step that waits on the pipe is let go after a while, and says so.
        std::atomic<bool> opened{false};
        std::atomic<bool> let_go{false};
        std::thread writer;
        ReportLines lines;
        {
            backup::ScopedBackupSourceOpen seam([&](int at, const char* path, int flags) {
                if ((flags & O_DIRECTORY) != 0 || !swapped.empty())
                    return ::openat(at, path, flags);
                swapped = path;
                ::unlink(path);
                if (swap.by == Swap::Folder) {
                    EXPECT_EQ(::mkdir(path, 0700), 0);
                } else if (swap.by == Swap::Pipe) {
                    EXPECT_EQ(::mkfifo(path, 0600), 0);
                    writer = std::thread([&, fifo = swapped] {
                        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                        while (!opened && std::chrono::steady_clock::now() < until)
                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        if (opened)
                            return;
                        let_go = true;
                        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                        if (fd >= 0)
                            ::close(fd);
                    });
                } else if (swap.by == Swap::Link) {
                    EXPECT_EQ(::symlink((swapped == paths[0] ? paths[1] : paths[0]).c_str(), path), 0);
                }
                const int fd = ::openat(at, path, flags);
                opened = true;
                return fd;
            });
            lines = RunBackup(*alice, backup, {}, {BackupSourceFolder().toStdString() + swap.folder});
        }
        if (writer.joinable())
            writer.join();
        ASSERT_FALSE(swapped.empty()) << "the step opened no file";
        EXPECT_FALSE(let_go) << "the backup step waited for a writer of the pipe";
        const std::string name = swapped.substr(swapped.rfind('/') + 1);
        EXPECT_EQ(DocumentsNamed(*alice, name), 0u)
            << "what stands at " << name << " was stored under its name";
        ReportLines expected;
        for (const std::string& path : paths)
            expected.emplace_back(kNightlyJob, path, path != swapped, path != swapped ? 0u : swap.code);
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, expected);
    }
    CloseWindow(alice);
}

// The rows of the report window's list, each as its column texts.
std::vector<QStringList> ListRows(QWidget* modal)
{
    std::vector<QStringList> rows;
    const auto* list = modal->findChild<QTreeWidget*>();
    EXPECT_NE(list, nullptr);
    for (int row = 0; list != nullptr && row < list->topLevelItemCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < list->columnCount(); ++column)
            texts << list->topLevelItem(row)->text(column);
        rows.push_back(texts);
    }
    return rows;
}

class BackupControllerOverOffice : public BackupOverOffice
{
protected:
    static constexpr std::int64_t kDay = 24 * 60 * 60;
    inline static const QString kJobName = QStringLiteral("Office files");

    // The job's header as alice's engine holds it; a default one before it is there.
    static VellumcrestBackupJob JobHeader(UserWindow& window, std::int64_t job)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(job, vellumcrest_object_info::kHeaderObject, info))
            return {};
        const auto* header = dynamic_cast<const VellumcrestBackupJob*>(info.get_header_object());
        return header != nullptr ? *header : VellumcrestBackupJob();
    }

    // The one backup job of the window's engine, once it is there (0 when it never came).
    static std::int64_t TheJob(UserWindow& window)
    {
        std::vector<std::int64_t> ids;
        WaitUntil([&] { return window.client().get_object_ids(3, ids) && !ids.empty(); }, kDocumentWait);
        EXPECT_EQ(ids.size(), 1u);
        return ids.empty() ? 0 : ids.front();
    }

    // Waits until the job's run has ended and the header holds the end
    // time the controller took from the clock.
    static bool RunEnds(UserWindow& window, std::int64_t job, std::int64_t end_time)
    {
        return WaitUntil(
            [&] {
                std::int64_t walk = 0;
                return !window.wiring().BackupInterface().GetBackupIteratorID(job, walk) &&
                       JobHeader(window, job).LastEndTime == end_time;
            },
            kDocumentWait * 4);
    }

    // The runs View Report lists (run, status, start, end) and the file
    // lines of the run chosen (name, status, time).
    struct ReportSeen
    {
        std::vector<QStringList> runs;
        std::vector<QStringList> files;
    };
    static ReportSeen ViewReport(UserWindow& window, std::int64_t job, int run)
    {
        ReportSeen seen;
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Backup Report: ") + kJobName)
            .Run([&](QWidget* modal) {
                seen.runs = ListRows(modal);
                auto* list = modal->findChild<QTreeWidget*>();
                if (list != nullptr && run < list->topLevelItemCount()) {
                    list->setCurrentItem(list->topLevelItem(run));
                    list->topLevelItem(run)->setSelected(true);
                }
            })
            .Press(QStringLiteral("Details..."))
            .Press(QStringLiteral("OK"));
        script.Expect(QStringLiteral("Vellumcrest - Backup Report Details: ") + kJobName)
            .Run([&](QWidget* modal) { seen.files = ListRows(modal); })
            .Press(QStringLiteral("OK"));
        window.wiring().BackupInterface().OnViewReport(job);
        EXPECT_TRUE(script.finished());
        return seen;
    }

    // Makes a Run Now job of the folder in the wizard; its id once the office has it.
    std::int64_t CreateRunNowJob(UserWindow& window, const QString& folder)
    {
        const QString parent = QFileInfo(folder).path();
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - New Backup Job"))
            .Run([&](QWidget* modal) {
                CShellTreeCtrl& tree = qobject_cast<CBackupJobWizDlg*>(modal)->FilesPage()->Tree();
                tree.InitRoot(parent, parent);
                tree.SetCheckedItems({folder}, {});
            })
            .Press(QStringLiteral("Next >"))
            .Run([](QWidget* modal) {
                CBackupJobWizPageSchedule& schedule = *qobject_cast<CBackupJobWizDlg*>(modal)->SchedulePage();
                schedule.NameEdit().setText(kJobName);
                schedule.KindButton(VellumcrestBackupJob::kRunNow).click();
            })
            .Press(QStringLiteral("Finish"));
        window.wiring().BackupInterface().OnCreateJob();
        EXPECT_TRUE(script.finished());
        return TheJob(window);
    }
};

TEST_F(BackupControllerOverOffice, ARunNowJobFromTheWizardBacksUpItsFolderAndADailyRunAddsVersions)
{
    // An hour back: once the job is daily, no daily moment before the
    // clock's time falls after the job's creation, so the window's own
    // minute timer never finds it due before the test moves the clock.
    ManualClock clock;
    const std::int64_t start = QDateTime::currentSecsSinceEpoch() - 60 * 60;
    clock.SetNow(start);
    auto alice = OpenWindow("alice", nullptr, -1, &clock);
    std::vector<BackupSourceFile> files = {
        {"Ledger.bin", GeneratedContent(kBackupFileBytes, 21)},
        {"Minutes.bin", GeneratedContent(kBackupFileBytes / 3, 22)},
        {"Plans.bin", GeneratedContent(2 * kBackupFileBytes, 23)},
    };
    const std::vector<std::string> paths = WriteBackupFiles(files);
    QString folder = BackupSourceFolder();
    folder.chop(1);

    // Create New Backup Job: the folder ticked in the tree, Run Now.
    const std::int64_t job = CreateRunNowJob(*alice, folder);
    ASSERT_NE(job, 0);
    ASSERT_TRUE(RunEnds(*alice, job, start));
    EXPECT_EQ(JobHeader(*alice, job).GetLastStatus(), "Success");
    EXPECT_EQ(JobHeader(*alice, job).LastStartTime, start);

    // Each file is a document below the job's folder of alice's backups.
    std::vector<std::string> expected_folders = {
        "alice's backups", "Backup Job - " + kJobName.toStdString() + " [" + std::to_string(job) + "]",
        "My Computer"};
    for (const QString& component : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        expected_folders.push_back(component.toStdString());
    std::vector<std::int64_t> ids;
    std::vector<std::uint32_t> first_versions;
    for (const BackupSourceFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::int64_t id = FindDocument(*alice, file.name);
        ASSERT_NE(id, 0);
        ids.push_back(id);
        EXPECT_EQ(FoldersOf(*alice, id), expected_folders);
        EXPECT_TRUE(WaitUntil([&] { return NewestVersionOf(*alice, id) != 0; }, kDocumentWait));
        first_versions.push_back(NewestVersionOf(*alice, id));
    }

    const ReportSeen first = ViewReport(*alice, job, 0);
    ASSERT_EQ(first.runs.size(), 1u);
    EXPECT_EQ(first.runs[0].value(1), "Success");
    std::vector<std::string> lines;
    for (const QStringList& line : first.files) {
        EXPECT_EQ(line.value(1), "Success") << line.value(0).toStdString();
        lines.push_back(line.value(0).toStdString());
    }
    // In the order the folder lists them.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, paths);

    // One file changes, and the job becomes daily.
    files[0].content = EditedBackupContent(files[0].content, 30);
    ASSERT_EQ(WriteBackupFiles({files[0]}), std::vector<std::string>{paths[0]});
    {
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Backup Job: ") + kJobName)
            .Press(QStringLiteral("Next >"))
            .Run([](QWidget* modal) {
                qobject_cast<CBackupJobWizDlg*>(modal)
                    ->SchedulePage()
                    ->KindButton(VellumcrestBackupJob::kDaily)
                    .click();
            })
            .Press(QStringLiteral("Finish"));
        alice->wiring().BackupInterface().EditJob(job);
        EXPECT_TRUE(script.finished());
    }
    ASSERT_TRUE(WaitUntil([&] { return JobHeader(*alice, job).ScheduleKind == VellumcrestBackupJob::kDaily; },
                          kDocumentWait));
    EXPECT_TRUE(Settles(alice->app));

    // Two days on, a daily moment has passed: the next check runs the job.
    clock.SetNow(start + 2 * kDay);
    alice->wiring().Background().OnTimer(app::MainFrameBackground::kMaintenanceTimer);
    ASSERT_TRUE(RunEnds(*alice, job, start + 2 * kDay));
    EXPECT_EQ(JobHeader(*alice, job).GetLastStatus(), "Success");
    // The changed file's new version holds its new bytes, the others theirs.
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        EXPECT_EQ(DownloadedBy(*alice, ids[i], first_versions[i]), files[i].content);
        EXPECT_EQ(DocumentsNamed(*alice, files[i].name), 1u);
    }
    const ReportSeen second = ViewReport(*alice, job, 1);
    ASSERT_EQ(second.runs.size(), 2u);
    EXPECT_EQ(second.runs[1].value(1), "Success");
    EXPECT_EQ(second.files.size(), files.size());

    CloseWindow(alice);
}

// A job's folder holds, beside its files, links to a file and a folder
// outside it, a dangling link, a pipe and a socket.
using BackupLeftOutOverOffice = BackupControllerOverOffice;

TEST_F(BackupLeftOutOverOffice, EachEntryThatIsNoFileHasAReportLineAndTheFilesBesideItAreStored)
{
    ManualClock clock;
    const std::int64_t start = QDateTime::currentSecsSinceEpoch() - 60 * 60;
    clock.SetNow(start);
    auto alice = OpenWindow("alice", nullptr, -1, &clock);
    const std::vector<BackupSourceFile> files = {
        {"Ledger.bin", GeneratedContent(kBackupFileBytes, 41)},
        {"Minutes.bin", GeneratedContent(kBackupFileBytes / 3, 42)},
    };
    const std::vector<std::string> paths = WriteBackupFiles(files);
    QString folder = BackupSourceFolder();
    folder.chop(1);
    // What the links point at lies outside the job's folder and must not be stored.
    const std::filesystem::path outside = QFileInfo(folder).path().toStdString() + "/outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "Secret.bin") << "not in the job";
    std::vector<std::string> left_out;
    for (const SpecialEntry entry : kEverySpecialEntry) {
        const std::string path = folder.toStdString() + "/" + SpecialEntryName(entry);
        ASSERT_TRUE(MakeSpecialEntry(entry, path, outside / "Secret.bin", outside)) << path;
        left_out.push_back(path);
    }

    const std::int64_t job = CreateRunNowJob(*alice, folder);
    ASSERT_NE(job, 0);
    ASSERT_TRUE(RunEnds(*alice, job, start));
    EXPECT_EQ(JobHeader(*alice, job).GetLastStatus(), "Error: Some files failed");

    // Each file is stored and comes back equal; nothing behind a link is.
    for (const BackupSourceFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::int64_t id = FindDocument(*alice, file.name);
        ASSERT_NE(id, 0);
        EXPECT_EQ(DownloadedBy(*alice, id, 0), file.content);
    }
    EXPECT_EQ(DocumentsNamed(*alice, "Secret.bin"), 0u);
    for (const SpecialEntry entry : kEverySpecialEntry)
        EXPECT_EQ(DocumentsNamed(*alice, SpecialEntryName(entry)), 0u) << SpecialEntryName(entry);

    // The report has a line for every entry of the folder, saying why the
    // others were not stored.
    const ReportSeen report = ViewReport(*alice, job, 0);
    ASSERT_EQ(report.runs.size(), 1u);
    std::vector<std::pair<std::string, std::string>> lines;
    for (const QStringList& line : report.files)
        lines.emplace_back(line.value(0).toStdString(), line.value(1).toStdString());
    std::vector<std::pair<std::string, std::string>> expected;
    for (const std::string& path : paths)
        expected.emplace_back(path, "Success");
    for (const std::string& path : left_out)
        expected.emplace_back(path, "Error: File access failed");
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);

    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::backup_over_office_test
