// A finished or aborted upload: the work file follows the new version
// (read-only without keep locked), secure delete wipes the source without a
// question, the batch moves on, and an upload whose record or lock the
// office took first is logged instead of ending the program.
#include "transfers_fixture.h"

#include "ui/documents/transfers/shared_checksum_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vc::test::upload_completion_test {
namespace {

using transfers_fixture::TransfersFixture;

// Takes uploads to their end and checks what the controller leaves behind: file, work record,
// upload record, prompts and batch calls. A created request goes to ServerResponseCreateSuccess,
// which queues the upload; TakeHead removes it as the pump would, RunUpload reads the source as
// the transport would, and ServerResponseUploadDequeue or ServerResponseUploadAborted reports the
// end. Engine facts, prompt answers and record removals that stand for earlier events have to be
// in place before that last call. Tests that do not depend on the stream being read leave
// RunUpload out.
bool IsWritableFile(const QString& path)
{
    return !commands_fixture::IsReadOnlyPath(path);
}

// A document created from a work-folder file whose upload is queued.
struct CreatedFromWork
{
    QString path;
    // The length of this text, 19 bytes, serves the abort tests as the size an unchanged file
    // should have.
    QByteArray content = "the plan as written";
};

CreatedFromWork CreateFromWork(TransfersFixture& f, std::int64_t id, bool keep_locked, bool secure_delete)
{
    CreatedFromWork made;
    made.path = f.MakeFile(f.WorkFolder() + "Plan.odt", made.content);
    std::unique_ptr<Action> created = TransfersFixture::CreatedRequest({id}, {made.path});
    // The created request carries both choices on to its upload: version_flag is keep locked and
    // upload_flag is secure delete. They must be set before the response is handled, because that
    // call builds the upload.
    created->version_flag = keep_locked;
    created->upload_flag = secure_delete;
    f.doc.ServerResponseCreateSuccess(*created);
    return made;
}

TEST(UploadCompletion, TheWorkFileFollowsTheNewVersionByKeepLocked)
{
    struct Case
    {
        const char* name;
        bool keep_locked;
        bool writable;
    };
    const Case cases[] = {
        {"keep locked", true, true},
        {"unlocked after the upload", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransfersFixture f;
        ASSERT_TRUE(f.Begin());
        const CreatedFromWork made = CreateFromWork(f, 61, c.keep_locked, false);
        // The engine unlocked it after the upload unless keep locked was set.
        f.Document(61).locked_here = c.keep_locked;
        // The created request named version 1, so finding 3 in the work record shows that the
        // completion took the number from the engine and not from the request.
        f.Document(61).last_complete = 3;
        std::unique_ptr<Action> upload = f.TakeHead();
        ASSERT_TRUE(TransfersFixture::RunUpload(*upload));
        f.doc.ServerResponseUploadDequeue(*upload);

        std::uint32_t version = 0;
        bool locked = false;
        std::string work_file;
        ASSERT_TRUE(f.doc.GetStateObject().GetWorkInfo(61, version, locked, work_file));
        EXPECT_EQ(version, 3u);
        EXPECT_EQ(locked, c.keep_locked);
        EXPECT_EQ(IsWritableFile(made.path), c.writable);
        EXPECT_TRUE(QFile::exists(made.path));
        // Secure delete was not asked for, so even the row that ends unlocked only turns the file
        // read-only.
        EXPECT_FALSE(f.Wiped(made.path));
    }
}

TEST(UploadCompletion, SecureDeleteWipesTheSourceWithoutAQuestionAndForgetsTheWorkFile)
{
    TransfersFixture f;
    ASSERT_TRUE(f.Begin());
    // Keep locked is set as well, to show that secure delete wins: the work record is dropped
    // although the lock was to be kept.
    const CreatedFromWork made = CreateFromWork(f, 62, true, true);
    std::unique_ptr<Action> upload = f.TakeHead();
    ASSERT_TRUE(TransfersFixture::RunUpload(*upload));
    f.doc.ServerResponseUploadDequeue(*upload);
    EXPECT_TRUE(f.Wiped(made.path));
    // No answer is scripted either; the wipe has to go ahead without asking.
    EXPECT_TRUE(f.PromptTexts().empty());
    EXPECT_FALSE(f.doc.GetStateObject().HasWork(62));
    EXPECT_EQ(f.doc.GetStateObject().GetUploadCount(), 0);
}

TEST(UploadCompletion, TheBatchTheUploadBelongsToMovesOn)
{
    struct Case
    {
        const char* name;
        std::int64_t file_iterator_id;
        bool copy_job;
        std::string expected_call;
    };
    // In the expected call, 4 is the row's file iterator id and 7 is the default owner that
    // CreatedRequest gives the action. The copy job row uses iterator id 0, so only its job id can
    // move a batch on.
    const Case cases[] = {
        {"batch import", 4, false, "ImportNextFile(4,7)"},
        {"copy job", 0, true, "CopyNextFile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransfersFixture f;
        ASSERT_TRUE(f.Begin());
        const QString path = f.MakeFile(f.OutsidePath("batch.txt"), "one of many");
        std::unique_ptr<Action> created = TransfersFixture::CreatedRequest({63}, {path});
        created->SetFileIteratorID(c.file_iterator_id);
        // The id comes from AddCopyJob so that it names a job the state really holds when the
        // completion looks for the next file.
        if (c.copy_job)
            created->copy_job_id =
                f.doc.GetStateObject().AddCopyJob(f.harness.data_folder.path().toStdString() + "/",
                                                  std::make_unique<VellumcrestInterOfficeDocuments>(),
                                                  std::make_unique<DocumentCreateSettings>());
        f.doc.ServerResponseCreateSuccess(*created);
        std::unique_ptr<Action> upload = f.TakeHead();
        ASSERT_NE(upload, nullptr);
        // Calls made while the creation was handled are dropped, so the one found below was made
        // by the completion.
        f.documents.ClearCalls();
        f.doc.ServerResponseUploadDequeue(*upload);
        EXPECT_TRUE(f.documents.Called(c.expected_call));
    }
}

TEST(UploadCompletion, ABackupRunRecordsTheFileAndTakesItsNextOne)
{
    TransfersFixture f;
    ASSERT_TRUE(f.Begin());
    const QString path = f.MakeFile(f.OutsidePath("backed.txt"), "backed up");
    std::unique_ptr<Action> created = TransfersFixture::CreatedRequest({69}, {path});
    created->SetBackupJobID(5);
    f.doc.ServerResponseCreateSuccess(*created);
    std::unique_ptr<Action> upload = f.TakeHead();
    ASSERT_NE(upload, nullptr);
    // The job id was set on the creation only; the upload must inherit it for its completion to
    // reach the right job.
    EXPECT_EQ(upload->GetBackupJobID(), 5);
    f.backup.ClearCalls();
    f.doc.ServerResponseUploadDequeue(*upload);
    ASSERT_EQ(f.backup.report_lines.size(), 1u);
    EXPECT_EQ(f.backup.report_lines[0].job, 5);
    EXPECT_EQ(QString::fromStdString(f.backup.report_lines[0].path), path);
    EXPECT_TRUE(f.backup.report_lines[0].succeeded);
    // The state is stored through the shared order log, so it is looked up there. Only its
    // presence is checked, not its place among the other calls.
    const std::vector<std::string> order = f.order.calls();
    EXPECT_NE(std::find(order.begin(), order.end(), "backup.StoreState"), order.end());
    EXPECT_TRUE(f.backup.Called("RefreshJob"));
    // The next step asks for the job's walk.
    EXPECT_TRUE(f.backup.Called("GetBackupIteratorID"));
}

TEST(UploadCompletion, AnUploadTheOfficeOvertookIsLoggedTheSourceKeptAndTheBatchContinued)
{
    struct Case
    {
        const char* name;
        // What the office's answer, handled before the completion, left.
        bool record_removed;
        bool work_unlocked;
    };
    // Both rows lose the upload record. The first keeps a locked work record, while the second
    // also has its work record unlocked.
    const Case cases[] = {
        {"deleted or overridden: no upload record", true, false},
        {"undone: a work record no longer locked", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransfersFixture f;
        ASSERT_TRUE(f.Begin());
        const QString path = f.MakeFile(f.WorkFolder() + "Plan.odt", "content");
        std::unique_ptr<Action> created = TransfersFixture::CreatedRequest({64}, {path});
        // Secure delete is requested so that the check for an unwiped file means something: with
        // its record gone, the upload must not destroy the source.
        created->upload_flag = true;
        // The iterator id makes this upload part of a batch, which must go on although this one
        // file was overtaken.
        created->SetFileIteratorID(4);
        f.doc.ServerResponseCreateSuccess(*created);
        std::unique_ptr<Action> upload = f.TakeHead();
        CDocState& state = f.doc.GetStateObject();
        if (c.record_removed)
            state.RemoveUpload(64);
        if (c.work_unlocked) {
            state.SetWorkLocked(64, false);
            state.RemoveUpload(64);
        }
        f.documents.ClearCalls();
        f.doc.ServerResponseUploadDequeue(*upload);
        EXPECT_FALSE(f.Wiped(path));
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_TRUE(f.documents.Called("ImportNextFile(4,7)"));
    }
}

TEST(UploadCompletion, AnAbortKeepsTheRecordInactiveAndEmptiesTheWorkList)
{
    TransfersFixture f;
    ASSERT_TRUE(f.Begin());
    const CreatedFromWork made = CreateFromWork(f, 65, true, false);
    // The file still has the length its version recorded.
    f.Document(65).recorded_size = static_cast<std::uint64_t>(made.content.size());
    CDocState& state = f.doc.GetStateObject();
    // Seeded through the returned reference, so the empty list after the abort shows that the
    // handler cleared it.
    state.GetWorkChecksum(65) = {1, 2, 3};
    // False means the upload itself did not find its file cut. With the lengths equal too, there
    // is nothing to tell the user, so no prompt appears.
    f.doc.ServerResponseUploadAborted(65, false);
    EXPECT_TRUE(f.harness.prompter.asked().empty());
    CDocState::UploadInfo record;
    // The record survives the abort, inactive, which is the state ResumeTransfers starts from.
    ASSERT_TRUE(state.GetUploadInfo(65, record));
    EXPECT_FALSE(record.active);
    EXPECT_TRUE(state.GetWorkChecksum(65).empty());
    EXPECT_EQ(f.harness.frame.status_messages.back(), "Upload aborted: Plan.odt");

    // A document whose name cannot be read any more.
    state.AddUpload(66, 1, "/elsewhere/gone.txt", false, false, false, 0, 0, 0);
    // Document 66 has an upload record but no entry in the facts, so the engine cannot describe it
    // and the status text goes without a name.
    f.doc.ServerResponseUploadAborted(66, false);
    EXPECT_EQ(f.harness.frame.status_messages.back(), "Upload aborted");

    // No record: nothing to mark, no status text.
    const std::size_t shown = f.harness.frame.status_messages.size();
    // The message count is compared because the last text would still be the one from the abort
    // before.
    f.doc.ServerResponseUploadAborted(68, false);
    EXPECT_EQ(f.harness.frame.status_messages.size(), shown);
}

TEST(UploadCompletion, AnAbortOfAFileThatChangedWhileItUploadedSaysSoAndHowToGoOn)
{
    TransfersFixture f;
    ASSERT_TRUE(f.Begin());
    // Cut after its version recorded 8 MiB.
    const CreatedFromWork made = CreateFromWork(f, 65, true, false);
    // The file holds 19 bytes against 8388608 recorded. That difference alone brings up the
    // prompt, since the abort is reported with false.
    f.Document(65).recorded_size = 8u * 1024 * 1024;
    f.harness.prompter.Answer(PromptAnswer::Ok);
    f.doc.ServerResponseUploadAborted(65, false);
    ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
    EXPECT_EQ(
        f.harness.prompter.asked().front().text,
        "The following file changed while it was uploading, so its new version was not completed:\n\n" +
            made.path +
            "\n\nCheck the document in again to drop the unfinished version and check in the file as it "
            "is now.");
    CDocState::UploadInfo record;
    ASSERT_TRUE(f.doc.GetStateObject().GetUploadInfo(65, record));
    EXPECT_FALSE(record.active);

    // A batch's upload is reported by its batch.
    f.Document(66).recorded_size = 8u * 1024 * 1024;
    std::unique_ptr<Action> created = TransfersFixture::CreatedRequest({66}, {made.path});
    // Same short file and same recorded size as before, so the iterator id is what keeps the
    // prompt away; the count below stays at 1.
    created->SetFileIteratorID(4);
    f.doc.ServerResponseCreateSuccess(*created);
    f.doc.ServerResponseUploadAborted(66, false);
    EXPECT_EQ(f.harness.prompter.asked().size(), 1u);
}

// The upload's own read found its file cut; by the time the abort is
// handled the path holds a file of the recorded length again, or nothing.
// The user still learns why the version was not completed.
TEST(UploadCompletion, AnAbortOfAnUploadThatFoundItsFileCutSaysSoWhateverStandsAtThePath)
{
    // In the first row the lengths agree, which raises no prompt when the abort is reported with
    // false. Here the flag is true, and it must be enough by itself, even with no file left to
    // measure.
    const struct
    {
        const char* what;
        bool removed;
    } cases[] = {{"written back to the recorded length", false}, {"removed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TransfersFixture f;
        ASSERT_TRUE(f.Begin());
        const CreatedFromWork made = CreateFromWork(f, 65, true, false);
        f.Document(65).recorded_size = static_cast<std::uint64_t>(made.content.size());
        if (c.removed)
            ASSERT_TRUE(QFile::remove(made.path));
        f.harness.prompter.Answer(PromptAnswer::Ok);
        f.doc.ServerResponseUploadAborted(65, true);
        const std::vector<AskedPrompt>& asked = f.harness.prompter.asked();
        EXPECT_EQ(asked.size(), 1u);
        // The emptiness test guards front(), because the count check above does not stop the test
        // when no prompt was asked.
        EXPECT_TRUE(!asked.empty() &&
                    asked.front().text.startsWith("The following file changed while it was uploading"));
    }
}

TEST(UploadCompletion, AnOverrideHandledWhileTheUploadRunsLeavesTheStreamItsOwnList)
{
    TransfersFixture f;
    ASSERT_TRUE(f.Begin());
    // Four MiB keep the transport busy for a while, which makes it likely, though not certain,
    // that the removal falls into the middle of the reading.
    const QByteArray content(4 * 1024 * 1024, 'o');
    const QString path = f.MakeFile(f.WorkFolder() + "Plan.odt", content);
    std::unique_ptr<Action> created = TransfersFixture::CreatedRequest({67}, {path});
    f.doc.ServerResponseCreateSuccess(*created);
    std::unique_ptr<Action> upload = f.TakeHead();
    ASSERT_NE(upload, nullptr);

    // The transport reads on its thread; the lock override arrives meanwhile
    // and takes both records (the work record's list with it).
    std::atomic<bool> reading{false};
    // A plain bool is enough: the transport writes it and this thread looks at it only after join.
    // The flag above is atomic because it is polled while the thread runs.
    bool read = false;
    std::thread transport([&] {
        reading = true;
        read = TransfersFixture::RunUpload(*upload);
    });
    // Waits only until the thread has started, not until a first chunk was read.
    while (!reading)
        std::this_thread::yield();
    f.doc.GetStateObject().RemoveFromAllStates({67});
    // The join must come before the completion, which would otherwise handle the action while its
    // stream is still being read.
    transport.join();
    EXPECT_TRUE(read);
    // Both records are gone by now, so the completion must neither bring the work record back nor
    // touch the file.
    f.doc.ServerResponseUploadDequeue(*upload);
    EXPECT_FALSE(f.doc.GetStateObject().HasWork(67));
    EXPECT_TRUE(QFile::exists(path));
}

} // namespace
} // namespace vc::test::upload_completion_test
