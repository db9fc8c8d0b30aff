// Check In: the requests it queues (unlock, new version, upload), the
// options prompt and the Shift key, work files held open, missing or
// unreadable, and documents whose newest version is still incomplete.
#include "check_in_fixture.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/prompts/prompt_results.h"

#include <gtest/gtest.h>

#include <QFile>

#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vc::test::check_in_test {
namespace {

using check_in_fixture::CheckInFixture;
using check_in_fixture::Ids;

// These are the type values of queued actions, written out as numbers and compared with what
// QueuedTypes reads back from the queue. A renumbering of the queue's types has to be followed
// here.
constexpr std::int32_t kUnlockType = 11;
constexpr std::int32_t kCreateVersionType = 16;
constexpr std::int32_t kUploadVersionType = 19;
constexpr std::int32_t kUserOptionsType = 2;

// The prompt texts are compared whole, line breaks included, so a change of wording in the dialogs
// has to be made here as well.
const QString kCannotCheckInText =
    QStringLiteral("These documents cannot be checked in (probably because they are not locked by you).");
// Used when a single document was selected; the plural text below is expected when several were
// and none of them changed.
const QString kOneUnchangedText = QStringLiteral(
    "The selected document has not been changed and so will simply be unlocked.\n\nDo you wish to continue?");
const QString kNoneChangedText =
    QStringLiteral("None of the selected documents have been changed and so they will simply be "
                   "unlocked.\n\nDo you wish to continue?");

// Gives null both when the action has no version object and when the object is of another type, so
// callers assert on the result before they read from it. The action keeps ownership.
const VellumcrestDocumentVersionMetadata* MetadataOf(const Action& create)
{
    return dynamic_cast<const VellumcrestDocumentVersionMetadata*>(create.version_object.get());
}

// Selects two documents of which only the budget changed and follows the whole check-in, once for
// each state of the keep-locked choice. The order of the queued actions matters as much as their
// content: the unlock of the unchanged plan, then the new version, then the upload of its content.
TEST(CheckIn, OneOfTwoEditedUnlocksTheOtherThenCreatesAndUploadsInThatOrder)
{
    for (const bool keep_locked : {false, true}) {
        SCOPED_TRACE(keep_locked ? "keep locked" : "unlock");
        CheckInFixture f;
        ASSERT_TRUE(f.Begin());
        f.CheckedOut(1, "Plan.odt");
        const QString budget = f.CheckedOut(2, "Budget.odt", "edited budget");
        // The budget is changed but no delta candidate, which is why its new version is expected
        // further down with a version base of 0.
        f.ChangeCheck({2});
        // Going by the checks below, the first choice is the description, the second keeps the
        // lock and the fifth asks for a receipt.
        f.ChooseOptions({"second draft", keep_locked, false, false, true, false});
        // The command takes no ids, so the selection in the pane decides which documents it works
        // on.
        f.pane.selected = {1, 2};

        EXPECT_TRUE(f.doc.CheckInCommand(0, false));
        EXPECT_TRUE(f.checked_with_delta_test);
        // One prompt serves the whole check-in. Two documents are selected, but only one of them
        // changed, and the prompt is not told of several.
        ASSERT_EQ(f.dialogs.check_in_options_prompts.size(), 1u);
        EXPECT_FALSE(f.dialogs.check_in_options_prompts[0].several);
        // With keep locked chosen the unchanged plan gets no unlock, so the queue starts directly
        // with the new version.
        const std::vector<std::int32_t> expected =
            keep_locked ? std::vector<std::int32_t>{kCreateVersionType, kUploadVersionType}
                        : std::vector<std::int32_t>{kUnlockType, kCreateVersionType, kUploadVersionType};
        // This has to be an ASSERT: the lines below dereference what Queued returns, which is null
        // for a type that is not in the queue.
        ASSERT_EQ(f.QueuedTypes(), expected);
        // All actions of one check-in carry the same nonzero owner id. The answer to the create
        // action is matched to its check-in by this id, so a differing id would lose the link to
        // the upload.
        const std::uint32_t owner = f.Queue().At(0).owner_id;
        EXPECT_NE(owner, 0u);
        if (!keep_locked) {
            const Action& unlock = *f.Queued(kUnlockType);
            EXPECT_EQ(unlock.object_ids, Ids{1});
            EXPECT_EQ(unlock.object_kind, 1);
            EXPECT_EQ(unlock.start_text, "Unlocking 1 document...");
            EXPECT_EQ(unlock.completion_text, "Documents unlocked");
        }

        const Action& create = *f.Queued(kCreateVersionType);
        EXPECT_EQ(create.owner_id, owner);
        EXPECT_EQ(create.object_kind, 1);
        EXPECT_EQ(create.object_ids, Ids{2});
        // A base of 0 means the file is sent whole; a delta candidate would have the number of its
        // current version here.
        EXPECT_EQ(create.version_base, 0u);
        EXPECT_EQ(create.version_argument, 1u);
        EXPECT_TRUE(create.version_pending);
        EXPECT_EQ(create.file_paths, QStringList{budget});
        EXPECT_EQ(create.version_flag, keep_locked);
        EXPECT_FALSE(create.upload_flag);
        // The count covers the documents that get a new version, not the selected ones, hence 1 of
        // 1 with two selected.
        EXPECT_EQ(create.start_text, "Beginning document check-in (1 of 1): Budget.odt...");
        const VellumcrestDocumentVersionMetadata* metadata = MetadataOf(create);
        ASSERT_NE(metadata, nullptr);
        EXPECT_EQ(metadata->Description.view(), "second draft");
        EXPECT_EQ(metadata->ReceiptRequested, 1u);
        // The size is taken from the work file: "edited budget" has 6 + 1 + 6 = 13 bytes. The
        // upload's stream has to report the same total.
        EXPECT_EQ(metadata->Size, 13u);

        const Action& upload = *f.Queued(kUploadVersionType);
        EXPECT_EQ(upload.owner_id, owner);
        EXPECT_EQ(upload.object_ids, Ids{2});
        // The number of the new version is not known before the create action is answered, so the
        // upload is queued with 0 and marked as pending.
        EXPECT_EQ(upload.version_numbers, std::vector<std::int32_t>{0});
        EXPECT_TRUE(upload.version_pending);
        EXPECT_FALSE(upload.upload_request_flag);
        EXPECT_EQ(upload.source_path, budget);
        EXPECT_EQ(upload.version_flag, keep_locked);
        ASSERT_NE(upload.source_stream, nullptr);
        EXPECT_EQ(upload.source_stream->GetTotalSize(), 13u);
        EXPECT_EQ(upload.completion_text, "Document check-in complete: Budget.odt");
        // A check-in that queued its work leaves one message to pump; the cancelled one in the
        // test with the unopenable file leaves none.
        EXPECT_EQ(f.PumpMessages(), 1u);
        // Both stay checked out until the office answers.
        EXPECT_TRUE(f.HasLockedWork(1));
        EXPECT_TRUE(f.HasLockedWork(2));
    }
}

// With nothing changed there is no version to create, so the check-in shrinks to a single unlock.
// Whether the user is asked first depends on Shift or the stored option, and either one is enough.
TEST(CheckIn, NothingEditedUnlocksAskingOnlyWithShiftOrTheOption)
{
    struct Case
    {
        const char* name;
        Ids ids;
        // The stored user option, set through SetShowOptions; shift is the key held for this one
        // check-in.
        bool show_option;
        bool shift;
        PromptAnswer answer; // Ok: no question expected
        QString question;
        bool queued;
    };
    // The rows cover neither trigger, each trigger alone, both answers, and the singular text for
    // one document. Only the No answer keeps the queue empty.
    const std::vector<Case> cases = {
        {"option off, no Shift", {1, 2}, false, false, PromptAnswer::Ok, {}, true},
        {"Shift, yes", {1, 2}, false, true, PromptAnswer::Yes, kNoneChangedText, true},
        {"option on, no", {1, 2}, true, false, PromptAnswer::No, kNoneChangedText, false},
        {"one document, Shift", {1}, false, true, PromptAnswer::Yes, kOneUnchangedText, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckInFixture f;
        ASSERT_TRUE(f.Begin());
        f.CheckedOut(1, "Plan.odt");
        f.CheckedOut(2, "Budget.odt");
        f.ChangeCheck({});
        f.SetShowOptions(c.show_option);
        // An answer is scripted only where a question is expected. The comparison of the prompt
        // texts below then catches both a missing question and an unexpected one.
        if (!c.question.isEmpty())
            f.harness.prompter.Answer(c.answer);
        EXPECT_EQ(f.doc.CheckIn(c.ids, c.shift, 0), c.queued);
        EXPECT_EQ(f.PromptTexts(),
                  c.question.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.question});
        // The options prompt belongs to new versions, so it stays away here even with Shift held
        // or the option on.
        EXPECT_TRUE(f.dialogs.check_in_options_prompts.empty());
        if (!c.queued) {
            EXPECT_TRUE(f.Queue().IsEmpty());
            continue;
        }
        ASSERT_EQ(f.QueuedTypes(), std::vector<std::int32_t>{kUnlockType});
        // One unlock action carries all the ids in the order they were passed, rather than one
        // action for each document.
        EXPECT_EQ(f.Queue().At(0).object_ids, c.ids);
        EXPECT_EQ(f.Queue().At(0).start_text,
                  c.ids.size() > 1 ? "Unlocking 2 documents..." : "Unlocking 1 document...");
    }
}

// Both files changed, but the check calls only the plan worth a delta. The version base of each
// create action shows which way its content will travel.
TEST(CheckIn, ADeltaCandidateIsBasedOnTheCurrentVersionAndOtherChangedFilesAreSentWhole)
{
    CheckInFixture f;
    ASSERT_TRUE(f.Begin());
    f.CheckedOut(1, "Plan.odt", "edited plan");
    f.CheckedOut(2, "Budget.odt", "all new budget");
    // The newest version and the last complete one are both 4. If the complete one lagged behind,
    // the document would be left out, as the test with the incomplete version shows.
    for (const std::int64_t id : {1, 2}) {
        f.harness.engine.script.current_versions[id] = 4;
        f.harness.engine.script.last_complete_versions[id] = 4;
    }
    f.ChangeCheck({1, 2}, {1});
    // With the option off and no Shift the check-in runs through without asking, so the choices
    // have to come from the defaults.
    f.SetShowOptions(false);

    EXPECT_TRUE(f.doc.CheckIn({1, 2}, false, 0));
    EXPECT_TRUE(f.dialogs.check_in_options_prompts.empty());
    // Each create action is followed directly by the upload of the same document; the creates are
    // not gathered at the front.
    ASSERT_EQ(f.QueuedTypes(), (std::vector<std::int32_t>{kCreateVersionType, kUploadVersionType,
                                                          kCreateVersionType, kUploadVersionType}));
    // The id argument of Queued matches an action whose id list is exactly that one document,
    // which tells the two create actions apart.
    EXPECT_EQ(f.Queued(kCreateVersionType, 1)->version_base, 4u);
    EXPECT_EQ(f.Queued(kCreateVersionType, 2)->version_base, 0u);
    EXPECT_EQ(f.Queued(kCreateVersionType, 1)->start_text,
              "Beginning document check-in (1 of 2): Plan.odt...");
    EXPECT_EQ(f.Queued(kCreateVersionType, 2)->start_text,
              "Beginning document check-in (2 of 2): Budget.odt...");
    // Without the prompt every option is off and the description empty.
    const VellumcrestDocumentVersionMetadata* metadata = MetadataOf(*f.Queued(kCreateVersionType, 1));
    ASSERT_NE(metadata, nullptr);
    EXPECT_TRUE(metadata->Description.view().empty());
    EXPECT_EQ(metadata->ReceiptRequested, 0u);
}

// The two files need different moments for the wipe. The unchanged plan is not needed any more
// once its unlock is queued, while the budget is still the source of its upload and must survive
// until that is done.
TEST(CheckIn, SecureDeleteWipesTheUnchangedFilesAtOnceAndLeavesTheChangedOnesToTheUpload)
{
    CheckInFixture f;
    ASSERT_TRUE(f.Begin());
    const QString plan = f.CheckedOut(1, "Plan.odt");
    const QString budget = f.CheckedOut(2, "Budget.odt", "edited budget");
    f.ChangeCheck({2});
    // The fourth choice is secure delete, the only one switched on here.
    f.ChooseOptions({"", false, false, true, false, false});

    EXPECT_TRUE(f.doc.CheckIn({1, 2}, false, 0));
    EXPECT_TRUE(f.Wiped(plan));
    EXPECT_FALSE(f.Wiped(budget));
    // The record of the plan goes together with its file, so no entry is left that points to a
    // wiped path.
    EXPECT_FALSE(f.doc.GetStateObject().HasWork(1));
    EXPECT_TRUE(f.HasLockedWork(2));
    EXPECT_EQ(f.Queued(kUnlockType)->object_ids, Ids{1});
    // Both actions of the budget carry the wish for secure delete, since the wipe can only follow
    // once the upload has finished.
    EXPECT_TRUE(f.Queued(kCreateVersionType)->upload_flag);
    EXPECT_TRUE(f.Queued(kUploadVersionType)->upload_flag);
}

// Guards the order of two steps. The question must come before the first wipe, because a No has to
// leave the files as they were. It also depends on whether anything changed, not on whether
// anything is uploaded.
TEST(CheckIn, TheUnlockQuestionComesWhenNothingChangedAndBeforeAnyFileIsWiped)
{
    // DroppedOut is the case between the other two: the file changed, yet no version is created
    // for it.
    enum class Edit { None, DroppedOut, Uploaded };
    struct Case
    {
        const char* name;
        // The budget (2) edited; DroppedOut: its newest version is still
        // incomplete, so no upload is sent for it.
        Edit edit;
        // Passed as the secure delete choice of the options prompt. In the rows without a change
        // it has no effect, because that prompt is not shown.
        bool secure_delete;
        // Unset: no question expected.
        std::optional<PromptAnswer> answer;
        bool queued;
        // Expected only where secure delete is chosen and something changed, whether or not that
        // change is uploaded.
        bool plan_wiped;
    };
    const std::vector<Case> cases = {
        {"nothing changed, yes", Edit::None, false, PromptAnswer::Yes, true, false},
        {"nothing changed, no", Edit::None, false, PromptAnswer::No, false, false},
        // Without a change the options prompt, and its secure delete, never come.
        {"nothing changed, secure delete chosen before, yes", Edit::None, true, PromptAnswer::Yes, true,
         false},
        {"nothing changed, secure delete chosen before, no", Edit::None, true, PromptAnswer::No, false,
         false},
        {"changed but not uploaded, secure delete", Edit::DroppedOut, true, std::nullopt, true, true},
        {"changed but not uploaded", Edit::DroppedOut, false, std::nullopt, true, false},
        {"changed and uploaded, secure delete", Edit::Uploaded, true, std::nullopt, true, true},
        {"changed and uploaded", Edit::Uploaded, false, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckInFixture f;
        ASSERT_TRUE(f.Begin());
        const QString plan = f.CheckedOut(1, "Plan.odt");
        const QString budget = f.CheckedOut(2, "Budget.odt", "edited budget");
        if (c.edit == Edit::DroppedOut) {
            // Newest version 3 with 2 as the last complete one marks the budget's version as
            // unfinished, which takes it out of the upload but leaves it counted as changed.
            f.harness.engine.script.current_versions[2] = 3;
            f.harness.engine.script.last_complete_versions[2] = 2;
        }
        f.ChangeCheck(c.edit == Edit::None ? std::set<std::int64_t>{} : std::set<std::int64_t>{2});
        // Scripted in every row, also where no options prompt is due, so that an unexpected prompt
        // would bring in the secure delete choice and show up in the checks below.
        f.ChooseOptions({"", false, false, c.secure_delete, false, true});
        if (c.answer)
            f.harness.prompter.Answer(*c.answer);

        // Shift held: the question is due whenever nothing changed.
        EXPECT_EQ(f.doc.CheckIn({1, 2}, true, 0), c.queued);

        EXPECT_EQ(f.PromptTexts(),
                  c.answer ? std::vector<QString>{kNoneChangedText} : std::vector<QString>{});
        EXPECT_EQ(f.dialogs.check_in_options_prompts.size(), c.edit == Edit::None ? 0u : 1u);
        EXPECT_EQ(f.Wiped(plan), c.plan_wiped);
        // The edited budget must outlive the check-in in every row: dropped out, it still holds
        // edits that were not sent; uploaded, it is the source of the upload.
        EXPECT_FALSE(f.Wiped(budget));
        EXPECT_TRUE(QFile::exists(budget));
        // The lock and the work record of the plan go with its wipe. Without secure delete the
        // plan keeps both even though its unlock is already queued.
        EXPECT_EQ(f.HasLockedWork(1), !c.plan_wiped);
        EXPECT_EQ(f.doc.GetStateObject().HasWork(1), !c.plan_wiped);
        EXPECT_TRUE(f.HasLockedWork(2));
        if (!c.queued) {
            // Both stay checked out with their work files.
            EXPECT_TRUE(f.Queue().IsEmpty());
            // It is not enough that the files still exist: nothing may have been handed to the
            // deleter either, as it could remove them later.
            EXPECT_TRUE(f.harness.secure_deleter.queued.empty());
            EXPECT_TRUE(QFile::exists(plan));
            continue;
        }
        const Action* unlock = f.Queued(kUnlockType);
        ASSERT_NE(unlock, nullptr);
        // A dropped-out budget is not in the unlock. It has changes, so it stays locked instead of
        // being treated like an unchanged document.
        EXPECT_EQ(unlock->object_ids, (c.edit == Edit::None ? Ids{1, 2} : Ids{1}));
        EXPECT_EQ(f.Queued(kUploadVersionType) != nullptr, c.edit == Edit::Uploaded);
    }
}

// When only Shift brought up the prompt, clearing its box means the user wants to be asked from
// now on. The stored option is then switched on and an action to save it is queued ahead of the
// documents' own.
TEST(CheckIn, UntickingTheShiftBoxTurnsTheOptionOnAndQueuesTheOptionsOnce)
{
    CheckInFixture f;
    ASSERT_TRUE(f.Begin());
    f.CheckedOut(1, "Plan.odt", "edited plan");
    f.ChangeCheck({1});
    f.SetShowOptions(false);

    // The last choice is the box for asking only with Shift, returned unticked here.
    f.ChooseOptions({"", false, false, false, false, false});
    EXPECT_TRUE(f.doc.CheckIn({1}, true, 0));
    ASSERT_EQ(f.dialogs.check_in_options_prompts.size(), 1u);
    EXPECT_TRUE(f.dialogs.check_in_options_prompts[0].shift_only);
    EXPECT_TRUE(f.ShowOptions());
    EXPECT_EQ(f.QueuedTypes(),
              (std::vector<std::int32_t>{kUserOptionsType, kCreateVersionType, kUploadVersionType}));

    // The next check-in asks without Shift; the box now starts unticked.
    f.dialogs.check_in_options = [](bool, bool, CheckInChoices&) { return vc::shell::kResultCancel; };
    // The same document can be checked in again because it stays checked out until the upload is
    // answered. The prompt now comes from the stored option alone, without Shift.
    EXPECT_FALSE(f.doc.CheckIn({1}, false, 0));
    ASSERT_EQ(f.dialogs.check_in_options_prompts.size(), 2u);
    EXPECT_FALSE(f.dialogs.check_in_options_prompts[1].shift_only);
    EXPECT_EQ(f.QueuedTypes().front(), kUserOptionsType);
    // Still the three actions of the first check-in: cancelling adds none, and the options are not
    // queued a second time.
    EXPECT_EQ(f.QueuedTypes().size(), 3u);
}

// Another holder's lock on the plan's file brings up the problem prompt. Each row scripts the
// answers to it and says how many files get as far as the change check.
TEST(CheckIn, AWorkFileHeldOpenIsRetriedSkippedOrCancelsTheCheckIn)
{
    struct Case
    {
        const char* name;
        // One answer for each time the prompt is expected, in order. A retry that finds the file
        // still held asks again.
        std::vector<int> answers;
        bool queued;
        // 2 when the plan came free, 1 when it was skipped, and 0 when the check-in ended before
        // the change check ran.
        std::size_t checked_files;
    };
    const std::vector<Case> cases = {
        {"retry after it closed", {kPromptOk}, true, 2},
        {"retry while held, then skip", {kPromptOk, kIdSkipFile}, true, 1},
        {"cancel", {kPromptCancel}, false, 0},
        {"session ended", {kPromptKilled}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckInFixture f;
        ASSERT_TRUE(f.Begin());
        const QString held = f.CheckedOut(1, "Plan.odt", "edited plan");
        f.CheckedOut(2, "Budget.odt", "edited budget");
        f.ChangeCheck({1, 2});
        f.SetShowOptions(false);
        std::size_t checked = 0;
        // The scripted check is copied first and then wrapped, so the wrapper can count the files
        // and still give the usual result. The count stays 0 if the check is not reached.
        auto check = f.checker.check;
        f.checker.check = [&](const std::vector<documents::WorkFileToCheck>& files, bool delta,
                              documents::WorkFileCheckOutcome& outcome) {
            checked = files.size();
            return check(files, delta, outcome);
        };
        // Its native application holds the file.
        int holder = ::open(held.toStdString().c_str(), O_RDONLY | O_CLOEXEC);
        // A flock belongs to the open file description, so this second descriptor conflicts with
        // the one the check-in opens although both are in the same process.
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        f.dialogs.check_in_problem_answers.assign(c.answers.begin(), c.answers.end());
        // Only rows with a single answer release the file here, which is what lets the plain retry
        // succeed. In the row with two answers the lock is kept until the check-in is over, so the
        // retry fails and the skip is needed.
        f.dialogs.on_check_in_problem = [&](const QString&) {
            // The user closes it before the last answer.
            if (f.dialogs.check_in_problem_answers.size() == 1 && c.answers.size() == 1 && holder >= 0) {
                ::close(holder);
                // Marks the descriptor as closed, so that it is not closed again after the
                // check-in.
                holder = -1;
            }
        };
        EXPECT_EQ(f.doc.CheckIn({1, 2}, false, 0), c.queued);
        if (holder >= 0)
            ::close(holder);
        // One prompt for each scripted answer, each naming the held file. The budget, which nobody
        // holds, does not appear.
        EXPECT_EQ(f.dialogs.check_in_problem_paths, std::vector<QString>(c.answers.size(), held));
        EXPECT_EQ(checked, c.checked_files);
        EXPECT_EQ(f.Queued(kCreateVersionType, 1) != nullptr, c.checked_files == 2);
        EXPECT_EQ(f.Queued(kCreateVersionType, 2) != nullptr, c.queued);
        // A skipped document stays checked out.
        EXPECT_TRUE(f.HasLockedWork(1));
    }
}

// A work file that is gone differs from one held open: there is nothing to retry, so the user is
// told and the others go on.
TEST(CheckIn, AMissingWorkFileIsReportedAndItsRecordGoes)
{
    CheckInFixture f;
    ASSERT_TRUE(f.Begin());
    const QString gone = f.CheckedOut(1, "Plan.odt");
    f.CheckedOut(2, "Budget.odt", "edited budget");
    // Removed behind the program's back, so the record of the work file is still there when the
    // check-in starts.
    ASSERT_TRUE(QFile::remove(gone));
    f.ChangeCheck({2});
    f.SetShowOptions(false);
    f.harness.prompter.Answer(PromptAnswer::Ok);

    EXPECT_TRUE(f.doc.CheckIn({1, 2}, false, 0));
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{"The following file was not found on disk:\n\n" + gone +
                                                    "\n\nThis document cannot be checked in."});
    EXPECT_FALSE(f.doc.GetStateObject().HasWork(1));
    // Nothing for it: it stays locked.
    EXPECT_EQ(f.QueuedTypes(), (std::vector<std::int32_t>{kCreateVersionType, kUploadVersionType}));
    EXPECT_EQ(f.Queue().At(0).object_ids, Ids{2});
}

// The check-in is all or nothing at this point. The changed files have to be opened before the
// unchanged ones are wiped or anything is queued; otherwise this failure would come too late to
// undo the wipe of the plan.
TEST(CheckIn, AChangedFileThatCannotBeOpenedCancelsWithNothingWipedOrQueued)
{
    CheckInFixture f;
    ASSERT_TRUE(f.Begin());
    const QString plan = f.CheckedOut(1, "Plan.odt");
    const QString budget = f.CheckedOut(2, "Budget.odt", "edited budget");
    f.ChangeCheck({2});
    // With secure delete the unchanged plan would be wiped first.
    f.ChooseOptions({"", false, false, true, false, false});
    // Removing the budget at the end of the change check gets it past the earlier search for
    // missing files. The failure then comes when the file is opened for its upload.
    f.after_check = [&] { QFile::remove(budget); };
    f.harness.prompter.Answer(PromptAnswer::Ok);

    EXPECT_FALSE(f.doc.CheckIn({1, 2}, false, 0));
    EXPECT_EQ(f.PromptTexts(),
              std::vector<QString>{"The following file could not be opened for checking in:\n\n" + budget});
    EXPECT_TRUE(f.Queue().IsEmpty());
    EXPECT_TRUE(f.harness.secure_deleter.queued.empty());
    EXPECT_TRUE(QFile::exists(plan));
    EXPECT_TRUE(f.HasLockedWork(1));
    EXPECT_TRUE(f.HasLockedWork(2));
    EXPECT_EQ(f.PumpMessages(), 0u);
}

// The plan is left out without a prompt and leaves only a trace in the log, while the budget goes
// through as usual.
TEST(CheckIn, AnIncompleteNewestVersionLeavesTheDocumentOutWithTheProcessAlive)
{
    CheckInFixture f;
    ASSERT_TRUE(f.Begin());
    f.CheckedOut(1, "Plan.odt", "edited plan");
    f.CheckedOut(2, "Budget.odt", "edited budget");
    // The plan's version 3 never finished uploading.
    f.harness.engine.script.current_versions[1] = 3;
    f.harness.engine.script.last_complete_versions[1] = 2;
    f.ChangeCheck({1, 2});
    f.SetShowOptions(false);
    // Static because the hook is a lambda without captures and could not reach an ordinary local.
    // It therefore keeps its lines between repeated runs and is cleared first.
    static std::vector<std::string> log;
    log.clear();
    const LogHook previous = GetLogHook();
    SetLogHook([](const char* line) { log.emplace_back(line); });

    EXPECT_TRUE(f.doc.CheckIn({1, 2}, false, 0));
    // Put back before the checks. No ASSERT stands between setting and restoring the hook, so an
    // early return cannot leave it installed.
    SetLogHook(previous);
    EXPECT_EQ(f.Queued(kCreateVersionType, 1), nullptr);
    EXPECT_NE(f.Queued(kCreateVersionType, 2), nullptr);
    // The create and the upload of the budget. There is no unlock for the plan, since it has
    // changes that were not sent.
    EXPECT_EQ(f.Queue().Count(), 2u);
    EXPECT_TRUE(f.HasLockedWork(1));
    bool logged = false;
    for (const std::string& line : log)
        logged = logged || line.find("document 1 left out") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Neither document has a work file checked out here, and one is locked by someone else. A single
// message covers both, however many are refused.
TEST(CheckIn, DocumentsNotCheckedOutHereAreRefusedOnce)
{
    CheckInFixture f;
    ASSERT_TRUE(f.Begin());
    f.Lockable(1);
    f.LockedBy(2, "bob");
    f.Lockable(2);
    f.harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(f.doc.CheckIn({1, 2}, true, 0));
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{kCannotCheckInText});
    EXPECT_EQ(f.harness.prompter.asked()[0].icon, PromptIcon::Information);
    EXPECT_TRUE(f.Queue().IsEmpty());
    // The refusal comes before the change check, so no file is examined, and Shift brings up no
    // options prompt.
    EXPECT_EQ(f.checks, 0);
}

// With nothing checked out here the call returns false in silence, unlike the explicit ids above,
// which are refused with a message.
TEST(CheckIn, CheckInAllTakesTheDocumentsLockedHereAndDoesNothingForNone)
{
    CheckInFixture f;
    ASSERT_TRUE(f.Begin());
    EXPECT_FALSE(f.doc.CheckInAll(0, false));
    EXPECT_TRUE(f.harness.prompter.asked().empty());
}

} // namespace
} // namespace vc::test::check_in_test
