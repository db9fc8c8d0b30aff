// Document transfers between users over the stand-in office: alice creates
// documents from files in her work folder with the create record a creation
// hands over, their first uploads run while bob watches, bob stores the
// content, and an upload cut by alice's disconnect or by a lost answer of
// the office resumes at her next login from what the office holds, unless
// the file she picks for a moved source holds other bytes.
#include "documents_over_office.h"

#include "server/session/office_faults.h"
#include "server/store/office_version_chunks.h"
#include "support/generated_content.h"
#include "support/office_versions.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/options/user_options.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>

namespace vc::test::transfers_over_office_test {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
const QString kLockedByOthers = QStringLiteral(
    "In order to complete this action, you must be able to obtain locks on all of the selected documents.\n\n"
    "Currently one or more of the selected documents is checked out by someone else.\n\n"
    "Please try again when the documents are unlocked.");
const QString kResumeUploads =
    QStringLiteral("Do you wish to resume your uploads from the previous session?");
const QString kStillLocked =
    QStringLiteral("You currently have 1 document still locked.\n\nAre you sure you want to disconnect?");

bool IsReadOnly(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(path.toStdString().c_str(), &status) == 0 && (status.st_mode & 0222) == 0;
}

class TransfersOverOffice : public DocumentsOverOffice
{
protected:
    const share_entries shared_{{"alice", kManager}, {"bob", kAuthor}};

    // The creation of one document from the file, as the create wizard
    // hands it over: the record with the first version's size, the file's
    // path and open descriptor, version 1 and the upload flags.
    void CreateFromFile(UserWindow& author, const std::string& name, const QString& path, bool keep_locked)
    {
        auto action =
            CreationOf(author, FirstVersionEntry(author, {name, {"Reports"}, shared_},
                                                 static_cast<std::uint64_t>(QFileInfo(path).size())));
        action->file_paths = {path};
        const int fd = ::open(path.toStdString().c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        action->open_handles = {fd};
        action->version_numbers = {1};
        action->version_flag = keep_locked;
        action->start_text = QStringLiteral("Creating document...");
        ASSERT_TRUE(author.pump().EnqueueAction(std::move(action), true));
        author.pump().PostPumpActions();
    }

    struct Summary
    {
        std::uint32_t last_complete = 0;
        bool incomplete = false;
        bool unsynchronized = false;
        bool synchronizing = false;
    };
    static Summary SummaryOf(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info))
            return {};
        return {info.last_complete_version_id, info.has_incomplete_version, info.is_unsynchronized,
                info.is_synchronizing};
    }

    std::uint64_t OfficeHolds(std::int64_t id, std::uint32_t version)
    {
        std::uint64_t size = 0;
        if (!IsOk(office_->store().version_chunks().held_size(static_cast<std::uint64_t>(id), version, size)))
            return 0;
        return size;
    }

    // The reopened window asked whether to resume its uploads first, and
    // the upload then finished.
    static void ExpectUploadResumed(UserWindow& window, std::int64_t id)
    {
        ASSERT_TRUE(WaitUntilUploaded(window, id));
        ASSERT_FALSE(window.prompter.asked().empty());
        EXPECT_EQ(window.prompter.asked()[0].text, kResumeUploads);
    }

    // The upload finished for its author: no record, the version complete.
    static bool WaitUntilUploaded(UserWindow& author, std::int64_t id)
    {
        return WaitUntil(
            [&] {
                CDocState::UploadInfo upload;
                const Summary summary = SummaryOf(author, id);
                return !author.documents().GetStateObject().GetUploadInfo(id, upload) &&
                       summary.last_complete != 0 && !summary.incomplete;
            },
            kDocumentWait * 4);
    }

    // Bob stores the content and rebuilds the newest version.
    static QByteArray DownloadedBy(UserWindow& reader, std::int64_t id)
    {
        EXPECT_TRUE(WaitUntil(
            [&] {
                const Summary summary = SummaryOf(reader, id);
                return summary.last_complete != 0 && !summary.incomplete;
            },
            kDocumentWait));
        CDocInterface::FollowUps none;
        EXPECT_TRUE(reader.documents().ConfirmDownloadContent({id}, false, true, false, none));
        EXPECT_TRUE(WaitUntil(
            [&] {
                const Summary summary = SummaryOf(reader, id);
                return !summary.unsynchronized && !summary.synchronizing;
            },
            kDocumentWait * 4));
        CollectingOutputStream::record output;
        bool download_needed = true;
        EXPECT_TRUE(reader.client().reconstruct_version(id, SummaryOf(reader, id).last_complete, false,
                                                        collecting_outputs(&output), nullptr, 0, nullptr,
                                                        download_needed));
        return QByteArray(reinterpret_cast<const char*>(output.bytes.data()),
                          static_cast<qsizetype>(output.bytes.size()));
    }

    // The kilobytes the window's session sent, as its status bar counts them.
    static std::uint64_t SentKilobytes(const app::CClientApp& app)
    {
        QString text = static_cast<app::CMainFrame*>(app.MainWindow())->StatusBar()->PaneText(3);
        text.remove(QStringLiteral(" KB")).remove(QStringLiteral(" bytes"));
        return QLocale().toULongLong(text);
    }
};

TEST_F(TransfersOverOffice, AlicesNewDocumentUploadsWhileBobWatchesAndReachesHimWhole)
{
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    // Small chunks keep the upload running while bob looks.
    COptions& options = alice->wiring().Central().GetUserOptions();
    options.SetItem(&COptions::StoredItems::upload_chunk_kb, std::uint32_t{16});
    options.SetChanged(false);

    const QByteArray content = GeneratedContent(5 * kMiB, 5);
    const QString path = WriteWorkFile("alice", QStringLiteral("Report.bin"), content);
    CreateFromFile(*alice, "Report.bin", path, false);
    const std::int64_t id = FindDocument(*bob, "Report.bin");
    ASSERT_NE(id, 0);

    // While it uploads: bob's list shows the document with its upload
    // pending, and his Check Out is refused.
    ASSERT_TRUE(WaitUntil([&] { return LockOf(*bob, id).elsewhere; }, kDocumentWait));
    EXPECT_TRUE(SummaryOf(*bob, id).incomplete) << "the upload ended before bob looked";
    bob->prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(bob->documents().CheckOutDocuments({id}, 0));
    ASSERT_EQ(bob->prompter.asked().size(), 1u);
    EXPECT_EQ(bob->prompter.asked()[0].text, kLockedByOthers);

    ASSERT_TRUE(WaitUntilUploaded(*alice, id));
    // Her file became a read-only copy of the new version.
    EXPECT_TRUE(WaitUntil([&] { return !alice->documents().IsOpenForEditing(id); }, kDocumentWait));
    std::uint32_t version = 0;
    bool locked = true;
    std::string work_file;
    ASSERT_TRUE(alice->documents().GetStateObject().GetWorkInfo(id, version, locked, work_file));
    EXPECT_FALSE(locked);
    EXPECT_EQ(version, SummaryOf(*alice, id).last_complete);
    EXPECT_EQ(QString::fromStdString(work_file), path);
    EXPECT_TRUE(IsReadOnly(path));
    EXPECT_EQ(alice->documents().GetStateObject().GetWorkChecksum(id), ChecksumsOf(content));

    EXPECT_EQ(DownloadedBy(*bob, id), content);
    CloseWindow(alice);
    CloseWindow(bob);
}

TEST_F(TransfersOverOffice, AnUploadCutByTheDisconnectResumesAtTheNextLoginWithWhatTheOfficeLacks)
{
    const QByteArray content = GeneratedContent(40 * kMiB, 40);
    std::int64_t id = 0;
    std::uint64_t held_at_cut = 0;
    QString path;
    {
        std::unique_ptr<UserWindow> alice = OpenWindow("alice");
        path = WriteWorkFile("alice", QStringLiteral("Archive.bin"), content);
        CreateFromFile(*alice, "Archive.bin", path, false);
        id = FindDocument(*alice, "Archive.bin");
        ASSERT_NE(id, 0);
        ASSERT_TRUE(WaitUntil([&] { return OfficeHolds(id, 1) >= 20 * kMiB; }, kDocumentWait * 4));
        alice->prompter.Answer(PromptAnswer::Yes);
        ASSERT_TRUE(Disconnect(alice->app));
        held_at_cut = OfficeHolds(id, 1);
        EXPECT_LT(held_at_cut, 40 * kMiB) << "the upload ended before the cut";
        EXPECT_EQ(alice->prompter.asked().size(), 1u);
        alice->app.ExitInstance(0);
    }

    // The next login asks, and Yes resumes the upload from the office's bytes.
    std::unique_ptr<UserWindow> alice;
    ASSERT_NO_FATAL_FAILURE(ReopenAnsweringYes("alice", alice));
    ASSERT_NO_FATAL_FAILURE(ExpectUploadResumed(*alice, id));
    const std::uint64_t stored = OfficeHolds(id, 1);
    EXPECT_GE(stored, 40 * kMiB);
    // Only what the office lacked travelled again: at most one chunk more,
    // and the login's own traffic.
    const std::uint64_t sent = SentKilobytes(alice->app) * 1024;
    EXPECT_GE(sent, stored - held_at_cut) << "the status bar counts what was sent";
    EXPECT_LE(sent, stored - held_at_cut + 256 * 1024 + kMiB) << "sent " << sent << " of " << stored;

    CloseWindow(alice);

    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    EXPECT_EQ(DownloadedBy(*bob, id), content);
    CloseWindow(bob);
}

TEST_F(TransfersOverOffice, AnUploadWhoseAnswerTheOfficeLostResumesAtTheNextLogin)
{
    const QByteArray content = GeneratedContent(3 * kMiB, 7);
    std::int64_t id = 0;
    {
        // Her session's office stores the first chunk of an upload and
        // closes instead of answering.
        office_->set_fault(office::office_fault::lost_upload_answer);
        std::unique_ptr<UserWindow> alice = OpenWindow("alice");
        const QString path = WriteWorkFile("alice", QStringLiteral("Minutes.bin"), content);
        alice->prompter.Answer(PromptAnswer::Ok);
        CreateFromFile(*alice, "Minutes.bin", path, false);
        id = FindDocument(*alice, "Minutes.bin");
        ASSERT_NE(id, 0);
        ASSERT_TRUE(
            WaitUntil([&] { return ConnectionPane(alice->app) == "Disconnected"; }, kDocumentWait * 2));
        office_->set_fault(office::office_fault::none);
        ASSERT_EQ(alice->prompter.asked().size(), 1u);
        EXPECT_EQ(alice->prompter.asked()[0].text, QStringLiteral("Disconnected from Vellumcrest server."));
        EXPECT_GT(OfficeHolds(id, 1), 0u);
        EXPECT_LT(OfficeHolds(id, 1), 3 * kMiB);
        alice->app.ExitInstance(0);
    }

    std::unique_ptr<UserWindow> alice;
    ASSERT_NO_FATAL_FAILURE(ReopenAnsweringYes("alice", alice));
    ASSERT_NO_FATAL_FAILURE(ExpectUploadResumed(*alice, id));
    CloseWindow(alice);

    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    EXPECT_EQ(DownloadedBy(*bob, id), content);
    CloseWindow(bob);
}

TEST_F(TransfersOverOffice, ADifferentFileOfTheSameLengthPickedInTheChooserLeavesTheUploadInactive)
{
    constexpr std::uint64_t kSize = 6 * kMiB;
    const QByteArray content = GeneratedContent(kSize, 61);
    std::int64_t id = 0;
    std::uint64_t held_at_cut = 0;
    QString path;
    {
        std::unique_ptr<UserWindow> alice = OpenWindow("alice");
        // Small chunks keep the upload running until the cut.
        COptions& options = alice->wiring().Central().GetUserOptions();
        options.SetItem(&COptions::StoredItems::upload_chunk_kb, std::uint32_t{16});
        options.SetChanged(false);
        // A file outside the work folder, which stays where it is between sessions.
        const QString source_folder = QString::fromStdString(data_.path().string()) + "/sources";
        ASSERT_TRUE(QDir().mkpath(source_folder));
        path = source_folder + "/Ledger.bin";
        QFile source(path);
        ASSERT_TRUE(source.open(QIODevice::WriteOnly));
        source.write(content);
        source.close();
        CreateFromFile(*alice, "Ledger.bin", path, false);
        id = FindDocument(*alice, "Ledger.bin");
        ASSERT_NE(id, 0);
        ASSERT_TRUE(WaitUntil([&] { return OfficeHolds(id, 1) >= kMiB; }, kDocumentWait * 4));
        alice->prompter.Answer(PromptAnswer::Yes);
        ASSERT_TRUE(Disconnect(alice->app));
        held_at_cut = OfficeHolds(id, 1);
        ASSERT_LT(held_at_cut, kSize) << "the upload ended before the cut";
        alice->app.ExitInstance(0);
    }

    // The source moved; what the user picks instead has its length only.
    ASSERT_TRUE(QFile::remove(path));
    const QString other_folder = QString::fromStdString(data_.path().string()) + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(other_folder));
    QFile other(other_folder + "/Ledger copy.bin");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(GeneratedContent(kSize, 62));
    other.close();

    auto alice = std::make_unique<UserWindow>("alice");
    ASSERT_TRUE(alice->app.InitInstance());
    alice->prompter.Answer(PromptAnswer::Yes).Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    {
        // The next login, whose restore asks for the file.
        ModalScript script;
        WriteOfficeProfile("alice", office_name_.c_str(), office_->port());
        alice->client().get_crypto_manager().set_passphrase_hash_clock(&FakeClock::tick);
        AnswerConnectDialog(script, QString::fromStdString(ChosenPassphrase("alice")));
        script.Expect(QStringLiteral("Select the resume file for: Ledger.bin")).Run([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->setDirectory(other_folder);
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("Ledger copy.bin");
            static_cast<QDialog*>(dialog)->accept();
        });
        RunCommand(alice->app, shell::CMainFrameSession::kConnectCommand);
        ASSERT_TRUE(WaitUntil(
            [&] {
                // The last question comes while the session is up.
                CDocState::UploadInfo upload;
                return alice->prompter.asked().size() == 3 &&
                       alice->documents().GetStateObject().GetUploadInfo(id, upload) && !upload.active;
            },
            kDocumentWait * 2));
        EXPECT_TRUE(script.finished());
    }
    const std::vector<AskedPrompt>& asked = alice->prompter.asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].text, kResumeUploads);
    EXPECT_EQ(asked[1].text, QStringLiteral("The file from which this document was originally uploading is "
                                            "not in its original location:\n\nLedger.bin"));
    EXPECT_EQ(asked[2].text, QStringLiteral("Resume failed becaue of upload chunk mismatch:\n\nLedger.bin"));
    // None of the other file reached the office, and the version stays unfinished.
    EXPECT_EQ(OfficeHolds(id, 1), held_at_cut);
    EXPECT_TRUE(SummaryOf(*alice, id).incomplete);
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::transfers_over_office_test
