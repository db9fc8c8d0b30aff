// The chat controller on the shell harness: opening chats, the windows it
// makes, closing them with their logs, and its reactions to other users'
// chat events.
#include "chat_interface_fixture.h"

#include "ui/chat/model/chat_orphan.h"
#include "ui/chat/panes/chat_text_field.h"
#include "ui/chat/panes/header_pane.h"
#include "ui/chat/panes/log_pane.h"
#include "ui/chat/panes/presence_images.h"
#include "ui/chat/window/chat_exit_dialog.h"
#include "ui/components/dialogs/control_ids.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"

#include <QTextEdit>

#include <algorithm>

#include <gtest/gtest.h>

namespace vc::test::chat_interface_fixture {
namespace {

using Types = std::vector<std::int32_t>;

int CallCount(const CallLog& log, const std::string& call)
{
    return static_cast<int>(std::count(log.calls().begin(), log.calls().end(), call));
}

class ChatInterfaceTest : public ChatInterfaceFixture, public ::testing::Test
{
};

// alice herself is online and enabled, but she does not count as somebody to chat with.
TEST_F(ChatInterfaceTest, NewChatWithNobodyElseOnlineTellsTheUserAndQueuesNothing)
{
    // Two different reasons to be unavailable: bob is offline, while carol is online but disabled.
    users["bob"].online = false;
    users["carol"].enabled = false;
    ASSERT_TRUE(StartChat());
    harness.prompter.Answer(PromptAnswer::Ok);
    chat.StartNewChat({"bob"});
    ASSERT_EQ(harness.prompter.asked().size(), 1U);
    EXPECT_EQ(harness.prompter.asked()[0].text, "There are no other users currently online.");
    EXPECT_EQ(CallCount(accounts, "ShareList"), 0);
    EXPECT_TRUE(QueuedTypes().empty());
}

TEST_F(ChatInterfaceTest, PreselectionKeepsOnlyUsersWhoMayChatAndAlwaysTheCurrentUser)
{
    // bob meets the conditions, and the next three users each break a single one: carol is
    // offline, dave is disabled and erin has no keys. The name zed, requested below, is not among
    // the users at all.
    users["bob"] = {};
    users["carol"].online = false;
    users["dave"].enabled = false;
    users["erin"].keyed = false;
    ASSERT_TRUE(StartChat());
    chat.StartNewChat({"bob", "carol", "dave", "erin", "zed"});
    ASSERT_EQ(CallCount(accounts, "ShareList"), 1);
    EXPECT_EQ(accounts.captions[0], "Select Users for Chat|Select the users for this chat:");
    EXPECT_EQ(accounts.preselected, (std::vector<std::string>{"alice", "bob"}));
    EXPECT_EQ(accounts.offered, (std::vector<std::string>{"alice", "bob"}));
    // The minimum of two means the current user and at least one other.
    EXPECT_EQ(accounts.minimum_count, 2);
    EXPECT_EQ(accounts.current_user, "alice");

    // Type 23 is the request to open a chat.
    ASSERT_EQ(QueuedTypes(), Types{23});
    const Action& open = Queued(0);
    // No window exists yet, so the request belongs to none and its owner is 0. A window made later
    // has an owner id other than 0.
    EXPECT_EQ(open.owner_id, 0U);
    EXPECT_EQ(open.user_names, (QStringList{"alice", "bob"}));
    EXPECT_EQ(open.start_text, "Starting chat...");
    EXPECT_EQ(open.completion_text, "Chat started");
    EXPECT_TRUE(harness.window.WaitForCount(1)) << "the pump is told";
}

// The decisions come in sequence: the share list has to end with OK, then an untrusted pick brings
// up key signing, and a cancel at either point queues nothing. Signing without making a signature
// does not stop the chat.
TEST(ChatInterface, TheShareListDialogAndKeySigningDecideWhatIsQueued)
{
    const struct
    {
        const char* name;
        int share_list_result;
        std::int32_t bob_trust;
        int signing_result;
        int signatures;
        Types queued;
        int signing_shown;
    } cases[] = {
        {"dialog killed by the session's end", vc::shell::kResultKilled, kTrustFull, 0, 0, {}, 0},
        {"dialog cancelled", vc::shell::kResultCancel, kTrustFull, 0, 0, {}, 0},
        {"trusted: no key signing", vc::shell::kResultOk, kTrustFull, 0, 0, {23}, 0},
        {"untrusted, signing cancelled",
         vc::shell::kResultOk,
         kTrustUntrusted,
         vc::shell::kResultCancel,
         0,
         {},
         1},
        {"untrusted, no signature made",
         vc::shell::kResultOk,
         kTrustUntrusted,
         vc::shell::kResultOk,
         0,
         {23},
         1},
        {"untrusted, two signatures",
         vc::shell::kResultOk,
         kTrustUntrusted,
         vc::shell::kResultOk,
         2,
         {5, 23},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that queue, call logs and scripted answers start empty.
        ChatInterfaceFixture f;
        f.users["bob"].trust = c.bob_trust;
        ASSERT_TRUE(f.StartChat());
        const int result = c.share_list_result;
        f.accounts.choose = [result](vellumcrest_object_share_list&) { return result; };
        // An answer is scripted just for the cases that should reach key signing; in the others
        // the dialog must not be opened at all.
        if (c.signing_shown != 0)
            f.security.Then(c.signing_result);
        f.security.signatures_to_make = c.signatures;
        f.chat.StartNewChat({"bob"});
        EXPECT_EQ(f.QueuedTypes(), c.queued);
        EXPECT_EQ(CallCount(f.security, "KeySigningOnDemand"), c.signing_shown);
        // Two entries occur in the last case alone. The signature update, type 5, stands before
        // the open request, type 23, so the keys are updated before the chat is asked for.
        if (c.queued.size() == 2) {
            EXPECT_EQ(f.Queued(0).key_signatures.size(), 2U);
            EXPECT_EQ(f.Queued(0).start_text, "Updating key signatures...");
            EXPECT_EQ(f.Queued(0).completion_text, "Key signatures updated");
        }
    }
}

TEST_F(ChatInterfaceTest, TheOpenRequestCarriesTheUsersStampInTwoHalvesLowFirst)
{
    users["bob"] = {};
    ASSERT_TRUE(StartChat());
    // Built from the same users as the snapshot the controller gets, so its newest timestamp is
    // the one the request should carry.
    const std::int64_t stamp = Snapshot()->get_newest_user_timestamp();
    // With no names requested, alice alone is preselected. The scripted dialog does not enforce
    // the minimum of two, so its OK still leads to a request.
    chat.StartNewChat({});
    ASSERT_EQ(QueuedTypes(), Types{23});
    // Made unsigned before the shift so that the halves are plain bit patterns. A stamp of
    // 0x0000000500000007 gives 7 in the first argument and 5 in the second.
    const auto value = static_cast<std::uint64_t>(stamp);
    EXPECT_EQ(Queued(0).chat_arguments[0], static_cast<std::uint32_t>(value));
    EXPECT_EQ(Queued(0).chat_arguments[1], static_cast<std::uint32_t>(value >> 32));
}

TEST(ChatInterface, TheCreatorsWindowShowsTheInviteesIsMinimisedAndALockedSessionLocksItOut)
{
    const struct
    {
        const char* name;
        QString creator;
        bool locked;
        bool minimised;
    } cases[] = {
        {"alice opened it", "alice", false, false},
        {"bob invited alice", "bob", false, true},
        {"opened while the session is locked", "alice", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatInterfaceFixture f;
        f.users["bob"] = {};
        // The capital letter matters: a bytewise sort would put "Carol" before "alice", whereas
        // the window must list her after bob.
        f.users["Carol"].status = "Busy";
        ASSERT_TRUE(f.StartChat());
        // Set before the window exists, so this checks that a new window takes over the lock, not
        // that a later change reaches it.
        f.harness.frame.locked_out = c.locked;
        // The names are passed out of order on purpose. Full names and status texts must follow
        // the sorted participants, since the lists are matched by index.
        CChatFrame* frame = f.Open(77, c.creator, {"bob", "alice", "Carol"});
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->isMinimized(), c.minimised);
        EXPECT_EQ(frame->IsLockedOut(), c.locked);
        EXPECT_EQ(frame->windowTitle(), "Vellumcrest Chat - alice - office");
        EXPECT_EQ(frame->Info().Participants, (QStringList{"alice", "bob", "Carol"}))
            << "sorted without case";
        EXPECT_EQ(frame->Info().FullNames, (QStringList{"alice full", "bob full", "Carol full"}));
        EXPECT_EQ(frame->Info().StatusTexts, (QStringList{"Online", "Online", "Busy"}));
        EXPECT_NE(frame->Info().OwnerId, 0U);
        // Row 2 is Carol after sorting, and her "Busy" text selects the image.
        EXPECT_EQ(frame->HeaderPane()->RowImage(2), kPresenceBusy);
        EXPECT_EQ(f.chat.GetStateObject().GetFrameCount(), 1);
    }
}

TEST_F(ChatInterfaceTest, OnesOwnRowShowsOnesOwnStatus)
{
    // The office never tells a user's presence to that user.
    users["alice"].status.clear();
    users["bob"].status = "Online";
    // The user's own status comes from the shell frame, because the snapshot's text for alice was
    // just emptied.
    harness.frame.user_status = "Out To Lunch";
    ASSERT_TRUE(StartChat());
    CChatFrame* frame = Open(6, "alice", {"alice", "bob"});
    ASSERT_NE(frame, nullptr);
    // Column 2 of a header row is the status, after the name in column 0 and the full name in
    // column 1.
    EXPECT_EQ(frame->HeaderPane()->RowText(0, 2), "Out To Lunch");
    EXPECT_EQ(frame->HeaderPane()->RowImage(0), kPresenceAway);
    EXPECT_EQ(frame->HeaderPane()->RowImage(1), kPresenceOnline);
    // A change the office answered reaches one's own row.
    chat.ServerNotificationUserStatus("alice", "Busy");
    EXPECT_EQ(frame->HeaderPane()->RowText(0, 2), "Busy");
    EXPECT_EQ(frame->HeaderPane()->RowImage(0), kPresenceBusy);
}

TEST_F(ChatInterfaceTest, AParticipantMissingFromTheLocalUsersIsShownByName)
{
    ASSERT_TRUE(StartChat());
    // ghost is not in users, so the snapshot has no entry to take a full name from.
    CChatFrame* frame = Open(5, "alice", {"alice", "ghost"});
    ASSERT_NE(frame, nullptr);
    // The unknown user keeps an empty entry instead of being left out, so that the indexes still
    // match those of the participants.
    EXPECT_EQ(frame->Info().FullNames, (QStringList{"alice full", ""}));
    EXPECT_EQ(frame->HeaderPane()->RowText(1, 0), "ghost");
    EXPECT_EQ(frame->HeaderPane()->RowText(1, 1), "");
}

TEST_F(ChatInterfaceTest, EventsBeforeTheWindowAreShownAtCreationWithTheirArrivalTimes)
{
    users["bob"] = {};
    users["carol"] = {};
    ASSERT_TRUE(StartChat());
    harness.clock.SetNow(1000);
    // Held through the base type because the controller takes the pointer by reference and can
    // empty it to keep the object.
    std::unique_ptr<vellumcrest_serialized_object> line =
        std::make_unique<VellumcrestChat>("bob", "early bird", VellumcrestChat::kMessage);
    chat.ServerNotificationChatMessage(9, "bob", line);
    EXPECT_EQ(line, nullptr) << "the controller keeps the line";
    harness.clock.SetNow(2000);
    chat.ServerNotificationUserLeftChat(9, "carol");
    // Without a window for chat 9, both events wait in the state under its id.
    ASSERT_TRUE(chat.GetStateObject().HasOrphans(9));

    // Moved on once more, so that a line stamped at creation would show 3000 and fail the checks
    // for 1000 and 2000 below.
    harness.clock.SetNow(3000);
    CChatFrame* frame = Open(9, "bob", {"alice", "bob", "carol"});
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(chat.GetStateObject().HasOrphans(9));
    // carol keeps her row although she left before the window existed; only its image says that
    // she is gone.
    EXPECT_EQ(frame->HeaderPane()->RowImage(2), kPresenceLeft);
    const QString text = frame->LogPane()->Control()->toPlainText();
    EXPECT_TRUE(text.contains("early bird"));
    EXPECT_TRUE(text.contains(QString::fromStdString("bob says (" + TimeFormat(1000) + "):")));
    EXPECT_TRUE(text.contains(QString::fromStdString("carol has left the chat (" + TimeFormat(2000) + ").")));
}

TEST_F(ChatInterfaceTest, ReceivedLinesAreShownAsTheirCheckedSenderOrDropped)
{
    users["bob"] = {};
    users["carol"] = {};
    ASSERT_TRUE(StartChat());
    CChatFrame* frame = Open(4, "alice", {"alice", "bob", "carol"});
    ASSERT_NE(frame, nullptr);
    const auto lines = [frame] { return frame->LogPane()->Control()->toPlainText(); };
    const QString before = lines();

    // The line names carol as its sender, but the event came from bob. The two must agree,
    // otherwise the line is dropped.
    std::unique_ptr<vellumcrest_serialized_object> claims_carol =
        std::make_unique<VellumcrestChat>("carol", "I am carol", VellumcrestChat::kMessage);
    chat.ServerNotificationChatMessage(4, "bob", claims_carol);
    // An object of another class, to show that the type is checked before anything is displayed.
    std::unique_ptr<vellumcrest_serialized_object> not_a_line =
        std::make_unique<vellumcrest_object_share_list>();
    chat.ServerNotificationChatMessage(4, "bob", not_a_line);
    // mallory is not in this chat, so the departure must neither write a line nor change the three
    // participants.
    chat.ServerNotificationUserLeftChat(4, "mallory");
    EXPECT_EQ(lines(), before) << "nothing shown";
    EXPECT_EQ(frame->Info().Participants.size(), 3);

    // The same calls with matching data do take effect, which shows that the silence above came
    // from the checks and not from a window that shows nothing.
    std::unique_ptr<vellumcrest_serialized_object> real =
        std::make_unique<VellumcrestChat>("bob", "hello", VellumcrestChat::kMessage);
    chat.ServerNotificationChatMessage(4, "bob", real);
    EXPECT_TRUE(lines().contains("hello"));
    chat.ServerNotificationUserLeftChat(4, "bob");
    EXPECT_EQ(frame->Info().Participants, (QStringList{"alice", "carol"}));
}

// Saving can go three ways. A log that is made leaves nothing pending; after a failure the user's
// Yes keeps one record for the next session, and No drops it. The leave request is queued in every
// case.
TEST(ChatInterface, ClosingOnlineQueuesTheLeaveAndSavesOrKeepsTheLog)
{
    const struct
    {
        const char* name;
        bool save;
        std::deque<bool> log_answers;
        std::vector<PromptAnswer> prompts;
        int logs_made;
        int pending;
    } cases[] = {
        {"without saving", false, {}, {}, 0, 0},
        {"saved", true, {true}, {}, 1, 0},
        {"failed, try again next time", true, {false}, {PromptAnswer::Yes}, 1, 1},
        {"failed, given up", true, {false}, {PromptAnswer::No}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatInterfaceFixture f;
        f.users["bob"] = {};
        ASSERT_TRUE(f.StartChat());
        CChatFrame* frame = f.Open(6, "alice", {"alice", "bob"});
        ASSERT_NE(frame, nullptr);
        // Read now because the window is closed before the queued request is compared with it.
        const std::uint32_t owner = frame->Info().OwnerId;
        f.log_documents.answers = c.log_answers;
        for (const PromptAnswer answer : c.prompts)
            f.harness.prompter.Answer(answer);
        // The chat is ended before it is closed; the saved log is later expected to contain an end
        // time.
        frame->EndChat();
        f.chat.CloseChat(*frame, c.save);
        ASSERT_EQ(f.QueuedTypes(), Types{25});
        EXPECT_EQ(f.Queued(0).owner_id, owner);
        EXPECT_EQ(f.Queued(0).chat_id, 6);
        EXPECT_EQ(f.chat.FindFrame(6), nullptr);
        // This counts attempts, so a failed log gives 1 here as well. The line below tells the
        // outcomes apart by the records still pending.
        EXPECT_EQ(static_cast<int>(f.log_documents.logs.size()), c.logs_made);
        EXPECT_EQ(f.chat.GetStateObject().GetChatStateInfoCount(), c.pending);
        if (!f.log_documents.logs.empty()) {
            EXPECT_EQ(f.log_documents.logs[0].creator, "alice");
            EXPECT_EQ(f.log_documents.logs[0].participants, (std::vector<std::string>{"alice", "bob"}));
            EXPECT_NE(f.log_documents.logs[0].log_text.find("End time: "), std::string::npos);
        }
        for (const AskedPrompt& asked : f.harness.prompter.asked())
            EXPECT_EQ(asked.text,
                      "Failed to create chat log document.\n\nDo you wish to re-attempt this at the "
                      "beginning of the next session?");
    }
}

TEST_F(ChatInterfaceTest, RetryingThreeLogsStopsAtTheFirstKeptOneAndStores)
{
    ASSERT_TRUE(StartChat());
    // The start times serve as labels, so the checks below can tell which record was tried and
    // which was kept.
    for (const std::int64_t start : {100, 200, 300}) {
        ChatStateInfo record;
        record.TrustLevel = kTrustFull;
        record.StartTime = start;
        record.EndTime = start + 1;
        chat.GetStateObject().AddChatStateInfo(record);
    }
    // Records are taken from the end: 300 succeeds and is removed, 200 fails and is kept by the
    // Yes, and that ends the run. 100 is not tried, which is why there are two attempts and two
    // records left.
    log_documents.answers = {true, false};
    harness.prompter.Answer(PromptAnswer::Yes);
    const std::size_t stores = stored.size();
    // The result is true although one log failed, since the user chose to try it again later.
    EXPECT_TRUE(chat.RetryChatLogs());
    ASSERT_EQ(log_documents.logs.size(), 2U);
    EXPECT_EQ(log_documents.logs[0].start_time, 300) << "from the last";
    EXPECT_EQ(log_documents.logs[1].start_time, 200);
    ASSERT_EQ(chat.GetStateObject().GetChatStateInfoCount(), 2);
    EXPECT_EQ(chat.GetStateObject().GetChatStateInfo(0).StartTime, 100);
    EXPECT_EQ(chat.GetStateObject().GetChatStateInfo(1).StartTime, 200);
    // One store for the whole run, not one for each log.
    ASSERT_EQ(stored.size(), stores + 1);
    EXPECT_EQ(LastStored()->GetChatStateInfoCount(), 2);
}

TEST_F(ChatInterfaceTest, AFailedStoreIsLoggedAndDoneAtTheNextOccasion)
{
    ASSERT_TRUE(StartChat());
    ChatStateInfo record;
    record.StartTime = 5;
    chat.GetStateObject().AddChatStateInfo(record);
    // Makes the first store fail and the second succeed.
    fail_stores = 1;
    chat.StoreState();
    EXPECT_TRUE(stored.empty());
    // The record must have survived the failed attempt in memory, or this store would write an
    // empty list.
    chat.StoreState();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(LastStored()->GetChatStateInfoCount(), 1);
}

TEST(ChatInterface, AStoredStateThatDoesNotReadGivesANewOneAndTheLoginGoesOn)
{
    // Two ways a load can go wrong: it reports success but delivers an object of another class, or
    // it reports failure and delivers nothing.
    const std::function<bool(std::unique_ptr<vellumcrest_serialized_object>&, OutputStream*)> loads[] = {
        [](std::unique_ptr<vellumcrest_serialized_object>& state, OutputStream*) {
            state = std::make_unique<vellumcrest_object_share_list>();
            return true;
        },
        [](std::unique_ptr<vellumcrest_serialized_object>&, OutputStream*) { return false; },
    };
    for (const auto& load : loads) {
        ChatInterfaceFixture f;
        // Replaces the fixture's own loader, and has to do so before StartChat, which is when the
        // state is loaded.
        f.harness.engine.script.load_local_state = load;
        ASSERT_TRUE(f.StartChat());
        ASSERT_TRUE(f.chat.HasStateObject());
        EXPECT_EQ(f.chat.GetStateObject().GetChatStateInfoCount(), 0);
    }
}

TEST_F(ChatInterfaceTest, DisconnectingWithOpenChatsWarnsOnlyOnlineAndNotWhileShuttingDown)
{
    users["bob"] = {};
    ASSERT_TRUE(StartChat());
    EXPECT_TRUE(chat.WarnOpenChats()) << "no chat open";
    ASSERT_NE(Open(3, "alice", {"alice", "bob"}), nullptr);
    // A single answer is scripted, for the one warning expected while online. The offline call at
    // the end should pass without asking, even though the chat is still open.
    harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(chat.WarnOpenChats());
    ASSERT_EQ(harness.prompter.asked().size(), 1U);
    EXPECT_EQ(harness.prompter.asked()[0].text, "You must close your open chats before disconnecting.");
    harness.frame.session_state = vc::shell::FrameSessionState::Offline;
    EXPECT_TRUE(chat.WarnOpenChats());
}

TEST_F(ChatInterfaceTest, NewChatIsEnabledOnlineAndNotWhileARequestIsInFlight)
{
    ASSERT_TRUE(StartChat());
    EXPECT_TRUE(chat.IsCommandEnabled(vc::shell::ChatArea::kNewChatCommand));
    harness.frame.transaction = true;
    EXPECT_FALSE(chat.IsCommandEnabled(vc::shell::ChatArea::kNewChatCommand));
    // Cleared again so that the offline state alone has to disable the command in the last check.
    harness.frame.transaction = false;
    harness.frame.session_state = vc::shell::FrameSessionState::Offline;
    EXPECT_FALSE(chat.IsCommandEnabled(vc::shell::ChatArea::kNewChatCommand));
}

TEST_F(ChatInterfaceTest, SessionEndStoresOpenChatsAndStopClosesTheirWindows)
{
    users["bob"] = {};
    ASSERT_TRUE(StartChat());
    ASSERT_NE(Open(8, "alice", {"alice", "bob"}), nullptr);
    // Stores while the window is still open, so the state has to include the running chat without
    // it being closed first.
    chat.StoreState();
    ASSERT_FALSE(stored.empty());
    const std::unique_ptr<CChatState> kept = LastStored();
    ASSERT_EQ(kept->GetChatStateInfoCount(), 1) << "the open chat is stored as a pending log";
    // The chat has not ended, yet its stored log already carries an end time, so it can become a
    // document in a later session as it stands.
    EXPECT_NE(kept->GetChatStateInfo(0).Log.str().find("End time: "), std::string::npos);
    // Stopping by hand removes the state object, so the fixture's destructor finds none and does
    // not stop the controller a second time.
    chat.Stop();
    EXPECT_FALSE(chat.HasStateObject());
    EXPECT_FALSE(chat.IsStarted());
}

} // namespace
} // namespace vc::test::chat_interface_fixture
