// Alice backs up a folder of her home through her real program: "Backup
// Jobs" in the filter tree, Create New Backup Job from the Backup menu, the
// folder ticked in the wizard with its sub-folders, Run Now. The run ends at
// "Success" and its report lists every file. On a second computer, with
// nothing of the first, alice logs in, and the export of her backups folder
// writes files equal to the originals byte for byte.
#include "end_to_end/program_backup/program_backup_fixture.h"

#include <map>

namespace vc::app::program_backup_test {
namespace {

const QString kJobName = QStringLiteral("Reports");
constexpr int kFileCount = 9;
constexpr qsizetype kFileBytes = 40 * 1024;

std::string Joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('|')).toStdString();
}

TEST_F(ProgramBackup, ARunNowJobBacksUpTheFolderAndASecondComputerExportsItEqual)
{
    const std::map<QString, QByteArray> files =
        test::WriteBackupFolder(ReportsFolder(), kFileCount, kFileBytes, 7);
    ASSERT_EQ(files.size(), static_cast<std::size_t>(kFileCount));
    Person alice("alice");
    LogInAliceAlone(alice);
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(test::ShowBackupJobs(alice));
    ASSERT_TRUE(test::CreateRunNowBackupJob(alice, ReportsFolder(), kJobName));
    ASSERT_TRUE(test::WaitForBackupStatus(alice, kJobName, test::kBackupSuccess))
        << test::BackupJobStatus(alice, kJobName) << " among " << Joined(test::BackupJobNames(alice)) << ": "
        << Joined(alice.LogLines());
    BackupPicture(alice, QStringLiteral("run"));
    const test::BackupReportView report = test::ViewBackupReport(alice, kJobName);
    EXPECT_EQ(report.run_statuses, QStringList{test::kBackupSuccess});
    std::map<QString, QString> expected;
    for (const auto& [path, bytes] : files)
        expected.emplace(path, test::kBackupSuccess);
    const std::map<QString, QString> listed(report.files.begin(), report.files.end());
    EXPECT_EQ(listed, expected);
    const std::int64_t job = test::BackupJobId(alice, kJobName);
    ASSERT_NE(job, 0);
    const QString backups = alice.wiring().DocInterface().GetBackupsFolderName();
    EXPECT_EQ(backups, QStringLiteral("alice's backups"));
    ASSERT_TRUE(test::DisconnectPerson(alice));
    ASSERT_TRUE(test::ClosePerson(alice));

    const std::unique_ptr<test::FreshComputer> second = SecondComputer();
    ASSERT_TRUE(second->ready()) << second->error().toStdString();
    Person again("alice");
    ASSERT_TRUE(again.LaterLogin(test::ChosenPassphraseOf("alice")))
        << again.connection().toStdString() << ": " << Joined(again.LogLines());
    const QString target = Folder(root_ / "second" / "exported");
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(test::ExportBackupsFolder(again, target)) << Joined(again.LogLines());
    for (const auto& [path, bytes] : files)
        EXPECT_TRUE(program_documents_test::ReadBytes(
                        test::ExportedBackupPath(target, backups, kJobName, job, path)) == bytes)
            << path.toStdString();
    BackupPicture(again, QStringLiteral("exported"));
    ASSERT_TRUE(test::DisconnectPerson(again));
    ASSERT_TRUE(test::ClosePerson(again));
}

} // namespace
} // namespace vc::app::program_backup_test
