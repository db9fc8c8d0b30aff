// Completed version changes: a created version registers the pending upload
// of the check-in from its request, a roll-back replaces the read-only copy.
#include "../controller/work_with_fixture.h"
#include "check_in_fixture.h"
#include "support/ui/content_checksums.h"
#include "ui/documents/transfers/shared_checksum_list.h"

#include <gtest/gtest.h>

namespace vc::test::objects_modified_test {
namespace {

using check_in_fixture::CheckInFixture;

// Feeds in the answer to a create action as the server would give it and reads back the pending
// upload that the document state keeps from then on.
TEST(ObjectsModified, ACreatedVersionRegistersThePendingUploadWithTheRequestsFlags)
{
    for (const bool keep_locked : {false, true}) {
        SCOPED_TRACE(keep_locked);
        CheckInFixture f;
        ASSERT_TRUE(f.Begin());
        const QString work = f.CheckedOut(2, "Budget.odt", "edited budget");
        Action created;
        // Owner id 7 belongs to no check-in of this fixture, which is why no checksum list is
        // found at the end.
        created.SetCreateVersion(7, 1, 2, 11, 1, 0, nullptr, nullptr, true);
        // The answer brings the number of the new version, and the pending upload takes it over.
        created.version_numbers = {5};
        created.file_paths = QStringList{work};
        created.version_flag = keep_locked;
        // Always the opposite of the keep-locked flag, so that mixing up the two in the upload
        // record would fail in both rounds.
        created.upload_flag = !keep_locked;
        // A backup run's new version carries its job on to the upload.
        created.SetBackupJobID(keep_locked ? 0 : 9);
        f.doc.ServerResponseObjectsModified(created);

        CDocState::UploadInfo upload;
        ASSERT_TRUE(f.doc.GetStateObject().GetUploadInfo(2, upload));
        EXPECT_EQ(upload.version, 5u);
        EXPECT_EQ(QString::fromStdString(upload.source_file), work);
        EXPECT_EQ(upload.keep_locked_after_upload, keep_locked);
        EXPECT_EQ(upload.secure_delete_after_upload, !keep_locked);
        EXPECT_FALSE(upload.third_upload_option);
        EXPECT_TRUE(upload.active);
        EXPECT_EQ(upload.backup_job_id, keep_locked ? 0 : 9);
        EXPECT_EQ(upload.file_iterator_id, 0);
        // The work file stays checked out while it uploads.
        EXPECT_TRUE(f.HasLockedWork(2));
        // Not a check-in's: no list to rebuild.
        EXPECT_EQ(f.doc.GetStateObject().GetUploadChecksums(2), nullptr);
    }
}

// Shows that the check-in, the create action's answer and the upload stream share one checksum
// list. Reading the stream fills the list that the pending upload holds.
TEST(ObjectsModified, TheCheckInsUploadStreamRebuildsTheListThePendingUploadHolds)
{
    CheckInFixture f;
    ASSERT_TRUE(f.Begin());
    f.CheckedOut(2, "Budget.odt", "edited budget");
    f.ChangeCheck({2});
    f.SetShowOptions(false);
    ASSERT_TRUE(f.doc.CheckIn({2}, false, 0));
    ASSERT_EQ(f.Queue().Count(), 2u);
    const Action& queued_create = f.Queue().At(0);
    Action created;
    // Reusing the queued action's owner id ties this answer to the check-in. With a foreign id, as
    // in the test above, the pending upload would get no list.
    created.SetCreateVersion(queued_create.owner_id, 1, 2, 11, 1, 0, nullptr, nullptr, true);
    created.version_numbers = {5};
    created.file_paths = queued_create.file_paths;
    f.doc.ServerResponseObjectsModified(created);
    const std::shared_ptr<vc::documents::SharedChecksumList> list =
        f.doc.GetStateObject().GetUploadChecksums(2);
    ASSERT_NE(list, nullptr);
    // The list is registered before any content is read, so users have to ask whether it is
    // finished before they take it.
    EXPECT_FALSE(list->IsFinished());

    // The engine reads the whole file through the upload's stream.
    ConstructorInputStream& source = *f.Queue().At(1).source_stream;
    // The ASSERT also ends the loop: a chunk that fails would otherwise leave the stream short of
    // its end and the loop running.
    while (!source.IsEndOfData())
        ASSERT_TRUE(source.ProcessNextChunk());
    std::vector<std::uint32_t> rebuilt;
    ASSERT_TRUE(list->CopyFinished(rebuilt));
    EXPECT_EQ(rebuilt, ChecksumsOf("edited budget"));
}

// The local copy is version 3, which no longer exists after the roll-back. It is wiped and version
// 2 is written in its place, read-only because the document is not locked here.
TEST(ObjectsModified, ARollBackReplacesTheReadOnlyCopyByTheRolledBackVersion)
{
    work_with_fixture::WorkWithFixture f;
    ASSERT_TRUE(f.Begin());
    // The office rolled version 3 back: version 2 is the newest again.
    f.Know(4, {.complete = 2});
    const QString copy = f.WorkFile(4, f.WorkingName(), 3);
    f.harness.secure_deleter.moves_files = true;
    Action rolled_back;
    // Names document 4 and version 3, the version being taken back rather than the one to return
    // to.
    rolled_back.SetRollbackVersion(7, 1, 4, false, 3, nullptr);
    f.doc.ServerResponseObjectsModified(rolled_back);

    EXPECT_TRUE(f.Wiped(copy));
    EXPECT_EQ(f.WritesOf(4), 1u);
    work_with_fixture::WorkWithFixture::Entry entry;
    ASSERT_TRUE(f.GetEntry(4, entry));
    EXPECT_EQ(entry.version, 2u);
    EXPECT_FALSE(entry.locked);
    EXPECT_EQ(doc_session_fixture::ReadBytes(QString::fromStdString(entry.file)),
              work_with_fixture::WrittenContent(4, 2));
    EXPECT_TRUE(commands_fixture::IsReadOnlyPath(QString::fromStdString(entry.file)));
}

// If the user refuses to close the copy, it can be neither wiped nor replaced. The file then stays
// with the content of version 3, and only the record that tied it to the document goes.
TEST(ObjectsModified, ARollBackOfACopyHeldOpenKeepsTheFileAndForgetsItsRecord)
{
    work_with_fixture::WorkWithFixture f;
    ASSERT_TRUE(f.Begin());
    f.Know(4, {.complete = 2});
    const QString copy = f.WorkFile(4, f.WorkingName(), 3);
    const FlockHolder holder(copy);
    ASSERT_TRUE(holder.holding());
    // The user is asked to close it and leaves it open.
    f.harness.prompter.Answer(PromptAnswer::No);
    Action rolled_back;
    rolled_back.SetRollbackVersion(7, 1, 4, false, 3, nullptr);
    f.doc.ServerResponseObjectsModified(rolled_back);

    EXPECT_FALSE(f.Wiped(copy));
    EXPECT_EQ(f.WritesOf(4), 0u);
    EXPECT_FALSE(f.doc.GetStateObject().HasWork(4));
    EXPECT_EQ(doc_session_fixture::ReadBytes(copy), work_with_fixture::WrittenContent(4, 3));
}

} // namespace
} // namespace vc::test::objects_modified_test
