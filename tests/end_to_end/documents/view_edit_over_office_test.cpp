// View and Edit between users over the stand-in office: bob's documents
// with content, shared with alice as Author. Alice's Edit locks the
// document at the office, downloads it and opens a writable work file; bob
// then sees her lock. Her View of another document opens a read-only copy,
// and her Edit of a document bob holds opens nothing.
#include "documents_over_office.h"

#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "support/office_versions.h"
#include "ui/components/shell/launch_recorder.h"
#include "ui/components/shell/native_app_launcher.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/shell/options/user_options.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace vc::test::view_edit_over_office_test {
namespace {

QByteArray ContentOfDocument(const std::string& name)
{
    QByteArray content;
    for (int line = 0; line < 100; ++line)
        content += QByteArray::fromStdString(name + " line " + std::to_string(line) + "\n");
    return content;
}

bool IsOwnerWritableFile(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(path.toStdString().c_str(), &status) == 0 && (status.st_mode & S_IWUSR) != 0;
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ViewEditOverOffice : public DocumentsOverOffice
{
protected:
    const share_entries shared_{{"alice", kAuthor}, {"bob", kManager}};
    // The windows opened below hand their files to the recorder.
    LaunchRecorder launcher_;
    ScopedDefaultNativeAppLauncher recording_{launcher_};

    static std::uint32_t LastCompleteOf(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info))
            return 0;
        return info.is_uploading ? 0 : info.last_complete_version_id;
    }

    // Bob checks the document out, uploads its content as its first version
    // and lets the lock go with the upload.
    void UploadContent(UserWindow& author, std::int64_t id, const std::string& name)
    {
        ASSERT_TRUE(author.documents().CheckOutDocuments({id}, 0));
        ASSERT_TRUE(WaitUntil([&] { return LockOf(author, id).here; }, kDocumentWait));
        const QByteArray content = ContentOfDocument(name);
        ASSERT_NO_FATAL_FAILURE(QueueVersionUpload(author, id, QString::fromStdString(name), content, false));
        ASSERT_TRUE(WaitUntil([&] { return LastCompleteOf(author, id) != 0; }, kDocumentWait)) << name;
        ASSERT_TRUE(WaitUntil([&] { return !LockOf(author, id).here; }, kDocumentWait)) << name;
        EXPECT_TRUE(Settles(author.app));
    }

    // Alice opens text files without the unsafe-type prompt and without
    // the warnings before viewing and editing.
    static void QuietOptions(UserWindow& window)
    {
        COptions& options = window.wiring().Central().GetUserOptions();
        options.AddTrustedExtension("txt");
        options.SetShowWarning(WarningShowFlag::View, false);
        options.SetShowWarning(WarningShowFlag::Edit, false);
    }

    std::vector<QString> Opened() const
    {
        std::vector<QString> files;
        for (const QUrl& url : launcher_.opened())
            files.push_back(url.toLocalFile());
        return files;
    }
};

TEST_F(ViewEditOverOffice, AlicesEditLocksAtTheOfficeAndOpensAWritableCopy)
{
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    const std::vector<std::int64_t> ids =
        MakeDocuments(*bob, {{"Report.txt", {"Shared"}, shared_}, {"Notes.txt", {"Shared"}, shared_}});
    ASSERT_EQ(ids.size(), 2u);
    const std::int64_t report = ids[0];
    const std::int64_t notes = ids[1];
    UploadContent(*bob, report, "Report.txt");
    UploadContent(*bob, notes, "Notes.txt");
    // Bob holds the notes.
    ASSERT_TRUE(bob->documents().CheckOutDocuments({notes}, 0));
    ASSERT_TRUE(WaitUntil([&] { return LockOf(*bob, notes).here; }, kDocumentWait));
    ASSERT_TRUE(Settles(bob->app));

    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    for (const std::int64_t id : ids)
        ASSERT_TRUE(WaitUntil([&] { return LastCompleteOf(*alice, id) != 0; }, kDocumentWait));
    ASSERT_TRUE(WaitUntil([&] { return LockOf(*alice, notes).elsewhere; }, kDocumentWait));
    QuietOptions(*alice);

    // The edit queues the lock first and opens nothing yet.
    EXPECT_TRUE(alice->documents().EditDocument(report, false, false));
    EXPECT_TRUE(Opened().empty());
    // Granted, downloaded and written, the copy opens.
    ASSERT_TRUE(WaitUntil([&] { return !Opened().empty(); }, kDocumentWait));
    const QString edit_copy = WorkFolder("alice") + "Shared/Report.txt";
    EXPECT_EQ(Opened(), std::vector<QString>{edit_copy});
    EXPECT_EQ(ReadFileBytes(edit_copy), ContentOfDocument("Report.txt"));
    EXPECT_TRUE(IsOwnerWritableFile(edit_copy));
    EXPECT_TRUE(alice->documents().IsOpenForEditing(report));
    EXPECT_TRUE(LockOf(*alice, report).here);
    EXPECT_TRUE(WaitForLock(*bob, report, {false, true, "alice"}));

    // The notes are bob's: the edit test refuses without a word.
    ASSERT_TRUE(Settles(alice->app));
    const std::size_t asked_before = alice->prompter.asked().size();
    EXPECT_FALSE(alice->documents().EditDocument(notes, false, false));
    EXPECT_TRUE(alice->pump().Queue().IsEmpty());
    EXPECT_EQ(alice->prompter.asked().size(), asked_before);

    // Viewing them is fine: a read-only copy of the newest version.
    alice->documents().ViewDocument(notes, false, false);
    ASSERT_TRUE(WaitUntil([&] { return Opened().size() == 2; }, kDocumentWait));
    const QString view_copy = WorkFolder("alice") + "Shared/Notes.txt";
    EXPECT_EQ(Opened()[1], view_copy);
    EXPECT_EQ(ReadFileBytes(view_copy), ContentOfDocument("Notes.txt"));
    EXPECT_FALSE(IsOwnerWritableFile(view_copy));
    EXPECT_TRUE(alice->documents().IsOpenForViewing(notes));

    // The engines report the end of their sessions to the newest window
    // still open: the last one opened closes first.
    CloseWindow(alice);
    CloseWindow(bob);
}

} // namespace
} // namespace vc::test::view_edit_over_office_test
