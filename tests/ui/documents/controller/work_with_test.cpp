// Work with documents: each kind of existing work file is kept, renamed,
// made read-only again or replaced as its state and the user say; the
// questions before writing (online and offline); the write failures; and a
// successful batch's entries, attributes and single store.
#include "support/log_capture.h"
#include "work_with_fixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>

namespace vc::test::work_with_test {
namespace {

using work_with_fixture::IsReadOnlyPath;
using work_with_fixture::ReadBytes;
using work_with_fixture::WorkDoc;
using work_with_fixture::WorkWithFixture;
using work_with_fixture::WriteBytes;
using work_with_fixture::WrittenContent;

// Runs each case on a fixture of its own: arrange sets the document, work file and entry, the
// scripted answers are loaded, document 1 is worked with, and the prompts and end state are
// compared. Unless a case says otherwise, the document is "Plan.odt" in "Projects" with version 2
// both complete and downloaded, so an entry at version 2 is current and one at version 1 is old.
TEST(WorkWithDocuments, EachStartingStateEndsAsItShould)
{
    using F = WorkWithFixture;
    struct Case
    {
        const char* name;
        // Runs after the fixture has started and before the call under test, so it may use the
        // work folder and the state object.
        std::function<void(F&)> arrange;
        // Answers for the changed-file dialog, apart from prompt_answers, which go to the general
        // prompter. The loop expects this list to be used up, so an answer too many fails the case
        // just as a missing dialog would.
        std::vector<int> changed_file_answers;
        std::vector<PromptAnswer> prompt_answers;
        // The full list of prompter texts expected, in order. An empty list means that no prompt
        // may appear at all.
        std::vector<QString> prompts;
        std::function<void(F&)> verify;
    };
    // The shared end state of the cases that write a new file: one write, version 2 on disk as
    // "version 2 of 1", read-only, and an entry to match. The ASSERT in here leaves only this
    // lambda, not the test.
    const auto written_anew = [](F& f) {
        EXPECT_EQ(f.WritesOf(1), 1u);
        EXPECT_EQ(ReadBytes(f.WorkingName()), WrittenContent(1, 2));
        EXPECT_TRUE(IsReadOnlyPath(f.WorkingName()));
        F::Entry entry;
        ASSERT_TRUE(f.GetEntry(1, entry));
        EXPECT_EQ(entry.version, 2u);
        EXPECT_FALSE(entry.locked);
        EXPECT_EQ(entry.file, f.WorkingName().toStdString());
        // The fake reconstruction gives each document the checksum pair of version and index in
        // the request, here 2 and 0. WorkFile seeds its entries with 9 as the second number, so an
        // entry left over from before the write can't pass.
        EXPECT_EQ(entry.checksums, (std::vector<std::uint32_t>{2, 0}));
    };
    const std::vector<Case> cases = {
        {"checked out here: skipped without a word",
         [](F& f) {
             // The entry is at version 1 while the document is at 2, so the copy is out of date as
             // well. The lock must win over the version check, or the user's edits would be
             // replaced.
             f.Know(1, {.locked_here = true});
             f.WorkFile(1, f.WorkingName(), 1, true, true);
             WriteBytes(f.WorkingName(), "my edits");
         },
         {},
         {},
         {},
         [](F& f) {
             EXPECT_TRUE(f.requests.empty());
             EXPECT_EQ(ReadBytes(f.WorkingName()), "my edits");
             EXPECT_TRUE(f.doc.IsOpenForEditing(1));
         }},
        {"a current read-only copy is untouched",
         [](F& f) {
             f.Know(1);
             // The entry's version equals the document's and the file is read-only, so there is
             // nothing to write and nothing to ask.
             f.WorkFile(1, f.WorkingName(), 2);
         },
         {},
         {},
         {},
         [](F& f) {
             EXPECT_TRUE(f.requests.empty());
             EXPECT_TRUE(IsReadOnlyPath(f.WorkingName()));
             EXPECT_EQ(f.dialogs.changed_file_prompts.size(), 0u);
         }},
        {"a current copy under an old name moves to the new one",
         [](F& f) {
             f.Know(1);
             // The entry points to "Archive/Old plan.odt" while the document's header now says
             // "Plan.odt" in "Projects". As the version is current, a move is enough and no write
             // request may be made.
             f.WorkFile(1, f.WorkingName("Old plan.odt", "Archive/"), 2);
         },
         {},
         {},
         {},
         [](F& f) {
             EXPECT_TRUE(f.requests.empty());
             EXPECT_FALSE(QFile::exists(f.WorkingName("Old plan.odt", "Archive/")));
             EXPECT_EQ(ReadBytes(f.WorkingName()), WrittenContent(1, 2));
             F::Entry entry;
             ASSERT_TRUE(f.GetEntry(1, entry));
             EXPECT_EQ(entry.file, f.WorkingName().toStdString());
             EXPECT_EQ(entry.version, 2u);
         }},
        {"a file at the new name blocks the move",
         [](F& f) {
             f.Know(1);
             f.WorkFile(1, f.WorkingName("Old plan.odt", "Archive/"), 2);
             // The target of the move is taken by a file that has no entry. Neither file may be
             // lost: the test expects both contents as they were and the entry still naming the
             // old path.
             WriteBytes(f.WorkingName(), "someone else's file");
         },
         {},
         {PromptAnswer::Ok},
         {"Failed to move file to new name"},
         [](F& f) {
             EXPECT_TRUE(f.requests.empty());
             EXPECT_EQ(ReadBytes(f.WorkingName()), "someone else's file");
             EXPECT_EQ(ReadBytes(f.WorkingName("Old plan.odt", "Archive/")), WrittenContent(1, 2));
             F::Entry entry;
             ASSERT_TRUE(f.GetEntry(1, entry));
             EXPECT_EQ(entry.file, f.WorkingName("Old plan.odt", "Archive/").toStdString());
         }},
        {"an older read-only copy is replaced",
         [](F& f) {
             f.Know(1);
             f.WorkFile(1, f.WorkingName(), 1);
         },
         {},
         {},
         {},
         [&written_anew](F& f) {
             // Checked apart from the content, because the fake reconstruction removes whatever is
             // at the target before it writes. The new bytes alone would not show that the old
             // copy was wiped.
             EXPECT_TRUE(f.Wiped(f.WorkingName()));
             written_anew(f);
         }},
        {"a writable, unchanged view copy is read-only again without a prompt",
         [](F& f) {
             f.Know(1);
             // Writable but not in changed_ids, so the change check reports the file as unchanged.
             // Only the attribute needs to be put back.
             f.WorkFile(1, f.WorkingName(), 2, true);
         },
         {},
         {},
         {},
         [](F& f) {
             EXPECT_TRUE(f.requests.empty());
             EXPECT_TRUE(IsReadOnlyPath(f.WorkingName()));
             EXPECT_TRUE(f.dialogs.changed_file_prompts.empty());
         }},
        {"a changed view copy, Abort: replaced",
         [](F& f) {
             f.Know(1);
             f.WorkFile(1, f.WorkingName(), 2, true);
             // Makes the change check report document 1 as changed. The file's bytes play no part
             // in that answer, which is why they can stay as WorkFile wrote them.
             f.changed_ids = {1};
         },
         {kIdAbortChanges},
         {},
         {},
         [&written_anew](F& f) {
             ASSERT_EQ(f.dialogs.changed_file_prompts.size(), 1u);
             const auto& prompt = f.dialogs.changed_file_prompts[0];
             EXPECT_EQ(prompt.document_name, "Plan.odt");
             // The entry and the document are both at version 2, so the dialog must not speak of a
             // different version. The Keep case below starts from version 1 and expects the
             // opposite.
             EXPECT_FALSE(prompt.version_differs);
             EXPECT_TRUE(prompt.allow_cancel);
             EXPECT_FALSE(prompt.several);
             EXPECT_TRUE(prompt.is_view_copy);
             EXPECT_TRUE(f.Wiped(f.WorkingName()));
             written_anew(f);
         }},
        {"a changed older view copy, Keep: untouched",
         [](F& f) {
             f.Know(1);
             f.WorkFile(1, f.WorkingName(), 1, true);
             // Own text in place of the version's content, so that the check at the end can tell a
             // kept file from one written again.
             WriteBytes(f.WorkingName(), "my notes");
             f.changed_ids = {1};
         },
         {kIdKeepChanges},
         {},
         {},
         [](F& f) {
             ASSERT_EQ(f.dialogs.changed_file_prompts.size(), 1u);
             EXPECT_TRUE(f.dialogs.changed_file_prompts[0].version_differs);
             EXPECT_TRUE(f.requests.empty());
             EXPECT_EQ(ReadBytes(f.WorkingName()), "my notes");
             // Keep leaves the file writable too: the user's copy must not be turned read-only as
             // an unchanged one is.
             EXPECT_FALSE(IsReadOnlyPath(f.WorkingName()));
             EXPECT_FALSE(f.Wiped(f.WorkingName()));
         }},
        {"a stray file at the working path, Abort: wiped and written",
         [](F& f) {
             f.Know(1);
             // No entry is made for this file, and changed_ids stays empty. The dialog therefore
             // comes from the file standing at the working path, and is_view_copy has to be false.
             WriteBytes(f.WorkingName(), "stray");
         },
         {kIdAbortChanges},
         {},
         {},
         [&written_anew](F& f) {
             ASSERT_EQ(f.dialogs.changed_file_prompts.size(), 1u);
             EXPECT_FALSE(f.dialogs.changed_file_prompts[0].is_view_copy);
             EXPECT_TRUE(f.Wiped(f.WorkingName()));
             written_anew(f);
         }},
        {"a stray file at the working path, Keep: adopted",
         [](F& f) {
             // Complete is 3 but only 2 is downloaded, so the adopted entry shows which number it
             // takes: the downloaded one. The local lock has to carry over into the entry as well.
             f.Know(1, {.complete = 3, .synced = 2, .locked_here = true});
             WriteBytes(f.WorkingName(), "stray");
         },
         {kIdKeepChanges},
         {},
         {},
         [](F& f) {
             EXPECT_TRUE(f.requests.empty());
             EXPECT_EQ(ReadBytes(f.WorkingName()), "stray");
             F::Entry entry;
             ASSERT_TRUE(f.GetEntry(1, entry));
             EXPECT_EQ(entry.version, 2u);
             EXPECT_TRUE(entry.locked);
             // Nothing was written, so no checksums came back from a reconstruction and the entry
             // has none to hold.
             EXPECT_TRUE(entry.checksums.empty());
             EXPECT_EQ(entry.file, f.WorkingName().toStdString());
         }},
        {"a read-only entry whose file is gone gets a new file",
         [](F& f) {
             f.Know(1);
             f.WorkFile(1, f.WorkingName(), 2);
             // The entry alone still looks current, version 2 of 2. This case makes sure that the
             // file's existence is looked at before the document is passed over.
             QFile::remove(f.WorkingName());
         },
         {},
         {},
         {},
         written_anew},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkWithFixture f;
        ASSERT_TRUE(f.Begin());
        c.arrange(f);
        f.dialogs.changed_file_answers.assign(c.changed_file_answers.begin(), c.changed_file_answers.end());
        for (const PromptAnswer answer : c.prompt_answers)
            f.harness.prompter.Answer(answer);

        // The result is false even after a successful write. In these tests true is expected only
        // where a download was queued, as in the Download & Work cases below.
        EXPECT_FALSE(f.doc.WorkWithDocuments({1}, nullptr));

        EXPECT_EQ(f.PromptTexts(), c.prompts);
        EXPECT_TRUE(f.dialogs.changed_file_answers.empty());
        c.verify(f);
    }
}

// Document 1 has a transfer queued, 2 has no complete version and 4 makes the engine's query fail,
// so only 3 may reach the write. Leaving 1 out beforehand matters: the reconstruction stops at a
// document with a transfer, and 3 would then never be written.
TEST(WorkWithDocuments, DocumentsThatCannotBeWorkedWithAreLeftOutSilently)
{
    WorkWithFixture f;
    ASSERT_TRUE(f.Begin());
    f.Know(1, {.name = "A.odt", .transferring = true});
    f.Know(2, {.name = "B.odt", .complete = 0, .synced = 0});
    f.Know(3, {.name = "C.odt"});
    // 4 is unknown to the engine: it left every filter.

    EXPECT_FALSE(f.doc.WorkWithDocuments({1, 2, 3, 4}, nullptr));

    EXPECT_TRUE(f.PromptTexts().empty());
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].ids, std::vector<std::int64_t>{3});
    EXPECT_FALSE(QFile::exists(f.WorkingName("A.odt")));
}

// Offline, a document with nothing downloaded can't be fetched, so the user is asked once whether
// to go on without it. OK writes the other document, Cancel writes neither, and the call returns
// false both ways.
TEST(WorkWithDocuments, OfflineDocumentsWithoutADownloadedVersionAreLeftOutOnTheUsersWord)
{
    for (const PromptAnswer answer : {PromptAnswer::Ok, PromptAnswer::Cancel}) {
        SCOPED_TRACE(answer == PromptAnswer::Ok ? "OK" : "Cancel");
        WorkWithFixture f;
        // Starts the parts offline in place of Begin. The && runs them in this order and stops at
        // the first that fails.
        ASSERT_TRUE(f.harness.StartOffline() && f.central->Start({}) && f.doc.Start({}));
        // Version 2 is complete on the server but none is downloaded, which is what brings up the
        // question. Document 2 keeps the defaults and can be written.
        f.Know(1, {.name = "A.odt", .synced = 0});
        f.Know(2, {.name = "B.odt"});
        f.harness.prompter.Answer(answer);

        EXPECT_FALSE(f.doc.WorkWithDocuments({1, 2}, nullptr));

        EXPECT_EQ(f.PromptTexts(),
                  std::vector<QString>{
                      "One or more of the selected documents has no complete version downloaded or "
                      "uploaded.\nYou cannot work with these documents.\n\n"
                      "Do you wish to continue without these documents?"});
        const bool went_on = answer == PromptAnswer::Ok;
        // WritesOf counts the id over all requests, so 0 holds both when no request was made and
        // when one was made without this document.
        EXPECT_EQ(f.WritesOf(2), went_on ? 1u : 0u);
        EXPECT_EQ(f.WritesOf(1), 0u);
        EXPECT_EQ(f.StatusShown("Work cancelled"), !went_on);
    }
}

// Each case puts the document in a state that raises one question, answers No, and expects the
// work to end there: the cancelled status, no write request and no download dialog.
TEST(WorkWithDocuments, DeclinedQuestionsCancelTheWork)
{
    struct Case
    {
        const char* name;
        bool online;
        WorkDoc doc;
        // Compared whole, line breaks included. The online and offline texts for an upload in
        // progress break their first lines at different places, so they can't share one string.
        QString question;
    };
    const std::vector<Case> cases = {
        {"online, a new version being uploaded",
         true,
         {.new_version_uploading = true},
         "One or more of the selected documents currently has a new version\n"
         "being uploaded to the server that is not yet complete.\n"
         "The version you will be working with is the last complete version.\n\n"
         "Do you wish to continue?"},
        {"offline, a new version being uploaded",
         false,
         {.new_version_uploading = true},
         "One or more of the selected documents currently has a new version being uploaded\n"
         "to the server that is not yet complete.\n"
         "The version you will be working with is the last complete version.\n\n"
         "Do you wish to continue?"},
        {"offline, the newest version not downloaded",
         false,
         {.complete = 3, .synced = 2, .missing = 500},
         "One or more of the selected documents does not have its newest version downloaded\n"
         "and so that version cannot be worked with.\n\n"
         "Do you wish to instead work with the most recent version that you have downloaded?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkWithFixture f;
        // The conditional binds more loosely than &&, so all three offline starts belong to the
        // second branch and Begin runs alone in the first.
        ASSERT_TRUE(c.online ? f.Begin()
                             : f.harness.StartOffline() && f.central->Start({}) && f.doc.Start({}));
        f.Know(1, c.doc);
        f.harness.prompter.Answer(PromptAnswer::No);
        EXPECT_FALSE(f.doc.WorkWithDocuments({1}, nullptr));
        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{c.question});
        EXPECT_TRUE(f.StatusShown("Work cancelled"));
        EXPECT_TRUE(f.requests.empty());
        EXPECT_TRUE(f.dialogs.download_prompts.empty());
    }
}

// The user accepts the older version: 3 is complete, 2 is the newest one downloaded, so version 2
// is requested and written. The 500 missing bytes must not bring up the download dialog, as
// offline there is nothing to download from.
TEST(WorkWithDocuments, OfflineTheNewestDownloadedVersionIsWritten)
{
    WorkWithFixture f;
    ASSERT_TRUE(f.harness.StartOffline() && f.central->Start({}) && f.doc.Start({}));
    f.Know(1, {.complete = 3, .synced = 2, .missing = 500});
    f.harness.prompter.Answer(PromptAnswer::Yes);

    EXPECT_FALSE(f.doc.WorkWithDocuments({1}, nullptr));

    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].versions, std::vector<std::uint32_t>{2});
    EXPECT_EQ(ReadBytes(f.WorkingName()), WrittenContent(1, 2));
    EXPECT_TRUE(f.dialogs.download_prompts.empty());
    EXPECT_TRUE(f.StatusShown("Work preparation complete"));
    // Nothing can be marked as read offline.
    EXPECT_EQ(f.Queue().Count(), 0u);
}

// Online, missing content leads to the download dialog instead of a write. Cancel must leave the
// queue empty, so neither a download nor the follow-up action passed in may be queued.
TEST(WorkWithDocuments, OnlineMissingContentAsksToDownloadAndCancelQueuesNothing)
{
    WorkWithFixture f;
    ASSERT_TRUE(f.Begin());
    f.Know(1, {.name = "A.odt", .missing = 1000});
    f.Know(2, {.name = "B.odt", .missing = 24});
    f.dialogs.download_answers = {kPromptCancel};

    EXPECT_FALSE(f.doc.WorkWithDocuments({1, 2}, std::make_unique<Action>()));

    ASSERT_EQ(f.dialogs.download_prompts.size(), 1u);
    const auto& prompt = f.dialogs.download_prompts[0];
    EXPECT_TRUE(prompt.several);
    EXPECT_EQ(prompt.participle, "worked with");
    EXPECT_EQ(prompt.verb, "Work");
    EXPECT_TRUE(prompt.command_possible);
    // One dialog covers both documents, and its size is the sum of what they lack: 1000 + 24 =
    // 1024. The fixture also reports a total size 100 larger per document, which must not be used
    // here.
    EXPECT_EQ(prompt.size, 1024u);
    EXPECT_EQ(f.Queue().Count(), 0u);
    EXPECT_TRUE(f.requests.empty());
}

// Only document 1 lacks content, so one download is queued for it alone and nothing is written
// yet. With Download & Work the rest waits as follow-ups on that download; with Download Only the
// caller's follow-up is dropped as well.
TEST(WorkWithDocuments, DownloadAndWorkHandsTheWorkStepAndTheFollowUpToTheDownloads)
{
    struct Case
    {
        const char* name;
        int answer;
        bool result;
        // How many follow-ups the download carries: the work step and the caller's action, or
        // none. The same value decides the expected force_busy, which is set only when steps wait
        // on the download.
        std::size_t continuations;
    };
    const std::vector<Case> cases = {
        {"Download & Work", kPromptOk, true, 2},
        {"Download Only", kIdDownloadOnly, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkWithFixture f;
        ASSERT_TRUE(f.Begin());
        f.Know(1, {.name = "A.odt", .missing = 1000});
        f.Know(2, {.name = "B.odt"});
        f.dialogs.download_answers = {c.answer};
        // Made anew for each case, since the call takes ownership. Its type and its id set it
        // apart from the work step when the order is checked.
        auto follow_up = std::make_unique<Action>();
        follow_up->type = 35;
        follow_up->object_ids = {2};

        EXPECT_EQ(f.doc.WorkWithDocuments({1, 2}, std::move(follow_up)), c.result);

        EXPECT_TRUE(f.requests.empty());
        ASSERT_EQ(f.Queue().Count(), 1u);
        const Action& download = f.Queue().At(0);
        EXPECT_EQ(download.type, 21);
        EXPECT_EQ(download.object_ids, std::vector<std::int64_t>{1});
        EXPECT_TRUE(download.transfer_flag);
        EXPECT_EQ(download.force_busy, c.continuations != 0);
        ASSERT_EQ(download.follow_ups.size(), c.continuations);
        if (c.continuations != 0) {
            // The work step first, over every document, then the caller's step.
            EXPECT_EQ(download.follow_ups[0]->type, 40);
            // The work step names both documents, although only 1 is downloaded: 2 was ready from
            // the start but has not been written either.
            EXPECT_EQ(download.follow_ups[0]->object_ids, (std::vector<std::int64_t>{1, 2}));
            EXPECT_EQ(download.follow_ups[1]->type, 35);
        }
    }
}

// The reconstruction reports no success in all three cases, and its cancelled and needs_download
// results decide what the user is told. Whatever the reason, no entry may be made and the
// completion status must not appear.
TEST(WorkWithDocuments, WriteFailuresSayWhatWentWrong)
{
    struct Case
    {
        const char* name;
        bool cancelled;
        bool needs_download;
        std::vector<QString> prompts;
        // The last status text expected, or null where the case looks for no particular one
        // because the prompt tells the user.
        const char* status;
    };
    const std::vector<Case> cases = {
        {"the user aborted", true, false, {}, "Work preparation aborted"},
        {"a download is needed",
         false,
         true,
         {"Work preparation failed.\n\nOne or more of the selected documents needs to be downloaded."},
         nullptr},
        {"the write failed",
         false,
         false,
         {"Error: Unable to write document data to file.\n\nWork preparation will not continue."},
         "Work preparation failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkWithFixture f;
        ASSERT_TRUE(f.Begin());
        f.Know(1);
        f.write_cancelled = c.cancelled;
        f.needs_download = c.needs_download;
        // Set for every case, so an abort or a needed download must be recognised before the
        // general write error is reported.
        f.write_fails = true;
        if (!c.prompts.empty())
            f.harness.prompter.Answer(PromptAnswer::Ok);
        // Has to exist before the call, or the log line looked for below would not be caught.
        const vc::test::LogCapture log;

        EXPECT_FALSE(f.doc.WorkWithDocuments({1}, nullptr));

        EXPECT_EQ(f.PromptTexts(), c.prompts);
        if (c.status != nullptr) {
            EXPECT_TRUE(f.StatusShown(c.status));
        }
        EXPECT_FALSE(f.StatusShown("Work preparation complete"));
        // The entry is checked and not the disk, because the fake reconstruction writes its file
        // even when it reports a failure.
        EXPECT_FALSE(f.doc.GetStateObject().HasWork(1));
        // The log line belongs to the plain write error only, so the expected value is true in the
        // third case and false in the first two.
        EXPECT_EQ(
            log.contains_prefix("CDocInterface::WorkWithDocuments - WriteDocumentToDisk returned false - "
                                "GetLastError = "),
            !c.cancelled && !c.needs_download);
    }
}

// Three documents that differ in version, lock and folder go through one call, which must make one
// write request and one store of the state, not one per document.
TEST(WorkWithDocuments, ABatchIsWrittenOnceAndStoredOnce)
{
    WorkWithFixture f;
    ASSERT_TRUE(f.Begin());
    f.Know(1, {.name = "A.odt"});
    f.Know(2, {.name = "B.odt", .complete = 4, .synced = 4, .locked_here = true});
    f.Know(3, {.name = "C.odt", .folders = {"Projects", "Drafts"}});
    // Gets pending stores and events out of the way first, so that the count taken next moves only
    // through the call under test.
    f.doc.GetStateObject().FlushStore();
    QCoreApplication::processEvents();
    const std::uint64_t writes_before = f.doc.GetStateObject().GetWriteCount();

    EXPECT_FALSE(f.doc.WorkWithDocuments({1, 2, 3}, nullptr));
    // Lets a store that waits for the event loop run before the count is compared.
    QCoreApplication::processEvents();

    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].ids, (std::vector<std::int64_t>{1, 2, 3}));
    // One version per id in the same order: documents 1 and 3 are at 2, document 2 at 4.
    EXPECT_EQ(f.requests[0].versions, (std::vector<std::uint32_t>{2, 4, 2}));
    EXPECT_EQ(f.doc.GetStateObject().GetWriteCount(), writes_before + 1);
    // Checked out here: the file is writable and the entry locked.
    EXPECT_TRUE(f.doc.IsOpenForEditing(2));
    EXPECT_FALSE(IsReadOnlyPath(f.WorkingName("B.odt")));
    EXPECT_TRUE(IsReadOnlyPath(f.WorkingName("C.odt", "Projects/Drafts/")));
    for (const std::int64_t id : {1, 2, 3}) {
        WorkWithFixture::Entry entry;
        ASSERT_TRUE(f.GetEntry(id, entry));
        EXPECT_EQ(entry.checksums.size(), 2u);
        // The fake's second checksum is the index in the request, so ids 1, 2 and 3 must hold 0, 1
        // and 2. An entry given another document's checksums would fail here.
        EXPECT_EQ(entry.checksums[1], static_cast<std::uint32_t>(id - 1));
    }
    EXPECT_TRUE(f.StatusShown("Preparing documents for working..."));
    EXPECT_TRUE(f.StatusShown("Work preparation complete"));
    // Online, the written versions are marked as read.
    ASSERT_EQ(f.Queue().Count(), 1u);
    EXPECT_EQ(f.Queue().At(0).type, 8);
    EXPECT_EQ(f.QueuedIds(), (std::vector<std::int64_t>{1, 2, 3}));
}

// The command works on the rows selected in the pane. With none selected it must do nothing and
// still return false.
TEST(WorkWithDocuments, TheCommandTakesTheSelectedRows)
{
    WorkWithFixture f;
    ASSERT_TRUE(f.Begin());
    f.Know(1);
    f.pane.selected = {1};
    EXPECT_FALSE(f.doc.WorkWithLatestCommand());
    EXPECT_EQ(ReadBytes(f.WorkingName()), WrittenContent(1, 2));

    f.pane.selected.clear();
    // Drops the first call's request, so the check below sees only what the call with an empty
    // selection does.
    f.requests.clear();
    EXPECT_FALSE(f.doc.WorkWithLatestCommand());
    EXPECT_TRUE(f.requests.empty());
}

} // namespace
} // namespace vc::test::work_with_test
