// The dispatch of answers to requests: arrival order through a handler's
// modal loop, the record an answer finds, the transfer events, the
// follow-ups, the ids handed to waiting records, the texts shown and the
// answers refused for what their payload lacks or for their session.
#include "dispatch_fixture.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "support/ui/modal_script.h"
#include "ui/shell/actions/action_types.h"
#include "ui/shell/central/dispatch_rules.h"

#include <QDialog>

#include <algorithm>

namespace vc::test {
namespace {

using namespace vc::shell;

// An answer's handler may open a dialog whose event loop delivers further answers. They must queue
// up behind the one being handled, not run inside it, and the whole drain may post only one
// message to the pump.
TEST(ResponseDispatch, AnswersArrivingInAHandlersModalLoopWaitTheirTurnAndOnePumpMessageFollows)
{
    DispatchFixture f;
    // Record n deletes object n and waits for request 100 + n, so the order of the deleted ids
    // shows the order in which the answers were handled.
    for (std::uint32_t id = 1; id <= 4; ++id)
        f.Transfer(DispatchFixture::Record(14, 1, 0, {static_cast<std::int64_t>(id)}), 100 + id);
    // The first record is answered from the queue's in-flight slot, the rest
    // from the transfers, so each answer finds exactly its own record.
    f.documents.while_deleting = [&f] {
        QDialog dialog;
        // The script must be registered before exec, which returns only after the script has
        // closed the dialog.
        f.harness.modal.Expect().Run([&f](QWidget* modal) {
            for (std::uint32_t id = 2; id <= 4; ++id)
                f.Respond(kSucceededIndex, 100 + id);
            // Nothing handled yet: the outer drain is still in the first answer.
            EXPECT_EQ(f.documents.deleted_ids, (Action::Ids{1}));
            static_cast<QDialog*>(modal)->reject();
        });
        dialog.exec();
    };
    f.Respond(kSucceededIndex, 101);
    EXPECT_EQ(f.documents.deleted_ids, (Action::Ids{1, 2, 3, 4}));
    EXPECT_TRUE(f.pump().Transfers().empty());
    // Four answers were handled, yet the pump is woken once, since one message is enough to start
    // the next action.
    EXPECT_EQ(f.PumpMessages(), 1u);
}

// Two requests are open for object 7: the transfer under 5 and the request to abort it under 6.
// Only 5 is answered, and that one answer has to clear both, or the slot in flight would stay
// taken.
TEST(ResponseDispatch, AnAbortAnswerFinishesTheTransferAndDropsTheAbortRequestInFlight)
{
    struct Case
    {
        const char* name;
        std::int32_t index;
        std::int32_t transfer_type;
        std::int32_t abort_type;
        const char* area_call;
    };
    const Case cases[] = {
        {"upload", kUploadAbortedIndex, kUploadVersion, kAbortUploadVersion, "ServerResponseUploadAborted"},
        {"download", kDownloadAbortedIndex, kDownloadVersions, kAbortDownloadVersions,
         "ServerResponseDownloadAbort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchFixture f;
        f.Transfer(DispatchFixture::Record(c.transfer_type, 1, 0, {7}), 5);
        // The abort request names the same object as the transfer and has the matching type.
        f.InFlight(DispatchFixture::Record(c.abort_type, 1, 0, {7}), 6);
        f.Respond(c.index, 5);
        EXPECT_EQ(f.pump().Queue().CurrentAction(), nullptr);
        EXPECT_TRUE(f.pump().Transfers().empty());
        EXPECT_TRUE(f.documents.Called(c.area_call));
    }
}

// The same answer as in the upload row above, but for a record of kind kBackupJobKind. The
// transfer is still removed, while the documents area, which does not show such an object, is not
// told.
TEST(ResponseDispatch, AnAbortedUploadOfABackupReportFinishesTheTransferAndTheProcessLives)
{
    DispatchFixture f;
    f.Transfer(DispatchFixture::Record(kUploadVersion, kBackupJobKind, 0, {7}), 5);
    f.Respond(kUploadAbortedIndex, 5);
    EXPECT_TRUE(f.pump().Transfers().empty());
    EXPECT_FALSE(f.documents.Called("ServerResponseUploadAborted"));
}

// Follows one upload from start to end with a single clock. It starts at tick 5000, reports at
// 6001 and 6401, and completes at 65000.
TEST(ResponseDispatch, TransferEventsKeepTheRecordUntilItFinishesAndShowTheElapsedTime)
{
    DispatchFixture f;
    auto upload = DispatchFixture::Record(kUploadVersion, 1, 0, {7});
    upload->version_numbers = {3};
    upload->completion_text = QStringLiteral("Uploaded report");
    f.harness.clock.Advance(5000);
    f.InFlight(std::move(upload), 9);

    // The start event moves the record from the slot in flight to the transfers, keyed by its
    // request id, which leaves the slot free for the next action.
    f.Respond(kUploadStartedIndex, 9);
    // Must hold before the next line, because at(9) throws when the record is not there.
    ASSERT_EQ(f.pump().Transfers().count(9), 1u);
    EXPECT_EQ(f.pump().Transfers().at(9)->start_tick, 5000u);
    EXPECT_TRUE(f.documents.Called("RefreshDocumentRow"));

    // Progress: the first report after a second passes, one within the
    // second is dropped, the final one always passes.
    const auto progress = [&f](double share) {
        auto data = DispatchFixture::Payload({7});
        data->progress = share;
        f.Respond(kUploadProgressIndex, 9, std::move(data));
    };
    const auto progress_calls = [&f] {
        const auto& calls = f.documents.calls();
        return std::count(calls.begin(), calls.end(), "ServerResponseUploadProgress");
    };
    // Measured from the start at 5000, as there is no earlier report: 1001 ms is just over the
    // second that must pass.
    f.harness.clock.Advance(1001);
    progress(0.2);
    f.harness.clock.Advance(400);
    progress(0.4);
    progress(1.0);
    // The shares 0.2 and 1.0 got through. 0.4 came 400 ms after the first and was dropped; 1.0
    // came at the same tick as 0.4 but is final.
    EXPECT_EQ(progress_calls(), 2);
    // A report naming another object reaches nobody and keeps the transfer.
    progress(1.0);
    auto stray = DispatchFixture::Payload({8});
    // A final share is never held back by the time limit, so only the foreign id 8 can be the
    // reason why this report goes nowhere.
    stray->progress = 1.0;
    f.Respond(kUploadProgressIndex, 9, std::move(stray));
    EXPECT_EQ(progress_calls(), 3);
    ASSERT_EQ(f.pump().Transfers().count(9), 1u);

    // The clock has already moved 1001 + 400 = 1401 ms since the start. This fills it up to 60000
    // ms, which the status line shows as 1.0 mins.
    f.harness.clock.Advance(60000 - 1401);
    f.Respond(kUploadCompleteIndex, 9, DispatchFixture::Payload({7}));
    EXPECT_TRUE(f.pump().Transfers().empty());
    EXPECT_TRUE(f.documents.Called("ServerResponseUploadDequeue"));
    EXPECT_EQ(f.harness.frame.status_messages.back(), QStringLiteral("Uploaded report (1.0 mins)"));
}

// The order differs by type. With x already waiting and the follow-ups a and b, a download leaves
// a, b, x and a create leaves x, b, a. Work that depends on what was downloaded thus runs before
// anything else in the queue.
TEST(ResponseDispatch, FollowUpsGoToTheHeadInOrderAfterADownloadAndToTheTailReversedAfterACreate)
{
    const auto with_follow_ups = [](std::unique_ptr<Action> record) {
        for (const char* name : {"a", "b"}) {
            auto follow_up = DispatchFixture::Record(1, 0, 0);
            follow_up->status_text = QString::fromLatin1(name);
            record->follow_ups.push_back(std::move(follow_up));
        }
        return record;
    };
    // Reads the queue from head to tail; the status texts serve as names, since the records are
    // otherwise alike.
    const auto queued_names = [](const ActionQueue& queue) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < queue.Count(); ++i)
            names.push_back(queue.At(i).status_text.toStdString());
        return names;
    };
    {
        DispatchFixture f;
        auto queued = DispatchFixture::Record(1, 0, 0);
        queued->status_text = QStringLiteral("x");
        f.pump().EnqueueAction(std::move(queued), true);
        f.Transfer(with_follow_ups(DispatchFixture::Record(kDownloadVersions, 1, 0, {7})), 3);
        f.Respond(kDownloadCompleteIndex, 3, DispatchFixture::Payload({7}));
        EXPECT_EQ(queued_names(f.pump().Queue()), (std::vector<std::string>{"a", "b", "x"}));
    }
    {
        DispatchFixture f;
        auto queued = DispatchFixture::Record(1, 0, 0);
        queued->status_text = QStringLiteral("x");
        f.pump().EnqueueAction(std::move(queued), true);
        auto create = with_follow_ups(DispatchFixture::Record(kCreateObjects, 3, 0));
        // One parameter for the one id in the answer. A create whose answer brings fewer ids than
        // it has files is treated as failed, and its follow-ups would not be queued.
        create->create_parameters.resize(1);
        f.InFlight(std::move(create), 4);
        f.Respond(kSucceededIndex, 4, DispatchFixture::Payload({40}));
        EXPECT_EQ(queued_names(f.pump().Queue()), (std::vector<std::string>{"x", "b", "a"}));
        // Kind 3 sends the answer to the backup area.
        EXPECT_TRUE(f.backup.Called("ServerResponseCreateSuccess"));
    }
}

// The follow-ups are still held by the record when the area is called. If the session ends in that
// call, queuing them afterwards would put work of the old session into the emptied queue.
TEST(ResponseDispatch, ASessionThatEndsDuringAHandlerTakesTheFollowUpsAlong)
{
    DispatchFixture f;
    auto download = DispatchFixture::Record(kDownloadVersions, 1, 0, {7});
    download->follow_ups.push_back(DispatchFixture::Record(1, 0, 0));
    f.Transfer(std::move(download), 3);
    // Runs inside the documents area's handling of the completed download, so the state is stored
    // and dropped while the dispatch is still on the stack.
    f.documents.while_dequeuing = [&f] { f.central->StoreStateCallback(false); };
    f.Respond(kDownloadCompleteIndex, 3, DispatchFixture::Payload({7}));
    EXPECT_TRUE(f.pump().Queue().IsEmpty());
    EXPECT_TRUE(f.pump().Transfers().empty());
}

// A chain of actions is queued before the server has given out ids and version numbers. Records
// marked as pending receive them from an earlier success, but only within the same operation,
// which the owner id stands for.
TEST(ResponseDispatch, CreatedIdsAndVersionNumbersReachOnlyWaitingRecordsOfTheSameOwner)
{
    DispatchFixture f;
    struct Waiting
    {
        std::int32_t type;
        std::uint32_t owner;
        bool ids_pending;
        bool version_pending;
        std::vector<std::int64_t> ids;
    };
    // Each row but the two that receive something breaks one condition: the pending mark, the
    // owner, the type or the object. A check left out of the dispatch shows in exactly that row.
    const Waiting waiting[] = {
        {kModifyMetadata, 5, true, false, {}},   // gets the created ids
        {kModifyMetadata, 5, false, false, {}},  // not waiting
        {kModifyMetadata, 6, true, false, {}},   // another operation
        {kCreateObjects, 5, true, false, {}},    // creates never take them
        {kUploadVersion, 5, false, true, {70}},  // gets the version number
        {kUploadVersion, 5, false, true, {71}},  // another object
        {kUploadVersion, 6, false, true, {70}},  // another operation
        {kUploadVersion, 5, false, false, {70}}, // not waiting
    };
    for (const Waiting& w : waiting) {
        auto record = DispatchFixture::Record(w.type, 3, w.owner, w.ids);
        record->ids_pending = w.ids_pending;
        record->version_pending = w.version_pending;
        f.pump().Queue().Add(std::move(record), true);
    }
    auto create = DispatchFixture::Record(kCreateObjects, 3, 5);
    // Two parameters to go with the ids 11 and 12, both of which are handed on.
    create->create_parameters.resize(2);
    f.InFlight(std::move(create), 1);
    f.Respond(kSucceededIndex, 1, DispatchFixture::Payload({11, 12}));

    // The new version 4 belongs to object 70 of owner 5. Of the four waiting uploads only the
    // first has that object, that owner and the pending mark.
    auto version = DispatchFixture::Record(kCreateVersion, 3, 5, {70});
    version->version_numbers = {4};
    f.InFlight(std::move(version), 2);
    f.Respond(kSucceededIndex, 2);

    const ActionQueue& queue = f.pump().Queue();
    // Handing out ids must neither remove nor add records; the loop below also relies on the count
    // to index the expected values.
    ASSERT_EQ(queue.Count(), std::size(waiting));
    // Listed in the order of the waiting table. The uploads keep the ids they had, so the created
    // ids 11 and 12 must not have leaked into them.
    const std::vector<std::vector<std::int64_t>> expected_ids = {{11, 12}, {},   {},   {},
                                                                 {70},     {71}, {70}, {70}};
    const std::vector<std::vector<std::int32_t>> expected_versions = {{}, {}, {}, {}, {4}, {}, {}, {}};
    for (std::size_t i = 0; i < queue.Count(); ++i) {
        EXPECT_EQ(queue.At(i).object_ids, expected_ids[i]) << "record " << i;
        EXPECT_EQ(queue.At(i).version_numbers, expected_versions[i]) << "record " << i;
    }
}

// A table of routes: the type of the request and the kind of its object decide which area hears of
// the success. Type 10 shows it, going to the documents for kind 1 and to the backup jobs for kind
// 3.
TEST(ResponseDispatch, EachSuccessReachesTheCallsOfItsTypeAndKind)
{
    struct Case
    {
        std::int32_t type;
        std::int64_t kind;
        std::vector<std::string> frame_calls;
        // Chooses the log to look in. It takes the fixture as an argument because each row builds
        // its own, long after the table was set up.
        const CallLog* (*log)(DispatchFixture&);
        std::string call;
    };
    const auto documents = [](DispatchFixture& f) -> const CallLog* { return &f.documents; };
    const auto messages = [](DispatchFixture& f) -> const CallLog* { return &f.messages; };
    const auto backup = [](DispatchFixture& f) -> const CallLog* { return &f.backup; };
    const auto users = [](DispatchFixture& f) -> const CallLog* { return &f.harness.users; };
    const auto panes = [](DispatchFixture& f) -> const CallLog* { return &f.harness.panes; };
    const auto chat = [](DispatchFixture& f) -> const CallLog* { return &f.chat; };
    const auto frame = [](DispatchFixture& f) -> const CallLog* { return &f.harness.frame; };
    const Case cases[] = {
        {0, 0, {"RefreshUserData"}, users, "RefreshList"},
        {2, 0, {"RefreshUserData"}, panes, "UpdateFilters"},
        {8, 2, {}, messages, "UpdateMessages"},
        {10, 1, {}, documents, "ServerResponseObjectsLocked"},
        {10, 3, {}, backup, "AddJobsToFilter"},
        {11, 1, {}, documents, "ServerResponseObjectsUnlocked"},
        {12, 1, {}, documents, "ServerResponseObjectsModified"},
        {17, 3, {}, backup, "ServerResponseJobsChanged"},
        {14, 2, {}, messages, "UpdateMessages"},
        {24, 0, {}, chat, "OnChatMessageResponse"},
        {30, 0, {"RefreshUserData"}, frame, "RefreshUserData"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " kind " << c.kind);
        DispatchFixture f;
        auto record = DispatchFixture::Record(c.type, c.kind, 0, {7});
        record->completion_text = QStringLiteral("done");
        f.InFlight(std::move(record), 1);
        // The set-up may have refreshed the frame already. Without this, the rows that expect
        // RefreshUserData could pass on an old call.
        f.harness.frame.ClearCalls();
        f.Respond(kSucceededIndex, 1);
        EXPECT_EQ(f.pump().Queue().CurrentAction(), nullptr);
        EXPECT_TRUE(c.log(f)->Called(c.call));
        for (const std::string& call : c.frame_calls)
            EXPECT_TRUE(f.harness.frame.Called(call)) << call;
        // The record's completion text must be the last status message, whatever the area's calls
        // have shown before it.
        EXPECT_EQ(f.harness.frame.status_messages.back(), QStringLiteral("done"));
    }
}

// The batch holds the record's own ids for private data, but only the further ids for the moved
// document 7: that one is not displayed a second time with them.
TEST(ResponseDispatch, TheDocumentsAnAnswerChangedReachTheAreaInOneWalk)
{
    // A mark for deletion or a restore of a big selection answers for every
    // document at once; so do the further documents a change touched.
    struct Case
    {
        const char* name;
        std::int32_t type;
        std::vector<std::int64_t> ids;
        std::vector<std::int64_t> further;
        std::vector<std::int64_t> shown;
    };
    // The create row has neither parameters nor ids. None are expected and none are given, so the
    // answer counts as complete and its further documents are shown.
    const Case cases[] = {
        {"marked for deletion or restored", kSetPrivateData, {7, 8, 9}, {}, {7, 8, 9}},
        {"moved, with further documents", kModifyMetadata, {7}, {30, 31, 32}, {30, 31, 32}},
        {"created, with further documents", kCreateObjects, {}, {30, 31}, {30, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchFixture f;
        f.InFlight(DispatchFixture::Record(c.type, 1, 0, c.ids), 1);
        auto data = DispatchFixture::Payload();
        data->further_ids = c.further;
        f.Respond(kSucceededIndex, 1, std::move(data));
        EXPECT_FALSE(f.documents.Called("DisplayDocument"));
        EXPECT_EQ(f.documents.displayed_batches, (std::vector<DocumentsArea::Ids>{c.shown}));
    }
}

// The records behind a failed request usually build on its result, so all those of its owner go.
// Here the request has owner 8: the queued record of 8 is dropped and that of 9 stays.
TEST(ResponseDispatch, AFailedRequestTellsTheUserUndoesItsAreaStepAndDropsItsOperation)
{
    struct Case
    {
        std::int32_t type;
        std::int64_t kind;
        const char* text;
        // Null where the failure has no step in an area to undo; the check is then left out.
        const char* area_call;
    };
    const Case cases[] = {
        {kUploadVersion, 1, "Upload version failed.", "ServerResponseUploadAborted"},
        {kDownloadVersions, 1, "Download versions failed.", "ServerResponseDownloadAbort"},
        {kCreateObjects, 2, "Create document or message failed.", "OnCreateMessageFailed"},
        {kSetShareGroups, 0, "Set share groups failed.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DispatchFixture f;
        f.pump().Queue().Add(DispatchFixture::Record(1, 0, 8), true);
        f.pump().Queue().Add(DispatchFixture::Record(1, 0, 9), true);
        f.InFlight(DispatchFixture::Record(c.type, c.kind, 8, {7}), 1);
        // The reply has to be set up before the failure is dispatched, because the prompt is shown
        // during that call.
        f.harness.prompter.Answer(PromptAnswer::Ok);
        f.Respond(kFailedIndex, 1);
        EXPECT_EQ(f.PromptTexts(), (std::vector<QString>{QString::fromLatin1(c.text)}));
        if (c.area_call != nullptr) {
            // The rows concern different areas, so the call may be in either log.
            EXPECT_TRUE(f.documents.Called(c.area_call) || f.messages.Called(c.area_call));
        }
        ASSERT_EQ(f.pump().Queue().Count(), 1u);
        EXPECT_EQ(f.pump().Queue().At(0).owner_id, 9u);
    }
}

// The text in the answer is put below the general message after a blank line. The record is alone
// in its operation with the queued one, so the queue ends up empty.
TEST(ResponseDispatch, AFailureThatCarriesTheEnginesReasonShowsItUnderTheMessage)
{
    const QString reason = QStringLiteral(
        "vellumcrest_object::check_readers_can_receive_key: \"carol\" has not logged in yet and "
        "cannot receive the object");
    DispatchFixture f;
    f.pump().Queue().Add(DispatchFixture::Record(1, 0, 8), true);
    f.InFlight(DispatchFixture::Record(kModifySharelist, 1, 8, {7}), 1);
    auto data = DispatchFixture::Payload();
    data->text = reason.toStdString();
    f.harness.prompter.Answer(PromptAnswer::Ok);
    f.Respond(kFailedIndex, 1, std::move(data));
    EXPECT_EQ(f.PromptTexts(),
              (std::vector<QString>{QStringLiteral("Modify sharelist failed.\n\n") + reason}));
    // The engine holds a payload until the dispatch fetches it. A failed answer has to fetch its
    // own too, or it would stay there.
    EXPECT_EQ(f.harness.engine.parked_request_count(), 0u) << "the payload was taken";
    EXPECT_TRUE(f.pump().Queue().IsEmpty()) << "the operation is dropped as for any failure";
}

// Unlike other reasons, this one is not shown as it came: "duplicate id" is replaced by a sentence
// that says what the user can do.
TEST(ResponseDispatch, ACreateTheOfficeRefusesAsADuplicateIdSaysSoWithoutTheHolder)
{
    DispatchFixture f;
    f.InFlight(DispatchFixture::Record(kCreateObjects, 1, 8), 1);
    auto data = DispatchFixture::Payload();
    data->text = "duplicate id";
    f.harness.prompter.Answer(PromptAnswer::Ok);
    f.Respond(kFailedIndex, 1, std::move(data));
    EXPECT_EQ(f.PromptTexts(),
              (std::vector<QString>{QStringLiteral(
                  "Create document or message failed.\n\nA document with the same identity already exists in "
                  "the office, so this one cannot be created. Rename it or put it in another folder.")}));
    EXPECT_TRUE(f.pump().Queue().IsEmpty()) << "the operation is dropped as for any failure";
}

// A copy job may meet many documents that are already there, so a duplicate only gives a status
// message and no question. Outside a copy job the user gets an explanation.
TEST(ResponseDispatch, ADuplicateDocumentIsSkippedInACopyJobAndOtherwiseExplained)
{
    const QString deleted_note = QStringLiteral("(Note that the existing document is marked as deleted");
    {
        DispatchFixture f;
        auto copy = DispatchFixture::Record(kCreateObjects, 1);
        // A copy job id other than 0 is what makes this create part of a copy job.
        copy->copy_job_id = 77;
        f.InFlight(std::move(copy), 1);
        f.Respond(kDuplicateIndex, 1);
        EXPECT_EQ(f.harness.frame.status_messages.back(),
                  QStringLiteral("Duplicate copy document found, skipping"));
    }
    for (const bool hidden : {false, true}) {
        DispatchFixture f;
        f.documents.answers["GetPrivateDataHiddenFlag"] = hidden;
        f.InFlight(DispatchFixture::Record(kCreateObjects, 1), 1);
        auto data = DispatchFixture::Payload();
        // The id of the document already present. Its hidden flag, answered by the fake area,
        // decides whether the note about a deleted document is added.
        data->colliding_ids = {50};
        f.harness.prompter.Answer(PromptAnswer::Ok);
        f.Respond(kDuplicateIndex, 1, std::move(data));
        // Checked first, as the lines below read the first prompt.
        ASSERT_EQ(f.PromptTexts().size(), 1u);
        EXPECT_TRUE(f.PromptTexts()[0].startsWith("You attempted to create a document with the same name"));
        EXPECT_EQ(f.PromptTexts()[0].contains(deleted_note), hidden);
    }
}

// The user manager must open again before other work goes on, so its record is placed ahead of the
// one already waiting and carries the server's reasons as its error text.
TEST(ResponseDispatch, ARefusalForSomeUsersReopensTheUserManagerWithTheReasonsFirst)
{
    DispatchFixture f;
    f.pump().Queue().Add(DispatchFixture::Record(1, 0), true);
    auto manage = DispatchFixture::Record(kManageUsers, 0);
    manage->users.push_back(std::make_unique<vellumcrest_user>());
    f.InFlight(std::move(manage), 1);
    auto data = DispatchFixture::Payload();
    data->text = "bob: name taken";
    f.Respond(kRefusedForSomeUsersIndex, 1, std::move(data));
    ASSERT_EQ(f.pump().Queue().Count(), 2u);
    EXPECT_EQ(f.pump().Queue().At(0).type, kReopenUserManager);
    EXPECT_EQ(f.pump().Queue().At(0).error_text, QStringLiteral("bob: name taken"));
}

// Three users are in the request but only the two marked as created get a mail. In mode 1 the body
// sends them to the Security Officer in place of the temporary pass phrase.
TEST(ResponseDispatch, ManagedUsersShowTheLogAndTellNewUsersByMailWithoutPassPhrasesInModeOne)
{
    DispatchFixture f;
    // The answer names this object as the log of the change. It is a message, so the messages area
    // is updated and made the active view.
    f.KnowObject(60, 2);
    auto manage = DispatchFixture::Record(kManageUsers, 0);
    manage->new_user_email_mode = 1;
    for (const char* name : {"bob", "carol"}) {
        auto user = std::make_unique<vellumcrest_user>();
        user->set_username(name);
        user->management_state = vellumcrest_user::kCreated;
        manage->users.push_back(std::move(user));
    }
    manage->users.push_back(std::make_unique<vellumcrest_user>()); // unchanged: no mail
    manage->temporary_passphrases.emplace_back("first temporary");
    f.InFlight(std::move(manage), 1);
    f.harness.prompter.Answer(PromptAnswer::Ok); // the mail program's report
    f.Respond(kSucceededIndex, 1, DispatchFixture::Payload({60}));
    EXPECT_TRUE(f.messages.Called("UpdateMessages"));
    EXPECT_EQ(f.views.active, AreaType::Messages);
    ASSERT_EQ(f.harness.mail.sent.size(), 2u);
    EXPECT_TRUE(f.harness.mail.sent[0].body.contains(QStringLiteral("(contact Security Officer)")));
    EXPECT_EQ(f.harness.frame.status_messages.back(), QStringLiteral("Email sent"));
}

// A mail can fail to leave in two ways: the transport refuses it or there is no mail program. In
// both cases the user management itself has succeeded, and only the status line must not claim a
// mail.
TEST(ResponseDispatch, TheStatusLineSaysEmailSentOnlyWhenAMessageWentOut)
{
    const struct
    {
        const char* name;
        bool available;
        bool refuse;
        bool sent;
    } cases[] = {
        {"sent", true, false, true},
        {"the transport refuses", true, true, false},
        {"no e-mail program", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchFixture f;
        f.KnowObject(60, 2);
        f.harness.mail.available = c.available;
        f.harness.mail.refuse = c.refuse;
        auto manage = DispatchFixture::Record(kManageUsers, 0);
        manage->new_user_email_mode = 1;
        auto user = std::make_unique<vellumcrest_user>();
        user->set_username("bob");
        user->management_state = vellumcrest_user::kCreated;
        manage->users.push_back(std::move(user));
        manage->temporary_passphrases.emplace_back("first temporary");
        f.InFlight(std::move(manage), 1);
        f.harness.prompter.Answer(PromptAnswer::Ok); // the mail's report or its failure
        f.Respond(kSucceededIndex, 1, DispatchFixture::Payload({60}));
        // All messages are searched and not just the last, so a wrong "Email sent" that a later
        // text has replaced is found as well, and so is one shown twice.
        const std::vector<QString>& status = f.harness.frame.status_messages;
        EXPECT_EQ(std::count(status.begin(), status.end(), QStringLiteral("Email sent")), c.sent ? 1 : 0);
    }
}

// The answers arrive as successes, but something their type needs is missing. They are handled
// like failures: the user sees the failure text, the area never gets the incomplete data, and the
// operation is dropped.
TEST(ResponseDispatch, ASuccessWhosePayloadLacksWhatItsTypeNeedsFailsTheRequest)
{
    struct Case
    {
        const char* name;
        // The record and the payload are built anew through functions, since the const table could
        // not give away a unique_ptr.
        std::function<std::unique_ptr<Action>()> record;
        std::function<std::unique_ptr<RequestData>()> payload;
        const char* text;
        // Names the call that a complete answer would have made; it must not have happened.
        std::function<bool(DispatchFixture&)> reached_area;
    };
    const Case cases[] = {
        {"created ids fewer than the files",
         [] {
             auto create = DispatchFixture::Record(kCreateObjects, 1, 8);
             // Two files but only the id 40 in the answer, so the second file would have no object
             // to belong to.
             create->create_parameters.resize(2);
             create->file_paths = {"a.txt", "b.txt"};
             return create;
         },
         [] { return DispatchFixture::Payload({40}); }, "Create document or message failed.",
         [](DispatchFixture& f) { return f.documents.Called("ServerResponseCreateSuccess"); }},
        {"create answer without payload",
         [] {
             auto create = DispatchFixture::Record(kCreateObjects, 2, 8);
             create->create_parameters.resize(1);
             return create;
         },
         [] { return nullptr; }, "Create document or message failed.",
         [](DispatchFixture& f) { return f.messages.Called("OnCreateMessageSucceeded"); }},
        {"manage users without its log object", [] { return DispatchFixture::Record(kManageUsers, 0, 8); },
         [] { return DispatchFixture::Payload(); }, "Manage users failed.",
         [](DispatchFixture& f) { return f.harness.users.Called("RefreshList"); }},
        {"open chat with chat id 0", [] { return DispatchFixture::Record(23, 0, 8); },
         [] { return DispatchFixture::Payload(); }, "Open chat failed.",
         [](DispatchFixture& f) { return f.chat.Called("OnOpenChatResponse"); }},
        {"recovery material without the user", [] { return DispatchFixture::Record(27, 0, 8); },
         [] { return DispatchFixture::Payload(); }, "Get user key recovery material failed.",
         [](DispatchFixture& f) { return f.harness.frame.Called("ContinueAccountRecovery 27"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchFixture f;
        // Has the same owner as the request, so it has to disappear together with it.
        f.pump().Queue().Add(DispatchFixture::Record(1, 0, 8), true);
        f.InFlight(c.record(), 1);
        f.harness.prompter.Answer(PromptAnswer::Ok);
        f.Respond(kSucceededIndex, 1, c.payload());
        EXPECT_EQ(f.PromptTexts(), (std::vector<QString>{QString::fromLatin1(c.text)}));
        EXPECT_FALSE(c.reached_area(f));
        EXPECT_TRUE(f.pump().Queue().IsEmpty()) << "the operation's other records stay queued";
        EXPECT_EQ(f.pump().Queue().CurrentAction(), nullptr);
    }
}

// Request ids can occur again in a later session, so the stamp decides first. The old answer
// touches neither the record in flight nor the payload, although both have the same id 1.
TEST(ResponseDispatch, AnAnswerStampedInAnEarlierSessionIsDropped)
{
    DispatchFixture f;
    const std::uint32_t earlier = CurrentSessionStamp() - 1;
    f.InFlight(DispatchFixture::Record(14, 1, 0, {7}), 1);
    f.Respond(kSucceededIndex, 1, DispatchFixture::Payload({7}), earlier);
    EXPECT_NE(f.pump().Queue().CurrentAction(), nullptr);
    EXPECT_FALSE(f.documents.Called("ServerResponseObjectsDeleted"));
    // The payload is left where it is: its id may belong to the new session.
    EXPECT_EQ(f.harness.engine.parked_request_count(), 1u);

    // Sent with the current stamp, the same request id is accepted. This shows that the record was
    // still intact and that only the stamp was refused.
    f.Respond(kSucceededIndex, 1);
    EXPECT_EQ(f.pump().Queue().CurrentAction(), nullptr);
    EXPECT_TRUE(f.documents.Called("ServerResponseObjectsDeleted"));
}

// Storing the state drops the record in flight and the transfer, but the stamp has not become an
// old one for their answers. These find no record and must be discarded quietly, unlike an answer
// to a request that was never made, which is fatal.
TEST(ResponseDispatch, AnAnswerToARequestTheSessionsEndDroppedIsDiscarded)
{
    // The answer is on its way while the session's end stores the state
    // (its dialogs run a modal loop that delivers it).
    DispatchFixture f;
    f.InFlight(DispatchFixture::Record(14, 1, 0, {7}), 1);
    f.Transfer(DispatchFixture::Record(kDownloadVersions, 1, 0, {8}), 2);
    f.central->StoreStateCallback(false);
    f.Respond(kSucceededIndex, 1, DispatchFixture::Payload({7}));
    f.Respond(kDownloadCompleteIndex, 2, DispatchFixture::Payload({8}));
    EXPECT_FALSE(f.documents.Called("ServerResponseObjectsDeleted"));
    // Both payloads have been fetched although nobody used them, so nothing is left behind in the
    // engine.
    EXPECT_EQ(f.harness.engine.parked_request_count(), 0u);
    EXPECT_TRUE(f.pump().Queue().IsEmpty());
    EXPECT_TRUE(f.pump().Transfers().empty());
}

// Here the stamp is current but the frame is not ready. The payload belongs to this session and is
// therefore taken and thrown away, while the record stays in flight.
TEST(ResponseDispatch, AnswersOutsideAReadySessionAreDiscardedWithTheirPayload)
{
    DispatchFixture f;
    f.InFlight(DispatchFixture::Record(14, 1, 0, {7}), 1);
    f.harness.frame.session_state = FrameSessionState::Disconnected;
    f.Respond(kSucceededIndex, 1, DispatchFixture::Payload({7}));
    EXPECT_EQ(f.harness.engine.parked_request_count(), 0u);
    EXPECT_NE(f.pump().Queue().CurrentAction(), nullptr);
    EXPECT_FALSE(f.documents.Called("ServerResponseObjectsDeleted"));
}

// The frame is busy from the start in every row. Only the completed single download ends that; a
// batch download, a download that forces the busy state and another forced transfer each keep it.
TEST(ResponseDispatch, TheWindowLeavesItsBusyStateUnlessAForcedTransferStillRuns)
{
    struct Case
    {
        const char* name;
        std::int32_t index;
        bool single_download;
        bool force_busy;
        bool other_forced;
        bool ends;
    };
    const Case cases[] = {
        {"single download complete", kDownloadCompleteIndex, true, false, false, true},
        {"batch download complete", kDownloadCompleteIndex, false, false, false, false},
        {"forced download progress", kDownloadProgressIndex, true, true, false, false},
        {"another forced transfer runs", kDownloadCompleteIndex, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchFixture f;
        auto download = DispatchFixture::Record(kDownloadVersions, 1, 0, {7});
        download->single_download = c.single_download;
        download->force_busy = c.force_busy;
        f.Transfer(std::move(download), 3);
        // This second transfer gets no answer, so it is still running when the first one
        // completes.
        if (c.other_forced)
            f.Transfer(DispatchFixture::Record(kDownloadVersions, 1, 0, {8}), 4).force_busy = true;
        f.harness.frame.BeginTransaction(QString());
        auto data = DispatchFixture::Payload({7});
        // The progress row needs a final share: a smaller one could be held back by the time
        // limit, and the row would then pass without having reached the check.
        data->progress = 1.0;
        f.Respond(c.index, 3, std::move(data));
        EXPECT_EQ(f.harness.frame.Called("EndTransaction"), c.ends);
        EXPECT_EQ(f.harness.frame.IsTransactionRunning(), !c.ends);
    }
}

// An event for an upload that finds a download record means the bookkeeping is broken, so the
// process ends with code 255 instead of going on with the wrong record.
TEST(ResponseDispatchDeathTest, ATransferEventForARecordOfAnotherTypeIsFatal)
{
    // In this style the child process runs the test from its beginning instead of going on from a
    // fork, which matters as the process may have threads. The fixture is built inside the
    // statement and so lives in the child only.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DispatchFixture f;
            f.InFlight(DispatchFixture::Record(kDownloadVersions, 1, 0, {7}), 1);
            f.Respond(kUploadStartedIndex, 1);
        },
        testing::ExitedWithCode(255), "");
}

// No session has ended here, so nothing explains an answer for request 42. That sets it apart from
// the discarded answers above and makes it fatal.
TEST(ResponseDispatchDeathTest, AnAnswerMatchingNoRecordOfTheSessionIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DispatchFixture f;
            f.Respond(kSucceededIndex, 42);
        },
        testing::ExitedWithCode(255), "");
}

} // namespace
} // namespace vc::test
