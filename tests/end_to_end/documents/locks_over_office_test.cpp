// Locks lost between users over the stand-in office: bob, a Manager, breaks
// alice's lock and she is told and offered her work file for wiping; an
// Author is refused; alice's Undo Check Out leaves her unchanged file as a
// read-only copy (as an unchanged check-in does) and wipes a changed one to
// write it again; and a document whose first upload was cut goes with its
// lock, while bob's read-only copy of a document alice deletes goes without
// a question.
#include "documents_over_office.h"

#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "support/ui/content_checksums.h"
#include "ui/documents/locks/lock_requests.h"
#include "ui/documents/model/document_version_metadata.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

namespace vc::test::locks_over_office_test {
namespace {

// Compared whole with the one prompt bob gets, so a change of a word or of the full stop in the
// program's text fails the Author test.
const QString kCannotOverride = QStringLiteral("You cannot override the lock on any of these documents.");

// Both arguments go to a single arg() call, which fills the places in one pass, so a file name
// that itself held "%1" would not be filled in again. OverriddenText("editing", "D.txt") puts
// "editing" after "which you were" and D.txt on its own line. The user at the end is fixed as bob,
// so the text only fits locks he overrides.
QString OverriddenText(const QString& activity, const QString& file)
{
    return QStringLiteral(
               "The lock on the following document, which you were %1, has been overridden:\n\n%2\n\n"
               "Your lock was overridden by the following user:\n\nbob")
        .arg(activity, file);
}

// The mask 0222 holds the write bits of owner, group and others, and one of them set is enough to
// fail: 0444 & 0222 is 0, but 0644 & 0222 is 0200. A missing file gives false as well, so a wait
// on this also waits for the file to exist.
bool IsReadOnly(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(path.toStdString().c_str(), &status) == 0 && (status.st_mode & 0222) == 0;
}

// Presses a button in each modal window of a title whenever one is up,
// wherever it comes from (a command's question, or a notification's); other
// modal windows are left alone.
class ModalAnswers : public QObject
{
public:
    // Takes window titles mapped to the button text without its "&". Polling starts here, so the
    // object has to exist before the command that opens the window: a modal question holds up its
    // caller, and only the timer, run by the question's own event loop, can then press the button.
    explicit ModalAnswers(std::map<QString, QString> buttons) : buttons_(std::move(buttons))
    {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start();
    }
    // Counts the presses scheduled for that title, not the windows closed: the count goes up just
    // before the click is delivered.
    int answered(const QString& title) const
    {
        const auto found = answered_.find(title);
        return found == answered_.end() ? 0 : found->second;
    }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // An answered window can still be up at the next ticks, 5 ms apart, while its click is
        // pending; comparing with last_ keeps it from being pressed and counted twice.
        if (modal == nullptr || !modal->isVisible() || modal == last_)
            return;
        const auto found = buttons_.find(modal->windowTitle());
        if (found == buttons_.end())
            return;
        for (QPushButton* button : modal->findChildren<QPushButton*>()) {
            // text() returns a copy, so taking the "&" out turns "&Yes" into "Yes" for the
            // comparison and leaves the label on the button as it was. When no visible button
            // matches, last_ stays as it was and the next tick looks again.
            if (button->isVisible() && button->text().remove(QLatin1Char('&')) == found->second) {
                last_ = modal;
                ++answered_[found->first];
                // The click is left to the event loop, so Poll has returned before the window
                // starts to close. The button is the timer's context object: if it is destroyed
                // first, the click is dropped.
                QTimer::singleShot(0, button, &QPushButton::click);
                return;
            }
        }
    }

    std::map<QString, QString> buttons_;
    std::map<QString, int> answered_;
    QTimer timer_;
    // A QPointer turns null when its window is destroyed, so a later window created at the same
    // address is not mistaken for the one already answered.
    QPointer<QWidget> last_;
};

// The helpers write work and upload records straight into a window's document state instead of
// going through Edit or a check-in, so each test chooses exactly what its user was doing when the
// lock went.
class LocksOverOffice : public DocumentsOverOffice
{
protected:
    const share_entries managers_{{"alice", kManager}, {"bob", kManager}, {"carol", kReader}};
    // Differs from managers_ in bob's role, which is what makes his Override be refused.
    const share_entries bob_author_{{"alice", kManager}, {"bob", kAuthor}};

    // Asks the window's own client, so it shows what this user has learned, not what another
    // window knows. A failed query counts as "not yet" and is tried again until the wait runs out.
    static bool WaitForCompleteVersion(UserWindow& window, std::int64_t id)
    {
        return WaitUntil(
            [&] {
                vellumcrest_object_info info;
                return window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info) &&
                       info.last_complete_version_id != 0;
            },
            kDocumentWait);
    }

    // Alice checks the document out and uploads its first version from a
    // file, keeping the lock (as a check-in that keeps it would).
    void UploadFirstVersion(UserWindow& alice, std::int64_t id, const QByteArray& content)
    {
        ASSERT_TRUE(alice.documents().CheckOutDocuments({id}, 0));
        ASSERT_TRUE(WaitUntil([&] { return LockOf(alice, id).here; }, kDocumentWait));
        // The document's id is part of the name, so two documents uploaded in one test do not
        // overwrite each other's source file.
        const QString source =
            QString::fromStdString(data_.path().string()) + "/source " + QString::number(id) + ".txt";
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes out QFile's buffer; the input stream below is given the same path and
        // needs all the bytes on disk.
        file.close();
        vellumcrest_object_info info;
        ASSERT_TRUE(alice.client().get_object_info(id, 0, info));
        // One owner id serves both actions, and the version's creation is queued ahead of the
        // upload that fills it.
        const std::uint32_t owner = alice.pump().NewOwnerID();
        auto create = std::make_unique<Action>();
        create->SetCreateVersion(owner, 1, id, info.timestamp, 1, 0,
                                 std::make_unique<VellumcrestDocumentVersionMetadata>(), nullptr, true);
        auto stream = std::make_unique<FileConstructorInputStream>(
            64 * 1024, 0, static_cast<std::uint64_t>(id), 0, std::make_unique<OutputStreamArray>(),
            source.toStdString(), vc::platform::File{}, false);
        auto upload = std::make_unique<Action>();
        upload->SetUploadVersion(owner, 1, id, 0, false, std::move(stream), source, true, false, false, true);
        ASSERT_TRUE(alice.pump().EnqueueAction(std::move(create), true));
        ASSERT_TRUE(alice.pump().EnqueueAction(std::move(upload), true));
        alice.pump().PostPumpActions();
        ASSERT_TRUE(WaitForCompleteVersion(alice, id));
        // The upload's completion is handled after the version is complete:
        // only then may a test add an upload record of its own for the document.
        ASSERT_TRUE(WaitUntil([&] { return alice.pump().Transfers().empty(); }, kDocumentWait));
        ASSERT_TRUE(Settles(alice.app));
        // The tests build on alice still holding the lock after the upload, so its loss is
        // reported here and not as a puzzling failure later.
        ASSERT_TRUE(LockOf(alice, id).here);
    }

    // The checked-out work file of the document at its working path (in its
    // folder "Projects"), as Edit leaves it.
    QString CheckedOutFile(UserWindow& window, std::int64_t id, const QString& name,
                           const QByteArray& content)
    {
        const QString path = WorkFolder(window.user) + "Projects/" + name;
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this method
        // has to return the path.
        EXPECT_TRUE(QDir().mkpath(WorkFolder(window.user) + "Projects"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        vellumcrest_object_info info;
        EXPECT_TRUE(window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info));
        // The record gets the checksums of the content just written. A test that alters the file
        // afterwards makes it differ from its record, which is how the undo test gets a changed
        // file. The version id is read from the window, so a first version should be uploaded
        // before this is called.
        window.documents().GetStateObject().AddWork(id, info.last_complete_version_id, true,
                                                    path.toStdString(), ChecksumsOf(content));
        return path;
    }

    // Both flags are needed: bob sees alice's lock as here false and elsewhere true, so testing
    // here alone would call the document unlocked.
    static bool IsUnlocked(UserWindow& window, std::int64_t id)
    {
        const LockSeen lock = LockOf(window, id);
        return !lock.here && !lock.elsewhere;
    }

    // Looks through all prompts asked so far, so one that came before the call counts too, and
    // other prompts do not disturb the match. The text must be equal in full.
    static bool PromptedWith(UserWindow& window, const QString& text)
    {
        return WaitUntil(
            [&] {
                for (const AskedPrompt& asked : window.prompter.asked())
                    if (asked.text == text)
                        return true;
                return false;
            },
            kDocumentWait);
    }
};

TEST_F(LocksOverOffice, BobOverridesTheLockAliceWasEditingWith)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::vector<std::int64_t> ids =
        MakeDocuments(*alice, {{"D.txt", {"Projects"}, managers_}, {"E.txt", {"Projects"}, managers_}});
    // Stops the test before ids is indexed if fewer documents were made.
    ASSERT_EQ(ids.size(), 2u);
    const std::int64_t d = ids[0];
    const std::int64_t e = ids[1];
    UploadFirstVersion(*alice, d, "the first version of D");
    // E is locked but takes no part in the override; it is there to show that breaking one lock
    // leaves alice's others alone.
    ASSERT_TRUE(alice->documents().CheckOutDocuments({e}, 0));
    ASSERT_TRUE(WaitUntil([&] { return LockOf(*alice, e).here; }, kDocumentWait));
    // With a work record alone, the notice is expected to say "editing"; the next test adds an
    // upload record and expects "uploading".
    const QString work_file = CheckedOutFile(*alice, d, "D.txt", "alice's edit of D");

    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    ASSERT_EQ(FindDocument(*bob, "D.txt"), d);
    ASSERT_TRUE(WaitForLock(*bob, d, {false, true, "alice"}));
    // Bob's window has to know of the complete version first: overriding the lock of a document
    // without one brings up the question about deleting it, as the cut upload's test shows.
    ASSERT_TRUE(WaitForCompleteVersion(*bob, d));

    // Both windows run in this one process, so a single object answers bob's confirmation and
    // alice's question about wiping her file.
    ModalAnswers answers({{"Vellumcrest - Override Lock Confirm", "Yes"},
                          {"Vellumcrest - Secure Delete Confirmation", "Yes"}});
    // Given before bob acts, since her notice can come up as soon as events are run.
    alice->prompter.Answer(PromptAnswer::Ok);
    EXPECT_TRUE(bob->documents().Override({d}, 0));
    // Checked without a wait: the question is asked and answered inside the call to Override.
    EXPECT_EQ(answers.answered("Vellumcrest - Override Lock Confirm"), 1);

    EXPECT_TRUE(PromptedWith(*alice, OverriddenText("editing", "D.txt")));
    EXPECT_TRUE(WaitUntil([&] { return answers.answered("Vellumcrest - Secure Delete Confirmation") == 1; },
                          kDocumentWait));
    EXPECT_TRUE(WaitUntil([&] { return !QFile::exists(work_file); }, kDocumentWait));
    EXPECT_FALSE(alice->documents().IsOpenForEditing(d));
    EXPECT_TRUE(WaitUntil([&] { return IsUnlocked(*alice, d); }, kDocumentWait));
    // Only D's lock went.
    EXPECT_TRUE(LockOf(*alice, e).here);

    EXPECT_TRUE(WaitUntil([&] { return IsUnlocked(*bob, d); }, kDocumentWait));
    // A check-out by bob shows that the lock can really be taken again, beyond the two windows
    // merely showing it gone.
    EXPECT_TRUE(bob->documents().CheckOutDocuments({d}, 0));
    EXPECT_TRUE(WaitUntil([&] { return LockOf(*bob, d).here; }, kDocumentWait));

    CloseWindow(bob);
    CloseWindow(alice);
}

TEST_F(LocksOverOffice, BobOverridesTheLockOfAVersionAliceIsUploading)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::int64_t f = MakeDocuments(*alice, {{"F.txt", {"Projects"}, managers_}}).at(0);
    UploadFirstVersion(*alice, f, "the first version of F");
    // Her check-in of F's second version is on its way.
    const QString work_file = CheckedOutFile(*alice, f, "F.txt", "a large second version of F");
    // Only the record is added and no action is queued, so no bytes of version 2 move and the
    // upload stays unfinished for as long as the test needs.
    alice->documents().GetStateObject().AddUpload(f, 2, work_file.toStdString(), false, false, false, 0, 0,
                                                  0);

    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    ASSERT_EQ(FindDocument(*bob, "F.txt"), f);
    ASSERT_TRUE(WaitForLock(*bob, f, {false, true, "alice"}));
    ASSERT_TRUE(WaitForCompleteVersion(*bob, f));

    ModalAnswers answers({{"Vellumcrest - Override Lock Confirm", "Yes"},
                          {"Vellumcrest - Secure Delete Confirmation", "Yes"}});
    alice->prompter.Answer(PromptAnswer::Ok);
    EXPECT_TRUE(bob->documents().Override({f}, 0));
    // F has a work record and an upload record, and the notice has to name the upload.
    EXPECT_TRUE(PromptedWith(*alice, OverriddenText("uploading", "F.txt")));
    CDocState::UploadInfo upload;
    // False means that no upload record is left for F; the struct is only there to satisfy the
    // call.
    EXPECT_FALSE(alice->documents().GetStateObject().GetUploadInfo(f, upload));
    EXPECT_TRUE(WaitUntil([&] { return !QFile::exists(work_file); }, kDocumentWait));
    // Her window goes on.
    EXPECT_TRUE(Settles(alice->app));
    EXPECT_TRUE(alice->wiring().Data().IsOnline(true));

    CloseWindow(bob);
    CloseWindow(alice);
}

TEST_F(LocksOverOffice, AnAuthorIsRefusedWithNothingSent)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::int64_t d = MakeDocuments(*alice, {{"D.txt", {"Projects"}, bob_author_}}).at(0);
    ASSERT_TRUE(alice->documents().CheckOutDocuments({d}, 0));
    ASSERT_TRUE(WaitUntil([&] { return LockOf(*alice, d).here; }, kDocumentWait));

    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    ASSERT_EQ(FindDocument(*bob, "D.txt"), d);
    ASSERT_TRUE(WaitForLock(*bob, d, {false, true, "alice"}));
    bob->prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(bob->documents().Override({d}, 0));
    // Exactly one prompt also makes the index 0 below valid.
    ASSERT_EQ(bob->prompter.asked().size(), 1u);
    EXPECT_EQ(bob->prompter.asked()[0].text, kCannotOverride);
    // Looked at straight after the refusal, before Settles runs events; later the queue could be
    // empty simply because a request had already gone out.
    EXPECT_TRUE(bob->pump().Queue().IsEmpty());
    EXPECT_TRUE(Settles(bob->app));
    EXPECT_TRUE(LockOf(*alice, d).here);

    CloseWindow(bob);
    CloseWindow(alice);
}

TEST_F(LocksOverOffice, UndoLeavesAnUnchangedFileReadOnlyAndWritesAChangedOneAgain)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::vector<std::int64_t> ids =
        MakeDocuments(*alice, {{"D.txt", {"Projects"}, managers_}, {"E.txt", {"Projects"}, managers_}});
    ASSERT_EQ(ids.size(), 2u);
    const std::int64_t d = ids[0];
    const std::int64_t e = ids[1];
    UploadFirstVersion(*alice, d, "the first version of D");
    UploadFirstVersion(*alice, e, "the first version of E");
    // The same bytes as the uploaded version, so this file counts as unchanged.
    const QString unchanged = CheckedOutFile(*alice, d, "D.txt", "the first version of D");
    const QString changed = CheckedOutFile(*alice, e, "E.txt", "the first version of E");
    {
        QFile file(changed);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Goes in after the checksums were recorded: the file grows from 22 to 31 bytes and no
        // longer matches its record. The inner block closes and flushes it before the undo looks
        // at it.
        file.write(", changed");
    }

    // D is undone before any ModalAnswers exists, as an unchanged file should bring up no window
    // that needs a button pressed.
    EXPECT_TRUE(alice->documents().UndoCheckOut({d}, 0));
    EXPECT_TRUE(WaitUntil([&] { return IsUnlocked(*alice, d); }, kDocumentWait));
    EXPECT_TRUE(WaitUntil([&] { return IsReadOnly(unchanged); }, kDocumentWait));
    EXPECT_TRUE(QFile::exists(unchanged));
    EXPECT_TRUE(alice->documents().IsOpenForViewing(d));

    // The two warnings are answered if they come up, but only the confirmation is counted below.
    ModalAnswers answers({{"Vellumcrest - Undo Check-out Confirm", "Yes"},
                          {"Vellumcrest - Work Warning", "OK"},
                          {"Vellumcrest - Warning", "OK"}});
    EXPECT_TRUE(alice->documents().UndoCheckOut({e}, 0));
    EXPECT_EQ(answers.answered("Vellumcrest - Undo Check-out Confirm"), 1);
    EXPECT_TRUE(WaitUntil([&] { return IsUnlocked(*alice, e); }, kDocumentWait));
    // Wiped, then written again from the current version.
    EXPECT_TRUE(WaitUntil(
        [&] {
            // Opened afresh on each poll, because the path may hold the changed file, nothing or a
            // new file still being written. Only a read-only file with the full text of the first
            // version ends the wait.
            QFile file(changed);
            return IsReadOnly(changed) && file.open(QIODevice::ReadOnly) &&
                   file.readAll() == "the first version of E";
        },
        kDocumentWait));
    EXPECT_TRUE(alice->documents().IsOpenForViewing(e));
    // The questions about E came as modal windows, so the prompter must have been asked nothing
    // for either document.
    EXPECT_TRUE(alice->prompter.asked().empty());
    CloseWindow(alice);
}

TEST_F(LocksOverOffice, AnUnchangedCheckInEndsAsTheUndoDoes)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::int64_t d = MakeDocuments(*alice, {{"D.txt", {"Projects"}, managers_}}).at(0);
    UploadFirstVersion(*alice, d, "the first version of D");
    const QString work_file = CheckedOutFile(*alice, d, "D.txt", "the first version of D");
    // With the check-in options shown, the user confirms the check-in of nothing changed.
    if (alice->wiring().Central().GetUserOptions().Items().show_check_in_options)
        alice->prompter.Answer(PromptAnswer::Yes);

    // The file still matches its recorded checksums, so the checks that follow are those made on D
    // after its undo: unlocked, read-only and open for viewing.
    EXPECT_TRUE(alice->documents().CheckIn({d}, false, 0));
    EXPECT_TRUE(WaitUntil([&] { return IsUnlocked(*alice, d); }, kDocumentWait));
    EXPECT_TRUE(WaitUntil([&] { return IsReadOnly(work_file); }, kDocumentWait));
    EXPECT_TRUE(alice->documents().IsOpenForViewing(d));
    CloseWindow(alice);
}

TEST_F(LocksOverOffice, ADocumentWhoseFirstUploadWasCutGoesWithItsLock)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::vector<std::int64_t> ids =
        MakeDocuments(*alice, {{"F.txt", {"Projects"}, managers_}, {"G.txt", {"Projects"}, managers_}});
    ASSERT_EQ(ids.size(), 2u);
    const std::int64_t f = ids[0];
    const std::int64_t g = ids[1];
    // F is checked out and given no version, which is what makes bob's override a deletion.
    ASSERT_TRUE(alice->documents().CheckOutDocuments({f}, 0));
    ASSERT_TRUE(WaitUntil([&] { return LockOf(*alice, f).here; }, kDocumentWait));
    // Her first upload of F was cut: its record waits to be resumed.
    const QString source = QString::fromStdString(data_.path().string()) + "/F source.txt";
    // The source file is never created; the record's path is enough. Its name differs from the
    // document's on purpose of the checks below: alice is told of "F source.txt", while bob is
    // asked about "F.txt".
    alice->documents().GetStateObject().AddUpload(f, 1, source.toStdString(), false, false, false, 0, 0, 0);

    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    ASSERT_EQ(FindDocument(*bob, "G.txt"), g);
    // No wait for a complete version here, since F has none.
    ASSERT_TRUE(WaitForLock(*bob, f, {false, true, "alice"}));
    // Bob viewed G: a read-only copy.
    const QString copy = WorkFolder("bob") + "G.txt";
    ASSERT_TRUE(QDir().mkpath(WorkFolder("bob")));
    {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bob's copy of G");
    }
    // Set after the content is written and the file closed, as a read-only file could not normally
    // be opened for writing.
    ASSERT_TRUE(SetFileReadOnly(copy.toStdString(), true));
    // The third argument is false here and true in CheckedOutFile: this copy is for viewing and
    // goes with no lock.
    bob->documents().GetStateObject().AddWork(g, 0, false, copy.toStdString(),
                                              ChecksumsOf("bob's copy of G"));

    ModalAnswers answers(std::map<QString, QString>{{"Vellumcrest - Override Lock Confirm", "Yes"}});
    alice->prompter.Answer(PromptAnswer::Ok);
    // Two questions reach bob by different ways: the override confirmation is a modal window
    // pressed by answers, and the one about deleting F goes to his prompter and takes this Yes.
    bob->prompter.Answer(PromptAnswer::Yes);
    EXPECT_TRUE(bob->documents().Override({f}, 0));
    ASSERT_EQ(bob->prompter.asked().size(), 1u);
    // Only the start is compared, up to the file name, so whatever follows it in the prompt is
    // left unchecked.
    EXPECT_TRUE(bob->prompter.asked()[0].text.startsWith(
        "Because this document does not have a complete version, it will be deleted if unlocked:\n\nF.txt"));
    EXPECT_TRUE(
        PromptedWith(*alice, QStringLiteral("The following document, which you were uploading, has been "
                                            "deleted:\n\nF source.txt\n\nYour lock was overridden by "
                                            "the following user:\n\nbob")));
    CDocState::UploadInfo upload;
    EXPECT_FALSE(alice->documents().GetStateObject().GetUploadInfo(f, upload));

    // Alice deletes G: bob's copy goes without a question.
    ASSERT_TRUE(
        alice->pump().EnqueueAction(vc::documents::MakeDeleteRequest(alice->pump().NewOwnerID(), {g}), true));
    alice->pump().PostPumpActions();
    EXPECT_TRUE(WaitUntil([&] { return !QFile::exists(copy); }, kDocumentWait));
    EXPECT_FALSE(bob->documents().GetStateObject().HasWork(g));
    // The one prompt is still the question about F, so the count staying at 1 shows that G's copy
    // went without asking.
    EXPECT_EQ(bob->prompter.asked().size(), 1u);

    CloseWindow(bob);
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::locks_over_office_test
