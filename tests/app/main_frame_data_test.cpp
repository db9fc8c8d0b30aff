// The main window's session data over the fake engine: what each state
// change does to the window, which status messages reach the status bar,
// and the office data that ends a session instead of the process.
#include "app/main_frame_data.h"
#include "support/shell/shell_harness.h"
#include "ui/shell/actions/action.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vc::app {
namespace {

struct Recorded
{
    std::vector<bool> views; // true: session view
    std::vector<QString> titles;
    std::vector<QString> connection; // state number and status
    std::vector<QString> pane;
    std::vector<QString> log;
    std::vector<bool> disconnects;
    int central_starts = 0;
    int central_stops = 0;
    std::vector<QString> user_manager_texts;
    int unread_updates = 0;
};

class MainFrameDataTest : public ::testing::Test
{
protected:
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
        hooks.show_connection = [this](shell::ConnectionDisplay state, const QString& status) {
            seen.connection.push_back(QString::number(static_cast<int>(state)) + " " + status);
        };
        hooks.show_status_pane = [this](const QString& text) { seen.pane.push_back(text); };
        hooks.log_line = [this](const QString& text, const QStringList& details) {
            seen.log.push_back(text + details.join("/"));
        };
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
        hooks.is_locked_out = [this] { return lockout_holds; };
        return hooks;
    }

    bool OpenEngine()
    {
        return harness.engine.open(0, "", 0, "", "", "127.0.0.1", 0, 30, "/data/", false, "alice", "office",
                                   ObfuscatedString("alice pass phrase")) &&
               harness.engine.start_online();
    }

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
        std::optional<QString> pane; // what pane 0 shows; none: untouched
        bool logged;
    };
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
    lockout_holds = true;
    EXPECT_TRUE(data.IsLockedOut());
    data.ShowStatusMessage("Logging in...", {});
    EXPECT_TRUE(seen.pane.empty());
    lockout_holds = false;
    EXPECT_FALSE(data.IsLockedOut());
    data.ShowStatusMessage("Logging in...", {});
    EXPECT_EQ(seen.pane, std::vector<QString>{"Logging in..."});
}

TEST_F(MainFrameDataTest, OnlineShowsTheSessionAndDisconnectedPutsEverythingBack)
{
    ASSERT_TRUE(OpenEngine());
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
    EXPECT_EQ(seen.connection.back(), "2 Logging In");

    data.RefreshUserData();
    EXPECT_TRUE(data.HasUserData());
    data.SetLoginChecksDone(true);
    data.AddDeferredAction(shell::OwnedAction(nullptr, [](Action*) {}));
    data.ResetToDisconnected();
    EXPECT_EQ(data.GetSessionState(), shell::FrameSessionState::Disconnected);
    EXPECT_FALSE(data.HasUserData());
    EXPECT_FALSE(data.IsTransactionRunning());
    EXPECT_FALSE(data.AreLoginChecksDone());
    EXPECT_TRUE(data.TakeDeferredActions().empty());
    EXPECT_EQ(seen.central_stops, 1);
    EXPECT_EQ(seen.unread_updates, 1);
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
    };
    const Case cases[] = {
        {"policy level fits", std::nullopt, "", false, false},
        {"policy under another level", 2, "", false, true},
        {"policy unreadable ends the refresh quietly", std::nullopt, "get_local_office_data", false, false},
        {"offline without timestamps", std::nullopt, "get_last_known_timestamps", true, true},
        {"offline fits", std::nullopt, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShellHarness fresh;
        StandInCentralInterface fresh_central;
        std::vector<bool> disconnects;
        MainFrameHooks hooks;
        hooks.disconnect = [&](bool after) { disconnects.push_back(after); };
        CMainFrameData frame(fresh.engine, fresh_central, fresh.prompter, hooks);
        if (c.disconnected)
            fresh.prompter.Answer(PromptAnswer::Ok);
        fresh.engine.script.local_office_security_level = c.stored_level;
        if (c.failing_call[0] != '\0')
            fresh.engine.script.failing_calls.insert(c.failing_call);
        ASSERT_TRUE(fresh.engine.open(0, "", 0, "", "", "127.0.0.1", 0, 30, "/data/", false, "alice",
                                      "office", ObfuscatedString("alice pass phrase")) &&
                    fresh.engine.start_online());
        if (c.offline)
            frame.SetOffline();
        else
            frame.RefreshUserData();
        EXPECT_EQ(disconnects, c.disconnected ? std::vector<bool>{false} : std::vector<bool>{});
        EXPECT_EQ(fresh.prompter.asked().size(), c.disconnected ? 1u : 0u);
    }
}

TEST_F(MainFrameDataTest, TheReopenedUserManagerGetsTheRefusedRecord)
{
    Action refused;
    refused.error_text = QStringLiteral("bob exists");
    data.DoUserManager(refused);
    EXPECT_EQ(seen.user_manager_texts, std::vector<QString>{QStringLiteral("bob exists")});
}

} // namespace
} // namespace vc::app
