// The connection and login stages, the login's completion with its
// warnings, checks and deferred actions, and the request results while the
// checks run.
#include "frame_fixture.h"

#include "engine/protocol/client/vellumcrest_client_records.h"
#include "ui/shell/actions/action_types.h"
#include "ui/shell/connect/connect_settings.h"

#include <algorithm>

namespace vc::test {
namespace {

using vc::shell::FrameSessionState;

// Builds a record of type 1, which the queue listings in these tests show as "1:" and its status
// text, so StatusRecord("welcome") is read back as "1:welcome". The request_id is left alone here:
// a test that wants an answer to reach the record sets one before making it the current action.
std::unique_ptr<Action> StatusRecord(const char* status, bool login_sequence = false)
{
    auto action = std::make_unique<Action>();
    action->type = 1;
    action->status_text = QString::fromLatin1(status);
    action->login_sequence = login_sequence;
    return action;
}

// Ownership passes from the unique_ptr to the OwnedAction through release(), and its deleter then
// frees the record. Without release() both would delete the same Action.
vc::shell::OwnedAction Deferred(const char* status)
{
    return vc::shell::OwnedAction(StatusRecord(status).release(), [](Action* a) { delete a; });
}

// Walks one login from connect to "Online" by sending the codes in order. Code 15 completes the
// login, so what belongs to the completion, such as the flush dialog, is checked as missing before
// it and present after it.
TEST(FrameLogin, AFirstLoginShowsItsStagesThenGoesOnline)
{
    FrameFixture f;
    f.ConnectOnline();
    EXPECT_EQ(f.session.GetSecureDeleteFlushDialog(), nullptr) << "made when the login completes";
    // Each pair is a code and its first argument. The argument matters for some of them: 30 with
    // code 4 becomes "Server timeout: 30 seconds", and 2 with code 6 becomes AES-256.
    for (const auto& [code, first] : std::vector<std::pair<int, std::uint32_t>>{
             {0, 0}, {4, 30}, {6, 2}, {8, 0}, {10, 0}, {12, 0}, {13, 0}, {14, 0}})
        EXPECT_TRUE(f.Code(code, first));
    // Eight codes give ten messages: ConnectOnline has already left "Connecting...", and code 6
    // adds two, the transport level and "Logging in...".
    EXPECT_EQ(f.harness.frame.status_messages,
              (std::vector<QString>{"Connecting...", "Initializing...", "Server timeout: 30 seconds",
                                    "Transport cryptographic security level: AES-256", "Logging in...",
                                    "Authenticating...", "Synchronizing Users...",
                                    "Synchronizing Document and Message Changes...",
                                    "Synchronizing Private Data...", "Connected to Vellumcrest"}));
    // Must be added before code 15, since the completion is what moves deferred actions into the
    // queue.
    f.harness.frame.AddDeferredAction(Deferred("welcome"));
    // The summary does not travel in the code itself. It is parked in the engine, which returns an
    // id, and code 15 carries that id as its last argument.
    auto summary_data = std::make_unique<vellumcrest_client_notification_data>();
    summary_data->object_ids = {4, 9};
    summary_data->last_known_object_timestamp = 70;
    summary_data->last_known_private_data_timestamp = 80;
    const std::int32_t summary = f.harness.engine.ParkNotificationData(std::move(summary_data));
    f.Code(15, 0xFFFFFFFF, static_cast<std::uint32_t>(summary));

    // The documents hear which documents the synchronisation changed, and its stamps.
    EXPECT_EQ(f.documents.last_login.changed_ids, (std::vector<std::int64_t>{4, 9}));
    // The stamps 70 and 80 differ so that swapping the object stamp with the private data stamp
    // would be noticed.
    EXPECT_EQ(f.documents.last_login.object_timestamp, 70u);
    EXPECT_EQ(f.documents.last_login.private_data_timestamp, 80u);
    EXPECT_EQ(f.harness.frame.session_state, FrameSessionState::Online);
    EXPECT_TRUE(f.central->IsLoggedIn());
    EXPECT_TRUE(f.harness.engine.Called("unblock_notifications"));
    // The completion has to take the parked summary out of the engine; a count of 1 here would
    // mean it was read but left behind, or never fetched.
    EXPECT_EQ(f.harness.engine.parked_notification_count(), 0u);
    EXPECT_FALSE(f.harness.frame.transaction);
    EXPECT_TRUE(f.window.Called("ShowOnlineStatusBar Online"));
    EXPECT_TRUE(f.harness.secure_delete_dialogs.Called("MakeFlushDialog skip"));
    EXPECT_NE(f.session.GetSecureDeleteFlushDialog(), nullptr);
    const auto lines = f.harness.panes.log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Online Users: alice, bob"), lines.end());
    EXPECT_EQ(f.dialogs.warnings, (std::vector<int>{17}));
    EXPECT_TRUE(f.harness.frame.Called("DoLoginTimeChecks"));
    // Checks passed at once: the deferred actions first, then "Online".
    EXPECT_EQ(f.Queued(), (std::vector<std::string>{"1:welcome", "1:Online"}));
    // 32875 is the menu item ticked for "Online". Its neighbour 32876 is checked too, so that
    // ticking several items at once would fail.
    EXPECT_TRUE(f.window.menu_checks.at(32875));
    EXPECT_FALSE(f.window.menu_checks.at(32876));
    EXPECT_EQ(f.session.UserStatus(), "Online");
    // Two records were queued, so at least two pump messages are expected. The bound is a minimum
    // because other steps of the login may post some as well.
    EXPECT_GE(f.PumpMessages(), 2u);
    EXPECT_EQ(f.harness.waits.depth, 0);
}

// The profile's wish and the engine's pass phrase together decide what happens to the keychain:
// wish and known phrase store it, no wish removes it, and an unknown phrase leaves the keychain
// alone even when remembering was asked for.
TEST(FrameLogin, ThePassphraseIsRememberedOnlyWhenAskedAndKnown)
{
    struct Case
    {
        const char* name;
        bool remember;
        const char* engine_passphrase;
        const char* keychain_call; // the first, or ""
    };
    const Case cases[] = {
        {"remember", true, "correct horse", "Store"},
        {"forget", false, "correct horse", "Remove"},
        {"pass phrase unknown: keychain untouched", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        // Allowed by policy in all three cases, so the outcome depends on the profile and the
        // engine alone.
        f.harness.frame.policy.AllowRememberPassword = true;
        // Has to be set before LogIn, because the keychain is dealt with during the login.
        f.harness.engine.script.current_passphrase = c.engine_passphrase;
        f.profile.remember_password = c.remember;
        f.LogIn();
        const auto& calls = f.harness.secrets.calls();
        if (std::string(c.keychain_call).empty()) {
            EXPECT_TRUE(calls.empty());
        } else {
            ASSERT_FALSE(calls.empty());
            // rfind with position 0 matches at the start only, so this is a prefix test. The rest
            // of the recorded call is shown on failure but not compared.
            EXPECT_EQ(calls.front().rfind(c.keychain_call, 0), 0u) << calls.front();
        }
    }
}

// The office's answer to a change of the user's own record: a remembered
// pass phrase follows the session's, which the engine has taken over when
// the record carried a new one; where none was remembered none is stored.
TEST(FrameLogin, AnAcceptedChangeOfTheOwnRecordReplacesTheRememberedPassphrase)
{
    struct Case
    {
        const char* name;
        bool remembered;
        std::int32_t type;
        std::int32_t answer_code;   // 17 accepted, 18 refused
        const char* keychain_after; // "" when nothing is remembered
    };
    const Case cases[] = {
        {"change accepted", true, vc::shell::kModifyCurrentUser, 17, "new horse"},
        {"change with office data accepted", true, vc::shell::kModifyUserAndOfficeOptions, 17, "new horse"},
        {"change refused", true, vc::shell::kModifyCurrentUser, 18, "correct horse"},
        {"another request accepted", true, vc::shell::kModifyUserOptions, 17, "correct horse"},
        {"nothing remembered", false, vc::shell::kModifyCurrentUser, 17, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        f.harness.frame.policy.AllowRememberPassword = true;
        f.harness.engine.script.current_passphrase = "correct horse";
        f.profile.remember_password = c.remembered;
        f.LogIn();
        // Ends the phase of the login checks by hand. While it lasts, a refused request also
        // disconnects, which would bring up a second box in the "change refused" case.
        f.harness.frame.login_checks_done = true;
        // No other profile is written in this test, so the last profile is the session's own and
        // its name gives the right key. The next test covers the case where the two differ.
        const QString key =
            vc::shell::SecretKey(vc::shell::GetLastProfileName(), vc::shell::kRememberPasswordValue);
        // Confirms the starting point: the login stored the pass phrase exactly when the profile
        // asked for it. Without this, the "nothing remembered" row could pass for the wrong
        // reason.
        ASSERT_EQ(f.harness.secrets.Holds(key), c.remembered);

        // The answer is matched to a request already sent, so the record is made the current
        // action directly, with request id 7, the same id the code below carries.
        auto change = std::make_unique<Action>();
        change->type = c.type;
        change->request_id = 7;
        f.pump().Queue().SetCurrentAction(std::move(change));
        // Changed after the login, as if the engine had taken over the new phrase. The keychain
        // still holds "correct horse" at this point, so finding "new horse" later proves that the
        // answer caused the replacement.
        f.harness.engine.script.current_passphrase = "new horse";
        // The box comes up while the code is being handled, so its answer has to be waiting
        // beforehand.
        if (c.answer_code == 18)
            f.harness.prompter.Answer(PromptAnswer::Ok); // "Modify current user info failed."
        // kNoData stands where other codes pass the id of parked data: this answer brings none.
        f.Code(c.answer_code, 7, vc::shell::CentralInterface::kNoData);

        ObfuscatedString kept;
        // Load reports whether the key holds anything, so it is expected to fail in the "nothing
        // remembered" row: an accepted change must not create an entry that the user never asked
        // for.
        EXPECT_EQ(f.harness.secrets.Load(key, kept), !std::string(c.keychain_after).empty());
        EXPECT_EQ(kept.Compare(c.keychain_after), 0);
    }
}

// Another window of the program connects with another profile, which
// becomes the last one, before or after this window's login completes: the
// pass phrase remembered at login and replaced after an accepted change is
// this session's profile's, and the other profile's stays its own.
TEST(FrameLogin, TheRememberedPassphraseIsTheSessionsProfilesNotTheLastSavedOne)
{
    for (const bool other_before_login : {true, false}) {
        SCOPED_TRACE(other_before_login ? "the other window connects during the login"
                                        : "the other window connects after the login");
        FrameFixture f;
        f.harness.frame.policy.AllowRememberPassword = true;
        f.harness.engine.script.current_passphrase = "correct horse";
        f.profile.remember_password = true;
        // The name under which this window's profile is saved. The key below is built from it and
        // not from GetLastProfileName, whose result changes in the middle of the test.
        f.dialogs.profile_name = QStringLiteral("alice at office");
        const QString alices =
            vc::shell::SecretKey(f.dialogs.profile_name, vc::shell::kRememberPasswordValue);
        const QString carols =
            vc::shell::SecretKey(QStringLiteral("carol at office"), vc::shell::kRememberPasswordValue);
        // Writing carol's profile makes it the last one, and her own secret is stored so that
        // overwriting it can be seen. An ASSERT inside a lambda leaves the lambda only, so a
        // failed Store is reported but the test goes on.
        const auto other_window_connects = [&] {
            vc::shell::connection_parameters carol = f.profile;
            carol.user_name = QStringLiteral("carol");
            vc::shell::WriteProfileValues(QStringLiteral("carol at office"), carol);
            ASSERT_TRUE(f.harness.secrets.Store(carols, ObfuscatedString("carol's own")));
        };

        // The login is done in two steps, connect and then code 15, to leave a gap in which the
        // other window can connect.
        f.ConnectOnline();
        if (other_before_login)
            other_window_connects();
        f.Code(15, 0xFFFFFFFF,
               static_cast<std::uint32_t>(f.harness.engine.ParkNotificationData(
                   std::make_unique<vellumcrest_client_notification_data>())));
        // Set so that the answer further down is handled as one that comes after the login checks.
        f.harness.frame.login_checks_done = true;
        if (!other_before_login)
            other_window_connects();
        // In both orders carol's profile is the last one by now. Code that looked the profile up
        // afresh when the answer arrives would write alice's new phrase under carol's key.
        ASSERT_EQ(vc::shell::GetLastProfileName(), "carol at office");

        auto change = std::make_unique<Action>();
        change->type = vc::shell::kModifyCurrentUser;
        change->request_id = 7;
        f.pump().Queue().SetCurrentAction(std::move(change));
        f.harness.engine.script.current_passphrase = "new horse";
        f.Code(17, 7, vc::shell::CentralInterface::kNoData);

        ObfuscatedString kept;
        // Both keys are read: carol's shows that nothing was written to the wrong profile, alice's
        // that the replacement did take place. Either check alone would miss half of the mistake.
        ASSERT_TRUE(f.harness.secrets.Load(carols, kept));
        EXPECT_EQ(kept.Compare("carol's own"), 0) << "carol's remembered pass phrase became alice's";
        ASSERT_TRUE(f.harness.secrets.Load(alices, kept));
        EXPECT_EQ(kept.Compare("new horse"), 0) << "alice's next connect sends her old pass phrase";
    }
}

// Levels 0 to 2 are named and the login goes on to "Logging in...". Level 3, the first one past
// the table, ends the session instead.
TEST(FrameLogin, TransportLevelsAndTheUnknownOneThatEndsTheSession)
{
    const std::pair<std::uint32_t, const char*> known[] = {{0, "AES-128"}, {1, "AES-192"}, {2, "AES-256"}};
    for (const auto& [level, name] : known) {
        FrameFixture f;
        f.Code(6, level);
        EXPECT_EQ(f.harness.frame.status_messages,
                  (std::vector<QString>{QString("Transport cryptographic security level: ") + name,
                                        "Logging in..."}));
    }
    // A connected session is needed here, since the unknown level has to have something to end.
    FrameFixture f;
    f.ConnectOnline();
    f.Code(6, 3);
    EXPECT_TRUE(f.harness.engine.Called("end_session unknown transport security level"));
    // "Connecting..." comes from ConnectOnline. The unknown level adds neither a level message nor
    // "Logging in...", so the login does not move on.
    EXPECT_EQ(f.harness.frame.status_messages, (std::vector<QString>{"Connecting..."}));
}

// When the documents fail to start, the completion is cut short: notifications are unblocked
// first, the engine is stopped after that, and neither the checks nor the warnings are reached.
TEST(FrameLogin, AFailingStartStillUnblocksThenDisconnects)
{
    FrameFixture f;
    f.documents.answers["Start"] = false;
    // Drops calls recorded while the fixture was set up, so the searches below find those made by
    // this login.
    f.harness.engine.ClearCalls();
    f.LogIn();
    const auto& calls = f.harness.engine.calls();
    const auto unblocked = std::find(calls.begin(), calls.end(), "unblock_notifications");
    const auto stopped = std::find(calls.begin(), calls.end(), "stop_online");
    // Both positions must be real before they are compared. With a missing call the iterator is
    // the end, and the order test would say nothing.
    ASSERT_NE(unblocked, calls.end());
    ASSERT_NE(stopped, calls.end());
    EXPECT_LT(unblocked, stopped);
    EXPECT_TRUE(f.session.DisconnectRequested());
    EXPECT_FALSE(f.harness.frame.Called("DoLoginTimeChecks"));
    EXPECT_TRUE(f.dialogs.warnings.empty());
}

// A completion without a loaded policy still tidies up: notifications are unblocked and the parked
// summary is taken, but the central part never counts as logged in and the user gets the
// disconnect box.
TEST(FrameLogin, APolicyThatDidNotLoadDisconnectsInsteadOfEndingTheProgram)
{
    FrameFixture f;
    f.harness.frame.refresh_loads_user_data = false;
    f.harness.prompter.Answer(PromptAnswer::Ok);
    f.LogIn();
    EXPECT_EQ(f.PromptTexts(), (std::vector<QString>{"Disconnected from Vellumcrest server."}));
    EXPECT_TRUE(f.harness.engine.Called("stop_online"));
    EXPECT_TRUE(f.harness.engine.Called("unblock_notifications"));
    EXPECT_EQ(f.harness.engine.parked_notification_count(), 0u);
    EXPECT_FALSE(f.central->IsLoggedIn());
}

TEST(FrameLogin, ACheckThatQueuesAnUpdateHoldsOnlineUntilItsAnswer)
{
    FrameFixture f;
    int runs = 0;
    // The return value is true in both runs; what tells them apart is login_checks_done. The first
    // run leaves it clear and queues an update, the second sets it, and "Online" is held back
    // until then.
    f.harness.frame.login_checks = [&] {
        if (++runs == 1) {
            f.pump().EnqueueAction(StatusRecord("check update", true), true);
            return true; // done flag still clear: the update must finish first
        }
        f.harness.frame.login_checks_done = true;
        return true;
    };
    f.harness.frame.AddDeferredAction(Deferred("welcome"));
    f.LogIn();
    EXPECT_EQ(runs, 1);
    // Neither "Online" nor the deferred "welcome" may be queued yet, because the update has to be
    // answered first.
    EXPECT_EQ(f.Queued(), (std::vector<std::string>{"1:check update"}));

    // An answer of another record while the update still waits does not
    // re-run the checks.
    auto earlier = StatusRecord("earlier");
    earlier->request_id = 6;
    // Made current with id 6 while "check update" stays in the queue, so the answer below belongs
    // to a record other than the update.
    f.pump().Queue().SetCurrentAction(std::move(earlier));
    f.Code(17, 6, vc::shell::CentralInterface::kNoData);
    EXPECT_EQ(runs, 1);

    // Goes in behind the update, as the next line shows by still taking the update from the head.
    // It stays queued and so shows that "Online" and "welcome" are added after what is already
    // waiting.
    f.pump().EnqueueAction(StatusRecord("other"), true);
    // Does by hand what sending would do: the update leaves the queue, gets an id and becomes the
    // current action, so that the answer with id 7 finds it and sets off the second run.
    auto update = f.pump().Queue().RemoveHead();
    update->request_id = 7;
    f.pump().Queue().SetCurrentAction(std::move(update));
    f.Code(17, 7, vc::shell::CentralInterface::kNoData);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(f.harness.frame.login_checks_done);
    // Re-run from an answer: "Online" first, then the deferred actions.
    EXPECT_EQ(f.Queued(), (std::vector<std::string>{"1:other", "1:Online", "1:welcome"}));
}

// The same refusal is sent twice, once with the checks still running and once with them done. Both
// report the failed status change, but the first also stops the engine and shows the disconnect
// box.
TEST(FrameLogin, AFailedRequestDisconnectsOnlyWhileTheChecksRun)
{
    for (const bool checks_done : {false, true}) {
        SCOPED_TRACE(checks_done);
        FrameFixture f;
        f.LogIn();
        f.harness.frame.login_checks_done = checks_done;
        // The dispatch reports the failure; during the checks the session ends too.
        std::vector<QString> boxes{"Change user status failed."};
        if (!checks_done)
            boxes.push_back("Disconnected from Vellumcrest server.");
        // One answer is prepared for each expected box: two while the checks run, one afterwards.
        for (std::size_t i = 0; i < boxes.size(); ++i)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        // Calls made by the login are forgotten, so a stop_online found below was caused by the
        // refusal.
        f.harness.engine.ClearCalls();
        auto sent = StatusRecord("Busy");
        sent->request_id = 1;
        f.pump().Queue().SetCurrentAction(std::move(sent));
        f.Code(18, 1, vc::shell::CentralInterface::kNoData);
        EXPECT_EQ(f.harness.engine.Called("stop_online"), !checks_done);
        EXPECT_EQ(f.PromptTexts(), boxes);
    }
}

// OK in the update dialog turns the completion into a disconnect. Closing is noted as a wish first
// and carried out when code 3 reports that the connection has ended.
TEST(FrameLogin, OkInTheUpdateDialogDisconnectsAndClosesWithoutChecks)
{
    FrameFixture f;
    f.dialogs.update_version_answer = kIdOk;
    f.ConnectOnline();
    f.Code(51);
    const std::int32_t summary =
        f.harness.engine.ParkNotificationData(std::make_unique<vellumcrest_client_notification_data>());
    f.Code(15, 0xFFFFFFFF, static_cast<std::uint32_t>(summary));
    EXPECT_EQ(f.dialogs.update_dialogs_shown, 1);
    EXPECT_FALSE(f.harness.frame.Called("DoLoginTimeChecks"));
    EXPECT_TRUE(f.harness.engine.Called("stop_online"));
    // The wish alone does not close the window. The posted close is counted after code 3, once the
    // engine's session is gone.
    EXPECT_TRUE(f.session.CloseAfterDisconnect());
    // The engine reports the end: the window closes.
    f.harness.engine.EndOnlineSession(false, false);
    f.Code(3, 0);
    EXPECT_EQ(f.window.closes_posted, 1);
    EXPECT_TRUE(f.session.CloseNow());
}

// Warning 17 comes first in each row. A changed user adds 7, a recovered key adds 8, and an
// exceeded threshold adds 9 unless the key was recovered: in the last row both answers are true
// and the result is 17 and 8, without 9.
TEST(FrameLogin, KeyWarningsFollowTheEngineAnswersOncePerLogin)
{
    struct Case
    {
        const char* name;
        bool user_changed;
        bool recovered;
        bool threshold_exceeded;
        std::vector<int> warnings;
    };
    const Case cases[] = {
        {"nothing", false, false, false, {17}},
        {"user changed, threshold", true, false, true, {17, 7, 9}},
        {"recovered key hides the threshold", false, true, true, {17, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        // The engine's answers are scripted before connecting, so that they are in place when code
        // 15 completes the login.
        f.harness.engine.script.user_answers["user_has_recovered_key"] = c.recovered;
        f.harness.engine.script.user_answers["is_user_account_recovery_threshold_exceeded"] =
            c.threshold_exceeded;
        f.ConnectOnline();
        // Code 49 comes before code 15, and its warning, 7, is expected in the list behind the 17.
        if (c.user_changed)
            f.Code(49);
        const std::int32_t summary =
            f.harness.engine.ParkNotificationData(std::make_unique<vellumcrest_client_notification_data>());
        f.Code(15, 0xFFFFFFFF, static_cast<std::uint32_t>(summary));
        EXPECT_EQ(f.dialogs.warnings, c.warnings);
    }
}

// The two flags are independent: tell_user decides whether a box appears, close_after whether the
// window closes. All four combinations are run, and each ends in the Disconnected state.
TEST(FrameLogin, TheEndOfTheConnectionTellsAndClosesAsAsked)
{
    struct Case
    {
        std::uint32_t tell_user;
        bool close_after;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{0, true}, Case{1, true}}) {
        SCOPED_TRACE(testing::Message() << c.tell_user << " " << c.close_after);
        FrameFixture f;
        f.LogIn();
        f.session.Disconnect(c.close_after);
        // Cleared after Disconnect, so that the messages counted below come from the handling of
        // the end itself.
        f.harness.frame.status_messages.clear();
        f.harness.engine.EndOnlineSession(false, c.tell_user != 0);
        if (c.tell_user != 0)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        f.Code(3, c.tell_user);
        EXPECT_EQ(f.PromptTexts().size(), c.tell_user != 0 ? 1u : 0u);
        EXPECT_EQ(f.window.closes_posted, c.close_after ? 1 : 0);
        // A status message is expected when the window stays open, and none when it is about to
        // close.
        EXPECT_EQ(f.harness.frame.status_messages.empty(), c.close_after);
        EXPECT_EQ(f.harness.frame.session_state, FrameSessionState::Disconnected);
    }
}

// A notification is dispatched when the window's state and the engine both say online. In the
// other rows it is dropped, yet Code still returns true: the code counts as handled and is not
// passed on to others.
TEST(FrameLogin, ServerNotificationsReachTheDispatchOnlyWhenWindowAndEngineAgree)
{
    struct Case
    {
        const char* name;
        FrameSessionState window_state;
        bool engine_online;
        bool dispatched;
    };
    const Case cases[] = {
        {"online both", FrameSessionState::Online, true, true},
        {"window disconnected", FrameSessionState::Disconnected, true, false},
        {"window offline, engine online", FrameSessionState::Offline, true, false},
        {"engine closed", FrameSessionState::Online, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        f.LogIn();
        // Overwrites the window's view without telling the engine, which makes the two disagree.
        f.harness.frame.session_state = c.window_state;
        if (!c.engine_online)
            f.harness.engine.EndOnlineSession(false, false);
        auto data = std::make_unique<vellumcrest_client_notification_data>();
        data->user_name = "bob";
        data->online = true;
        const std::int32_t id = f.harness.engine.ParkNotificationData(std::move(data));
        // The login itself reaches the users part, so its calls are cleared and whatever is
        // recorded afterwards comes from code 34.
        f.harness.users.ClearCalls();
        EXPECT_TRUE(f.Code(34, 0, static_cast<std::uint32_t>(id)));
        EXPECT_EQ(!f.harness.users.calls().empty(), c.dispatched);
    }
}

// Codes 1, 5 and 10 are checked for their box alone. Codes 7, 9, 11 and 16 are failures of a login
// stage and must also end the transaction, with the next step depending on whether the engine's
// session still stands.
TEST(FrameLogin, StageBoxesAndFailuresEndTheTransaction)
{
    struct Case
    {
        int code;
        std::uint32_t first;
        const char* box;
        bool session_ready; // the engine's session still stands
    };
    // Code 10 appears with first argument 1, which brings up the box. The plain login above sends
    // it with 0 and goes through without one.
    const Case cases[] = {
        {1, 0, "Unable to connect to Vellumcrest server.", false},
        {5, 0, "You have been disconnected because you logged in from a remote computer.", false},
        {10, 1, "Vellumcrest has disconnected your other session on a remote computer.", false},
        {7, 0, "Initialization failed", false},
        {9, 0, "Login failed", false},
        {11, 0, "Authentication failed", true},
        {16, 0, "Database synchronization failed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        FrameFixture f;
        f.ConnectOnline();
        // Puts the engine in the state the row describes before the code arrives, since the
        // handling looks at the session at that moment.
        if (!c.session_ready)
            f.harness.engine.EndOnlineSession(false, false);
        f.harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_TRUE(f.Code(c.code, c.first));
        EXPECT_EQ(f.PromptTexts(), (std::vector<QString>{c.box}));
        const bool stage_failure = c.code == 7 || c.code == 9 || c.code == 11 || c.code == 16;
        if (stage_failure) {
            EXPECT_FALSE(f.harness.frame.transaction);
            // With the session gone, the frame is reset to disconnected. In the row for code 11
            // the session still stands, so there is no reset and the online status bar is shown
            // instead.
            EXPECT_EQ(f.harness.frame.Called("ResetToDisconnected"), !c.session_ready);
            EXPECT_EQ(f.window.Called("ShowOnlineStatusBar Online"), c.session_ready);
        }
    }
    // Code 50: the rolled-back database.
    FrameFixture f;
    f.harness.prompter.Answer(PromptAnswer::Ok);
    f.Code(50);
    // The size is asserted before the first text is read, because indexing an empty list would be
    // invalid.
    ASSERT_EQ(f.PromptTexts().size(), 1u);
    EXPECT_TRUE(f.PromptTexts()[0].startsWith("Vellumcrest has detected that certain elements"));
    // Spans the end of one sentence and the start of the next, so the two spaces between them are
    // checked as well.
    EXPECT_TRUE(f.PromptTexts()[0].contains("server database.  In order"));
}

// When the engine holds a refusal text, it follows the caption after a blank line in the same box.
// Without one, code 11 shows the bare caption, as in the test above.
TEST(FrameLogin, AnAuthenticationRefusalShowsTheOfficesReasonBelowItsCaption)
{
    FrameFixture f;
    f.ConnectOnline();
    f.harness.engine.login_refusal = "failed logins make this login wait: try again in 4 seconds";
    f.harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_TRUE(f.Code(11));
    EXPECT_EQ(
        f.PromptTexts(),
        (std::vector<QString>{"Authentication failed\n\nfailed logins make this login wait: try again in "
                              "4 seconds"}));
    EXPECT_FALSE(f.harness.frame.transaction);
}

TEST(FrameLogin, AWeakerOrNewlySignedSecurityPolicyIsShownNamingItsSigner)
{
    // The reasons are bits that can be combined. With both set, the new signer leads and the
    // lowered strictness becomes a sentence of its own, "It is less strict than the one it
    // replaces."; the two single texts are not simply joined.
    const struct
    {
        std::int32_t reasons;
        const char* box;
    } cases[] = {
        {kOfficePolicyLowered,
         "Vellumcrest has received a security policy signed by olga that is less strict than the one it "
         "replaces.  Contact your system administrator for more information."},
        {kOfficePolicyNewSigner,
         "Vellumcrest has received a security policy signed by olga, who has not signed the security policy "
         "before.  Contact your system administrator for more information."},
        {kOfficePolicyLowered | kOfficePolicyNewSigner,
         "Vellumcrest has received a security policy signed by olga, who has not signed the security policy "
         "before.  It is less strict than the one it replaces.  Contact your system administrator for more "
         "information."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reasons);
        // The notice comes while the login synchronises.
        FrameFixture f;
        f.ConnectOnline();
        f.harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_TRUE(f.PolicyNotice("olga", c.reasons));
        EXPECT_EQ(f.PromptTexts(), (std::vector<QString>{QString::fromLatin1(c.box)}));
    }
}

// The signer's name comes from a user record the office made: the notice
// shows it as written but without control characters and bounded (the box
// shows its text as plain text, MessageBoxPrompter).
TEST(FrameLogin, ThePolicyNoticeShowsTheSignersNameBoundedAndWithoutControlCharacters)
{
    // Four kinds of awkward name: markup, a run of newlines that would push a forged sentence away
    // from the notice, control characters, and sheer length. The bytes c2 85 are UTF-8 for U+0085,
    // a control character above the ASCII range, which a filter looking only below 0x20 would let
    // through.
    const std::string names[] = {
        "olga<b></b><!--",
        "olga\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nThis policy was approved by your administrator.",
        "olga\x1b[2J\x7f\xc2\x85\t",
        std::string(5000, 'o'),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.substr(0, 40));
        FrameFixture f;
        f.ConnectOnline();
        f.harness.prompter.Answer(PromptAnswer::Ok);
        // Both reasons are given because that makes the longest notice, the hardest case for the
        // length limit below.
        EXPECT_TRUE(f.PolicyNotice(name, kOfficePolicyLowered | kOfficePolicyNewSigner));
        ASSERT_EQ(f.PromptTexts().size(), 1u);
        const QString text = f.PromptTexts()[0];
        // Two openings are accepted because three of the names begin with "olga" and the long one
        // consists of the letter o.
        EXPECT_TRUE(text.startsWith("Vellumcrest has received a security policy signed by olga") ||
                    text.startsWith("Vellumcrest has received a security policy signed by ooo"))
            << text.left(80).toStdString();
        // The category covers newline, tab, escape, delete and U+0085 alike. The notice's own
        // wording has no line breaks, so the whole text can be searched and not just the name.
        EXPECT_FALSE(std::any_of(text.begin(), text.end(), [](QChar c) {
            return c.category() == QChar::Other_Control;
        })) << "control characters reach the box";
        // The wording around the name takes 203 characters when both reasons are set, which leaves
        // at most 197 for a name that came in with 5000.
        EXPECT_LE(text.size(), 400) << "the name is not bounded";
    }
    // With the lowered reason alone, " that" follows the name directly, so the match below fixes
    // both ends of the name and shows that the markup is neither escaped nor removed.
    FrameFixture f;
    f.ConnectOnline();
    f.harness.prompter.Answer(PromptAnswer::Ok);
    f.PolicyNotice("olga<b></b><!--", kOfficePolicyLowered);
    ASSERT_EQ(f.PromptTexts().size(), 1u);
    EXPECT_TRUE(f.PromptTexts()[0].contains("signed by olga<b></b><!-- that")) << "markup as written";
}

// The office ends the session right after the weaker policy: the notice is
// handed over once the engine has closed the session, and shown all the same.
// A second code for a notice taken already (the engine posts its untaken
// notices again when a session ends) shows nothing.
TEST(FrameLogin, APolicyNoticeHandedOverAfterTheSessionEndedIsShownOnce)
{
    FrameFixture f;
    f.ConnectOnline();
    const std::int32_t id =
        f.harness.engine.KeepOfficePolicyNotice("mallory", kOfficePolicyLowered | kOfficePolicyNewSigner);
    // The session ends between keeping the notice and handing it over, so the notice has to be
    // found by its id without a live session.
    f.harness.engine.EndOnlineSession(true, true);
    // A single answer for two codes: the second one finds its notice already taken and must not
    // bring up a box.
    f.harness.prompter.Answer(PromptAnswer::Ok);
    f.Code(kOfficePolicyNoticeCode, kOfficePolicyLowered | kOfficePolicyNewSigner,
           static_cast<std::uint32_t>(id));
    f.Code(kOfficePolicyNoticeCode, kOfficePolicyLowered | kOfficePolicyNewSigner,
           static_cast<std::uint32_t>(id));
    ASSERT_EQ(f.PromptTexts().size(), 1u);
    EXPECT_TRUE(f.PromptTexts()[0].contains("mallory"));
}

// mallory's weaker policy, then olga's, both taken by the engine before the
// window hands over the first notice: each names its own signer.
TEST(FrameLogin, TwoPoliciesBackToBackEachNoticeNamesItsOwnSigner)
{
    FrameFixture f;
    f.ConnectOnline();
    // Both notices are kept before either code is sent, and each has its own id. A window that
    // asked for the latest signer instead of using the id would name olga in the first box.
    const std::int32_t mallorys = f.harness.engine.KeepOfficePolicyNotice("mallory", kOfficePolicyLowered);
    const std::int32_t olgas = f.harness.engine.KeepOfficePolicyNotice("olga", kOfficePolicyLowered);
    f.harness.prompter.Answer(PromptAnswer::Ok);
    f.harness.prompter.Answer(PromptAnswer::Ok);
    f.Code(kOfficePolicyNoticeCode, kOfficePolicyLowered, static_cast<std::uint32_t>(mallorys));
    f.Code(kOfficePolicyNoticeCode, kOfficePolicyLowered, static_cast<std::uint32_t>(olgas));
    ASSERT_EQ(f.PromptTexts().size(), 2u);
    EXPECT_TRUE(f.PromptTexts()[0].contains("mallory")) << f.PromptTexts()[0].toStdString();
    EXPECT_FALSE(f.PromptTexts()[0].contains("olga")) << "olga is blamed for mallory's policy";
    EXPECT_TRUE(f.PromptTexts()[1].contains("olga")) << f.PromptTexts()[1].toStdString();
}

// OK closes the window at once if the engine has already stopped. If it is still online, the
// engine is stopped first and the close waits for the disconnect. A killed dialog does neither.
TEST(FrameLogin, ARefusedClientVersionClosesOnceTheEngineHasStopped)
{
    struct Case
    {
        const char* name;
        int answer;
        bool engine_online;
        int closes;
        bool stopped;
    };
    const Case cases[] = {
        {"OK, engine closed", kIdOk, false, 1, false},
        {"OK, engine still online", kIdOk, true, 0, true},
        {"killed", kKilledResult, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        f.ConnectOnline();
        if (!c.engine_online)
            f.harness.engine.EndOnlineSession(false, false);
        f.dialogs.invalid_version_answer = c.answer;
        f.Code(2);
        EXPECT_EQ(f.window.closes_posted, c.closes);
        EXPECT_EQ(f.harness.engine.Called("stop_online"), c.stopped);
        EXPECT_EQ(f.session.CloseAfterDisconnect(), c.stopped);
    }
}

// Returning false is how the window says that a code is not its own. The status messages are
// checked too, so that a code cannot be refused and still leave a trace.
TEST(FrameLogin, CodesWithoutAHandlerAreLeftToOthers)
{
    FrameFixture f;
    for (const int code : {32, 33, 39, 40, 46, 47, 48, 53, -1})
        EXPECT_FALSE(f.Code(code)) << code;
    EXPECT_TRUE(f.harness.frame.status_messages.empty());
}

} // namespace
} // namespace vc::test

namespace vc::test {
namespace {

TEST(FrameUserStatus, MenuTicksMatchExactlyAndThePreviousStatusIsKept)
{
    FrameFixture f;
    // Leaves "Busy" as the status before "Logging In", so the previous status has a known value.
    f.session.UpdateStatusMenu("Busy");
    f.session.UpdateStatusMenu("Logging In");
    EXPECT_EQ(f.session.UserStatus(), "Logging In");
    EXPECT_EQ(f.session.PreviousUserStatus(), "Busy");
    // "Logging In" belongs to none of the six items, so all of them end up without a tick,
    // including the one that "Busy" may have had. The count makes sure that the loop below does
    // not pass on an empty map.
    ASSERT_EQ(f.window.menu_checks.size(), 6u);
    for (const auto& [id, checked] : f.window.menu_checks)
        EXPECT_FALSE(checked) << id;
    f.session.UpdateStatusMenu("busy"); // case matters
    EXPECT_FALSE(f.window.menu_checks.at(32876));
    f.session.UpdateStatusMenu("Be Right Back");
    EXPECT_TRUE(f.window.menu_checks.at(32878));
    // Going back to the previous status, named by the session's own copy.
    f.session.UpdateStatusMenu(f.session.PreviousUserStatus());
    // Status and previous status have changed places. If the argument referred to the stored
    // previous status, overwriting that before reading the argument would leave "Be Right Back" in
    // both.
    EXPECT_EQ(f.session.UserStatus(), "busy");
    EXPECT_EQ(f.session.PreviousUserStatus(), "Be Right Back");
}

TEST(FrameUserStatus, AStatusChangeIsQueuedAtTheHeadOrTailAndPumped)
{
    FrameFixture f;
    f.LogIn();
    // Removes what the login queued, so the listing below holds the three changes made here.
    f.pump().Queue().RemoveAll();
    const std::size_t pumps = f.PumpMessages();
    f.session.SetUserStatus("Away", false);
    f.session.SetUserStatus("Busy", true);
    // Choosing the status in force queues it again.
    f.session.SetUserStatus("Busy", false);
    // "Away" was queued first and ends up in the middle, so the two later calls went to opposite
    // ends of the queue. The repeated "Busy" is not merged with the one already waiting.
    EXPECT_EQ(f.Queued(), (std::vector<std::string>{"1:Busy", "1:Away", "1:Busy"}));
    const Action& head = f.pump().Queue().At(0);
    EXPECT_EQ(head.start_text, "Changing status...");
    EXPECT_EQ(head.completion_text, "User status change complete");
    // One pump message for each of the three calls, the repeated status included.
    EXPECT_EQ(f.PumpMessages(), pumps + 3);
    // The session takes the new status when it is chosen: no answer has been sent for any of the
    // queued records.
    EXPECT_EQ(f.session.UserStatus(), "Busy");
}

} // namespace
} // namespace vc::test
