// Compare Changes between users over the stand-in office: alice keeps a
// read-only copy of version 1 of bob's document; bob checks it out, changes
// it and uploads version 2. Alice's Compare Changes downloads version 2
// through the real engine first; the queued compare step then writes the
// version's bytes to a temporary file beside a copy of her work file, and
// her comparison program gets both, her older copy as the original.
#include "documents_over_office.h"

#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "ui/components/profile/profile.h"
#include "ui/components/session_ports/user_options.h"
#include "ui/components/shell/process_launcher.h"
#include "ui/components/shell/process_recorder.h"
#include "ui/documents/model/document_version_metadata.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>

namespace vc::test::compare_over_office_test {
namespace {

QByteArray CompareContentOf(int version)
{
    QByteArray content;
    for (int line = 0; line < 200; ++line)
        content += QByteArray("Plan line ") + QByteArray::number(line) + " as of version " +
                   QByteArray::number(version) + "\n";
    return content;
}

QByteArray CompareReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CompareOverOffice : public DocumentsOverOffice
{
protected:
    const share_entries shared_{{"alice", kReader}, {"bob", kManager}};
    // The windows opened below start their programs through the recorder.
    ProcessRecorder processes_;
    ScopedDefaultProcessLauncher recording_{processes_};

    static std::uint32_t LastComplete(UserWindow& window, std::int64_t id, bool* unsynchronized = nullptr)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info))
            return 0;
        if (unsynchronized != nullptr)
            *unsynchronized = info.is_unsynchronized;
        return info.is_uploading ? 0 : info.last_complete_version_id;
    }

    // The author checks the document out, uploads the content as its next
    // version and lets the lock go with the upload.
    void UploadVersion(UserWindow& author, std::int64_t id, int version)
    {
        ASSERT_TRUE(author.documents().CheckOutDocuments({id}, 0));
        ASSERT_TRUE(WaitUntil([&] { return LockOf(author, id).here; }, kDocumentWait));
        const QByteArray content = CompareContentOf(version);
        ASSERT_NO_FATAL_FAILURE(
            QueueVersionUpload(author, id, QStringLiteral("upload %1.txt").arg(version), content, false));
        ASSERT_TRUE(WaitUntil([&] { return LastComplete(author, id) == static_cast<std::uint32_t>(version); },
                              kDocumentWait));
        ASSERT_TRUE(WaitUntil([&] { return !LockOf(author, id).here; }, kDocumentWait));
        EXPECT_TRUE(Settles(author.app));
    }

    // Waits until the reader's engine knows the version and lacks its content.
    static bool WaitForUndownloaded(UserWindow& reader, std::int64_t id, std::uint32_t version)
    {
        bool unsynchronized = false;
        return WaitUntil(
            [&] { return LastComplete(reader, id, &unsynchronized) == version && unsynchronized; },
            kDocumentWait);
    }

    // A runnable file for the comparison program: one that cannot run is
    // asked for again.
    QString MakeCompareProgram() const
    {
        const QString path = QString::fromStdString(data_.path().string()) + "/compare-files";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n") < 0)
            return QString();
        file.close();
        return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner) ? path : QString();
    }

    QString TempFolder(const std::string& user) const
    {
        return QString::fromStdString(data_.path().string()) + "/" + QString::fromStdString(user) +
               " - office/temp/";
    }
};

TEST_F(CompareOverOffice, DownloadAndCompareHandsTheNewestVersionAndTheWorkCopyToTheProgram)
{
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    const std::vector<std::int64_t> ids = MakeDocuments(*bob, {{"Plan.txt", {"Shared"}, shared_}});
    ASSERT_EQ(ids.size(), 1u);
    const std::int64_t id = ids[0];
    UploadVersion(*bob, id, 1);

    // Alice keeps a read-only copy of version 1.
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    COptions& options = alice->wiring().Central().GetUserOptions();
    options.SetShowWarning(WarningShowFlag::Work, false);
    options.SetShowWarning(WarningShowFlag::View, false);
    ASSERT_TRUE(WaitForUndownloaded(*alice, id, 1));
    SelectRows(*alice, {id});
    EXPECT_TRUE(alice->documents().WorkWithLatestCommand());
    const QString work_file = WorkFolder("alice") + QStringLiteral("Shared/Plan.txt");
    ASSERT_TRUE(WaitUntil([&] { return CompareReadFile(work_file) == CompareContentOf(1); }, kDocumentWait));
    ASSERT_TRUE(Settles(alice->app));

    UploadVersion(*bob, id, 2);
    ASSERT_TRUE(WaitForUndownloaded(*alice, id, 2));

    // Without a comparison program nothing can be compared.
    const QString compare_program = MakeCompareProgram();
    ASSERT_FALSE(compare_program.isEmpty());
    Profile().WriteProfileString(QStringLiteral("Main Window Settings"),
                                 QStringLiteral("Compare Command Executable"), compare_program);

    // The content is small: the download prompt answers Download & Compare by
    // itself, and nothing else asks.
    const std::size_t asked_before = alice->prompter.asked().size();
    EXPECT_TRUE(alice->documents().CompareChanges(id));
    EXPECT_TRUE(processes_.started().empty());
    ASSERT_TRUE(WaitUntil([&] { return !processes_.started().empty(); }, kDocumentWait));
    ASSERT_TRUE(Settles(alice->app));

    const QString work_copy = TempFolder("alice") + QStringLiteral("Plan (work).txt");
    const QString version_copy = TempFolder("alice") + QStringLiteral("Plan (version 2).txt");
    EXPECT_EQ(processes_.started(),
              std::vector<QStringList>{(QStringList{compare_program, work_copy, version_copy})});
    EXPECT_EQ(CompareReadFile(version_copy), CompareContentOf(2));
    EXPECT_EQ(CompareReadFile(work_copy), CompareContentOf(1));
    // Her work file stays the copy of version 1 it was.
    EXPECT_EQ(CompareReadFile(work_file), CompareContentOf(1));
    bool unsynchronized = true;
    EXPECT_EQ(LastComplete(*alice, id, &unsynchronized), 2u);
    EXPECT_FALSE(unsynchronized);
    EXPECT_EQ(alice->prompter.asked().size(), asked_before);

    CloseWindow(alice);
    CloseWindow(bob);
}

} // namespace
} // namespace vc::test::compare_over_office_test
