// The main window's session data over the fake engine: what each state
// change does to the window, which status messages reach the status bar,
// the office data that ends a session instead of the process, and a session
// lost under a transaction.
#include "app/main_frame_data.h"
#include "support/shell/shell_harness.h"
#include "ui/shell/actions/action.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vc::app {
namespace {

// What the hooks of MainFrameDataTest saw, in order of arrival. A test can assign an empty value
// to start afresh, as the hooks reach it through the fixture.
struct Recorded
{
    std::vector<bool> views; // true: session view
    std::vector<QString> titles;
    std::vector<QString> connection; // state number and status
    std::vector<QString> pane;
    std::vector<QString> log;
    // The flag passed along with each request to disconnect.
    std::vector<bool> disconnects;
    int central_starts = 0;
    int central_stops = 0;
    std::vector<QString> user_manager_texts;
    int unread_updates = 0;
    int tree_focus = 0;
    int menu_default_updates = 0;
};

class MainFrameDataTest : public ::testing::Test
{
protected:
    // The hooks are made while data is being built and capture the fixture, so the members they
    // use, seen and lockout_holds, must be declared before data.
    MainFrameDataTest() : data(harness.engine, central, harness.prompter, RecordingHooks())
    {
        data.SetProfileNames("alice", "office", "/data/");
    }

    MainFrameHooks RecordingHooks()
    {
        MainFrameHooks hooks;
        hooks.show_session_view = [this](bool session) { seen.views.push_back(session); };
        hooks.set_title = [this](const QString& user, const QString& office) {
            seen.titles.push_back(user + "|" + office);
        };
        // Joins the state's number and the status with a space, so an empty status leaves a
        // trailing one, as in "0 ".
        hooks.show_connection = [this](shell::ConnectionDisplay state, const QString& status) {
            seen.connection.push_back(QString::number(static_cast<int>(state)) + " " + status);
        };
        hooks.show_status_pane = [this](const QString& text) { seen.pane.push_back(text); };
        // Text and details become one string: "Upload failed" with "disk full" is kept as "Upload
        // faileddisk full".
        hooks.log_line = [this](const QString& text, const QStringList& details) {
            seen.log.push_back(text + details.join("/"));
        };
        // Returning true reports a successful start; a false would make going offline end in a
        // disconnect.
        hooks.start_central = [this](std::uint64_t, std::uint64_t) {
            ++seen.central_starts;
            return true;
        };
        hooks.stop_central = [this] { ++seen.central_stops; };
        hooks.disconnect = [this](bool close_after) { seen.disconnects.push_back(close_after); };
        hooks.user_manager = [this](Action& refused) {
            seen.user_manager_texts.push_back(refused.error_text);
        };
        hooks.update_unread_indicator = [this] { ++seen.unread_updates; };
        hooks.focus_filter_tree = [this] { ++seen.tree_focus; };
        hooks.update_menu_defaults = [this] { ++seen.menu_default_updates; };
        // Reads the flag anew at each call, so a test can flip it without setting the hooks again.
        hooks.is_locked_out = [this] { return lockout_holds; };
        return hooks;
    }

    // Opens the engine and starts it online; if opening fails, the start is not tried and the
    // result is false.
    bool OpenEngine()
    {
        return harness.engine.open(0, "", 0, "", "", "127.0.0.1", 0, 30, "/data/", false, "alice", "office",
                                   ObfuscatedString("alice pass phrase")) &&
               harness.engine.start_online();
    }

    // The engine, the prompter and the central interface go into data, so they are declared first
    // and destroyed after it.
    test::ShellHarness harness;
    StandInCentralInterface central;
    Recorded seen;
    bool lockout_holds = false;
    CMainFrameData data;
};

TEST_F(MainFrameDataTest, StatusMessagesGoToTheLogAndWhileLockedOutOnlyTheLockoutTextReachesThePane)
{
    struct Case
    {
        bool locked_out;
        QString text;
        QStringList details;
        // An empty optional means that the hook must not be called at all, which differs from a
        // call with empty text.
        std::optional<QString> pane; // what pane 0 shows; none: untouched
        bool logged;
    };
    // The third and fourth cases are opposites: details without text are logged and leave the pane
    // alone, while an entirely empty message clears the pane and is not logged. The locked cases
    // show that the log still gets the messages the pane does not.
    const Case cases[] = {
        {false, "Logging in...", {}, QString("Logging in..."), true},
        {false, "Upload failed", {"disk full"}, QString("Upload failed"), true},
        {false, "", {"only details"}, std::nullopt, true},
        {false, "", {}, QString(""), false},
        {true, "Logging in...", {}, std::nullopt, true},
        {true, "Lockout password incorrect", {}, QString("Lockout password incorrect"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + (c.locked_out ? " locked" : ""));
        // The cases share one data object, so the record is emptied before each.
        seen = {};
        data.SetLockedOut(c.locked_out);
        data.ShowStatusMessage(c.text, c.details);
        if (c.pane)
            EXPECT_EQ(seen.pane, std::vector<QString>{*c.pane});
        else
            EXPECT_TRUE(seen.pane.empty());
        EXPECT_EQ(seen.log.size(), c.logged ? 1u : 0u);
    }
}

TEST_F(MainFrameDataTest, TheIdleLockoutHoldingTheSessionCountsAsLockedOut)
{
    // A second way to be locked out: SetLockedOut is not called in this test, so the answer comes
    // from the hook alone.
    lockout_holds = true;
    EXPECT_TRUE(data.IsLockedOut());
    data.ShowStatusMessage("Logging in...", {});
    EXPECT_TRUE(seen.pane.empty());
    lockout_holds = false;
    EXPECT_FALSE(data.IsLockedOut());
    data.ShowStatusMessage("Logging in...", {});
    // Exactly one entry: the message suppressed during the lockout is not shown later.
    EXPECT_EQ(seen.pane, std::vector<QString>{"Logging in..."});
}

TEST_F(MainFrameDataTest, OnlineShowsTheSessionAndDisconnectedPutsEverythingBack)
{
    ASSERT_TRUE(OpenEngine());
    // Begun before the session is online and never ended by EndTransaction, so the idle network
    // after SetOnline and the finished transaction after the reset are both the work of those
    // calls.
    data.BeginTransaction("Connecting...");
    EXPECT_TRUE(data.IsTransactionRunning());
    EXPECT_TRUE(data.IsNetworkBusy());
    data.SetOnline();
    EXPECT_EQ(data.GetSessionState(), shell::FrameSessionState::Online);
    EXPECT_TRUE(data.IsOnline(true));
    EXPECT_FALSE(data.IsNetworkBusy());
    EXPECT_EQ(data.GetUserStatus(), "Logging In");
    EXPECT_EQ(seen.views, std::vector<bool>{true});
    EXPECT_EQ(seen.titles.back(), "alice|office");
    // The 2 is the number of the display state, written by the recording hook.
    EXPECT_EQ(seen.connection.back(), "2 Logging In");
    EXPECT_EQ(seen.tree_focus, 1);

    data.RefreshUserData();
    EXPECT_TRUE(data.HasUserData());
    EXPECT_EQ(seen.menu_default_updates, 1);
    data.SetLoginChecksDone(true);
    // A null action is enough, since only its presence in the list counts. The deleter does
    // nothing, and a null pointer would not reach it anyway.
    data.AddDeferredAction(shell::OwnedAction(nullptr, [](Action*) {}));
    // Everything set up above, from the user data and login checks to the deferred action, must be
    // undone by this one call.
    data.ResetToDisconnected();
    EXPECT_EQ(data.GetSessionState(), shell::FrameSessionState::Disconnected);
    EXPECT_FALSE(data.HasUserData());
    EXPECT_FALSE(data.IsTransactionRunning());
    EXPECT_FALSE(data.AreLoginChecksDone());
    EXPECT_TRUE(data.TakeDeferredActions().empty());
    EXPECT_EQ(seen.central_stops, 1);
    EXPECT_EQ(seen.unread_updates, 1);
    // Both names are empty, so only the separator of the recording hook is left.
    EXPECT_EQ(seen.titles.back(), "|");
    EXPECT_EQ(seen.connection.back(), "0 ");
    EXPECT_EQ(seen.views.back(), false);
}

TEST_F(MainFrameDataTest, OfficeDataThatDoesNotFitEndsTheSessionWithAMessage)
{
    struct Case
    {
        const char* name;
        std::optional<std::int32_t> stored_level; // the policy itself carries -1
        const char* failing_call;
        bool offline;
        bool disconnected;
        // What the message tells besides the end of the session.
        const char* told;
    };
    // The online cases go through RefreshUserData and the offline ones through SetOffline. A level
    // of 2 clashes with the -1 in the policy itself and ends the session; with no stored level
    // there is nothing to clash with.
    const Case cases[] = {
        {"policy level fits", std::nullopt, "", false, false, ""},
        {"policy under another level", 2, "", false, true, "stored under level 2"},
        {"policy unreadable ends the session with the reason", std::nullopt, "get_local_office_data", false,
         true, "the office's security policy cannot be read: the stored security policy does not read"},
        {"offline without timestamps", std::nullopt, "get_last_known_timestamps", true, true, ""},
        {"offline without its stored policy", std::nullopt, "get_local_office_data", true, true, ""},
        {"offline under another level: told once", 2, "", true, true, ""},
        {"offline fits", std::nullopt, "", true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShellHarness fresh;
        StandInCentralInterface fresh_central;
        std::vector<bool> disconnects;
        MainFrameHooks hooks;
        // The only hook set here. The others stay empty, and calling an empty std::function
        // throws, so these paths must cope with missing hooks.
        hooks.disconnect = [&](bool after) { disconnects.push_back(after); };
        CMainFrameData frame(fresh.engine, fresh_central, fresh.prompter, hooks);
        // An answer is queued only where a message is expected.
        if (c.disconnected)
            fresh.prompter.Answer(PromptAnswer::Ok);
        // The script is prepared before the engine opens and the data is read.
        fresh.engine.script.local_office_security_level = c.stored_level;
        if (c.failing_call[0] != '\0')
            fresh.engine.script.failing_calls.insert(c.failing_call);
        ASSERT_TRUE(fresh.engine.open(0, "", 0, "", "", "127.0.0.1", 0, 30, "/data/", false, "alice",
                                      "office", ObfuscatedString("alice pass phrase")) &&
                    fresh.engine.start_online());
        // The engine itself was started online in all cases; this flag only chooses which entry
        // point reads the office data.
        if (c.offline)
            frame.SetOffline();
        else
            frame.RefreshUserData();
        // Compares the whole list, so a second disconnect or one asking to close afterwards would
        // fail too.
        EXPECT_EQ(disconnects, c.disconnected ? std::vector<bool>{false} : std::vector<bool>{});
        // One message per ended session, also where the offline path could run into the mismatch
        // more than once.
        EXPECT_EQ(fresh.prompter.asked().size(), c.disconnected ? 1u : 0u);
        // The size check keeps the access to the first message valid when the expectation above
        // has already failed.
        if (c.told[0] != '\0' && !fresh.prompter.asked().empty()) {
            EXPECT_TRUE(fresh.prompter.asked()[0].text.contains(QString::fromUtf8(c.told)))
                << fresh.prompter.asked()[0].text.toStdString();
        }
    }
}

TEST_F(MainFrameDataTest, WorkingOfflineStartsTheSessionInOrderAndEndsWithTheLoginWarning)
{
    struct Case
    {
        const char* name;
        bool start_succeeds;
        std::vector<std::string> steps;
    };
    // The list fixes the order: the central interface starts first and the login warning comes
    // last. After a refused start nothing but the disconnect may follow, so no views are enabled
    // for a session that is about to end.
    const Case cases[] = {
        {"started",
         true,
         {"start", "flush dialog", "enable views", "clear requests", "title alice|office", "offline",
          "focus tree", "warning 17"}},
        {"refused start disconnects", false, {"start", "disconnect"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShellHarness fresh;
        StandInCentralInterface fresh_central;
        std::vector<std::string> steps;
        MainFrameHooks hooks;
        hooks.start_central = [&](std::uint64_t, std::uint64_t) {
            steps.push_back("start");
            return c.start_succeeds;
        };
        hooks.make_flush_dialog = [&] { steps.push_back("flush dialog"); };
        hooks.enable_views = [&] { steps.push_back("enable views"); };
        hooks.clear_requests = [&] { steps.push_back("clear requests"); };
        hooks.set_title = [&](const QString& user, const QString& office) {
            steps.push_back(("title " + user + "|" + office).toStdString());
        };
        hooks.show_connection = [&](shell::ConnectionDisplay state, const QString&) {
            // Other display states are left out, so the list holds only the change that matters
            // here.
            if (state == shell::ConnectionDisplay::Offline)
                steps.push_back("offline");
        };
        hooks.focus_filter_tree = [&] { steps.push_back("focus tree"); };
        hooks.show_warning = [&](int kind) { steps.push_back("warning " + std::to_string(kind)); };
        hooks.disconnect = [&](bool) { steps.push_back("disconnect"); };
        CMainFrameData frame(fresh.engine, fresh_central, fresh.prompter, hooks);
        frame.SetProfileNames("alice", "office", "/data/");
        // Opened with an empty address and started offline, unlike the other tests of this file.
        ASSERT_TRUE(fresh.engine.open(0, "", 0, "", "", "", 0, 30, "/data/", false, "alice", "office",
                                      ObfuscatedString("alice pass phrase")) &&
                    fresh.engine.start_offline());
        frame.SetOffline();
        EXPECT_EQ(steps, c.steps);
        // Holds for the refused start as well: the disconnect hook here only records the request,
        // and SetOffline does not reset the state itself.
        EXPECT_EQ(frame.GetSessionState(), shell::FrameSessionState::Offline);
        EXPECT_TRUE(frame.HasUserData());
    }
}

// A transaction that ends after the engine's session went away without the
// user asking for it finds the session lost.
TEST_F(MainFrameDataTest, ATransactionEndingWithoutItsSessionReturnsToDisconnected)
{
    struct Case
    {
        const char* name;
        bool session_gone;
        bool disconnect_requested;
        bool connecting;
        bool reset;
    };
    // One case alone resets: the engine's session is gone, the user did not ask for it, and no
    // connection is being made. Each of the others changes one of these conditions.
    const Case cases[] = {
        {"session still there", false, false, false, false},
        {"session lost", true, false, false, true},
        {"the user's own disconnect", true, true, false, false},
        {"still connecting", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShellHarness fresh;
        StandInCentralInterface fresh_central;
        int stops = 0;
        MainFrameHooks hooks;
        hooks.stop_central = [&] { ++stops; };
        hooks.disconnect_requested = [&] { return c.disconnect_requested; };
        CMainFrameData frame(fresh.engine, fresh_central, fresh.prompter, hooks);
        ASSERT_TRUE(fresh.engine.open(0, "", 0, "", "", "127.0.0.1", 0, 30, "/data/", false, "alice",
                                      "office", ObfuscatedString("alice pass phrase")) &&
                    fresh.engine.start_online());
        // While connecting, no session has been reached yet, so the online steps are skipped and a
        // missing engine session is no loss.
        if (c.connecting) {
            frame.SetSessionState(shell::FrameSessionState::Connecting);
        } else {
            frame.SetOnline();
            frame.RefreshUserData();
        }
        frame.BeginTransaction("Transaction in progress...");
        // Falls between the start and the end of the transaction, so it is EndTransaction that has
        // to notice the loss.
        if (c.session_gone)
            fresh.engine.EndOnlineSession(false, false);
        frame.EndTransaction(QString());
        EXPECT_FALSE(frame.IsTransactionRunning());
        // Compares two truth values, so the cases without a reset also fail if the state turns to
        // Disconnected.
        EXPECT_EQ(frame.GetSessionState() == shell::FrameSessionState::Disconnected, c.reset);
        // The central interface is stopped once by a reset and is left alone otherwise.
        EXPECT_EQ(stops, c.reset ? 1 : 0);
    }
}

TEST_F(MainFrameDataTest, TheReopenedUserManagerGetsTheRefusedRecord)
{
    Action refused;
    refused.error_text = QStringLiteral("bob exists");
    // The record goes to the user_manager hook within this call, so a local object is enough and
    // its error text arrives unchanged.
    data.DoUserManager(refused);
    EXPECT_EQ(seen.user_manager_texts, std::vector<QString>{QStringLiteral("bob exists")});
}

} // namespace
} // namespace vc::app
