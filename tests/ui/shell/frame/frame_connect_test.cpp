// The Connect command: every way a connect attempt ends, and that the pass
// phrase leaves the profile on each of them.
#include "frame_fixture.h"

namespace vc::test {
namespace {

using vc::shell::FrameSessionState;

// Each row scripts one attempt from dialog to outcome on a fresh fixture. The fake dialog types a
// pass phrase whatever it answers, so an empty password afterwards means the session wiped it, not
// that none was entered.
TEST(FrameConnect, EveryEndOfAnAttemptLeavesThePassphraseWiped)
{
    struct Case
    {
        const char* name;
        std::deque<int> answers;
        bool offline;
        bool log_file_opens;
        bool open_succeeds;
        // Chooses between the two refusals of an open: true expects the text about another
        // instance, false a text that carries the reason.
        bool held_elsewhere;
        // Drives both ways of starting. It is copied to the online start and to the offline pass
        // phrase match, and the row's offline flag decides which one counts.
        bool start_succeeds;
        std::vector<QString> boxes;
        FrameSessionState state;
        // Whether ResetToDisconnected ran. The state alone cannot tell: "cancelled" and "killed"
        // both end Disconnected after one dialog, and differ only here.
        bool reset;
        // Two in the row where a wrong offline pass phrase brings the dialog back. A refused
        // online start ends the attempt after one dialog.
        int dialogs_shown;
    };
    const QString locked = "Database is locked by another instance of Vellumcrest.";
    const Case cases[] = {
        {"cancelled",
         {kIdCancel},
         false,
         true,
         true,
         false,
         true,
         {},
         FrameSessionState::Disconnected,
         true,
         1},
        {"killed",
         {kKilledResult},
         false,
         true,
         true,
         false,
         true,
         {},
         FrameSessionState::Disconnected,
         false,
         1},
        {"log file refused",
         {kIdOk},
         false,
         false,
         true,
         false,
         true,
         {"Failed to open log file."},
         FrameSessionState::Disconnected,
         false,
         1},
        {"open refused, locked",
         {kIdOk},
         false,
         true,
         false,
         true,
         true,
         {locked},
         FrameSessionState::Disconnected,
         false,
         1},
        {"open refused, other reason",
         {kIdOk},
         false,
         true,
         false,
         false,
         true,
         {"Unable to open the local database:\n\ncannot read the data file"},
         FrameSessionState::Disconnected,
         false,
         1},
        {"offline refused, asked again",
         {kIdOk, kIdCancel},
         true,
         true,
         true,
         false,
         false,
         {"Authentication failed."},
         FrameSessionState::Disconnected,
         true,
         2},
        {"offline started", {kIdOk}, true, true, true, false, true, {}, FrameSessionState::Offline, false, 1},
        {"online refused",
         {kIdOk},
         false,
         true,
         true,
         false,
         false,
         {"Unable to connect to Vellumcrest server."},
         FrameSessionState::Disconnected,
         true,
         1},
        {"online started",
         {kIdOk},
         false,
         true,
         true,
         false,
         true,
         {},
         FrameSessionState::Connecting,
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        // The fake takes one answer off the front for each dialog, so {kIdOk, kIdCancel} means OK
        // first and Cancel when asked again. A leftover answer shows that an expected dialog did
        // not come.
        f.dialogs.connect_answers = c.answers;
        f.dialogs.work_offline = c.offline;
        f.log_file_opens = c.log_file_opens;
        f.harness.engine.script.open_succeeds = c.open_succeeds;
        f.harness.engine.script.open_held_elsewhere = c.held_elsewhere;
        f.harness.engine.script.start_online_succeeds = c.start_succeeds;
        f.harness.engine.script.offline_passphrase_matches = c.start_succeeds;
        // The answers must be queued beforehand, one per expected box, because the single command
        // call below runs through the boxes and any second dialog before it returns.
        for (std::size_t i = 0; i < c.boxes.size(); ++i)
            f.harness.prompter.Answer(PromptAnswer::Ok);

        f.session.OnConnectCommand();

        EXPECT_TRUE(f.profile.password.IsEmpty());
        // Compares texts, order and number together, so an additional box fails the row just as a
        // missing one does.
        EXPECT_EQ(f.PromptTexts(), c.boxes);
        EXPECT_EQ(f.harness.frame.session_state, c.state);
        EXPECT_EQ(f.harness.frame.Called("ResetToDisconnected"), c.reset);
        EXPECT_EQ(f.dialogs.connect_dialogs_shown, c.dialogs_shown);
        // Every dialog shown was answered; the wait cursor is gone.
        EXPECT_TRUE(f.dialogs.connect_answers.empty());
        // Depth zero means that waits begun and ended balance, also on the rows that leave the
        // attempt early.
        EXPECT_EQ(f.harness.waits.depth, 0);
    }
}

// A profile that reaches Connect with a value the transport cannot use (the
// dialog refuses them; this is the guard behind it) is not connected to a
// value cast into another one.
TEST(FrameConnect, AProfileWithAnUnusableValueIsNotConnected)
{
    // A row spoils one setting of the fixture's otherwise usable profile, so the setting named in
    // the box must be the one that stopped the attempt.
    struct Case
    {
        std::function<void(vc::shell::connection_parameters&)> spoil;
        QString setting;
    };
    // 70000 is above 65535, the largest port. Cut to 16 bits it would become 70000 - 65536 = 4464,
    // a valid port nobody asked for; in the same way -1 would become 65535.
    const Case cases[] = {
        {[](auto& p) { p.server_port = "70000"; }, "server port"},
        {[](auto& p) { p.server_port = "abc"; }, "server port"},
        {[](auto& p) { p.keep_alive_timeout = "0"; }, "keep alive timeout"},
        {[](auto& p) { p.keep_alive_timeout = "-1"; }, "keep alive timeout"},
        {[](auto& p) { p.intranet_server_host = "intranet.example\r\nX: y"; }, "server host"},
        {[](auto& p) {
             // A proxy type and a well-formed host are set too, which leaves the port as the one
             // bad value of this row.
             p.proxy_type = vc::shell::kProxyHttp;
             p.proxy_server_host = "proxy.example";
             p.proxy_server_port = "-1";
         },
         "proxy server port"},
        {[](auto& p) {
             // The port stays at the fixture's 8080, so the line break in the host is the one
             // thing wrong.
             p.proxy_type = vc::shell::kProxyHttp;
             p.proxy_server_host = "proxy\nX: y";
         },
         "proxy server host"},
    };
    for (const Case& c : cases) {
        // Rows share setting names: a failure traced as "server port" can come from "70000" or
        // from "abc".
        SCOPED_TRACE(c.setting.toStdString());
        FrameFixture f;
        c.spoil(f.profile);
        f.dialogs.connect_answers = {kIdOk};
        f.harness.prompter.Answer(PromptAnswer::Ok);
        f.harness.engine.ClearCalls();
        f.session.OnConnectCommand();
        // Stricter than asking for "open" alone: the values have to be checked before the engine
        // is called at all.
        EXPECT_TRUE(f.harness.engine.calls().empty());
        EXPECT_EQ(f.PromptTexts(),
                  (std::vector<QString>{"The connection settings of this profile cannot be used (" +
                                        c.setting + ").\n\nCorrect them in the Connect dialog."}));
        EXPECT_EQ(f.harness.frame.session_state, FrameSessionState::Disconnected);
        EXPECT_TRUE(f.profile.password.IsEmpty());
    }
}

// The profile keeps ports and timeout as text while the engine receives numbers, so this also
// covers the conversion, such as "4443" to 4443.
TEST(FrameConnect, OnlineStartOpensTheChosenHostAndBeginsTheConnectingTransaction)
{
    FrameFixture f;
    // The fixture fills in both hosts, intranet.example and office.example. With this flag set the
    // second must reach the engine, which shows that the flag made the choice.
    f.profile.use_internet_host = true;
    f.harness.engine.ClearCalls();
    f.ConnectOnline();
    const FakeOpenArguments& opened = f.harness.engine.opened_with();
    EXPECT_EQ(opened.server_host, "office.example");
    EXPECT_EQ(opened.server_port, 4443);
    EXPECT_EQ(opened.keep_alive_timeout, 45);
    EXPECT_EQ(opened.proxy_port, 8080);
    EXPECT_EQ(opened.user_name, "alice");
    EXPECT_TRUE(opened.passphrase_given);
    // The whole list is compared, so the open has to come before the start and no other recorded
    // call may slip in.
    EXPECT_EQ(f.harness.engine.calls(), (std::vector<std::string>{"open", "start_online"}));
    // Still true after the command returns, since no engine code has been handed over yet to
    // finish the connecting.
    EXPECT_TRUE(f.harness.frame.transaction);
    EXPECT_EQ(f.harness.frame.status_messages, (std::vector<QString>{"Connecting..."}));
    EXPECT_TRUE(f.window.Called("ShowSessionView"));
    EXPECT_FALSE(f.session.DisconnectRequested());
}

// Each row sets a single obstacle and leaves the others clear, so every condition has to block the
// command by itself.
TEST(FrameConnect, TheCommandDoesNothingWhileASessionOrLockoutStands)
{
    struct Case
    {
        const char* name;
        FrameSessionState state;
        bool transaction;
        bool locked_out;
    };
    const Case cases[] = {
        {"online", FrameSessionState::Online, false, false},
        {"offline", FrameSessionState::Offline, false, false},
        {"transaction", FrameSessionState::Disconnected, true, false},
        {"locked out", FrameSessionState::Disconnected, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        // The state is written straight into the frame without starting the engine, so the refusal
        // must come from the frame's own fields.
        f.harness.frame.session_state = c.state;
        f.harness.frame.transaction = c.transaction;
        f.harness.frame.locked_out = c.locked_out;
        f.session.OnConnectCommand();
        // No answer is scripted here either, so a dialog that did open would also fail inside the
        // fake.
        EXPECT_EQ(f.dialogs.connect_dialogs_shown, 0);
        EXPECT_FALSE(f.harness.engine.Called("open"));
    }
}

// Covers the gap in which the frame already looks free while the engine is still online. The
// command must look at the engine's state as well as the frame's.
TEST(FrameConnect, AfterARefusedLoginTheCommandWaitsUntilTheEngineHasClosedTheSession)
{
    FrameFixture f;
    f.ConnectOnline();
    // The refused login's box has been answered and the window reset while
    // the engine's own thread still closes the session.
    f.harness.frame.ResetToDisconnected();
    ASSERT_EQ(f.harness.engine.get_state(), vc::shell::EnginePort::kOnline)
        << "the engine's thread is still closing";
    // Drops the "open" of the first connect, which would otherwise satisfy the check below.
    f.harness.engine.ClearCalls();

    f.session.OnConnectCommand();
    EXPECT_EQ(f.dialogs.connect_dialogs_shown, 1) << "only the first Connect's dialog";
    EXPECT_FALSE(f.harness.engine.Called("open"));

    // Once the engine has ended its session, the same command works again with nothing else
    // changed in the frame.
    f.harness.engine.EndOnlineSession(false, false);
    f.dialogs.connect_answers = {kIdOk};
    f.session.OnConnectCommand();
    // The counter runs over the whole fixture: one dialog from ConnectOnline, none from the
    // refused command, one from this last call.
    EXPECT_EQ(f.dialogs.connect_dialogs_shown, 2);
    EXPECT_TRUE(f.harness.engine.Called("open"));
}

} // namespace
} // namespace vc::test
