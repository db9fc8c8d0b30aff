// Disconnecting and closing: the warnings before a queued disconnect, the
// Disconnect command's transaction question, closing the window in each
// state, the desktop session's end and the stored window placement; the
// program's end is announced only once a close or the desktop's end goes
// ahead.
#include "frame_fixture.h"
#include "ui/components/profile/profile.h"

#include <functional>

namespace vc::test {
namespace {

using vc::shell::FrameSessionState;

// Also the parent of the tool bar state, which is read back from the "/Control Bars" section below
// it.
const QString kSection = QStringLiteral("Main Window Settings");
const QString kPosition = QStringLiteral("Main Window Position");

// The queued disconnect steps as "type/close-after".
std::vector<std::string> DisconnectSteps(const vc::shell::ActionPump& pump)
{
    // Read in queue order without removing anything. A record of type 31 with close_after set
    // becomes "31/close", without it "31".
    std::vector<std::string> out;
    for (std::size_t i = 0; i < pump.Queue().Count(); ++i) {
        const Action& a = pump.Queue().At(i);
        out.push_back(std::to_string(a.type) + (a.close_after ? "/close" : ""));
    }
    return out;
}

// A false result here means "not now": the call has queued the sending of the options and, behind
// it, a fresh run of the disconnect.
TEST(FrameDisconnect, ChangedOptionsAreSentBeforeTheDisconnectRunsAgain)
{
    FrameFixture f;
    f.LogIn();
    // Empties the queue after the login, so that the steps compared below come from the disconnect
    // alone. Other tests here do the same.
    f.pump().Queue().RemoveAll();
    f.harness.frame.options.SetChanged(true);
    EXPECT_FALSE(f.session.DisconnectWithWarnings(true));
    // The true passed in travels on as the close flag of 31 and 32. The record of type 2 in front
    // of them does not carry it.
    EXPECT_EQ(DisconnectSteps(f.pump()), (std::vector<std::string>{"2", "31/close", "32/close"}));
    const auto& queue = f.pump().Queue();
    // All three records share one owner id, which ties them together as one sequence.
    EXPECT_EQ(queue.At(0).owner_id, queue.At(1).owner_id);
    EXPECT_EQ(queue.At(1).owner_id, queue.At(2).owner_id);
    // The mark is cleared when the record is queued. Left set, the second run would find changed
    // options again and queue once more instead of disconnecting.
    EXPECT_FALSE(f.harness.frame.options.IsChanged());
}

// Two kinds of obstacle are covered. Open working copies and a running transfer ask the user, and
// Yes lets the disconnect run; documents or chats that object stop it without a question from this
// prompter.
TEST(FrameDisconnect, WarningsDecideWhetherTheDisconnectMayRun)
{
    struct Case
    {
        const char* name;
        bool files_free;
        bool network_busy;
        std::vector<PromptAnswer> answers;
        bool documents_agree;
        bool chats_closed;
        bool result;
    };
    const Case cases[] = {
        {"nothing to warn about", true, false, {}, true, true, true},
        {"working copy open, stay", false, false, {PromptAnswer::No}, true, true, false},
        {"working copy open, go", false, false, {PromptAnswer::Yes}, true, true, true},
        {"transfer running, stay", true, true, {PromptAnswer::No}, true, true, false},
        {"transfer running, go", true, true, {PromptAnswer::Yes}, true, true, true},
        {"documents still locked", true, false, {}, false, true, false},
        {"chat open", true, false, {}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        f.LogIn();
        f.local_files_free = c.files_free;
        f.harness.frame.network_busy = c.network_busy;
        // The fakes look up their scripted result by method name, so the key has to match the name
        // of the call.
        f.documents.answers["CanDisconnect"] = c.documents_agree;
        f.chat.answers["WarnOpenChats"] = c.chats_closed;
        for (const PromptAnswer answer : c.answers)
            f.harness.prompter.Answer(answer);
        EXPECT_EQ(f.session.DisconnectWithWarnings(false), c.result);
        // Checks the caption of whatever was asked; in rows without a question the loop has
        // nothing to visit.
        for (const AskedPrompt& prompt : f.harness.prompter.asked())
            EXPECT_EQ(prompt.caption, "Vellumcrest - Disconnect Warning");
    }
}

// The idle command leaves the work to the queue, while Yes during a transaction stops the engine
// at once and bypasses the queue. No must leave both untouched.
TEST(FrameDisconnect, TheCommandQueuesWhenIdleAndAsksDuringATransaction)
{
    struct Case
    {
        const char* name;
        bool network_busy;
        // Used in the busy rows only; the idle row asks nothing, so its value is a filler.
        PromptAnswer answer;
        bool queued;
        bool stopped_now;
    };
    const Case cases[] = {
        {"idle", false, PromptAnswer::Ok, true, false},
        {"busy, Yes", true, PromptAnswer::Yes, false, true},
        {"busy, No", true, PromptAnswer::No, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        f.LogIn();
        f.pump().Queue().RemoveAll();
        f.harness.frame.network_busy = c.network_busy;
        if (c.network_busy)
            f.harness.prompter.Answer(c.answer);
        // Forgets the calls of connecting and logging in, so the check for "stop_online" sees the
        // command alone.
        f.harness.engine.ClearCalls();
        f.session.OnDisconnectCommand();
        EXPECT_EQ(!DisconnectSteps(f.pump()).empty(), c.queued);
        if (c.queued) {
            EXPECT_EQ(DisconnectSteps(f.pump()), (std::vector<std::string>{"31", "32"}));
        }
        EXPECT_EQ(f.harness.engine.Called("stop_online"), c.stopped_now);
        EXPECT_EQ(f.session.DisconnectRequested(), c.stopped_now);
    }
}

// Offline there is no server to wait for: the stop, the new state and any close are complete when
// Disconnect returns.
TEST(FrameDisconnect, DisconnectingOfflineStopsAtOnceAndClosesWhenAsked)
{
    for (const bool close_after : {false, true}) {
        SCOPED_TRACE(close_after);
        FrameFixture f;
        ASSERT_TRUE(f.harness.StartOffline());
        f.session.Disconnect(close_after);
        EXPECT_TRUE(f.harness.engine.Called("stop_offline"));
        EXPECT_EQ(f.harness.frame.session_state, FrameSessionState::Disconnected);
        EXPECT_EQ(f.window.closes_posted, close_after ? 1 : 0);
        // When a close follows, "Disconnecting..." stays as the last message, because the window
        // is about to go; otherwise "Disconnected" replaces it.
        EXPECT_EQ(f.harness.frame.status_messages.back(), close_after ? "Disconnecting..." : "Disconnected");
    }
}

// Follows one close through its stages. The first OnClose refuses and queues, the disconnect
// remembers the close, the engine's end code posts it, and the second OnClose lets the window go.
TEST(FrameDisconnect, ClosingOnlineWaitsForTheEngineToReportTheEnd)
{
    FrameFixture f;
    f.LogIn();
    f.pump().Queue().RemoveAll();
    EXPECT_FALSE(f.session.OnClose());
    EXPECT_EQ(DisconnectSteps(f.pump()), (std::vector<std::string>{"31/close", "32/close"}));
    EXPECT_EQ(f.window.closes_posted, 0);
    // What the two queued steps do when the pump reaches them.
    ASSERT_TRUE(f.session.DisconnectWithWarnings(true));
    f.session.Disconnect(true);
    // The disconnect has been asked for but the engine has not reported its end, so posting the
    // close now would be too early.
    EXPECT_EQ(f.window.closes_posted, 0);
    f.harness.engine.EndOnlineSession(false, false);
    // The engine's end above is not enough by itself; the session acts on it when the window hands
    // over the code, as this line does.
    f.Code(3, 0);
    EXPECT_EQ(f.window.closes_posted, 1);
    EXPECT_TRUE(f.session.OnClose());
}

// False from the first OnClose does not mean the window stays: the session tidies up, posts a
// close of its own and accepts that one.
TEST(FrameDisconnect, ClosingWhileDisconnectedClosesAtOnceKeepingAMinimisedPosition)
{
    for (const bool minimized : {false, true}) {
        SCOPED_TRACE(minimized);
        FrameFixture f;
        // A placement from an earlier run, with values unlike the fake window's, so that keeping
        // it and overwriting it can be told apart.
        Profile().WriteProfileString(kSection, kPosition, QStringLiteral("1 2 3 4 1"));
        f.window.minimized = minimized;
        EXPECT_FALSE(f.session.OnClose());
        EXPECT_EQ(f.window.closes_posted, 1);
        EXPECT_TRUE(f.window.Called("ClearClipboard"));
        // The stored order is top, left, bottom, right, show command. QRect counts its last pixel
        // as inside, so 10 + 640 - 1 = 649 is the right edge and 20 + 480 - 1 = 499 the bottom. A
        // minimised window leaves the earlier text as it was.
        EXPECT_EQ(Profile().GetProfileString(kSection, kPosition, QString()),
                  minimized ? QStringLiteral("1 2 3 4 1") : QStringLiteral("20 10 499 649 1"));
        // The bar state is saved in both rows; being minimised affects the position alone.
        EXPECT_EQ(Profile().GetProfileBinary(kSection + "/Control Bars", "State"), QByteArray("bars"));
        // The posted close goes through.
        EXPECT_TRUE(f.session.OnClose());
    }
}

// Yes stops the engine at once and lets the desktop end. No holds the desktop's end back and
// queues the orderly steps, with the window's close behind them.
TEST(FrameDisconnect, TheEndOfTheDesktopSessionAsksFirst)
{
    struct Case
    {
        const char* name;
        bool session;
        PromptAnswer answer;
        bool may_end;
        std::vector<std::string> queued;
    };
    const Case cases[] = {
        {"no session", false, PromptAnswer::Ok, true, {}},
        {"Yes: disconnect now", true, PromptAnswer::Yes, true, {}},
        {"No: an orderly disconnect", true, PromptAnswer::No, false, {"31/close", "32/close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        if (c.session) {
            f.LogIn();
            f.pump().Queue().RemoveAll();
            f.harness.prompter.Answer(c.answer);
        }
        // PumpMessages counts from the fixture's start, so the login's messages are in it already
        // and only growth beyond this number belongs to the call below.
        const std::size_t pumps_before = f.PumpMessages();
        EXPECT_EQ(f.session.OnQueryEndSession(), c.may_end);
        EXPECT_EQ(DisconnectSteps(f.pump()), c.queued);
        // Queued steps need a message to wake the pump; when nothing was queued, none may be
        // posted.
        EXPECT_EQ(f.PumpMessages() > pumps_before, !c.queued.empty());
        if (c.answer == PromptAnswer::Yes) {
            EXPECT_TRUE(f.harness.engine.Called("stop_online"));
            EXPECT_TRUE(f.session.CloseAfterDisconnect());
        }
    }
}

TEST(FrameDisconnect, BeforeTheLoginCompletesThereIsNoQueueSoTheDisconnectRunsAtOnce)
{
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close);
        FrameFixture f;
        f.ConnectOnline();
        // Were this still true, the busy question would come up instead, and no answer is queued
        // for it.
        f.harness.frame.network_busy = false; // idle between two login stages
        if (close)
            EXPECT_FALSE(f.session.OnClose());
        else
            f.session.OnDisconnectCommand();
        EXPECT_TRUE(f.harness.engine.Called("stop_online"));
        // The stop is the same for both commands; this flag alone records that the window has to
        // close once the engine reports the end.
        EXPECT_EQ(f.session.CloseAfterDisconnect(), close);
        EXPECT_EQ(f.pump().Queue().Count(), 0u);
    }
}

// False with nothing queued and no close posted is a plain refusal, unlike the false that starts a
// disconnect or comes with a posted close.
TEST(FrameDisconnect, ClosingIsRefusedWhileLockedOut)
{
    FrameFixture f;
    f.LogIn();
    f.pump().Queue().RemoveAll();
    f.harness.frame.locked_out = true;
    EXPECT_FALSE(f.session.OnClose());
    EXPECT_TRUE(DisconnectSteps(f.pump()).empty());
    EXPECT_EQ(f.window.closes_posted, 0);
}

TEST(FrameDisconnect, TheProgramsEndIsAnnouncedOnlyOnceTheCloseOrTheDesktopsEndGoesAhead)
{
    struct Case
    {
        const char* name;
        bool session;
        // Runs after the handler is set and the login's queue is cleared, so the count covers this
        // action alone.
        std::function<void(FrameFixture&)> act;
        bool goes_ahead;
    };
    // Builds an action for one row. The inner lambda copies the answer, because it runs long after
    // this call and its parameter are gone.
    const auto close_busy = [](PromptAnswer answer) {
        return [answer](FrameFixture& f) {
            f.harness.frame.network_busy = true;
            f.harness.prompter.Answer(answer);
            f.session.OnClose();
        };
    };
    const auto end_desktop = [](PromptAnswer answer) {
        return [answer](FrameFixture& f) {
            f.harness.prompter.Answer(answer);
            f.session.OnQueryEndSession();
        };
    };
    const Case cases[] = {
        {"close without a session", false, [](FrameFixture& f) { f.session.OnClose(); }, true},
        {"close while locked out", true,
         [](FrameFixture& f) {
             f.harness.frame.locked_out = true;
             f.session.OnClose();
         },
         false},
        {"close during a transaction, No", true, close_busy(PromptAnswer::No), false},
        {"close during a transaction, Yes", true, close_busy(PromptAnswer::Yes), true},
        {"close when idle: only queued", true, [](FrameFixture& f) { f.session.OnClose(); }, false},
        {"close when idle: the queued disconnect runs", true,
         [](FrameFixture& f) {
             // Closing when idle just queues, as the row above shows; the direct Disconnect stands
             // for the pump reaching the queued step, and that is where the end is announced.
             f.session.OnClose();
             f.session.Disconnect(true);
         },
         true},
        {"the Disconnect command", true, [](FrameFixture& f) { f.session.Disconnect(false); }, false},
        {"desktop end without a session", false, [](FrameFixture& f) { f.session.OnQueryEndSession(); },
         true},
        {"desktop end, Yes", true, end_desktop(PromptAnswer::Yes), true},
        {"desktop end, No", true, end_desktop(PromptAnswer::No), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        if (c.session) {
            f.LogIn();
            f.pump().Queue().RemoveAll();
        }
        int ends = 0;
        f.session.SetEndGoesAheadHandler([&ends] { ++ends; });
        c.act(f);
        // Asks whether the end was announced, not how many times.
        EXPECT_EQ(ends > 0, c.goes_ahead);
    }
}

} // namespace
} // namespace vc::test
