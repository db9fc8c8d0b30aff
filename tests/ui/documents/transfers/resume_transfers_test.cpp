// Resuming uploads: which documents still need one, the source found again
// through the chooser when it moved, the length check against the size the
// version recorded (not for a copy job), the download that goes first for an
// unsynchronised copy, and every way the resume is called off.
#include "transfers_fixture.h"

#include <gtest/gtest.h>

namespace vc::test::resume_transfers_test {
namespace {

using transfers_fixture::TransfersFixture;

// Drives ResumeTransfers and checks the return value, the cancelled flag and the actions left in
// the queue. Two inputs meet in each test: the facts the fake engine reports for a document and
// the upload record in the document state. They are set up before the call, as are the chooser's
// reply and the prompt answers where a test needs them, because the call asks while it runs.
const QString kMoved = QStringLiteral("The file from which this document was originally uploading is not in "
                                      "its original location:\n\nPlan.odt");
const QString kSizeDiffers = QStringLiteral("File size does not match size of original file.");

class ResumeFixture : public TransfersFixture
{
public:
    // A document locked here with an unfinished version 2 recorded as `size`
    // bytes, and an inactive upload record from `source`.
    void Unfinished(std::int64_t id, const QString& source, std::uint64_t size, std::int64_t copy_job = 0)
    {
        // Naming the id here also creates its entry in the fixture's facts, with the defaults
        // locked here, incomplete and not uploading. The fake engine describes no document without
        // such an entry.
        Document(id).recorded_size = size;
        CDocState& state = doc.GetStateObject();
        // Version 2 is the fixture's default current version and 1 its last complete one, so the
        // record names the unfinished version.
        state.AddUpload(id, 2, source.toStdString(), true, false, false, 0, 0, copy_job);
        // Made inactive explicitly, so a record found active after the call was reactivated by the
        // resume.
        state.SetUploadActive(id, false);
    }
    // The chooser answers with the file (empty: the user cancels).
    void ChooserPicks(const QString& path)
    {
        // The path is captured by value because the handler runs later, inside ResumeTransfers,
        // when a temporary passed in, such as the empty string of the cancel test, is gone.
        dialogs.resume_file = [path](QString& chosen) {
            if (path.isEmpty())
                return vc::shell::kResultCancel;
            chosen = path;
            return 1;
        };
    }
};

TEST(ResumeTransfers, ARecordedSourceIsQueuedAgainAtTheTail)
{
    ResumeFixture f;
    ASSERT_TRUE(f.Begin());
    const QString source = f.MakeFile(f.OutsidePath("Plan.odt"), "12345678");
    f.Unfinished(71, source, 8);
    // Starts as true so that the check for false shows the call writes the flag even when nothing
    // was cancelled.
    bool cancelled = true;
    EXPECT_TRUE(f.doc.ResumeTransfers({71}, cancelled, 0));
    EXPECT_FALSE(cancelled);
    ASSERT_EQ(f.Queue().Count(), 1u);
    const Action& upload = f.Queue().At(0);
    EXPECT_EQ(upload.type, 19);
    EXPECT_EQ(upload.version_numbers, std::vector<std::int32_t>{2});
    EXPECT_EQ(upload.start_text, "Beginning document upload (1 of 1): Plan.odt...");
    EXPECT_EQ(upload.completion_text, "Document upload complete: Plan.odt");
    EXPECT_TRUE(upload.version_flag);
    CDocState::UploadInfo record;
    ASSERT_TRUE(f.doc.GetStateObject().GetUploadInfo(71, record));
    EXPECT_TRUE(record.active);
    EXPECT_EQ(f.dialogs.resume_file_requests.size(), 0u);
    EXPECT_EQ(f.PumpMessages(), 1u);
}

TEST(ResumeTransfers, AMovedSourceIsChosenAgainAndItsLengthChecked)
{
    struct Case
    {
        const char* name;
        QByteArray chosen_content;
        std::int64_t copy_job;
        bool queued;
    };
    // The version recorded 8 bytes. The first row's file has 8 and passes, the second has 4 and is
    // refused, the third also has 4 but belongs to copy job 3, for which the difference is
    // accepted.
    const Case cases[] = {
        {"same length", "12345678", 0, true},
        {"another length", "1234", 0, false},
        {"another length, copy job", "1234", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResumeFixture f;
        ASSERT_TRUE(f.Begin());
        // Nothing is written under this folder, so the recorded source is missing and the chooser
        // has to supply one.
        f.Unfinished(72, f.OutsidePath("gone/Plan.odt"), 8, c.copy_job);
        const QString chosen = f.MakeFile(f.OutsidePath("found/Plan copy.odt"), c.chosen_content);
        f.ChooserPicks(chosen);
        f.harness.prompter.Answer(PromptAnswer::Ok);
        // Only the refused row raises the second prompt, so only it scripts a second answer.
        if (!c.queued)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        bool cancelled = false;
        EXPECT_EQ(f.doc.ResumeTransfers({72}, cancelled, 0), c.queued);
        // A refused length is reported like a cancel: the call returns false and sets the flag.
        EXPECT_EQ(cancelled, !c.queued);

        std::vector<QString> expected_texts = {kMoved};
        if (!c.queued)
            expected_texts.push_back(kSizeDiffers);
        EXPECT_EQ(f.PromptTexts(), expected_texts);
        ASSERT_EQ(f.dialogs.resume_file_requests.size(), 1u);
        EXPECT_EQ(f.dialogs.resume_file_requests[0].title, "Select the resume file for: Plan.odt");
        EXPECT_EQ(f.dialogs.resume_file_requests[0].initial, "Plan.odt");
        EXPECT_EQ(f.Queue().Count(), c.queued ? 1u : 0u);
        CDocState::UploadInfo record;
        ASSERT_TRUE(f.doc.GetStateObject().GetUploadInfo(72, record));
        EXPECT_EQ(record.active, c.queued);
        if (c.queued) {
            EXPECT_EQ(QString::fromStdString(record.source_file), chosen);
        }
    }
}

TEST(ResumeTransfers, AnUnsynchronisedDocumentIsDownloadedFirstWithTheUploadAsItsFollowUp)
{
    ResumeFixture f;
    ASSERT_TRUE(f.Begin());
    f.Unfinished(73, f.MakeFile(f.OutsidePath("Plan.odt"), "1234"), 4);
    f.Document(73).unsynchronized = true;
    bool cancelled = false;
    EXPECT_TRUE(f.doc.ResumeTransfers({73}, cancelled, 0));
    // One entry, not two: the upload hangs below the download as its follow-up instead of being
    // queued beside it.
    ASSERT_EQ(f.Queue().Count(), 1u);
    const Action& download = f.Queue().At(0);
    EXPECT_EQ(download.type, 21);
    EXPECT_EQ(download.object_ids, std::vector<std::int64_t>{73});
    EXPECT_FALSE(download.transfer_flag);
    EXPECT_EQ(download.start_text, "Beginning document download (1 of 1): Plan.odt...");
    EXPECT_EQ(download.completion_text, "Download complete: Plan.odt");
    ASSERT_EQ(download.follow_ups.size(), 1u);
    EXPECT_EQ(download.follow_ups[0]->type, 19);
}

TEST(ResumeTransfers, OnlyDocumentsStillNeedingAnUploadAreResumedAndStaleRecordsGo)
{
    struct Case
    {
        const char* name;
        bool locked_here;
        bool incomplete;
        bool uploading;
        bool record_kept;
    };
    // Each row departs from a resumable document in one fact, and only the running upload keeps
    // its record.
    const Case cases[] = {
        {"no longer locked here", false, true, false, false},
        {"its version complete", true, false, false, false},
        {"its upload running", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResumeFixture f;
        ASSERT_TRUE(f.Begin());
        // The source exists with the recorded 4 bytes, so neither a missing file nor a wrong
        // length can be what stops the resume.
        f.Unfinished(74, f.MakeFile(f.OutsidePath("Plan.odt"), "1234"), 4);
        f.Document(74).locked_here = c.locked_here;
        f.Document(74).incomplete = c.incomplete;
        f.Document(74).uploading = c.uploading;
        bool cancelled = true;
        EXPECT_FALSE(f.doc.ResumeTransfers({74}, cancelled, 0));
        EXPECT_FALSE(cancelled);
        EXPECT_TRUE(f.Queue().IsEmpty());
        CDocState::UploadInfo record;
        EXPECT_EQ(f.doc.GetStateObject().GetUploadInfo(74, record), c.record_kept);
    }
}

TEST(ResumeTransfers, ACancelledChoiceWithdrawsWhatTheResumeAlreadyQueued)
{
    ResumeFixture f;
    ASSERT_TRUE(f.Begin());
    f.Unfinished(75, f.MakeFile(f.OutsidePath("Plan.odt"), "1234"), 4);
    // No record for the second: its source must be chosen, and the user cancels.
    f.Document(76).recorded_size = 4;
    f.ChooserPicks(QString());
    bool cancelled = false;
    // Document 75 could be resumed by itself and comes first in the list. Cancelling the choice
    // for 76 must still leave the queue empty, so the call is all or nothing.
    EXPECT_FALSE(f.doc.ResumeTransfers({75, 76}, cancelled, 0));
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(f.Queue().IsEmpty());
    EXPECT_EQ(f.dialogs.resume_file_requests.size(), 1u);
}

} // namespace
} // namespace vc::test::resume_transfers_test
