// The first uploads after a creation: queued at the head in file order with
// their records, the request's open descriptors moving into the streams, a
// work-folder source becoming the locked work file whose checksum list the
// finished upload fills, and an office answer that does not fit.
#include "transfers_fixture.h"

#include "ui/documents/transfers/shared_checksum_list.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace vc::test::create_success_test {
namespace {

using transfers_fixture::TransfersFixture;

TEST(CreateSuccess, ThreeImportsQueueThreeUploadsAtTheHeadInFileOrder)
{
    TransfersFixture f;
    ASSERT_TRUE(f.Begin());
    // Something already waits: the uploads go before it.
    auto waiting = std::make_unique<Action>();
    // This lock request has type 10, which is how the end of the test recognises it after the
    // uploads have gone in front.
    waiting->SetLock(f.central->Pump().NewOwnerID(), 1, {99});
    ASSERT_TRUE(f.central->Pump().EnqueueAction(std::move(waiting), true));

    const QStringList paths = {f.MakeFile(f.OutsidePath("a.txt"), "first"),
                               f.MakeFile(f.OutsidePath("b.txt"), "second"),
                               f.MakeFile(f.OutsidePath("c.txt"), "third")};
    // Ids and paths pair up by index: 11 belongs to a.txt, 12 to b.txt and 13 to c.txt.
    std::unique_ptr<Action> created = TransfersFixture::CreatedRequest({11, 12, 13}, paths);
    created->version_flag = true;
    created->upload_flag = true;
    created->transfer_flag = true;
    f.doc.ServerResponseCreateSuccess(*created);

    ASSERT_EQ(f.Queue().Count(), 4u);
    // Position i must hold id 11 + i. Putting each upload at the head in turn would give 13, 12,
    // 11, so the file order has to be kept on purpose while all three still pass the waiting
    // request.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Action& upload = f.Queue().At(i);
        EXPECT_EQ(upload.type, 19);
        EXPECT_EQ(upload.owner_id, 7u);
        EXPECT_EQ(upload.object_ids, std::vector<std::int64_t>{11 + static_cast<std::int64_t>(i)});
        EXPECT_EQ(upload.version_numbers, std::vector<std::int32_t>{1});
        EXPECT_EQ(upload.source_path, paths[static_cast<qsizetype>(i)]);
        EXPECT_TRUE(upload.version_flag && upload.upload_flag && upload.transfer_flag);
        EXPECT_FALSE(upload.upload_request_flag);
        EXPECT_EQ(upload.completion_text,
                  "Document created: " + QFileInfo(paths[static_cast<qsizetype>(i)]).fileName());

        CDocState::UploadInfo record;
        ASSERT_TRUE(f.doc.GetStateObject().GetUploadInfo(11 + static_cast<std::int64_t>(i), record));
        EXPECT_TRUE(record.active);
        EXPECT_EQ(record.version, 1u);
        EXPECT_EQ(QString::fromStdString(record.source_file), paths[static_cast<qsizetype>(i)]);
        EXPECT_TRUE(record.keep_locked_after_upload && record.secure_delete_after_upload &&
                    record.third_upload_option);
        // Outside the work folder: no work file.
        EXPECT_FALSE(f.doc.GetStateObject().HasWork(11 + static_cast<std::int64_t>(i)));
    }
    // The lock request moved from position 0 to 3, so it was overtaken but not dropped.
    EXPECT_EQ(f.Queue().At(3).type, 10);
}

TEST(CreateSuccess, TheRequestsOpenDescriptorMovesIntoTheUploadStream)
{
    TransfersFixture f;
    ASSERT_TRUE(f.Begin());
    const QString path = f.MakeFile(f.OutsidePath("held.txt"), "read through the descriptor");
    const int fd = ::open(path.toStdString().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::unique_ptr<Action> created = TransfersFixture::CreatedRequest({21}, {path});
    // The request owns the descriptor from here, and the test does not close it. Creating the
    // upload must both pass it on and empty this list, since a descriptor left with two owners
    // would be closed twice.
    created->open_handles = {fd};
    f.doc.ServerResponseCreateSuccess(*created);
    EXPECT_TRUE(created->open_handles.empty());
    // The request going away leaves the stream's descriptor open, and the
    // stream reads the file it was opened on even after its name is gone.
    created.reset();
    // On POSIX systems a file without a name stays readable through a descriptor that is already
    // open. An upload that opened the path again would fail from here on.
    ASSERT_EQ(::unlink(path.toStdString().c_str()), 0);
    std::unique_ptr<Action> upload = f.TakeHead();
    ASSERT_NE(upload, nullptr);
    EXPECT_TRUE(TransfersFixture::RunUpload(*upload));
    // The 27 bytes are the length of the text "read through the descriptor", so the whole file was
    // measured through the descriptor.
    EXPECT_EQ(upload->source_stream->total(), 27u);
}

TEST(CreateSuccess, AWorkFolderSourceBecomesTheLockedWorkFileTheUploadFills)
{
    TransfersFixture f;
    ASSERT_TRUE(f.Begin());
    // 3 * 1024 * 1024 + 17 is 3145745 bytes, so the content ends partway into a fourth megabyte
    // and the checksums have to cover a short remainder too.
    const QByteArray content(3 * 1024 * 1024 + 17, 'w');
    const QString path = f.MakeFile(f.WorkFolder() + "Projects/Plan.odt", content);
    f.Document(31).locked_here = true;
    f.Document(31).last_complete = 1;
    std::unique_ptr<Action> created = TransfersFixture::CreatedRequest({31}, {path});
    created->version_flag = true;
    f.doc.ServerResponseCreateSuccess(*created);

    CDocState& state = f.doc.GetStateObject();
    std::uint32_t version = 0;
    bool locked = false;
    std::string work_file;
    ASSERT_TRUE(state.GetWorkInfo(31, version, locked, work_file));
    EXPECT_EQ(version, 1u);
    EXPECT_TRUE(locked);
    EXPECT_EQ(QString::fromStdString(work_file), path);
    // The record exists before the upload has run, and its list stays empty until the upload's
    // response is handled. The list is filled from what was actually read and sent, not from the
    // file at creation time.
    EXPECT_TRUE(state.GetWorkChecksum(31).empty());

    std::unique_ptr<Action> upload = f.TakeHead();
    ASSERT_TRUE(TransfersFixture::RunUpload(*upload));
    // The stream never writes the work record itself.
    EXPECT_TRUE(state.GetWorkChecksum(31).empty());
    // The response handler is the step that joins the two records: it moves the finished stream's
    // checksums into the work record and drops the upload record, so the lookup below must fail.
    f.doc.ServerResponseUploadDequeue(*upload);
    EXPECT_EQ(state.GetWorkChecksum(31), ChecksumsOf(content));
    EXPECT_FALSE(state.GetUploadInfo(31, *std::make_unique<CDocState::UploadInfo>()));
}

// The source lies in the work folder just as in the test before. The backup job id alone makes the
// difference: no work record is made, the completion text is empty, and the job id is carried into
// the upload record.
TEST(CreateSuccess, ABackupRunsSourceInTheWorkFolderStaysAPlainUpload)
{
    TransfersFixture f;
    ASSERT_TRUE(f.Begin());
    const QString path = f.MakeFile(f.WorkFolder() + "backed.txt", "backed up");
    std::unique_ptr<Action> created = TransfersFixture::CreatedRequest({41}, {path});
    created->SetBackupJobID(5);
    f.doc.ServerResponseCreateSuccess(*created);
    EXPECT_FALSE(f.doc.GetStateObject().HasWork(41));
    EXPECT_TRUE(f.Queue().At(0).completion_text.isEmpty());
    CDocState::UploadInfo record;
    ASSERT_TRUE(f.doc.GetStateObject().GetUploadInfo(41, record));
    EXPECT_EQ(record.backup_job_id, 5);
}

TEST(CreateSuccess, AnAnswerThatDoesNotFitOrACreationWithoutContentQueuesNothing)
{
    struct Case
    {
        const char* name;
        std::vector<std::int64_t> ids;
        int files;
        bool first_version;
    };
    const Case cases[] = {
        {"fewer ids than files", {51}, 2, true},
        {"an id 0", {0}, 1, true},
        {"no first version", {52}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransfersFixture f;
        ASSERT_TRUE(f.Begin());
        QStringList paths;
        for (int i = 0; i < c.files; ++i)
            paths.append(f.MakeFile(f.OutsidePath(QString::number(i)), "x"));
        std::unique_ptr<Action> created = TransfersFixture::CreatedRequest(c.ids, paths);
        // Without a version number the creation announced no first content, so there is nothing to
        // upload even though a source path is present.
        if (!c.first_version)
            created->version_numbers.clear();
        f.doc.ServerResponseCreateSuccess(*created);
        // Queue and upload records are checked together, since a record without its queued upload
        // would describe a transfer that nothing carries out.
        EXPECT_TRUE(f.Queue().IsEmpty());
        EXPECT_EQ(f.doc.GetStateObject().GetUploadCount(), 0);
    }
}

} // namespace
} // namespace vc::test::create_success_test
