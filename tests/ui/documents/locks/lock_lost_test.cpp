// Locks and documents lost to other users, and completed unlocks and
// deletions: the session's records go, the user is told what was lost, and
// the files are wiped, offered for wiping or made read-only copies.
#include "locks_fixture.h"

#include <gtest/gtest.h>

namespace vc::test::lock_lost_test {
namespace {

using commands_fixture::IsReadOnlyPath;
using locks_fixture::LocksFixture;

// Feeds the controller the server's news about locks and deletions and checks what becomes of the
// session's records and files. CheckedOut, ViewingCopy and Uploading first set up work records,
// read-only copies and upload records; then a single server call is made. Answers to message boxes
// and to the secure-delete question must be scripted before that call, because they are used up
// during it. When another user took the lock or deleted the document, the user is told and is
// asked about the checked-out file. When the news completes this user's own request, files are
// queued for wiping without a question.
const QString kOverriddenText = QStringLiteral(
    "The lock on the following document, which you were %1, has been overridden:\n\n%2\n\nYour "
    "lock was overridden by the following user:\n\n%3");
// For an upload without a work file. The activity is part of the sentence, so only the name and
// the other user are filled in.
const QString kUploadOverriddenText = QStringLiteral(
    "The lock on the following document, which you were uploading, has been overriden:\n\n%1\n\n"
    "Your lock was overridden by the following user:\n\n%2");
const QString kDeletedText =
    QStringLiteral("The following document, which you were %1, has been deleted:\n\n%2"
                   "\n\nYour lock was overridden by the following user:\n\n%3");
const QString kUploadDeletedText = QStringLiteral(
    "The following document, which you were uploading, has been deleted:\n\n%1\n\nYour lock was "
    "overridden by the following user:\n\n%2");

// Work and upload records both go, whichever of them existed. The file question is asked only
// where there is a work file.
TEST(LockLost, AnOverriddenLockIsReportedAndItsFileOfferedForWiping)
{
    struct Case
    {
        const char* name;
        bool work_record;
        bool upload_record;
        QString message;
    };
    // With both records there is one message, not two, and it says "uploading" under the
    // document's name. With the upload record alone the name comes from the source path, so it
    // reads Source.odt although the document is Plan.odt.
    const std::vector<Case> cases = {
        {"editing", true, false, kOverriddenText.arg("editing", "Plan.odt", "bob")},
        {"uploading a new version", true, true, kOverriddenText.arg("uploading", "Plan.odt", "bob")},
        {"uploading without a work file", false, true, kUploadOverriddenText.arg("Source.odt", "bob")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocksFixture f;
        ASSERT_TRUE(f.Begin());
        f.KnowDocument(1, "Plan.odt", false);
        const QString path = c.work_record ? f.CheckedOut(1, "Plan.odt") : QString();
        if (c.upload_record)
            f.Uploading(1, f.harness.data_folder.path() + "/Source.odt");
        // Scripted only with a work record, since without one there is no file to ask about.
        if (c.work_record)
            f.AnswerDeleteQuestion();
        f.harness.prompter.Answer(PromptAnswer::Ok);
        f.doc.ServerNotificationLockOverridden(1, QStringLiteral("bob"));

        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{c.message});
        EXPECT_FALSE(f.HasWork(1));
        EXPECT_FALSE(f.HasUpload(1));
        if (c.work_record) {
            EXPECT_EQ(f.harness.secure_delete_dialogs.confirmed_paths, QStringList{path});
            EXPECT_TRUE(f.Wiped(path));
        }
    }
}

// A viewing copy is recorded as not locked, so there is no lock to lose: no message, and the
// record and the file stay.
TEST(LockLost, AnOverriddenLockOfAReadOnlyCopyChangesNothing)
{
    LocksFixture f;
    ASSERT_TRUE(f.Begin());
    const QString path = f.ViewingCopy(1, "Plan.odt");
    f.doc.ServerNotificationLockOverridden(1, QStringLiteral("bob"));
    EXPECT_TRUE(f.harness.prompter.asked().empty());
    EXPECT_TRUE(f.HasWork(1));
    EXPECT_TRUE(QFile::exists(path));
}

TEST(LockLost, DocumentsDeletedByAnotherUserLeaveWithTheirFiles)
{
    LocksFixture f;
    ASSERT_TRUE(f.Begin());
    const QString edited = f.CheckedOut(1, "Plan.odt");
    const QString viewed = f.ViewingCopy(2, "Budget.ods");
    f.Uploading(3, f.harness.data_folder.path() + "/Draft.odt");
    // One answer is enough for three documents, because the viewing copy is wiped without a
    // question and the upload has no work file.
    f.AnswerDeleteQuestion();
    f.harness.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    // The office no longer has them.
    f.harness.engine.script.known_objects.clear();
    f.doc.ServerNotificationObjectsDeleted({1, 2, 3}, QStringLiteral("bob"));

    // Two messages for three documents: the viewing copy goes without one, as nothing of the
    // user's own work is lost with it.
    EXPECT_EQ(f.PromptTexts(), (std::vector<QString>{kDeletedText.arg("editing", "Plan.odt", "bob"),
                                                     kUploadDeletedText.arg("Draft.odt", "bob")}));
    // Only the checked-out file is asked about.
    EXPECT_EQ(f.harness.secure_delete_dialogs.confirmed_paths, QStringList{edited});
    EXPECT_TRUE(f.Wiped(edited));
    EXPECT_TRUE(f.Wiped(viewed));
    for (const std::int64_t id : {1, 2, 3}) {
        EXPECT_FALSE(f.HasWork(id));
        EXPECT_FALSE(f.HasUpload(id));
    }
}

// A notification that names this user has to end just like the response to the delete request: no
// message, no question, files wiped.
TEST(LockLost, ADeletionByThisUserEndsAsTheCompletedDelete)
{
    for (const bool notified : {true, false}) {
        SCOPED_TRACE(notified ? "notification" : "response");
        LocksFixture f;
        ASSERT_TRUE(f.Begin());
        const QString edited = f.CheckedOut(1, "Plan.odt");
        // The upload's source is the work file itself, so two records name the same path. It must
        // still be queued for wiping once.
        f.Uploading(1, edited);
        const QString viewed = f.ViewingCopy(2, "Budget.ods");
        f.harness.engine.script.known_objects.clear();
        if (notified)
            f.doc.ServerNotificationObjectsDeleted({1, 2}, QStringLiteral("alice"));
        else
            f.doc.ServerResponseObjectsDeleted({1, 2});

        EXPECT_TRUE(f.harness.prompter.asked().empty());
        EXPECT_TRUE(f.harness.secure_delete_dialogs.confirmed_paths.isEmpty());
        EXPECT_EQ(f.harness.secure_deleter.queued, (std::vector<QString>{edited, viewed}));
        EXPECT_FALSE(f.HasWork(1));
        EXPECT_FALSE(f.HasUpload(1));
        EXPECT_FALSE(f.HasWork(2));
    }
}

// One unlock response covers four kinds of record, so that each is seen to end in its own way
// without disturbing the others.
TEST(LocksReleased, EachRecordEndsAsTheUnlockSays)
{
    LocksFixture f;
    ASSERT_TRUE(f.Begin());
    // 1: an upload pending with its work file; 2: checked out, the request
    // wipes; 3: checked out, the file gone; 4: a read-only copy.
    const QString uploaded = f.CheckedOut(1, "Plan.odt");
    f.Uploading(1, uploaded);
    const QString wiped = f.CheckedOut(2, "Budget.ods");
    const QString gone = f.CheckedOut(3, "Notes.txt");
    // Removed before the response arrives, so the unlock finds a record whose file no longer
    // exists.
    QFile::remove(gone);
    const QString viewed = f.ViewingCopy(4, "Read.odt");
    Action unlock;
    unlock.SetUnlock(1, 1, {1, 2, 3, 4});
    unlock.upload_flag = true;
    f.doc.ServerResponseObjectsUnlocked(unlock);

    // Document 3 has no file left to wipe, and document 4 was never locked, so neither path
    // appears here.
    EXPECT_EQ(f.harness.secure_deleter.queued, (std::vector<QString>{uploaded, wiped}));
    EXPECT_FALSE(f.HasUpload(1));
    EXPECT_FALSE(f.HasWork(1));
    // Forgotten once a later look finds the file gone.
    EXPECT_TRUE(f.HasWork(2));
    // The file was already gone, so this record is dropped at once, unlike that of document 2.
    EXPECT_FALSE(f.HasWork(3));
    EXPECT_TRUE(f.HasWork(4));
    EXPECT_TRUE(IsReadOnlyPath(viewed));
    EXPECT_TRUE(f.harness.prompter.asked().empty());
}

} // namespace
} // namespace vc::test::lock_lost_test
