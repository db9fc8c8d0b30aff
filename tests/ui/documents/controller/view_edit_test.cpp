// View and Edit: what each document state leads to (boxes, files, entries,
// queued requests, launches), the automatic work files, the unsafe file
// type prompt, a transfer queued while a prompt is open, and what a double
// click or an icon click means.
#include "support/log_capture.h"
#include "ui/components/shell/file_types.h"
#include "ui/shell/actions/action_types.h"
#include "work_with_fixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>

namespace vc::test::view_edit_test {
namespace {

using work_with_fixture::IsReadOnlyPath;
using work_with_fixture::ReadBytes;
using work_with_fixture::WorkDoc;
using work_with_fixture::WorkWithFixture;
using work_with_fixture::WriteBytes;
using work_with_fixture::WrittenContent;

// Adds what View and Edit need to the shared fixture: options under which only the boxes a case is
// about appear, documents with the edit permission, and the launcher's URLs as local paths that
// compare directly with WorkingName().
class ViewEditFixture : public WorkWithFixture
{
public:
    ViewEditFixture()
    {
        harness.frame.options.SetShowWarning(WarningShowFlag::View, false);
        harness.frame.options.SetShowWarning(WarningShowFlag::Edit, false);
        // "sh" is listed on purpose, since a script has to stay closed even when trusted. "xyz" is
        // left out, so that data.xyz brings up the prompt for unsafe types.
        harness.frame.options.SetTrustList({"odt", "sh"});
    }
    // The order matters: the session goes offline first, then the central part starts and then the
    // documents controller. The first step that fails stops the rest and makes the caller's
    // ASSERT_TRUE end the test.
    bool BeginOffline() { return harness.StartOffline() && central->Start({}) && doc.Start({}); }
    // A document alice may edit.
    void KnowEditable(std::int64_t id, const WorkDoc& work_doc = {})
    {
        Know(id, work_doc);
        harness.engine.script.known_objects.insert(id);
        // The permission is scripted as a pair of query name and document id. Know() alone does
        // not grant it, and the case "without the edit permission" relies on that.
        harness.engine.script.permissions.insert({"has_object_permissions_0x1c0", id});
    }
    // In the cases below level 0 prepares nothing, 1 prepares the document's folder, 2 adds its
    // sub-folders and 3 asks the user.
    void SetAutoWork(std::uint32_t level)
    {
        harness.frame.options.SetItem(&COptions::StoredItems::automatic_work_files, level);
    }
    // In the cases below choice 0 stands for Edit, 1 for View and 2 for asking each time.
    void SetDoubleClick(std::uint32_t choice)
    {
        harness.frame.options.SetItem(&COptions::StoredItems::document_double_click, choice);
    }
    // Files the desktop was asked to open, in call order. A refused launch is listed too: the test
    // of the desktop's answers expects the file here even when the launcher said that no
    // application exists.
    std::vector<QString> Opened() const
    {
        std::vector<QString> files;
        for (const QUrl& url : harness.launcher.opened())
            files.push_back(url.toLocalFile());
        return files;
    }
    // Files handed to the application chooser instead of the default application, kept apart so
    // that a test can tell the two ways of opening from each other.
    std::vector<QString> Offered() const
    {
        std::vector<QString> files;
        for (const QUrl& url : harness.launcher.offered())
            files.push_back(url.toLocalFile());
        return files;
    }
    // Lists the queue from front to back. Follow-ups hang on their own action and do not appear
    // here, so a download that ends in a View counts as one entry.
    std::vector<std::int32_t> QueuedTypes()
    {
        std::vector<std::int32_t> types;
        for (std::size_t i = 0; i < Queue().Count(); ++i)
            types.push_back(Queue().At(i).type);
        return types;
    }
};

using F = ViewEditFixture;

// The file the command wrote, as a fresh read-only (view) or writable (edit) copy.
void ExpectWritten(F& f, std::uint32_t version, bool edit)
{
    // One write exactly: a command that wrote the file twice would fail here even though the
    // content looks right. The helper is fixed to document 1, as are the commands in
    // RunStateCases().
    EXPECT_EQ(f.WritesOf(1), 1u);
    EXPECT_EQ(ReadBytes(f.WorkingName()), WrittenContent(1, version));
    // Viewing must leave the file read-only and editing must leave it writable; the entry's lock
    // below has to agree with that.
    EXPECT_EQ(IsReadOnlyPath(f.WorkingName()), !edit);
    F::Entry entry;
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's later
    // checks still run.
    ASSERT_TRUE(f.GetEntry(1, entry));
    EXPECT_EQ(entry.version, version);
    EXPECT_EQ(entry.locked, edit);
    EXPECT_EQ(entry.file, f.WorkingName().toStdString());
    // A written copy records checksums built from its version, so version 2 gives {2, 0}. A file
    // that was adopted instead of written has none, which tells the two apart.
    EXPECT_EQ(entry.checksums, (std::vector<std::uint32_t>{version, 0}));
    EXPECT_EQ(f.Opened(), std::vector<QString>{f.WorkingName()});
}

// Looks at writes, launches and the chooser, but neither at prompts nor at the queue. A command
// that only queued a download or a lock therefore passes, and callers check the queue themselves.
void ExpectNothingOpened(F& f)
{
    EXPECT_TRUE(f.requests.empty());
    EXPECT_TRUE(f.Opened().empty());
    EXPECT_TRUE(f.Offered().empty());
}

// One row of the state tables: `arrange` sets up document 1, `answers` are used up by the boxes in
// order, `prompts` lists the exact texts expected, and `verify` looks at what is left afterwards.
struct StateCase
{
    const char* name;
    bool offline;
    std::function<void(F&)> arrange;
    std::vector<PromptAnswer> answers;
    std::vector<QString> prompts;
    std::function<void(F&)> verify;
};

// Runs each row on its own fixture, so files, entries and queued answers cannot leak from one
// state into the next. The command's return value is not checked here; tests that care about it
// call the command themselves.
void RunStateCases(const std::vector<StateCase>& cases, bool edit)
{
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(c.offline ? f.BeginOffline() : f.Begin());
        c.arrange(f);
        // The answers have to be queued before the command, because its boxes come up and are
        // answered inside the call.
        for (const PromptAnswer answer : c.answers)
            f.harness.prompter.Answer(answer);

        if (edit)
            f.doc.EditDocument(1, false, false);
        else
            f.doc.ViewDocument(1, false, false);

        // Compares the whole list, so an extra box fails as surely as a missing one or a changed
        // wording. An empty `prompts` means that the command must end or succeed silently.
        EXPECT_EQ(f.PromptTexts(), c.prompts);
        c.verify(f);
    }
}

// These texts are compared character by character, line breaks included, so a change of wording in
// the controller has to be made here as well.
const QString kUploadingQuestion = "This document currently has a new version being uploaded to the server "
                                   "that is not yet complete.\nThe version you will be viewing is the last "
                                   "complete version.\n\nDo you wish to continue?";
const QString kChangedQuestion = "This document has changed on disk, do you wish to abort the changes?";
const QString kOverwriteQuestion = "A file with the name of the selected document already exists on disk.\n\n"
                                   "Do you wish to overwrite this file?";

TEST(ViewDocument, EachStateEndsAsItShould)
{
    // The rows run from states that end the command at once, through the offline and uploading
    // questions, to the states of the work file: none, current, moved, older, changed, stray and
    // open for editing.
    const std::vector<StateCase> cases = {
        {"checked out here",
         false,
         [](F& f) { f.Know(1, {.locked_here = true}); },
         {},
         {},
         ExpectNothingOpened},
        {"downloading", false, [](F& f) { f.Know(1, {.transferring = true}); }, {}, {}, ExpectNothingOpened},
        {"without a complete version",
         false,
         [](F& f) { f.Know(1, {.complete = 0, .synced = 0}); },
         {},
         {},
         ExpectNothingOpened},
        {"uploading online, No",
         false,
         [](F& f) { f.Know(1, {.new_version_uploading = true}); },
         {PromptAnswer::No},
         {kUploadingQuestion},
         ExpectNothingOpened},
        {"uploading online, Yes",
         false,
         [](F& f) { f.Know(1, {.new_version_uploading = true}); },
         {PromptAnswer::Yes},
         {kUploadingQuestion},
         [](F& f) { ExpectWritten(f, 2, false); }},
        {"offline with nothing downloaded",
         true,
         [](F& f) { f.Know(1, {.synced = 0}); },
         {PromptAnswer::Ok},
         {"This document has no complete version downloaded.\nPlease connect in online mode, download, and "
          "try again."},
         ExpectNothingOpened},
        {"offline with an older download, Yes: the older version",
         true,
         [](F& f) { f.Know(1, {.complete = 3, .synced = 2, .missing = 500}); },
         {PromptAnswer::Yes},
         {"This document does not have its newest version downloaded and so that version cannot be "
          "viewed.\n\nDo you wish to instead view the most recent version that you have downloaded?"},
         [](F& f) { ExpectWritten(f, 2, false); }},
        {"no copy yet", false, [](F& f) { f.Know(1); }, {}, {}, [](F& f) { ExpectWritten(f, 2, false); }},
        {"a current read-only copy is reused",
         false,
         [](F& f) {
             f.Know(1);
             // Version 2 is also what a plain Know(1) leads to, as the row before shows, so this
             // copy is current and has to open without a new write.
             f.WorkFile(1, f.WorkingName(), 2);
         },
         {},
         {},
         [](F& f) {
             EXPECT_TRUE(f.requests.empty());
             EXPECT_EQ(f.Opened(), std::vector<QString>{f.WorkingName()});
         }},
        {"a current copy under an old name is moved first",
         false,
         [](F& f) {
             f.Know(1);
             // The entry points to Archive/Old.odt while the document's name and folder now give
             // another path. The version is current, so the file is moved and not written again.
             f.WorkFile(1, f.WorkingName("Old.odt", "Archive/"), 2);
         },
         {},
         {},
         [](F& f) {
             EXPECT_TRUE(f.requests.empty());
             // A move leaves nothing behind: the old path is gone, and the entry has to name the
             // new path or the next command would look in the wrong place.
             EXPECT_FALSE(QFile::exists(f.WorkingName("Old.odt", "Archive/")));
             F::Entry entry;
             ASSERT_TRUE(f.GetEntry(1, entry));
             EXPECT_EQ(entry.file, f.WorkingName().toStdString());
             EXPECT_EQ(f.Opened(), std::vector<QString>{f.WorkingName()});
         }},
        {"a file at the new name blocks the move",
         false,
         [](F& f) {
             f.Know(1);
             f.WorkFile(1, f.WorkingName("Old.odt", "Archive/"), 2);
             // This file belongs to no entry. The move must not replace it, so the command stops
             // with a box and the bytes stay as they are.
             WriteBytes(f.WorkingName(), "someone else's");
         },
         {PromptAnswer::Ok},
         {"Failed to move file to new name."},
         [](F& f) {
             // There is no fallback: after a failed move neither the old file nor a freshly
             // written one is opened.
             ExpectNothingOpened(f);
             EXPECT_EQ(ReadBytes(f.WorkingName()), "someone else's");
         }},
        {"an older copy is replaced",
         false,
         [](F& f) {
             f.Know(1);
             // Version 1 is older than the document's version 2, so this copy cannot be reused
             // although its name is right.
             f.WorkFile(1, f.WorkingName(), 1);
         },
         {},
         {},
         [](F& f) {
             // The outdated file is wiped before version 2 takes its place, not merely written
             // over.
             EXPECT_TRUE(f.Wiped(f.WorkingName()));
             ExpectWritten(f, 2, false);
         }},
        {"an unchanged writable copy is read-only again and reused",
         false,
         [](F& f) {
             f.Know(1);
             // The fourth argument makes the file writable. Nothing reports it as changed, so no
             // question is due and only the read-only mark has to be restored.
             f.WorkFile(1, f.WorkingName(), 2, true);
         },
         {},
         {},
         [](F& f) {
             EXPECT_TRUE(f.requests.empty());
             EXPECT_TRUE(IsReadOnlyPath(f.WorkingName()));
             EXPECT_EQ(f.Opened(), std::vector<QString>{f.WorkingName()});
         }},
        {"a changed copy, Yes: wiped and written again",
         false,
         [](F& f) {
             f.Know(1);
             f.WorkFile(1, f.WorkingName(), 2, true);
             // A change is reported through this list, not found in the bytes: this row leaves the
             // content alone and still gets the question.
             f.changed_ids = {1};
         },
         {PromptAnswer::Yes},
         {kChangedQuestion},
         [](F& f) {
             EXPECT_TRUE(f.Wiped(f.WorkingName()));
             ExpectWritten(f, 2, false);
         }},
        {"a changed copy, No: the changed file opens",
         false,
         [](F& f) {
             f.Know(1);
             // The copy is version 1 and so also outdated. With the answer No the user's changes
             // have to win over the replacement that an unchanged version 1 copy would get.
             f.WorkFile(1, f.WorkingName(), 1, true);
             WriteBytes(f.WorkingName(), "my notes");
             f.changed_ids = {1};
         },
         {PromptAnswer::No},
         {kChangedQuestion},
         [](F& f) {
             EXPECT_TRUE(f.requests.empty());
             EXPECT_FALSE(f.Wiped(f.WorkingName()));
             EXPECT_EQ(ReadBytes(f.WorkingName()), "my notes");
             EXPECT_EQ(f.Opened(), std::vector<QString>{f.WorkingName()});
         }},
        {"a copy changed and read-only again, No: the changed file opens",
         false,
         [](F& f) {
             f.Know(1);
             f.WorkFile(1, f.WorkingName(), 1, true);
             // Saved by an editor that lifts the read-only mark and puts it back.
             WriteBytes(f.WorkingName(), "my notes");
             // With the mark back in place the file looks like an untouched viewing copy. The
             // question must still come, or the notes would be lost when the older version 1 is
             // replaced.
             ASSERT_TRUE(SetFileReadOnly(f.WorkingName().toStdString(), true));
             f.changed_ids = {1};
         },
         {PromptAnswer::No},
         {kChangedQuestion},
         [](F& f) {
             EXPECT_TRUE(f.requests.empty());
             EXPECT_FALSE(f.Wiped(f.WorkingName()));
             EXPECT_EQ(ReadBytes(f.WorkingName()), "my notes");
             EXPECT_EQ(f.Opened(), std::vector<QString>{f.WorkingName()});
         }},
        {"a changed copy, Cancel: nothing",
         false,
         [](F& f) {
             f.Know(1);
             f.WorkFile(1, f.WorkingName(), 2, true);
             f.changed_ids = {1};
         },
         {PromptAnswer::Cancel},
         {kChangedQuestion},
         [](F& f) {
             // Cancel differs from No: the file is neither wiped nor opened.
             ExpectNothingOpened(f);
             EXPECT_FALSE(f.Wiped(f.WorkingName()));
         }},
        {"a stray file, Yes: overwritten",
         false,
         [](F& f) {
             f.Know(1);
             // Bytes without WorkFile() make a file that no entry knows. It therefore gets the
             // overwrite question and not the one about changes.
             WriteBytes(f.WorkingName(), "stray");
         },
         {PromptAnswer::Yes},
         {kOverwriteQuestion},
         [](F& f) { ExpectWritten(f, 2, false); }},
        {"a stray file, No: kept",
         false,
         [](F& f) {
             f.Know(1);
             WriteBytes(f.WorkingName(), "stray");
         },
         {PromptAnswer::No},
         {kOverwriteQuestion},
         [](F& f) {
             // No ends the command; the stray file is not opened in place of the document either.
             ExpectNothingOpened(f);
             EXPECT_EQ(ReadBytes(f.WorkingName()), "stray");
         }},
        {"an edit copy is not opened for viewing",
         false,
         [](F& f) {
             f.Know(1);
             // The last argument marks the entry as locked, which makes it an edit copy. Opening
             // it for viewing is refused with a box that points to Edit.
             f.WorkFile(1, f.WorkingName(), 2, true, true);
         },
         {PromptAnswer::Ok},
         {"You are currently editing this document, so you cannot open it for viewing.\n\nPlease use the "
          "'Edit' command to work with the document."},
         ExpectNothingOpened},
    };
    RunStateCases(cases, false);
}

// With content missing online, the three answers differ in what is queued: a download followed by
// the View, a download alone, or nothing.
TEST(ViewDocument, MissingContentOnlineGoesThroughTheDownloadPrompt)
{
    struct Case
    {
        const char* name;
        int answer;
        bool result;
        // Number of steps expected to hang on the download: 1 when the View goes on by itself
        // afterwards, otherwise 0.
        std::size_t continuations;
    };
    const std::vector<Case> cases = {
        {"Download & View", kPromptOk, true, 1},
        {"Download Only", kIdDownloadOnly, true, 0},
        {"Cancel", kPromptCancel, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(f.Begin());
        // Version 3 is complete on the server but only version 2 is here, with 500 still to fetch;
        // the prompt has to show that same 500.
        f.Know(1, {.complete = 3, .synced = 2, .missing = 500});
        f.dialogs.download_answers = {c.answer};

        // True does not mean that the document was opened. "Download Only" answers true as well,
        // because the command was taken over by the queued download.
        EXPECT_EQ(f.doc.ViewDocument(1, true, false), c.result);

        ASSERT_EQ(f.dialogs.download_prompts.size(), 1u);
        EXPECT_EQ(f.dialogs.download_prompts[0].participle, "viewed");
        EXPECT_EQ(f.dialogs.download_prompts[0].verb, "View");
        EXPECT_EQ(f.dialogs.download_prompts[0].size, 500u);
        ExpectNothingOpened(f);
        if (!c.result) {
            EXPECT_EQ(f.Queue().Count(), 0u);
            // After Cancel there is no action to inspect, and At(0) below needs one.
            continue;
        }
        ASSERT_EQ(f.Queue().Count(), 1u);
        const Action& download = f.Queue().At(0);
        EXPECT_EQ(download.type, 21);
        // The download is forced busy only when a View waits for it; a plain download is not.
        EXPECT_EQ(download.force_busy, c.continuations != 0);
        ASSERT_EQ(download.follow_ups.size(), c.continuations);
        if (c.continuations != 0) {
            const Action& step = *download.follow_ups[0];
            // 35 is the View step; Edit hangs a step of type 36 on its download instead.
            EXPECT_EQ(step.type, 35);
            EXPECT_EQ(step.object_ids, std::vector<std::int64_t>{1});
            // The step carries the command's second and third arguments, here true and false, so
            // the postponed View runs as it was first asked for.
            EXPECT_TRUE(step.view_argument_1);
            EXPECT_FALSE(step.view_argument_2);
        }
    }
}

// A failed write has three outcomes: an abort shows only a status text, a needed download only a
// box, and any other failure both. None of them may leave an entry for a file that was not
// written.
TEST(ViewDocument, WriteFailuresSayWhatWentWrongAndLeaveNoEntry)
{
    struct Case
    {
        const char* name;
        bool cancelled;
        bool needs_download;
        std::vector<QString> prompts;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"aborted", true, false, {}, "View aborted"},
        {"needs a download", false, true, {"Document needs to be downloaded."}, nullptr},
        {"failed",
         false,
         false,
         {"Error: Unable to write document data to file for the following document:\n\nPlan.odt\n\nView "
          "will not continue."},
         "View failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(f.Begin());
        f.Know(1);
        f.write_cancelled = c.cancelled;
        f.needs_download = c.needs_download;
        // Set in every row; the two flags above only say why the write failed. With both false the
        // general failure text is expected.
        f.write_fails = true;
        for (std::size_t i = 0; i < c.prompts.size(); ++i)
            f.harness.prompter.Answer(PromptAnswer::Ok);

        EXPECT_FALSE(f.doc.ViewDocument(1, false, false));

        EXPECT_EQ(f.PromptTexts(), c.prompts);
        // The row that needs a download names no status text, so nothing is checked for it.
        if (c.status != nullptr) {
            EXPECT_TRUE(f.StatusShown(QString::fromLatin1(c.status)));
        }
        F::Entry entry;
        EXPECT_FALSE(f.GetEntry(1, entry));
        EXPECT_TRUE(f.Opened().empty());
    }
}

// The transfer marks are read before the prompts; a transfer queued while
// the unsafe-type prompt is open makes the engine refuse the rebuild.
TEST(ViewEditTransfers, ATransferQueuedWhileAPromptIsOpenEndsTheCommandSayingSo)
{
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "Edit" : "View");
        F f;
        ASSERT_TRUE(f.Begin());
        // The lock follows the command. Edit has to find the document checked out here to get as
        // far as writing, while View ends at once on a checked-out document.
        f.KnowEditable(1, {.name = "data.xyz", .locked_here = edit});
        f.dialogs.untrusted_answer = kIdOpenWith;
        // The mark is set only while the prompt is open. Set earlier, it would be seen at the
        // start and end the command silently, as the "downloading" rows show, and the later
        // refusal would go untested.
        f.dialogs.on_untrusted = [&f] { f.docs[1].transferring = true; };
        f.harness.prompter.Answer(PromptAnswer::Ok);
        // Created just before the command, so that it catches this command's lines and not those
        // of the setup.
        const LogCapture log;

        if (edit)
            f.doc.EditDocument(1, false, false);
        else
            f.doc.ViewDocument(1, false, false);

        const QString participle = edit ? QStringLiteral("edited") : QStringLiteral("viewed");
        EXPECT_EQ(f.PromptTexts(),
                  std::vector<QString>{"This document is currently being transferred, so it cannot be " +
                                       participle +
                                       " now.\nPlease wait until the transfer is complete and try again."});
        EXPECT_TRUE(
            log.contains(std::string(edit ? "CDocInterface::EditDocument" : "CDocInterface::ViewDocument") +
                         ": document 1 is being transferred, not written"));
        F::Entry entry;
        // The refused write leaves no entry, so the next attempt starts as if no copy had been
        // made.
        EXPECT_FALSE(f.GetEntry(1, entry));
        EXPECT_TRUE(f.Opened().empty());
        EXPECT_TRUE(f.Offered().empty());
    }
}

TEST(EditDocument, EachStateEndsAsItShould)
{
    // Edit ends silently in each state where it cannot go on, hence the empty prompt lists. It
    // opens something only for a document that may be edited and is checked out here, whether
    // online or offline.
    const std::vector<StateCase> cases = {
        {"without the edit permission",
         false,
         [](F& f) { f.Know(1, {.locked_here = true}); },
         {},
         {},
         ExpectNothingOpened},
        {"a new version being uploaded",
         false,
         [](F& f) { f.KnowEditable(1, {.new_version_uploading = true, .locked_here = true}); },
         {},
         {},
         ExpectNothingOpened},
        {"downloading",
         false,
         [](F& f) { f.KnowEditable(1, {.transferring = true, .locked_here = true}); },
         {},
         {},
         ExpectNothingOpened},
        {"offline and not checked out", true, [](F& f) { f.KnowEditable(1); }, {}, {}, ExpectNothingOpened},
        {"checked out, offline and not downloaded",
         true,
         [](F& f) { f.KnowEditable(1, {.complete = 3, .synced = 2, .missing = 500, .locked_here = true}); },
         {},
         {},
         ExpectNothingOpened},
        {"checked out, no copy: a writable one is written",
         false,
         [](F& f) { f.KnowEditable(1, {.locked_here = true}); },
         {},
         {},
         [](F& f) { ExpectWritten(f, 2, true); }},
        {"checked out, offline, downloaded: a writable one is written",
         true,
         [](F& f) { f.KnowEditable(1, {.locked_here = true}); },
         {},
         {},
         [](F& f) { ExpectWritten(f, 2, true); }},
        {"the edit copy exists: opened as it is",
         false,
         [](F& f) {
             f.KnowEditable(1, {.locked_here = true});
             // The edit copy is based on version 1 although version 2 exists. It is opened as it
             // stands, because writing the newer version would destroy the user's edits.
             f.WorkFile(1, f.WorkingName(), 1, true, true);
             // Comes after WorkFile() so that these bytes are what the file finally holds, and a
             // rewrite would show in the comparison.
             WriteBytes(f.WorkingName(), "my edits");
         },
         {},
         {},
         [](F& f) {
             EXPECT_TRUE(f.requests.empty());
             EXPECT_EQ(ReadBytes(f.WorkingName()), "my edits");
             EXPECT_EQ(f.Opened(), std::vector<QString>{f.WorkingName()});
         }},
        {"the edit copy's file is gone: written again",
         false,
         [](F& f) {
             f.KnowEditable(1, {.locked_here = true});
             f.WorkFile(1, f.WorkingName(), 1, true, true);
             // The entry stays while its file is gone. With no edits left to protect, the file is
             // written from version 2 and not from the version 1 that the entry recorded.
             QFile::remove(f.WorkingName());
         },
         {},
         {},
         [](F& f) { ExpectWritten(f, 2, true); }},
        {"a viewing copy the lock did not take over",
         false,
         [](F& f) {
             f.KnowEditable(1, {.locked_here = true});
             // The document is checked out, but the entry is not locked and so is still a viewing
             // copy. Edit neither opens nor converts it.
             f.WorkFile(1, f.WorkingName(), 2);
         },
         {},
         {},
         ExpectNothingOpened},
    };
    RunStateCases(cases, true);
}

// Where View asks only whether to overwrite, Edit uses a dialog with three ways out, since the
// stray file may hold work the user wants to keep.
TEST(EditDocument, AStrayFileIsKeptAbortedOrLeftAsTheUserSays)
{
    struct Case
    {
        const char* name;
        int answer;
        std::function<void(F&)> verify;
    };
    const std::vector<Case> cases = {
        {"Keep File: adopted as the edit copy", kIdKeepChanges,
         [](F& f) {
             EXPECT_TRUE(f.requests.empty());
             EXPECT_EQ(ReadBytes(f.WorkingName()), "stray");
             F::Entry entry;
             ASSERT_TRUE(f.GetEntry(1, entry));
             // The adopted file is recorded as based on version 3, the newest one, although its
             // bytes did not come from it.
             EXPECT_EQ(entry.version, 3u);
             EXPECT_TRUE(entry.locked);
             // No checksums are recorded for an adopted file, because its content was never
             // written from a known version. A written copy of version 3 would have {3, 0}.
             EXPECT_TRUE(entry.checksums.empty());
             EXPECT_EQ(f.Opened(), std::vector<QString>{f.WorkingName()});
         }},
        {"Abort File: wiped and written", kIdAbortChanges,
         [](F& f) {
             EXPECT_TRUE(f.Wiped(f.WorkingName()));
             ExpectWritten(f, 3, true);
         }},
        {"Cancel: nothing", kPromptCancel,
         [](F& f) {
             ExpectNothingOpened(f);
             F::Entry entry;
             EXPECT_FALSE(f.GetEntry(1, entry));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(f.Begin());
        // Version 3 instead of the usual 2, so that the entry's version has to come from this
        // document's state.
        f.KnowEditable(1, {.complete = 3, .synced = 3, .locked_here = true});
        WriteBytes(f.WorkingName(), "stray");
        f.dialogs.file_exists_answer = c.answer;

        f.doc.EditDocument(1, false, false);

        // The dialog is shown once and gets the bare file name, not the full path.
        EXPECT_EQ(f.dialogs.file_exists_prompts, std::vector<QString>{"Plan.odt"});
        c.verify(f);
    }
}

TEST(EditDocument, NotCheckedOutQueuesTheLockAndTheEditStepUnderOneOwner)
{
    F f;
    ASSERT_TRUE(f.Begin());
    f.KnowEditable(1);

    // The answer is true although nothing is open yet: the edit goes on from the queue once the
    // lock has been dealt with.
    EXPECT_TRUE(f.doc.EditDocument(1, true, true));

    ExpectNothingOpened(f);
    // The lock (10) has to stand before the edit step (36), which needs the document checked out.
    // The ASSERT also protects the two At() calls below.
    ASSERT_EQ(f.QueuedTypes(), (std::vector<std::int32_t>{10, 36}));
    // Both names refer to actions inside the queue. OwnerFailed() at the end empties it, so
    // neither may be read after that call.
    const Action& lock = f.Queue().At(0);
    EXPECT_EQ(lock.object_ids, std::vector<std::int64_t>{1});
    EXPECT_EQ(lock.start_text, "Locking document...");
    EXPECT_EQ(lock.completion_text, "Document lock complete");
    const Action& step = f.Queue().At(1);
    // The shared owner ties the two together; with separate owners a refused lock would leave the
    // edit step behind.
    EXPECT_EQ(step.owner_id, lock.owner_id);
    EXPECT_EQ(step.object_ids, std::vector<std::int64_t>{1});
    EXPECT_TRUE(step.view_argument_1);
    // The command was called with true as its third argument, yet the step carries false. It is
    // true only where a download has the folder prepared first, as in the AutomaticWorkFiles test
    // below.
    EXPECT_FALSE(step.view_argument_2);
    // One posted message is enough for the two queued actions.
    EXPECT_EQ(f.PumpMessages(), 1u);

    // A refused lock fails its owner: the edit step goes with it.
    f.central->Pump().OwnerFailed(lock.owner_id);
    EXPECT_EQ(f.Queue().Count(), 0u);
}

TEST(EditDocument, CheckedOutButNotDownloadedOnlineGoesThroughTheDownloadPrompt)
{
    F f;
    ASSERT_TRUE(f.Begin());
    // The same way as for View, but the document has to be checked out here: without the lock Edit
    // would queue the lock first, as the test above shows.
    f.KnowEditable(1, {.complete = 3, .synced = 2, .missing = 70, .locked_here = true});
    f.dialogs.download_answers = {kPromptOk};

    EXPECT_TRUE(f.doc.EditDocument(1, false, false));

    ASSERT_EQ(f.dialogs.download_prompts.size(), 1u);
    EXPECT_EQ(f.dialogs.download_prompts[0].participle, "edited");
    EXPECT_EQ(f.dialogs.download_prompts[0].verb, "Edit");
    ExpectNothingOpened(f);
    ASSERT_EQ(f.Queue().Count(), 1u);
    ASSERT_EQ(f.Queue().At(0).follow_ups.size(), 1u);
    // Same place as View's step 35, but of Edit's type 36.
    EXPECT_EQ(f.Queue().At(0).follow_ups[0]->type, 36);
}

// Views document 1 with two neighbours and counts the writes of each, so that it shows how far the
// preparation reached. Document 1 itself opens in all rows but the cancelled one.
TEST(AutomaticWorkFiles, TheFolderIsPreparedFirstOrNotAtAll)
{
    struct Case
    {
        const char* name;
        std::uint32_t level;
        int prompt_answer;
        // The level picked in the dialog. It matters only in the rows at level 3 that are not
        // cancelled; elsewhere -1 marks it as unused.
        int prompt_level;
        // Whether docs 2 (same folder) and 3 (a sub-folder) got work files.
        bool folder_written;
        bool sub_folder_written;
        bool opened;
    };
    // "Asked, Cancel" and "asked, no other files" both leave the neighbours alone, but Cancel ends
    // the whole command while the other still opens the document.
    const std::vector<Case> cases = {
        {"none", 0, kPromptCancel, -1, false, false, true},
        {"the folder", 1, kPromptCancel, -1, true, false, true},
        {"the folder and its sub-folders", 2, kPromptCancel, -1, true, true, true},
        {"asked, Cancel", 3, kPromptCancel, -1, false, false, false},
        {"asked, the folder and its sub-folders", 3, kAutoWorkSubfoldersResult, 2, true, true, true},
        {"asked, no other files", 3, kAutoWorkNoOtherFilesResult, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(f.Begin());
        f.Know(1);
        f.Know(2, {.name = "Notes.odt"});
        f.Know(3, {.name = "Deep.odt", .folders = {"Projects", "Sub"}});
        // AddPath() takes the address of an id, so the ids sit in an array that lives until the
        // end of the row.
        const std::int64_t ids[] = {1, 2, 3};
        f.folder_tree.AddPath({"Projects"}, &ids[0]);
        f.folder_tree.AddPath({"Projects"}, &ids[1]);
        f.folder_tree.AddPath({"Projects", "Sub"}, &ids[2]);
        f.SetAutoWork(c.level);
        f.dialogs.auto_work_answer = c.prompt_answer;
        f.dialogs.auto_work_level = c.prompt_level;

        f.doc.ViewDocument(1, false, false);

        // Levels 0 to 2 are settled choices and must not ask; only level 3 brings up the dialog,
        // and only once.
        EXPECT_EQ(f.dialogs.auto_work_prompts, c.level == 3 ? 1 : 0);
        EXPECT_EQ(f.WritesOf(2), c.folder_written ? 1u : 0u);
        EXPECT_EQ(f.WritesOf(3), c.sub_folder_written ? 1u : 0u);
        EXPECT_EQ(f.Opened(), c.opened ? std::vector<QString>{f.WorkingName()} : std::vector<QString>{});
    }
}

TEST(AutomaticWorkFiles, AFolderAlreadyPreparedOpensAtOnce)
{
    F f;
    ASSERT_TRUE(f.Begin());
    f.Know(1);
    f.Know(2, {.name = "Notes.odt"});
    const std::int64_t ids[] = {1, 2};
    f.folder_tree.AddPath({"Projects"}, &ids[0]);
    f.folder_tree.AddPath({"Projects"}, &ids[1]);
    // Both documents of the folder already have current copies at version 2, so level 1 finds
    // nothing to prepare. The empty request list shows that neither was written again.
    f.WorkFile(1, f.WorkingName(), 2);
    f.WorkFile(2, f.WorkingName("Notes.odt"), 2);
    f.SetAutoWork(1);

    f.doc.ViewDocument(1, false, false);

    EXPECT_TRUE(f.requests.empty());
    EXPECT_EQ(f.Opened(), std::vector<QString>{f.WorkingName()});
}

TEST(AutomaticWorkFiles, DownloadsThatTakeTheCommandOverAnswerTrue)
{
    F f;
    ASSERT_TRUE(f.Begin());
    f.KnowEditable(1, {.locked_here = true});
    // Document 1 is complete and checked out; only its neighbour lacks content, with 40 still to
    // fetch. Preparing the folder therefore needs a download, and the edit has to wait behind it.
    f.Know(2, {.name = "Notes.odt", .complete = 3, .synced = 2, .missing = 40});
    const std::int64_t ids[] = {1, 2};
    f.folder_tree.AddPath({"Projects"}, &ids[0]);
    f.folder_tree.AddPath({"Projects"}, &ids[1]);
    f.SetAutoWork(1);
    f.dialogs.download_answers = {kPromptOk};

    EXPECT_TRUE(f.doc.EditDocument(1, true, false));

    ExpectNothingOpened(f);
    ASSERT_EQ(f.Queue().Count(), 1u);
    const Action& download = f.Queue().At(0);
    // The order counts: the step of type 40 stands before the edit step, so the folder's files
    // come first and the document opens last.
    ASSERT_EQ(download.follow_ups.size(), 2u);
    EXPECT_EQ(download.follow_ups[0]->type, 40);
    const Action& edit_step = *download.follow_ups[1];
    EXPECT_EQ(edit_step.type, 36);
    EXPECT_EQ(edit_step.object_ids, std::vector<std::int64_t>{1});
    EXPECT_TRUE(edit_step.view_argument_1);
    // The folder is prepared by then: the edit does not ask again.
    EXPECT_TRUE(edit_step.view_argument_2);
}

// Whether the dialog offers trust depends on the type alone. The upper-case "EXE" shows that case
// does not matter, and "README" that a name without an extension may still be trusted.
TEST(UnsafeFileTypes, MakeTrustedIsOfferedOnlyForTypesThatMayBeTrusted)
{
    struct Case
    {
        const char* name;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"Setup.EXE", false}, {"page.hta", false}, {"data.xyz", true}, {"README", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(f.Begin());
        f.Know(1, {.name = c.name});

        // No answer is set, so the dialog's default applies, which ends the command with nothing
        // opened.
        EXPECT_FALSE(f.doc.ViewDocument(1, false, false));

        ASSERT_EQ(f.dialogs.untrusted_prompts.size(), 1u);
        EXPECT_EQ(f.dialogs.untrusted_prompts[0].can_make_trusted, c.offered);
        ExpectNothingOpened(f);
    }
}

// Follows one unsafe document through the four answers of the dialog: trust the type and open,
// pass the file to the chooser, export instead, or stop.
TEST(UnsafeFileTypes, EachAnswerDoesWhatItSays)
{
    struct Case
    {
        const char* name;
        int answer;
        std::function<void(F&)> verify;
    };
    const QString data_file = QStringLiteral("data.xyz");
    const std::vector<Case> cases = {
        {"Make Trusted: the options go first, then the file opens", kIdMakeTrusted,
         [&data_file](F& f) {
             // The changed options have to be first in the queue; other actions may follow, hence
             // "at least one".
             ASSERT_GE(f.Queue().Count(), 1u);
             const Action& options = f.Queue().At(0);
             EXPECT_EQ(options.type, vc::shell::kModifyUserOptions);
             ASSERT_NE(options.user_options, nullptr);
             // A different name in different case is asked about on purpose: trust belongs to the
             // extension, not to this file.
             EXPECT_TRUE(options.user_options->IsTrustedFileType("other.XYZ"));
             EXPECT_GE(f.PumpMessages(), 1u);
             EXPECT_EQ(f.Opened(), std::vector<QString>{f.WorkingName(data_file.toStdString())});
         }},
        {"Open With: the chooser", kIdOpenWith,
         [&data_file](F& f) {
             // Open With must not try the default application as well, so the file appears only
             // among the offered ones.
             EXPECT_TRUE(f.Opened().empty());
             EXPECT_EQ(f.Offered(), std::vector<QString>{f.WorkingName(data_file.toStdString())});
         }},
        {"Export: runs instead", kIdExport,
         [&data_file](F& f) {
             ExpectNothingOpened(f);
             EXPECT_TRUE(f.PromptTexts().empty());
             ASSERT_EQ(f.dialogs.save_requests.size(), 1u);
             EXPECT_EQ(f.dialogs.save_requests[0].initial, data_file);
             // The document's own extension comes first, then the wildcard for any file.
             EXPECT_EQ(f.dialogs.save_requests[0].extensions, (QStringList{"xyz", "*"}));
         }},
        {"Cancel: nothing", kPromptCancel, ExpectNothingOpened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(f.Begin());
        f.Know(1, {.name = data_file.toStdString()});
        f.dialogs.untrusted_answer = c.answer;
        // The desktop here has no chooser; the export warning is turned off.
        if (c.answer == kIdOpenWith)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        if (c.answer == kIdExport)
            f.harness.frame.options.SetShowWarning(WarningShowFlag::Export, false);

        f.doc.ViewDocument(1, false, false);

        c.verify(f);
    }
}

// The user may choose Make Trusted and find that the options can no longer be changed. The wish to
// open the file still counts, but the type must not become trusted, either in the queue or in the
// options held locally.
TEST(UnsafeFileTypes, MakeTrustedThatCanNoLongerBeSavedOpensTheFileWithoutTrustingIt)
{
    struct Case
    {
        const char* name;
        // What changes while the prompt is open.
        std::function<void(F&)> meanwhile;
    };
    const std::vector<Case> cases = {
        {"a request was sent meanwhile", [](F& f) { f.harness.frame.transaction = true; }},
        {"the session went offline",
         [](F& f) { f.harness.frame.session_state = vc::shell::FrameSessionState::Offline; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(f.Begin());
        f.Know(1, {.name = "data.xyz"});
        f.dialogs.untrusted_answer = kIdMakeTrusted;
        // Runs while the dialog is open, so the dialog still offers Make Trusted and only the
        // state after it has changed. Changing the state before the command would test another
        // path.
        f.dialogs.on_untrusted = [&f, &c] { c.meanwhile(f); };
        const LogCapture log;

        f.doc.ViewDocument(1, false, false);

        ASSERT_EQ(f.dialogs.untrusted_prompts.size(), 1u);
        EXPECT_TRUE(f.dialogs.untrusted_prompts[0].can_make_trusted);
        // Other actions may be queued, so each one is looked at instead of asking for an empty
        // queue.
        for (std::size_t i = 0; i < f.Queue().Count(); ++i)
            EXPECT_NE(f.Queue().At(i).type, vc::shell::kModifyUserOptions);
        EXPECT_FALSE(f.harness.frame.options.IsTrustedFileType("data.xyz"));
        EXPECT_TRUE(log.contains("CDocInterface::ViewDocument: the options cannot be changed now, the type "
                                 "\"xyz\" stays untrusted"));
        // The file opens as the user asked, not through the chooser.
        EXPECT_EQ(f.Opened(), std::vector<QString>{f.WorkingName("data.xyz")});
        EXPECT_TRUE(f.Offered().empty());
    }
}

TEST(UnsafeFileTypes, WithSkipsThePrompt)
{
    F f;
    ASSERT_TRUE(f.Begin());
    f.Know(1, {.name = "data.xyz"});
    // The desktop here has no chooser: the launch fails and says so.
    f.harness.prompter.Answer(PromptAnswer::Ok);

    // The second argument is the "with" form: it goes straight to the chooser, so there is nothing
    // left for the unsafe type prompt to ask.
    f.doc.ViewDocument(1, true, false);

    EXPECT_TRUE(f.dialogs.untrusted_prompts.empty());
    EXPECT_EQ(f.Offered(), std::vector<QString>{f.WorkingName("data.xyz")});
}

TEST(UnsafeFileTypes, AScriptNeverOpensEvenWhenTrusted)
{
    F f;
    ASSERT_TRUE(f.Begin());
    // "sh" is on the fixture's trust list.
    f.Know(1, {.name = "run.sh"});
    f.harness.prompter.Answer(PromptAnswer::Ok);

    f.doc.ViewDocument(1, false, false);

    // Being on the trust list, "sh" brings up no prompt. The file still never reaches the
    // launcher, and the user gets the general box for a failed launch.
    EXPECT_TRUE(f.dialogs.untrusted_prompts.empty());
    EXPECT_TRUE(f.Opened().empty());
    EXPECT_EQ(
        f.PromptTexts(),
        std::vector<QString>{"Unable to open application.\n\nIf you have the file already open, use it, or "
                             "close it and try again.\n\nThis may also be caused by a document which is "
                             "not valid for its file type."});
}

// Sets the launcher's answer and the chooser, then checks the box and the log. No application
// gives a text that names the type, another failure gives the general text, and a chooser that
// takes the file gives neither box nor log line.
TEST(ViewEditOpening, TheDesktopsAnswerDecidesTheMessageAndTheLogLines)
{
    const QString unable =
        "Unable to open application.\n\nIf you have the file already open, use it, or close "
        "it and try again.\n\nThis may also be caused by a document which is not valid for "
        "its file type.";
    const QString no_handler =
        "xdg-mime names no default application for application/vnd.oasis.opendocument.text";
    struct Case
    {
        const char* name;
        bool edit;
        LaunchOutcome answer;
        bool chooser;
        // Read only when `box` is true; the last row has no box, so its value there plays no part.
        bool no_application_text; // else the box for other failures, or none
        bool box;
        std::vector<QString> log_lines; // besides the command's "LaunchNativeApp returned false"
    };
    const Case cases[] = {
        {"view: no application for the type",
         false,
         LaunchOutcome::NoApplication(no_handler),
         false,
         true,
         true,
         {"CDocInterface::ViewDocument - " + no_handler +
          "; the desktop offers no application chooser either"}},
        {"edit: no application for the type",
         true,
         LaunchOutcome::NoApplication(no_handler),
         false,
         true,
         true,
         {"CDocInterface::EditDocument - " + no_handler +
          "; the desktop offers no application chooser either"}},
        {"view: the opener failed",
         false,
         LaunchOutcome::Failed("the desktop's opener (xdg-open) could not be started"),
         false,
         false,
         true,
         {"CDocInterface::ViewDocument - the desktop's opener (xdg-open) could not be started; the desktop "
          "offers no application chooser either"}},
        {"view: no application, but the chooser takes it",
         false,
         LaunchOutcome::NoApplication(no_handler),
         true,
         false,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(f.Begin());
        f.harness.launcher.Answer(c.answer);
        // The chooser is the second try after a failed launch. Only when it is missing too does
        // the command count as failed.
        f.harness.launcher.OfferChooser(c.chooser);
        if (c.edit)
            f.KnowEditable(1, {.locked_here = true});
        else
            f.Know(1);
        if (c.box)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        const LogCapture log;

        if (c.edit)
            f.doc.EditDocument(1, false, false);
        else
            f.doc.ViewDocument(1, false, false);

        // The default application is tried first in every row, even where the chooser takes the
        // file in the end.
        EXPECT_EQ(f.Opened(), std::vector<QString>{f.WorkingName()});
        // The description is asked for here instead of being fixed in the test; only the MIME name
        // inside it is pinned.
        const QString type = FileTypeDescription(f.WorkingName());
        EXPECT_TRUE(type.contains("application/vnd.oasis.opendocument.text")) << type.toStdString();
        const QString expected =
            !c.box ? QString()
            : c.no_application_text
                ? "There is no application on this desktop for files of the type " + type +
                      ".\n\nThe document was written correctly to its work file:\n\n" + f.WorkingName() +
                      "\n\nInstall an application for this type, or open the work file with a "
                      "program of your choice."
                : unable;
        EXPECT_EQ(f.PromptTexts(), c.box ? std::vector<QString>{expected} : std::vector<QString>{});
        const char* command_line = c.edit ? "CDocInterface::EditDocument - LaunchNativeApp returned false"
                                          : "CDocInterface::ViewDocument - LaunchNativeApp returned false";
        // This line goes with the box: it must be present when the launch failed for good and
        // absent when the chooser took the file.
        EXPECT_EQ(log.contains(command_line), c.box);
        for (const QString& line : c.log_lines)
            EXPECT_TRUE(log.contains(line.toStdString())) << line.toStdString();
    }
}

// The expected numbers are 23 for Edit, 30 for View and -1 for no command. Choice 0 gives Edit
// only with the edit permission. Choice 1 gives View, but turns to Edit for a document that is
// both editable and checked out here.
TEST(DoubleClick, TheDefaultCommandFollowsTheChoiceAndTheDocument)
{
    struct Case
    {
        const char* name;
        std::uint32_t choice;
        bool ask;
        int prompt_answer;
        bool editable;
        bool checked_out;
        int expected;
    };
    const std::vector<Case> cases = {
        {"edit: editable", 0, false, kPromptCancel, true, false, 23},
        {"edit: not editable", 0, false, kPromptCancel, false, true, 30},
        {"view: checked out here", 1, false, kPromptCancel, true, true, 23},
        {"view: not checked out", 1, false, kPromptCancel, true, false, 30},
        {"view: checked out but not editable", 1, false, kPromptCancel, false, true, 30},
        {"ask, not asking", 2, false, kDoubleClickEditResult, true, false, -1},
        {"ask: Edit", 2, true, kDoubleClickEditResult, true, false, 23},
        {"ask: View", 2, true, kDoubleClickViewResult, true, false, 30},
        {"ask: Cancel", 2, true, kPromptCancel, true, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(f.Begin());
        if (c.editable)
            f.KnowEditable(1, {.locked_here = c.checked_out});
        else
            f.Know(1, {.locked_here = c.checked_out});
        // The command takes its document from the pane's selection, not from an argument.
        f.pane.selected = {1};
        f.SetDoubleClick(c.choice);
        f.dialogs.double_click_answer = c.prompt_answer;

        EXPECT_EQ(f.doc.GetDefaultCommand(c.ask), c.expected);

        EXPECT_EQ(f.dialogs.double_click_prompts.size(), c.choice == 2 && c.ask ? 1u : 0u);
    }
}

TEST(DoubleClick, NoSelectionOrADocumentBeingDownloadedRunsNothing)
{
    F f;
    ASSERT_TRUE(f.Begin());
    f.Know(1);
    f.SetDoubleClick(1);
    // Nothing is selected yet, so there is no command even though the document is known and the
    // choice is View.
    EXPECT_EQ(f.doc.GetDefaultCommand(true), -1);

    f.pane.selected = {1};
    // Marks the download in the controller's own state. The double click explains itself with a
    // box, whereas View on a transferring document ends silently.
    f.doc.GetStateObject().AddDownloadIterator({1});
    f.harness.prompter.Answer(PromptAnswer::Ok);
    f.doc.OnDocumentDoubleClick();

    EXPECT_EQ(
        f.PromptTexts(),
        std::vector<QString>{"The selected document is currently being downloaded, so this command is not "
                             "available.\nPlease wait until the download is complete and try again."});
    ExpectNothingOpened(f);
}

TEST(DoubleClick, RunsViewOrEdit)
{
    F f;
    ASSERT_TRUE(f.Begin());
    f.Know(1);
    f.pane.selected = {1};
    // Choice 1 on a document that is not checked out gives View, and the double click has to carry
    // it through to the launcher.
    f.SetDoubleClick(1);

    f.doc.OnDocumentDoubleClick();

    EXPECT_EQ(f.Opened(), std::vector<QString>{f.WorkingName()});
}

// The click decides only whether the file opens read-only. Unlike the double click, it does not
// look at the edit permission: the first row has none and still comes out writable.
TEST(IconClicks, ReadOnlyFollowsTheChoiceAndTheLock)
{
    struct Case
    {
        const char* name;
        std::uint32_t choice;
        int prompt_answer;
        bool checked_out;
        // False when the user cancelled. The flag then means nothing, which is why it is compared
        // only in decided rows.
        bool decided;
        bool read_only;
    };
    const std::vector<Case> cases = {
        {"edit by default, online", 0, kPromptCancel, false, true, false},
        {"view by default, not checked out", 1, kPromptCancel, false, true, true},
        {"view by default, checked out here", 1, kPromptCancel, true, true, false},
        {"ask: Edit", 2, kDoubleClickEditResult, false, true, false},
        {"ask: Cancel ends the click", 2, kPromptCancel, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(f.Begin());
        f.Know(1, {.locked_here = c.checked_out});
        f.SetDoubleClick(c.choice);
        f.dialogs.double_click_answer = c.prompt_answer;
        // Starts as true, so the rows that expect false can pass only if the call wrote the flag.
        bool read_only = true;

        EXPECT_EQ(f.doc.DecideIconClickReadOnly(1, read_only), c.decided);

        if (c.decided) {
            EXPECT_EQ(read_only, c.read_only);
        }
    }
}

TEST(IconClicks, OfflineEverythingIsReadOnly)
{
    F f;
    ASSERT_TRUE(f.BeginOffline());
    // The lock would make the file writable online even with View as the choice, so true below
    // shows that being offline outweighs it.
    f.Know(1, {.locked_here = true});
    for (const std::uint32_t choice : {0u, 1u}) {
        f.SetDoubleClick(choice);
        // Starts as false, the opposite of what is expected, so that an untouched flag fails.
        bool read_only = false;
        EXPECT_TRUE(f.doc.DecideIconClickReadOnly(1, read_only));
        EXPECT_TRUE(read_only);
    }
}

} // namespace
} // namespace vc::test::view_edit_test
