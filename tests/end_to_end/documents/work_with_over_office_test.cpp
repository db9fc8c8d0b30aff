// Work with Latest Version between users over the stand-in office: bob's
// document with two versions, alice's command downloading the content
// through the real engine and the queued work step writing version 2 as a
// read-only work file that matches its checksum list; after bob's version 3
// the same command replaces the copy.
#include "documents_over_office.h"

#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "ui/components/session_ports/user_options.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/shell/actions/action_pump.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace vc::test::work_with_over_office_test {
namespace {

class WorkWithOverOffice : public DocumentsOverOffice
{
protected:
    const share_entries shared_{{"alice", kReader}, {"bob", kManager}};

    // As the bench's own set-up, but each first session waits until the
    // welcome document it creates is uploaded and unlocked before it
    // disconnects (a document still locked would make the disconnect ask).
    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        ProvisionOffice("office", {{"alice", true}, {"bob", false}, {"carol", false}});
        for (const char* user : {"alice", "bob"})
            WindowSession(user, [](app::CClientApp& app, ModalScript&, ScriptedPrompter& prompter) {
                const auto locked_here = [&app] {
                    std::vector<std::int64_t> locked;
                    app.Wiring()->Documents().GetLocallyLockedDocumentIDs(locked);
                    return !locked.empty();
                };
                if (!WaitUntil([&] { return Settles(app) && !locked_here(); }, kDocumentWait) &&
                    locked_here())
                    prompter.Answer(PromptAnswer::Yes);
            });
    }

    static QByteArray ContentOf(int version)
    {
        QByteArray content;
        for (int line = 0; line < 300; ++line)
            content += QByteArray("Plan line ") + QByteArray::number(line) + " as of version " +
                       QByteArray::number(version) + "\n";
        return content;
    }

    static std::uint32_t LastCompleteVersion(UserWindow& window, std::int64_t id,
                                             bool* unsynchronized = nullptr)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info))
            return 0;
        if (unsynchronized != nullptr)
            *unsynchronized = info.is_unsynchronized;
        return info.last_complete_version_id;
    }

    // The author creates the document from a file in his work folder, kept
    // checked out, with the file's content as version 1.
    std::int64_t MakeCheckedOutPlan(UserWindow& author)
    {
        const QString folder = WorkFolder(author.user) + QStringLiteral("Shared/");
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("Plan.txt");
        {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(ContentOf(1));
        }
        auto action = CreationOf(author, FirstVersionEntry(author, {"Plan.txt", {"Shared"}, shared_},
                                                           static_cast<std::uint64_t>(ContentOf(1).size())));
        action->file_paths.append(path);
        action->version_numbers.push_back(1);
        action->version_flag = true;
        action->start_text = QStringLiteral("Creating documents...");
        action->completion_text = QStringLiteral("Documents created");
        EXPECT_TRUE(author.pump().EnqueueAction(std::move(action), true));
        author.pump().PostPumpActions();
        const std::int64_t id = FindDocument(author, "Plan.txt");
        EXPECT_TRUE(WaitUntil([&] { return LastCompleteVersion(author, id) == 1; }, kDocumentWait));
        EXPECT_TRUE(Settles(author.app));
        return id;
    }

    // The author, who holds the document checked out, uploads the content
    // as its next version through his request queue.
    void UploadVersion(UserWindow& author, std::int64_t id, int version)
    {
        const QByteArray content = ContentOf(version);
        ASSERT_NO_FATAL_FAILURE(
            QueueVersionUpload(author, id, QStringLiteral("upload %1.txt").arg(version), content, true));
        ASSERT_TRUE(
            WaitUntil([&] { return LastCompleteVersion(author, id) == static_cast<std::uint32_t>(version); },
                      kDocumentWait));
        EXPECT_TRUE(Settles(author.app));
    }

    // Alice's Work with Latest Version over the document's row: the content
    // is downloaded first, then the work step writes the file.
    void WorkWithLatest(UserWindow& reader, std::int64_t id, std::uint32_t version)
    {
        bool unsynchronized = false;
        ASSERT_TRUE(WaitUntil(
            [&] { return LastCompleteVersion(reader, id, &unsynchronized) == version && unsynchronized; },
            kDocumentWait));
        SelectRows(reader, {id});
        // The content is small: the download prompt answers Download & Work by itself.
        EXPECT_TRUE(reader.documents().WorkWithLatestCommand());
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::uint32_t written = 0;
                bool locked = true;
                std::string file;
                return reader.documents().GetStateObject().GetWorkInfo(id, written, locked, file) &&
                       written == version;
            },
            kDocumentWait));
        EXPECT_TRUE(Settles(reader.app));
    }

    static bool IsReadOnly(const QString& path)
    {
        struct stat status
        {
        };
        return ::stat(path.toStdString().c_str(), &status) == 0 && (status.st_mode & S_IWUSR) == 0;
    }

    void ExpectWorkFile(UserWindow& reader, std::int64_t id, int version)
    {
        const QString path = WorkFolder(reader.user) + QStringLiteral("Shared/Plan.txt");
        std::uint32_t written = 0;
        bool locked = true;
        std::string file;
        ASSERT_TRUE(reader.documents().GetStateObject().GetWorkInfo(id, written, locked, file));
        EXPECT_EQ(file, path.toStdString());
        EXPECT_EQ(written, static_cast<std::uint32_t>(version));
        EXPECT_FALSE(locked);
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        const QByteArray content = copy.readAll();
        EXPECT_EQ(content, ContentOf(version));
        EXPECT_TRUE(IsReadOnly(path));
        EXPECT_EQ(reader.documents().GetStateObject().GetWorkChecksum(id), ChecksumsOf(content));
    }
};

TEST_F(WorkWithOverOffice, DownloadAndWorkWritesTheNewestVersionAndALaterOneReplacesIt)
{
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    const std::int64_t id = MakeCheckedOutPlan(*bob);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(WaitUntil([&] { return LockOf(*bob, id).here; }, kDocumentWait));
    UploadVersion(*bob, id, 2);

    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    alice->wiring().Central().GetUserOptions().SetShowWarning(WarningShowFlag::Work, false);
    WorkWithLatest(*alice, id, 2);
    ExpectWorkFile(*alice, id, 2);

    UploadVersion(*bob, id, 3);
    WorkWithLatest(*alice, id, 3);
    ExpectWorkFile(*alice, id, 3);

    CloseWindow(alice);
    CloseWindow(bob);
}

} // namespace
} // namespace vc::test::work_with_over_office_test
