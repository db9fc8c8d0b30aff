// The pump: one request in flight, operations dropped together, nested pumps
// kept off a running operation, silent drops, disconnects during the login
// checks, the stored-timestamp checks and the options and disconnect records.
#include "action_pump_bench.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "support/log_capture.h"
#include "ui/shell/actions/action_types.h"

#include <gtest/gtest.h>

#include <QMessageBox>

#include <algorithm>
#include <set>
#include <string>

namespace {

using vc::test::ActionPumpBench;

// Whole strings are compared, so a log line that only contains the wanted text as a part does not
// count. The callers must give the full line, prefix included.
bool Contains(const std::vector<std::string>& lines, const std::string& wanted)
{
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// Zero is what records without an operation carry as owner, so the counter must never hand it out,
// not even after wrapping round.
TEST(ActionPump, OwnerIdsSkipZero)
{
    vc::shell::ActionQueue fresh;
    EXPECT_EQ(fresh.NewOwnerID(), 1u);
    EXPECT_EQ(fresh.NewOwnerID(), 2u);
    // The argument acts as the last id given out. From 0xFFFFFFFE the next id is 0xFFFFFFFF;
    // adding one more wraps to 0, which is skipped, so the id after that is 1.
    vc::shell::ActionQueue wrapping(0xFFFFFFFEu);
    EXPECT_EQ(wrapping.NewOwnerID(), 0xFFFFFFFFu);
    EXPECT_EQ(wrapping.NewOwnerID(), 1u);
}

// Three records of one owner and a status change of another go through the pump. When the second
// of the three is refused, the third must go with it, since an operation cannot carry on past a
// failed step, while the other owner's record stays queued and is sent by the next pump.
TEST(ActionPump, RefusedRequestDropsItsOperationOnly)
{
    ActionPumpBench bench;
    // Only the delete is refused by name, so the lock before it and the status change after it
    // take the normal path.
    bench.harness.engine.script.refused_requests = {"request_delete_objects"};
    bench.harness.prompter.Answer(PromptAnswer::Ok);
    const std::uint32_t owner = bench.pump.NewOwnerID();
    bench.pump.EnqueueAction(ActionPumpBench::Record(10, owner, {7}), true);
    bench.pump.EnqueueAction(ActionPumpBench::Record(14, owner, {7}), true);
    bench.pump.EnqueueAction(ActionPumpBench::Record(11, owner, {7}), true);
    bench.pump.EnqueueAction(ActionPumpBench::StatusRecord(bench.pump.NewOwnerID()), true);

    // The first pump moves record 10 out of the queue and into the current slot, which leaves
    // three of the four records waiting.
    bench.pump.PumpActionsMessageHandler();
    EXPECT_EQ(bench.pump.Queue().CurrentAction()->type, 10);
    bench.pump.PumpActionsMessageHandler(); // in flight: nothing moves
    EXPECT_EQ(bench.pump.Queue().Count(), 3u);
    EXPECT_EQ(bench.Sent(), (std::vector<std::string>{"request_lock_objects"}));

    // The answer ends the request in flight and frees the slot. Without it the next pump would do
    // nothing, as the one before showed.
    bench.Answer();
    bench.pump.PumpActionsMessageHandler(); // the delete is refused, the unlock goes with it
    EXPECT_EQ(bench.Prompts(), (std::vector<QString>{QStringLiteral("Delete failed.")}));
    ASSERT_EQ(bench.pump.Queue().Count(), 1u);
    EXPECT_EQ(bench.pump.Queue().At(0).type, 1);
    EXPECT_FALSE(bench.harness.frame.transaction);
    // A refusal once the login checks are done costs the operation but not the session. The next
    // test covers the refusal before that point.
    EXPECT_FALSE(bench.harness.frame.Called("Disconnect"));

    bench.pump.PumpActionsMessageHandler();
    EXPECT_EQ(bench.Sent(), (std::vector<std::string>{"request_lock_objects", "request_change_user_status"}));
}

// Until the login checks are done, a request that cannot be sent ends the session as well as its
// operation. Both ways of failing are run: the engine says no, or the frame is not in a state to
// send.
TEST(ActionPump, RefusalBeforeTheLoginChecksEndTheSession)
{
    struct Case
    {
        const char* name;
        bool engine_refuses;
        QString message;
    };
    const Case cases[] = {
        {"engine refuses", true, QStringLiteral("Change user status failed.")},
        {"frame not online", false, QStringLiteral("Unable to send request to server at this time.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionPumpBench bench;
        bench.harness.frame.login_checks_done = false;
        bench.harness.engine.script.refuse_requests = c.engine_refuses;
        // In this case the engine would accept the request, so the failure and its different
        // message come from the session state alone.
        if (!c.engine_refuses)
            bench.harness.frame.session_state = vc::shell::FrameSessionState::Connecting;
        bench.harness.prompter.Answer(PromptAnswer::Ok);
        const std::uint32_t owner = bench.pump.NewOwnerID();
        bench.pump.EnqueueAction(ActionPumpBench::StatusRecord(owner), true);
        // A second record of the same owner is there to show that the queue is emptied by dropping
        // the operation, not just by taking the failed record out.
        bench.pump.EnqueueAction(ActionPumpBench::Record(10, owner, {1}), true);

        bench.pump.PumpActionsMessageHandler();
        EXPECT_EQ(bench.Prompts(), (std::vector<QString>{c.message}));
        EXPECT_TRUE(bench.pump.Queue().IsEmpty());
        EXPECT_EQ(bench.pump.Queue().CurrentAction(), nullptr);
        EXPECT_TRUE(bench.harness.frame.Called("Disconnect"));
    }
}

// A step that opens a dialog runs an event loop of its own, and a pump message can arrive in it.
// The pump called from there must leave the queue alone, or EditDocument would start while
// ViewDocument is still on the stack.
TEST(ActionPump, NestedPumpFromAModalStepWaitsForItsOperation)
{
    ActionPumpBench bench;
    const std::uint32_t owner = bench.pump.NewOwnerID();
    bench.pump.EnqueueAction(ActionPumpBench::Record(35, owner, {3}), true);
    bench.pump.EnqueueAction(ActionPumpBench::Record(36, owner, {3}), true);
    bench.pump.EnqueueAction(ActionPumpBench::StatusRecord(0), true);

    // Starts at a value other than the expected 2, so the check below also fails if the dialog's
    // callback never ran.
    std::size_t queued_during_dialog = 0;
    bench.document_steps.while_running = [&] {
        // The hook clears itself first, so it fires for one step only and a later step does not
        // open a dialog that nothing is set up to close.
        bench.document_steps.while_running = nullptr;
        QMessageBox box(QMessageBox::Information, QStringLiteral("Viewing"),
                        QStringLiteral("Opening the document"), QMessageBox::Ok);
        // This returns only after the OK press registered below, so the nested pump runs while the
        // outer pump is still inside its step.
        box.exec();
    };
    bench.harness.modal.Expect(QStringLiteral("Viewing"))
        .Run([&](QWidget*) {
            bench.pump.PumpActionsMessageHandler(); // what the window does with a 2034 in the dialog's loop
            queued_during_dialog = bench.pump.Queue().Count();
        })
        .Press(QStringLiteral("OK"));

    bench.pump.PumpActionsMessageHandler();
    EXPECT_TRUE(bench.harness.modal.finished());
    // Records 36 and the status change were waiting when 35 started, and both must still be there
    // after the nested pump.
    EXPECT_EQ(queued_during_dialog, 2u);
    EXPECT_EQ(bench.document_steps.calls(), (std::vector<std::string>{"ViewDocument"}));

    // The outer step has returned, so the operation moves on to record 36, which was queued ahead
    // of the status change.
    bench.pump.PumpActionsMessageHandler();
    EXPECT_EQ(bench.document_steps.calls(), (std::vector<std::string>{"ViewDocument", "EditDocument"}));
}

// A download of an object that is already synchronising is dropped without a request, a prompt or
// a record left in the slot. The pump after it then sends the next download as usual.
TEST(ActionPump, DownloadOfASynchronisingObjectVanishes)
{
    ActionPumpBench bench;
    // Both objects are known to the engine, so the only difference between the two records is that
    // 7 is synchronising.
    bench.harness.engine.script.known_objects = {7, 8};
    bench.harness.engine.script.synchronizing_objects = {7};
    // Both records have owner 0. That value does not tie them into one operation, so dropping the
    // first must leave the second queued.
    bench.pump.EnqueueAction(ActionPumpBench::Record(21, 0, {7}), true);
    bench.pump.EnqueueAction(ActionPumpBench::Record(21, 0, {8}), true);

    bench.pump.PumpActionsMessageHandler();
    EXPECT_TRUE(bench.Sent().empty());
    EXPECT_TRUE(bench.Prompts().empty());
    EXPECT_EQ(bench.pump.Queue().CurrentAction(), nullptr);

    bench.pump.PumpActionsMessageHandler();
    EXPECT_EQ(bench.Sent(), (std::vector<std::string>{"request_download_object_versions"}));
    EXPECT_FALSE(bench.harness.frame.transaction); // transfers keep the window free
}

// A status change, unlike a download, marks the window as busy, and the pump asks for its next run
// by posting a message instead of looping.
TEST(ActionPump, PumpMessageIsPostedAfterEachStep)
{
    ActionPumpBench bench;
    bench.pump.EnqueueAction(ActionPumpBench::StatusRecord(0), true);
    bench.pump.PumpActionsMessageHandler();
    // The message is posted, not sent directly, so it has to be waited for. The assertion also
    // guards the front() call below, which needs a list that is not empty.
    ASSERT_TRUE(bench.harness.window.WaitForCount(1));
    EXPECT_EQ(bench.harness.window.messages().front().number, vc::shell::ActionPump::kPumpActionsMessage);
    EXPECT_TRUE(bench.harness.frame.transaction);
    EXPECT_EQ(bench.harness.frame.status_messages.front(), QStringLiteral("Transaction in progress..."));
}

// --- stored timestamps ---

std::unique_ptr<vellumcrest_user> UserStamped(std::int64_t timestamp)
{
    auto user = std::make_unique<vellumcrest_user>();
    user->set_timestamp(timestamp);
    return user;
}

// Builds a record whose payload is complete enough to reach the timestamp check of its type. The
// stamp sits in the user object for types 0 and 4 and in timestamps, parallel to object_ids, for
// the others. The owner is 0; callers that need an operation set it afterwards.
std::unique_ptr<Action> StampedRecord(std::int32_t type, std::uint64_t stamp)
{
    auto action = ActionPumpBench::Record(type, 0);
    switch (type) {
    case 0:
    case 4:
        // The record's stamps are unsigned and the user's is signed, hence the cast; the small
        // values used here are the same in both.
        action->user = UserStamped(static_cast<std::int64_t>(stamp));
        action->office_options = std::make_unique<COfficeOptions>();
        break;
    case 12:
        action->object_ids = {5};
        action->timestamps = {stamp};
        action->metadata_changes.emplace_back();
        // The change entry names the same object as object_ids, so the id list, the stamp list and
        // the change list describe one object.
        action->metadata_changes.back().fields.object_id = 5;
        break;
    case 13:
        action->object_ids = {5};
        action->timestamps = {stamp};
        action->share_list_changes.emplace_back();
        action->share_list_changes.back().fields.object_id = 5;
        break;
    // Type 18 comes through here too, from the test of held version requests, which adds the
    // version number itself.
    default: // 16, 17
        action->object_ids = {5};
        action->timestamps = {stamp};
        break;
    }
    return action;
}

// The stored user and object are both stamped 40. A record stamped 39 was made from older data and
// must fail with its log line and prompt before anything is sent; one stamped 40 must go out.
TEST(ActionPump, StoredTimestampMismatchFailsTheRequest)
{
    struct Case
    {
        std::int32_t type;
        const char* line;
    };
    const Case cases[] = {
        {0, "CCentralInterface::MakeRequest: current user object timestamp mismatch"},
        {4, "CCentralInterface::MakeRequest: current user object timestamp mismatch"},
        {12, "CCentralInterface::MakeRequest: object metadata timestamp mismatch"},
        {13, "CCentralInterface::MakeRequest: object sharelist timestamp mismatch"},
        {16, "CCentralInterface::MakeRequest: object version timestamp mismatch"},
        {17, "CCentralInterface::MakeRequest: object version metadata timestamp mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ActionPumpBench bench;
        vc::test::LogCapture log;
        bench.harness.engine.script.current_user = UserStamped(40);
        bench.harness.engine.script.known_objects = {5};
        bench.harness.engine.script.object_timestamps = {{5, 40}};
        bench.harness.prompter.Answer(PromptAnswer::Ok);
        // Record 11 shares the owner with the stale record, so an empty queue afterwards shows
        // that the mismatch drops the whole operation.
        const std::uint32_t owner = bench.pump.NewOwnerID();
        auto stale = StampedRecord(c.type, 39);
        stale->owner_id = owner;
        bench.pump.EnqueueAction(std::move(stale), true);
        bench.pump.EnqueueAction(ActionPumpBench::Record(11, owner, {5}), true);

        bench.pump.PumpActionsMessageHandler();
        EXPECT_TRUE(Contains(log.messages(), c.line));
        // The prompt is built from the type's name, so for type 12 it reads "Modify metadata
        // failed."
        EXPECT_EQ(
            bench.Prompts(),
            (std::vector<QString>{QString::fromLatin1(vc::shell::ActionTypeToName(c.type)) + " failed."}));
        EXPECT_TRUE(bench.Sent().empty());
        EXPECT_TRUE(bench.pump.Queue().IsEmpty());

        // A new record goes through the same bench, which also shows that the failure before it
        // left the pump usable.
        bench.pump.EnqueueAction(StampedRecord(c.type, 40), true);
        bench.pump.PumpActionsMessageHandler();
        EXPECT_EQ(bench.Sent().size(), 1u) << "a matching timestamp is sent";
    }
}

// The number of a newly created version is written into the record in flight, so that later
// handling sees the version that was made and not the numbers it was queued with.
TEST(ActionPump, CreatedVersionNumberReplacesTheRecordsVersions)
{
    ActionPumpBench bench;
    bench.harness.engine.script.known_objects = {5};
    bench.harness.engine.script.object_timestamps = {{5, 40}};
    auto version = StampedRecord(16, 40);
    version->object_kind = 1;
    // Two entries go in and one must come out, equal to the request id. Adding to the list instead
    // of replacing it would leave three.
    version->version_numbers = {1, 2};
    bench.pump.EnqueueAction(std::move(version), true);
    bench.pump.PumpActionsMessageHandler();
    const Action* sent = bench.pump.Queue().CurrentAction();
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->version_numbers,
              (std::vector<std::int32_t>{static_cast<std::int32_t>(sent->request_id)}));
    EXPECT_FALSE(bench.harness.frame.transaction); // a document's new version keeps the window free
}

// Types 16, 17 and 18 must not be sent while their object is being uploaded or downloaded. Such a
// record is held in the queue, not failed: other operations pass it, no prompt appears, and it
// goes out once the transfer is over.
TEST(ActionPump, VersionRequestWaitsForTheObjectsTransferToEnd)
{
    struct Case
    {
        std::int32_t type;
        bool upload;
        const char* request;
    };
    const Case cases[] = {
        {16, true, "request_create_object_version"},
        {17, true, "request_modify_object_version_metadata"},
        {18, true, "request_rollback_object_version"},
        {16, false, "request_create_object_version"},
        {17, false, "request_modify_object_version_metadata"},
        {18, false, "request_rollback_object_version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.upload ? " behind an upload" : " behind a download"));
        ActionPumpBench bench;
        bench.harness.engine.script.known_objects = {5};
        bench.harness.engine.script.object_timestamps = {{5, 40}};
        // A reference into the engine's script, so clearing it further down is what ends the
        // transfer.
        std::set<std::int64_t>& transfers = c.upload ? bench.harness.engine.script.uploading_objects
                                                     : bench.harness.engine.script.synchronizing_objects;
        transfers = {5};
        auto version = StampedRecord(c.type, 40);
        // A rollback also has to say which version it goes back to, which StampedRecord does not
        // fill in.
        if (c.type == 18)
            version->version_numbers = {2};
        bench.pump.EnqueueAction(std::move(version), true);
        bench.pump.EnqueueAction(ActionPumpBench::StatusRecord(bench.pump.NewOwnerID()), true);

        // Another operation's request does not wait behind it.
        bench.pump.PumpActionsMessageHandler();
        EXPECT_EQ(bench.Sent(), std::vector<std::string>{"request_change_user_status"});
        bench.Answer();
        ASSERT_EQ(bench.pump.Queue().Count(), 1u);
        EXPECT_EQ(bench.pump.Queue().At(0).type, c.type);
        // Delivers the pump messages already posted, so that the count taken next is a steady base
        // for the comparison below.
        QCoreApplication::processEvents();
        const std::size_t posted = bench.harness.window.messages().size();

        // Only the held record is left, so this pump finds nothing to send and must leave both the
        // slot and the record as they are.
        bench.pump.PumpActionsMessageHandler();
        EXPECT_EQ(bench.Sent().size(), 1u);
        EXPECT_TRUE(bench.Prompts().empty());
        EXPECT_EQ(bench.pump.Queue().CurrentAction(), nullptr);
        // Held, not spinning: the transfer's end posts the pump again.
        QCoreApplication::processEvents();
        // If the pump posted to itself here, it would run again and again for as long as the
        // transfer lasts.
        EXPECT_EQ(bench.harness.window.messages().size(), posted);

        transfers.clear();
        bench.pump.PumpActionsMessageHandler();
        EXPECT_EQ(bench.Sent(), (std::vector<std::string>{"request_change_user_status", c.request}));
        EXPECT_TRUE(bench.pump.Queue().IsEmpty());
    }
}

// Holding a record also holds what depends on it. The version request waits for object 5, record
// 11 waits as part of its operation, and record 10 waits because it names 5. Record 10 also names
// 8, so the last record 11, on object 8, waits in turn; otherwise it would overtake the earlier
// request on that object.
TEST(ActionPump, BehindAHeldVersionRequestOnlyItsOperationAndWhatNamesItsObjectWait)
{
    ActionPumpBench bench;
    bench.harness.engine.script.known_objects = {5, 6, 8};
    bench.harness.engine.script.object_timestamps = {{5, 40}};
    bench.harness.engine.script.uploading_objects = {5};
    const std::uint32_t held = bench.pump.NewOwnerID();
    const std::uint32_t other = bench.pump.NewOwnerID();
    auto version = StampedRecord(16, 40);
    version->owner_id = held;
    bench.pump.EnqueueAction(std::move(version), true);
    // Of the held operation, on another object.
    bench.pump.EnqueueAction(ActionPumpBench::Record(11, held, {6}), true);
    // Another operation naming the held object and another one.
    bench.pump.EnqueueAction(ActionPumpBench::Record(10, other, {5, 8}), true);
    // Neither the operation nor the object, but that other object after it.
    bench.pump.EnqueueAction(ActionPumpBench::Record(11, 0, {8}), true);
    // Unrelated: a status change, then the user disconnects.
    bench.pump.EnqueueAction(ActionPumpBench::StatusRecord(0), true);
    // This adds two records, the warnings and the disconnect itself, and neither names an object,
    // so both may pass the held ones.
    bench.pump.QueueDisconnect(false, 0);

    bench.pump.PumpActionsMessageHandler();
    EXPECT_EQ(bench.Sent(), std::vector<std::string>{"request_change_user_status"});
    bench.Answer();
    // The status change was sent and answered first; this pump runs the warnings and the next one
    // the disconnect, so the passing records keep their own order.
    bench.pump.PumpActionsMessageHandler();
    EXPECT_TRUE(bench.harness.frame.Called("DisconnectWithWarnings"));
    bench.pump.PumpActionsMessageHandler();
    EXPECT_TRUE(bench.harness.frame.Called("Disconnect"));

    EXPECT_EQ(bench.Sent().size(), 1u);
    std::vector<std::int32_t> waiting;
    for (std::size_t i = 0; i < bench.pump.Queue().Count(); ++i)
        waiting.push_back(bench.pump.Queue().At(i).type);
    // The four held records remain in the order they were queued; passing them must not reorder
    // them.
    EXPECT_EQ(waiting, (std::vector<std::int32_t>{16, 11, 10, 11}));
}

// --- options and disconnect records ---

TEST(ActionPump, ChangedOptionsGoFirstAndOnlyOnce)
{
    ActionPumpBench bench;
    bench.pump.EnqueueAction(ActionPumpBench::StatusRecord(0), true);
    // The options change after the status change was queued and nobody queues a record for them.
    // The pump makes one itself and sends it first.
    bench.harness.frame.options.SetChanged(true);

    bench.pump.PumpActionsMessageHandler();
    EXPECT_EQ(bench.Sent(), (std::vector<std::string>{"request_modify_current_user_private_data"}));
    // The mark is cleared when the options are sent, not when the answer comes. If it stayed set,
    // the next pump would send them again instead of the status change.
    EXPECT_FALSE(bench.harness.frame.options.IsChanged());
    const Action* sent = bench.pump.Queue().CurrentAction();
    EXPECT_EQ(sent->start_text, QStringLiteral("Updating options..."));
    EXPECT_EQ(sent->completion_text, QStringLiteral("Options update complete"));

    bench.Answer();
    bench.pump.PumpActionsMessageHandler();
    EXPECT_EQ(bench.Sent().back(), "request_change_user_status");
}

TEST(ActionPump, UpdateUserOptionsPostsOnlyWithoutAnOwner)
{
    ActionPumpBench bench;
    // The call with owner 7 must not post a pump message, while the one with owner 0 must, so
    // exactly one message is expected from the two.
    bench.pump.UpdateUserOptions(std::make_unique<COptions>(), 7);
    bench.pump.UpdateUserOptions(std::make_unique<COptions>(), 0);
    ASSERT_TRUE(bench.harness.window.WaitForCount(1));
    // Waiting for one message would not notice a second one still on its way, so the remaining
    // events are delivered before counting.
    QCoreApplication::processEvents();
    EXPECT_EQ(bench.harness.window.messages().size(), 1u);
}

// A disconnect is two records: the first warns the user, the second closes the session. If the
// user chooses to stay, the second is dropped, and the pump after it finds an empty queue and must
// not disconnect.
TEST(ActionPump, DisconnectStepsFollowTheUsersAnswer)
{
    for (const bool stay : {false, true}) {
        SCOPED_TRACE(stay);
        ActionPumpBench bench;
        bench.harness.frame.stay_connected = stay;
        bench.pump.QueueDisconnect(true, 0);
        ASSERT_EQ(bench.pump.Queue().Count(), 2u);
        EXPECT_EQ(bench.pump.Queue().At(0).start_text, QStringLiteral("Disconnecting..."));
        EXPECT_EQ(bench.pump.Queue().At(1).start_text, QStringLiteral("Disconnected"));
        EXPECT_TRUE(bench.pump.Queue().At(1).close_after);
        // The caller passed owner 0, but the second step must still be given an operation id of
        // its own.
        EXPECT_NE(bench.pump.Queue().At(1).owner_id, 0u);

        bench.pump.PumpActionsMessageHandler();
        EXPECT_TRUE(bench.harness.frame.Called("DisconnectWithWarnings"));
        // Both steps hand the close-after on to the window.
        EXPECT_TRUE(bench.harness.frame.disconnect_close_after);
        // Cleared between the steps, so that the last check sees only what the second step wrote
        // and not a value left by the first.
        bench.harness.frame.disconnect_close_after = false;
        EXPECT_EQ(bench.pump.Queue().CurrentAction(), nullptr);
        EXPECT_EQ(bench.pump.Queue().Count(), stay ? 0u : 1u);
        bench.pump.PumpActionsMessageHandler();
        EXPECT_EQ(bench.harness.frame.Called("Disconnect"), !stay);
        EXPECT_EQ(bench.harness.frame.disconnect_close_after, !stay);
    }
}

// While the warnings are on screen their record occupies the slot, so a pump running inside them
// must not send anything, although a status change has just been queued.
TEST(ActionPump, DisconnectWarningsHoldTheSlotAgainstNestedPumps)
{
    ActionPumpBench bench;
    bench.pump.QueueDisconnect(false, 0);
    // Starts at 1, a value the check rejects, so the test fails if the hook never ran.
    std::size_t sent_during_warnings = 1;
    bench.harness.frame.while_warning = [&] {
        // Queued with false where the other tests pass true. The pump after the warnings sends
        // this record before the disconnect step that was already waiting.
        bench.pump.EnqueueAction(ActionPumpBench::StatusRecord(0), false);
        bench.pump.PumpActionsMessageHandler();
        sent_during_warnings = bench.Sent().size();
    };
    bench.pump.PumpActionsMessageHandler();
    EXPECT_EQ(sent_during_warnings, 0u);
    EXPECT_EQ(bench.pump.Queue().CurrentAction(), nullptr);

    bench.pump.PumpActionsMessageHandler();
    EXPECT_EQ(bench.Sent(), (std::vector<std::string>{"request_change_user_status"}));
}

// Record 58 with an object ends in a prompt with a fixed text, not in a fatal error; without its
// payload the same type is fatal, as the queue checks show.
TEST(ActionPump, ShowAttachmentsIsNotThereYet)
{
    ActionPumpBench bench;
    bench.harness.prompter.Answer(PromptAnswer::Ok);
    bench.pump.EnqueueAction(ActionPumpBench::Record(58, 0, {4}), true);
    bench.pump.PumpActionsMessageHandler();
    EXPECT_EQ(bench.Prompts(),
              (std::vector<QString>{QStringLiteral("CMsgInterface::ShowAttachments - Not yet.")}));
}

} // namespace
