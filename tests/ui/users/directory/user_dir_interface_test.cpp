// The users controller: the refill from the office's enabled users, the
// status line, activation and the session's end, the command rules, Sign
// Key, Fingerprint and the double click.
#include "support/fatal_cases.h"
#include "user_dir_interface_fixture.h"

#include "ui/shell/actions/action.h"

#include <QTreeWidgetItem>

#include <gtest/gtest.h>

namespace vc::test::user_dir_interface_fixture {
namespace {

using vc::users::CUserDirInterface;
using vc::users::CUserDirListView;

// Reads the username column from the top row down, so a comparison with a literal vector checks
// the order of the rows as well as who is listed.
std::vector<std::string> Listed(UserDirInterfaceFixture& f)
{
    std::vector<std::string> names;
    CVellumListCtrl& list = f.pane.ListView().GetListCtrl();
    for (int row = 0; row < list.GetRowCount(); ++row)
        names.push_back(list.GetItemText(row, CUserDirListView::kColUsername));
    return names;
}

// The directory also holds dave, whom a later test uses as a user without a row, so the four names
// prove the filter on enabled users and not just a copy of the directory.
TEST(UserDirRefresh, ListsTheEnabledUsersWithTheirPresenceAndKeys)
{
    UserDirInterfaceFixture f;
    ASSERT_TRUE(f.StartShown());
    EXPECT_EQ(Listed(f), (std::vector<std::string>{"alice", "bob", "carol", "erin"}));
    CUserDirListView& list = f.pane.ListView();
    // Finds the row by name for each picture, so these checks do not depend on where the sort puts
    // a user.
    const auto image = [&list](const char* name, int column) {
        return list.GetListCtrl().GetItemImage(list.FindUserRow(QString::fromLatin1(name)), column);
    };
    // The numbers are those of the list's own picture rules: 36 for a logged-in user whose status
    // is Online, 37 for a logged-out one, and 35 in the trust column for a user without a valid
    // key.
    EXPECT_EQ(image("bob", CUserDirListView::kColUsername), 36);
    EXPECT_EQ(image("carol", CUserDirListView::kColUsername), 37);
    EXPECT_EQ(image("erin", CUserDirListView::kColTrustLevel), 35);
    EXPECT_EQ(list.GetListCtrl().GetItemText(list.FindUserRow(QStringLiteral("bob")),
                                             CUserDirListView::kColSecurityOfficer),
              "Yes");
    EXPECT_EQ(f.LastStatus(), QStringLiteral("4 users"));
    const QTreeWidgetItem* selected = f.tree.SelectedItem();
    // Asserted and not just expected, because the next line reads the item's text. That check is
    // on the start of the text alone, so whatever follows Users in the tree is left open.
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(selected->text(0).startsWith(QStringLiteral("Users"))) << selected->text(0).toStdString();
}

// Without a selection the line gives the number of rows, with the singular for exactly one. With a
// selection it gives the number selected instead, so one listed and selected user reads "1
// selected" and not "1 user".
TEST(UserDirRefresh, TheStatusLineCountsUsersAndTheSelection)
{
    const struct
    {
        const char* what;
        // The names that stay enabled. The loop below disables everyone else, so an empty vector
        // disables the whole directory.
        std::vector<std::string> enabled;
        // When the snapshot fails the list has no rows, so the line reads "0 users" although alice
        // and bob are enabled.
        bool snapshot_fails;
        // How many rows to select: 0 leaves the selection alone, 1 means alice, 2 means all rows.
        int selected;
        const char* status;
    } cases[] = {
        {"an empty office", {}, false, 0, "0 users"},
        {"every user disabled", {}, false, 0, "0 users"},
        {"no snapshot", {"alice", "bob"}, true, 0, "0 users"},
        {"one user", {"alice"}, false, 0, "1 user"},
        {"one user selected", {"alice"}, false, 1, "1 selected"},
        {"two users", {"alice", "bob"}, false, 0, "2 users"},
        {"two selected", {"alice", "bob"}, false, 2, "2 selected"},
    };
    for (const auto& c : cases) {
        UserDirInterfaceFixture f;
        // The flags are set before StartShown, because the start fills the list from the users
        // enabled at that moment.
        for (const auto& user : f.users.get_users())
            user->set_enabled(std::find(c.enabled.begin(), c.enabled.end(), user->get_username()) !=
                              c.enabled.end());
        // The first two cases differ only in this text. If the case is renamed here or in the
        // table alone, the directory is no longer emptied and the row repeats "every user
        // disabled".
        if (std::string(c.what) == "an empty office")
            f.users.remove_all();
        f.snapshot_fails = c.snapshot_fails;
        ASSERT_TRUE(f.StartShown()) << c.what;
        if (c.selected > 0) {
            f.pane.ListView().SelectAllRows();
            if (c.selected == 1)
                f.Select({QStringLiteral("alice")});
        }
        // Asks for the line once more after the selection is final, so the last message belongs to
        // the state under test.
        f.controller.UpdateStatusText();
        EXPECT_EQ(f.LastStatus(), QString::fromLatin1(c.status)) << c.what;
    }
}

// A refresh while inactive drops the rows instead of filling them, and the fill is made up for by
// the next activation.
TEST(UserDirRefresh, InactiveTheListEmptiesAndTheNextActivationFillsIt)
{
    UserDirInterfaceFixture f;
    ASSERT_TRUE(f.StartShown());
    ASSERT_EQ(f.pane.RowCount(), 4);
    f.controller.SetActive(false);
    // Counts messages instead of comparing the last text, since a repeated identical line would
    // otherwise go unnoticed.
    const std::size_t statuses = f.harness.frame.status_messages.size();
    f.controller.RefreshList();
    EXPECT_EQ(f.pane.RowCount(), 0);
    f.controller.UpdateStatusText();
    EXPECT_EQ(f.harness.frame.status_messages.size(), statuses) << "no status line while inactive";

    f.controller.SetActive(true);
    // The refresh made while inactive is still owed at this point, which is why this activation
    // fills all four rows.
    f.controller.Activate(0);
    EXPECT_EQ(f.pane.RowCount(), 4);
    // Shown again without a change: the rows stay as they are.
    f.pane.ListView().GetListCtrl().DeleteRow(0);
    // The row deleted by hand serves as a marker: a refill would bring the count back to 4, so 3
    // proves that an activation with nothing owed leaves the list alone.
    f.controller.Activate(0);
    EXPECT_EQ(f.pane.RowCount(), 3);
}

// Activation and start may come in either order, but rows need both. The harness is brought up
// directly here, so the controller is active before its own Start.
TEST(UserDirRefresh, BeforeTheSessionStartsActivationFillsNothing)
{
    UserDirInterfaceFixture f;
    ASSERT_TRUE(f.harness.StartOnline());
    f.controller.SetActive(true);
    f.controller.Activate(0);
    EXPECT_EQ(f.pane.RowCount(), 0);
    // Start fills the list at once because the controller is already active; no second Activate is
    // needed.
    f.controller.Start(401);
    EXPECT_EQ(f.pane.RowCount(), 4);
    EXPECT_TRUE(f.controller.IsStarted());
    // Filters outside the users' are ignored.
    f.controller.SetFilter(201, true);
    // The rejected id 201 must leave the filter given to Start in place, not reset it.
    EXPECT_EQ(f.controller.GetCurrentFilter(), 401u);
}

// Row ids belong to one session. Stop empties the rows, forgets the name-to-id map, and leaves the
// controller both inactive and not started.
TEST(UserDirRefresh, TheSessionsEndEmptiesTheListAndRestartsTheIds)
{
    UserDirInterfaceFixture f;
    ASSERT_TRUE(f.StartShown());
    EXPECT_EQ(f.pane.ListView().RowIdOf(QStringLiteral("erin")), 4u);
    f.controller.Stop();
    EXPECT_EQ(f.pane.RowCount(), 0);
    // Zero is the answer for a name without an id; real ids begin at 1.
    EXPECT_EQ(f.pane.ListView().RowIdOf(QStringLiteral("erin")), 0u);
    EXPECT_FALSE(f.controller.IsActive());
    EXPECT_FALSE(f.controller.IsStarted());
    // With alice disabled between the sessions, bob is the first user listed in the next one.
    f.users.lookup("alice", true)->set_enabled(false);
    // Stop switched the controller off, so it has to be made active again. The Activate that
    // follows still fills nothing, and the rows arrive with Start.
    f.controller.SetActive(true);
    f.controller.Activate(0);
    f.controller.Start(401);
    // Numbering that ran on past erin's 4 would give bob 5 or more, so 1 shows that the count
    // began again.
    EXPECT_EQ(f.pane.ListView().RowIdOf(QStringLiteral("bob")), 1u);
}

// The controller passes logins, presence changes and logouts on to single rows. Each step uses a
// different time, 500, 600 and 700, so a value written to the wrong column shows up.
TEST(UserDirRefresh, ActivityReachesTheRowsOfListedUsers)
{
    UserDirInterfaceFixture f;
    ASSERT_TRUE(f.StartShown());
    CUserDirListView& list = f.pane.ListView();
    // Looks carol up again at every read, so the checks hold even if an update moves her row.
    const auto date = [&list](int column) {
        return list.GetListCtrl().GetItemDate(list.FindUserRow(QStringLiteral("carol")), column);
    };
    f.controller.UpdateUserOnlineState(QStringLiteral("carol"), true, QStringLiteral("Online"), 500);
    EXPECT_EQ(date(CUserDirListView::kColLastLogin), 500);
    f.controller.UpdateUserPresence(QStringLiteral("carol"), QStringLiteral("Busy"), 600);
    EXPECT_EQ(date(CUserDirListView::kColLastActivity), 600);
    f.controller.UpdateUserOnlineState(QStringLiteral("carol"), false, QStringLiteral("Busy"), 700);
    EXPECT_EQ(date(CUserDirListView::kColLastLogout), 700);
    // A logout also blanks the activity time, so the 600 written one step earlier must be gone.
    EXPECT_EQ(date(CUserDirListView::kColLastActivity), 0);
    // An update for a user who is not listed must not add a row; dave stays out although he is
    // reported online.
    f.controller.UpdateUserOnlineState(QStringLiteral("dave"), true, QStringLiteral("Online"), 800);
    EXPECT_EQ(f.pane.RowCount(), 4);
}

// ---- the command rules ----

TEST(UserDirCommands, EnablingByTheSessionTheSelectionAndTheBusyState)
{
    using vc::shell::FrameSessionState;
    // The last four flags of a row are the expected answers. Select All needs an active controller
    // and a session that is not disconnected. Sign Key also needs an online, idle session and
    // exactly one selected user. Fingerprint is like Sign Key but works offline too. New Chat
    // needs an online, idle session and at least one selected user who is logged in and not
    // oneself, and it does not ask whether the controller is active.
    const struct
    {
        const char* what;
        FrameSessionState state;
        // Goes to the frame's transaction flag, which turns off everything in the table except
        // Select All.
        bool busy;
        bool active;
        // In "two selected" carol is logged out and bob is online, and New Chat stays enabled: one
        // user who can be reached is enough. With alice and carol nobody can be reached, so it is
        // off.
        std::vector<QString> selected;
        bool select_all, sign_key, fingerprint, new_chat;
    } cases[] = {
        {"online, bob",
         FrameSessionState::Online,
         false,
         true,
         {QStringLiteral("bob")},
         true,
         true,
         true,
         true},
        {"offline, bob",
         FrameSessionState::Offline,
         false,
         true,
         {QStringLiteral("bob")},
         true,
         false,
         true,
         false},
        {"busy, bob",
         FrameSessionState::Online,
         true,
         true,
         {QStringLiteral("bob")},
         true,
         false,
         false,
         false},
        {"inactive",
         FrameSessionState::Online,
         false,
         false,
         {QStringLiteral("bob")},
         false,
         false,
         false,
         true},
        {"disconnected",
         FrameSessionState::Disconnected,
         false,
         true,
         {QStringLiteral("bob")},
         false,
         false,
         false,
         false},
        {"none selected", FrameSessionState::Online, false, true, {}, true, false, false, false},
        {"two selected",
         FrameSessionState::Online,
         false,
         true,
         {QStringLiteral("carol"), QStringLiteral("bob")},
         true,
         false,
         false,
         true},
        {"oneself",
         FrameSessionState::Online,
         false,
         true,
         {QStringLiteral("alice")},
         true,
         true,
         true,
         false},
        {"logged out",
         FrameSessionState::Online,
         false,
         true,
         {QStringLiteral("carol")},
         true,
         true,
         true,
         false},
        {"oneself and logged out",
         FrameSessionState::Online,
         false,
         true,
         {QStringLiteral("alice"), QStringLiteral("carol")},
         true,
         false,
         false,
         false},
    };
    for (const auto& c : cases) {
        UserDirInterfaceFixture f;
        ASSERT_TRUE(f.StartShown()) << c.what;
        f.Select(c.selected);
        // The session changes only after the rows are filled and selected, so the disconnected and
        // offline cases still have bob selected and test the session rule and not an empty
        // selection.
        f.harness.frame.session_state = c.state;
        f.harness.frame.transaction = c.busy;
        // Switching off without a refresh keeps the rows and the selection, which is why New Chat
        // can still find bob in the inactive case.
        if (!c.active)
            f.controller.SetActive(false);
        EXPECT_EQ(f.controller.IsCommandEnabled(CUserDirInterface::kCmdSelectAll), c.select_all) << c.what;
        EXPECT_EQ(f.controller.IsCommandEnabled(CUserDirInterface::kCmdSignKey), c.sign_key) << c.what;
        EXPECT_EQ(f.controller.IsCommandEnabled(CUserDirInterface::kCmdFingerprint), c.fingerprint) << c.what;
        EXPECT_EQ(f.controller.IsCommandEnabled(CUserDirInterface::kCmdNewChat), c.new_chat) << c.what;
    }
}

// The rule walks the selection in list order and gives up at the first user whose look-up fails,
// even if a later one could be chatted with.
TEST(UserDirCommands, NewChatStopsAtAUserTheEngineDoesNotKnow)
{
    UserDirInterfaceFixture f;
    ASSERT_TRUE(f.StartShown());
    f.Select({QStringLiteral("alice"), QStringLiteral("bob")});
    // Establishes that this selection enables the command through bob, so the change to false
    // below comes from the failed look-up alone.
    ASSERT_TRUE(f.controller.IsCommandEnabled(CUserDirInterface::kCmdNewChat));
    // alice comes first in the list and her look-up fails.
    f.harness.engine.script.local_user = [&f](const std::string& name) -> std::unique_ptr<vellumcrest_user> {
        // The script hands over ownership through a unique_ptr, so the other users are returned as
        // clones and the directory keeps its own objects.
        return name == "alice" ? nullptr : f.users.lookup(name, true)->clone();
    };
    EXPECT_FALSE(f.controller.IsCommandEnabled(CUserDirInterface::kCmdNewChat));
}

// A plain function, because the table of fatal cases takes its address. It builds its own fixture
// and so needs nothing from the surrounding test.
void AskForAnUnknownCode()
{
    UserDirInterfaceFixture f;
    static_cast<void>(f.controller.IsCommandEnabled(91));
}

// The counterpart with 86, so that codes on both sides of the accepted ones are covered.
void AskForTheCodeBefore()
{
    UserDirInterfaceFixture f;
    static_cast<void>(f.controller.IsCommandEnabled(86));
}

// A code the controller does not know ends the program instead of counting as disabled. GoogleTest
// runs suites whose names end in DeathTest before the others.
TEST(UserDirCommandsDeathTest, AnUnknownCodeIsFatal)
{
    static const vc::test::FatalCase cases[] = {
        {"91", &AskForAnUnknownCode, "CUserDirInterface::IsCommandEnabled"},
        {"86", &AskForTheCodeBefore, "CUserDirInterface::IsCommandEnabled"},
    };
    vc::test::expect_fatal_cases(cases);
}

// ---- Sign Key and Fingerprint ----

TEST(UserDirSignKey, SignsAfterTheConfirmationAndQueuesTheSignature)
{
    // A refusal for one's own key or a missing key comes as a message before the confirmation
    // opens. Those rows carry an answer of 0, yet expect no dialog and no signature, so a
    // confirmation opened too early would fail the case.
    const struct
    {
        const char* what;
        QString selected;
        // No value stands for No. With a value the user agreed, and it picks the kind: 1 gives the
        // transitive signature, 0 the plain one.
        std::optional<std::int32_t> answer;
        std::vector<std::string> dialogs;
        // An empty text means that no message box may appear at all.
        const char* message;
        // The signatures expected to be made. An empty vector also means that OnSignKey returns
        // false and queues nothing.
        std::vector<std::int32_t> kinds;
    } cases[] = {
        {"bob, transitive",
         QStringLiteral("bob"),
         1,
         {"confirm bob"},
         "",
         {vellumcrest_user::kTransitiveKeySignature}},
        {"carol, plain",
         QStringLiteral("carol"),
         0,
         {"confirm carol"},
         "",
         {vellumcrest_user::kKeySignature}},
        {"bob, No", QStringLiteral("bob"), std::nullopt, {"confirm bob"}, "", {}},
        {"oneself", QStringLiteral("alice"), 0, {}, "Your own keys are automatically self-signed.", {}},
        {"no key", QStringLiteral("erin"), 0, {}, "This user does not have a key.", {}},
    };
    for (const auto& c : cases) {
        UserDirInterfaceFixture f;
        ASSERT_TRUE(f.StartShown()) << c.what;
        f.Select({c.selected});
        f.dialogs.confirmation = c.answer;
        const std::string message = c.message;
        // The reply is laid ready beforehand, because the message box is asked and answered inside
        // OnSignKey.
        if (!message.empty())
            f.harness.prompter.Answer(PromptAnswer::Ok);
        // Taken after the start, so actions already in the queue do not count as the signature's.
        const std::size_t queued = f.Queued();
        const bool sent = f.controller.OnSignKey();
        EXPECT_EQ(sent, !c.kinds.empty()) << c.what;
        EXPECT_EQ(f.dialogs.calls, c.dialogs) << c.what;
        EXPECT_EQ(f.signed_kinds, c.kinds) << c.what;
        // Must stop the test on a mismatch, because the text of the first message is read next.
        ASSERT_EQ(f.harness.prompter.asked().size(), message.empty() ? 0u : 1u) << c.what;
        if (!message.empty())
            EXPECT_EQ(f.harness.prompter.asked().front().text.toStdString(), message) << c.what;
        // Exactly one new entry when signed, none otherwise. It is an assertion because the new
        // entry is then read by position.
        ASSERT_EQ(f.Queued(), queued + (sent ? 1 : 0)) << c.what;
        if (sent) {
            // Only one action was added, so the last position in the queue is the signature's.
            const Action& action = f.central->Pump().Queue().At(f.Queued() - 1);
            EXPECT_EQ(action.type, 5) << c.what;
            EXPECT_EQ(action.owner_id, 0u) << c.what;
            EXPECT_EQ(action.start_text, QStringLiteral("Updating key signatures...")) << c.what;
            EXPECT_EQ(action.completion_text, QStringLiteral("Key signatures updated")) << c.what;
            // Guards the front() below, which would be undefined on an empty vector.
            ASSERT_EQ(action.key_signatures.size(), 1u) << c.what;
            EXPECT_EQ(action.key_signatures.front()->username, c.selected.toStdString()) << c.what;
        }
    }
}

// The confirmation can stay open while the session goes away, so the state checked before the
// dialog cannot be relied on after it.
TEST(UserDirSignKey, ASessionThatEndsDuringTheConfirmationSignsNothing)
{
    UserDirInterfaceFixture f;
    ASSERT_TRUE(f.StartShown());
    f.Select({QStringLiteral("bob")});
    // Runs in the middle of OnSignKey, after the command has already been let through with an
    // online session.
    f.dialogs.during_confirmation = [&f] {
        f.harness.frame.session_state = vc::shell::FrameSessionState::Disconnected;
    };
    const std::size_t queued = f.Queued();
    EXPECT_FALSE(f.controller.OnSignKey());
    EXPECT_TRUE(f.signed_kinds.empty());
    // Neither a signature nor a queued action may be left behind, since both are made only after
    // the dialog returns.
    EXPECT_EQ(f.Queued(), queued);
}

// The sheet needs exactly one selected user with a key. One's own key is allowed here, unlike in
// Sign Key, and so is an offline session.
TEST(UserDirFingerprint, ShowsTheSheetOfAUserWithAKeyOfflineToo)
{
    const struct
    {
        const char* what;
        std::vector<QString> selected;
        bool offline;
        std::vector<std::string> dialogs;
        // How many message boxes appear. A missing key is explained with one, while a selection of
        // two is dropped without a word.
        std::size_t messages;
    } cases[] = {
        {"bob", {QStringLiteral("bob")}, false, {"fingerprint bob"}, 0},
        {"bob offline", {QStringLiteral("bob")}, true, {"fingerprint bob"}, 0},
        {"oneself", {QStringLiteral("alice")}, false, {"fingerprint alice"}, 0},
        {"no key", {QStringLiteral("erin")}, false, {}, 1},
        {"two selected", {QStringLiteral("bob"), QStringLiteral("carol")}, false, {}, 0},
    };
    for (const auto& c : cases) {
        UserDirInterfaceFixture f;
        ASSERT_TRUE(f.StartShown()) << c.what;
        f.Select(c.selected);
        if (c.offline)
            f.harness.frame.session_state = vc::shell::FrameSessionState::Offline;
        // Prepares as many replies as messages are expected, so a case with 0 has none ready.
        for (std::size_t i = 0; i < c.messages; ++i)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        f.controller.FingerprintSelected();
        EXPECT_EQ(f.dialogs.calls, c.dialogs) << c.what;
        EXPECT_EQ(f.harness.prompter.asked().size(), c.messages) << c.what;
    }
}

// A double click starts a chat only if the selected user can be chatted with, and falls back to a
// new message for a logged-out user or oneself. Without an online session or a selection it sends
// no command.
TEST(UserDirDoubleClick, ChatsWithAnotherOnlineUserElseWritesAMessage)
{
    const struct
    {
        const char* what;
        QString selected;
        // The state of one's own session, not of the selected user: carol is logged out in a case
        // where this is true.
        bool online;
        std::vector<std::string> commands;
    } cases[] = {
        {"bob online", QStringLiteral("bob"), true, {"new chat"}},
        {"carol logged out", QStringLiteral("carol"), true, {"new message"}},
        {"oneself", QStringLiteral("alice"), true, {"new message"}},
        {"offline session", QStringLiteral("bob"), false, {}},
        {"nobody selected", QString(), true, {}},
    };
    for (const auto& c : cases) {
        UserDirInterfaceFixture f;
        ASSERT_TRUE(f.StartShown()) << c.what;
        // A null QString marks the case without a selection, which must not reach Select as a
        // name.
        if (!c.selected.isEmpty())
            f.Select({c.selected});
        if (!c.online)
            f.harness.frame.session_state = vc::shell::FrameSessionState::Offline;
        f.controller.OnDoubleClick();
        // Compares the whole list of commands, so a chat followed by a message as well would fail.
        EXPECT_EQ(f.window_commands, c.commands) << c.what;
    }
}

} // namespace
} // namespace vc::test::user_dir_interface_fixture
