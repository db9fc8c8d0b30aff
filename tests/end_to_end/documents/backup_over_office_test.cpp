// The backup upload step over the stand-in office: alice's window runs a
// scripted backup job over three local files. The first run creates a
// document for each file whose content the office stores; once alice shares
// them, bob logs in and downloads them equal to the files. A second run over the changed
// files adds a version to each, and bob downloads the new versions equal.
#include "documents_over_office.h"

#include "support/generated_content.h"
#include "support/office_versions.h"
#include "support/shell/fake_areas.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/shell/actions/action_pump.h"

#include <gtest/gtest.h>

#include <tuple>

namespace vc::test::backup_over_office_test {
namespace {

constexpr std::int64_t kNightlyJob = 41;
constexpr std::uint64_t kBackupFileBytes = 300 * 1024;

QByteArray GeneratedBackupContent(std::uint64_t size, std::uint64_t seed)
{
    QByteArray content(static_cast<qsizetype>(size), '\0');
    for (std::uint64_t i = 0; i < size; ++i)
        content[static_cast<qsizetype>(i)] = static_cast<char>(generated_byte(seed, i));
    return content;
}

// The file's next content: a few bytes changed and a little appended, as a
// user's edit would.
QByteArray EditedBackupContent(QByteArray content, std::uint64_t seed)
{
    for (qsizetype at = 1000; at < content.size(); at += 70000)
        content[at] = static_cast<char>(~content[at]);
    content.append(GeneratedBackupContent(5000, seed));
    return content;
}

class BackupOverOffice : public DocumentsOverOffice
{
protected:
    struct BackupFileSpec
    {
        std::string name;
        QByteArray content;
    };

    QString BackupSourceFolder() const { return QString::fromStdString(data_.path().string()) + "/disk/"; }

    std::vector<std::string> WriteBackupFiles(const std::vector<BackupFileSpec>& files)
    {
        EXPECT_TRUE(QDir().mkpath(BackupSourceFolder()));
        std::vector<std::string> paths;
        for (const BackupFileSpec& spec : files) {
            const QString path = BackupSourceFolder() + QString::fromStdString(spec.name);
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            EXPECT_EQ(file.write(spec.content), spec.content.size());
            paths.push_back(path.toStdString());
        }
        return paths;
    }

    // One run of the job over the files, as the backup controller starts it:
    // a new file walk in the documents state, the first step, and every
    // later step taken by the finished uploads until the run report goes
    // up. Answers the run's report lines (job, path, succeeded, code).
    using ReportLines = std::vector<std::tuple<std::int64_t, std::string, bool, std::uint32_t>>;
    ReportLines RunBackup(UserWindow& window, FakeBackupArea& backup, const std::vector<std::string>& paths)
    {
        CDocState& state = window.documents().GetStateObject();
        const auto running = backup.running_walks.find(kNightlyJob);
        if (running != backup.running_walks.end())
            state.RemoveFileIteratorInfo(running->second);
        backup.running_walks[kNightlyJob] = state.AddFileIterator(std::make_unique<VellumcrestFileIterator>(
            std::vector<std::string>{}, kNightlyJob, "Nightly", paths,
            window.documents().GetBackupsFolderName().toStdString()));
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
        std::vector<std::int64_t> ids;
        EXPECT_TRUE(window.client().get_object_ids(1, ids));
        std::size_t count = 0;
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            if (!window.client().get_object_info(id, vellumcrest_object_info::kHeaderObject, info) ||
                !info.has(vellumcrest_object_info::kHeaderObject))
                continue;
            const auto* document = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
            count += document != nullptr && document->GetDocumentName() == name ? 1 : 0;
        }
        return count;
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
        CDocInterface::FollowUps none;
        reader.documents().ConfirmDownloadContent({id}, false, true, false, none);
        EXPECT_TRUE(WaitUntil(
            [&] {
                vellumcrest_object_info info;
                return reader.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info) &&
                       !info.is_unsynchronized && !info.is_synchronizing;
            },
            kDocumentWait * 4));
        CollectingOutputStream::record output;
        bool download_needed = true;
        EXPECT_TRUE(reader.client().reconstruct_version(id, NewestVersionOf(reader, id), false,
                                                        collecting_outputs(&output), nullptr, 0, nullptr,
                                                        download_needed));
        EXPECT_FALSE(download_needed);
        return QByteArray(reinterpret_cast<const char*>(output.bytes.data()),
                          static_cast<qsizetype>(output.bytes.size()));
    }
};

TEST_F(BackupOverOffice, AFirstRunCreatesTheDocumentsAndASecondAddsVersionsBobDownloadsEqual)
{
    FakeBackupArea backup;
    auto alice = OpenWindow("alice", &backup);
    std::vector<BackupFileSpec> files = {
        {"Ledger.bin", GeneratedBackupContent(kBackupFileBytes, 1)},
        {"Minutes.bin", GeneratedBackupContent(kBackupFileBytes + 17, 2)},
        {"Plans.bin", GeneratedBackupContent(3 * kBackupFileBytes, 3)},
    };
    const std::vector<std::string> paths = WriteBackupFiles(files);

    EXPECT_EQ(RunBackup(*alice, backup, paths), Successes(paths));
    std::vector<std::int64_t> ids;
    std::vector<std::uint32_t> first_versions;
    for (const BackupFileSpec& file : files) {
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
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        EXPECT_TRUE(
            WaitUntil([&] { return NewestVersionOf(*alice, ids[i]) > first_versions[i]; }, kDocumentWait));
        EXPECT_EQ(DownloadedBy(*bob, ids[i], first_versions[i]), files[i].content);
    }
    // Every run ended with its report, and no document was made twice.
    EXPECT_EQ(backup.uploaded_reports, (std::vector<std::int64_t>{kNightlyJob, kNightlyJob}));
    for (const BackupFileSpec& file : files)
        EXPECT_EQ(DocumentsNamed(*alice, file.name), 1u) << file.name;

    CloseWindow(bob);
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::backup_over_office_test
