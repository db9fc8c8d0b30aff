// The user status items, the account and administration commands: when they
// run, what they queue where, and what they leave alone.
#include "account_fixture.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"

#include <gtest/gtest.h>

namespace vc::test {
namespace {

using vc::shell::FrameSessionState;
using vc::shell::kResultCancel;
using vc::shell::kResultKilled;
using vc::shell::kResultOk;

TEST(AccountCommands, StatusItemsSendTheirTextAtTheHeadEvenWhenInForce)
{
    AccountFixture f;
    f.Online();
    for (int id : {32877, 32877, 32878}) {
        ASSERT_TRUE(f.account.OnCommand(id));
        // The head is fetched anew on each turn, as each command puts another record in front. The
        // repeated 32877 must add a record too, which the count of three below confirms.
        const Action& head = f.central->Pump().Queue().At(0);
        EXPECT_EQ(head.type, 1);
        EXPECT_EQ(head.status_text, vc::shell::CMainFrameAccount::StatusTextOfCommand(id));
        EXPECT_EQ(head.start_text, "Changing status...");
    }
    EXPECT_EQ(f.Queued().size(), f.baseline + 3);
    EXPECT_TRUE(f.window.menu_checks[32878]);
    EXPECT_FALSE(f.window.menu_checks[32877]);
    EXPECT_EQ(f.session.PreviousUserStatus(), "Away");
    EXPECT_FALSE(f.account.OnCommand(32773)) << "Connect is not an account command";
}

// Which commands open their dialog for each officer level; offline only the
// policy summary; locked out, in a transaction or under a running command none.
TEST(AccountCommands, ConditionsTable)
{
    // One row of the table: the session a command meets and the dialogs it may open. Level 0 is
    // the office-wide officer, 1 a section officer and -1 no officer.
    struct Case
    {
        const char* name;
        std::int32_t level;
        FrameSessionState state;
        bool locked_out;
        bool transaction;
        bool guard_taken;
        std::vector<std::string> opened; // the dialogs, in the order of the commands below
    };
    const Case cases[] = {
        {"office-wide officer",
         0,
         FrameSessionState::Online,
         false,
         false,
         false,
         {"UserManager", "ShareGroups", "EditOfficeOptions", "ViewOfficeOptions"}},
        {"section officer",
         1,
         FrameSessionState::Online,
         false,
         false,
         false,
         {"UserManager", "ViewOfficeOptions"}},
        {"no officer", -1, FrameSessionState::Online, false, false, false, {"ViewOfficeOptions"}},
        {"offline officer", 0, FrameSessionState::Offline, false, false, false, {"ViewOfficeOptions"}},
        {"locked out", 0, FrameSessionState::Online, true, false, false, {}},
        {"in a transaction", 0, FrameSessionState::Online, false, true, false, {}},
        {"another command runs", 0, FrameSessionState::Online, false, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountFixture f;
        f.Online(c.level);
        // These values are set after Online, which logs in and sets the officer level, so each row
        // changes a session that is already up.
        f.harness.frame.session_state = c.state;
        f.harness.frame.locked_out = c.locked_out;
        f.harness.frame.transaction = c.transaction;
        f.guard = c.guard_taken;
        // One Cancel is scripted for each expected dialog, on the fake that owns it: user manager
        // and share groups belong to the account dialogs, the two policy dialogs to the security
        // ones.
        for (const std::string& name : c.opened) {
            if (name == "UserManager" || name == "ShareGroups")
                f.accounts.Then(kResultCancel);
            else
                f.security.Then(kResultCancel);
        }
        for (int id : {32793, 32796, 32888, 32887})
            f.account.OnCommand(id);
        // The two fakes keep separate call lists. Joining accounts before security still gives the
        // order of the commands, because 32793 and 32796 open account dialogs and are sent first.
        // A command added to the list above must keep to that grouping.
        std::vector<std::string> opened = f.accounts.calls();
        for (const std::string& call : f.security.calls())
            opened.push_back(call);
        EXPECT_EQ(opened, c.opened);
        // The user commands need the online, free session.
        f.details_answers = {kResultCancel};
        f.account.OnCommand(32863);
        // The fixture's details callback takes its answer off the deque, so an empty deque means
        // that the dialog ran. The officer level has no part in the condition: a user without
        // office can edit their own details.
        EXPECT_EQ(f.details_answers.empty(),
                  c.state == FrameSessionState::Online && !c.locked_out && !c.transaction && !c.guard_taken);
        f.details_answers.clear();
        // A guard that was free must be free again after five commands, and one that was taken
        // beforehand must still be taken, since it belongs to the other command.
        EXPECT_EQ(f.guard, c.guard_taken) << "the guard is given back";
    }
}

TEST(AccountCommands, StatusTextOfLoggingInTicksNoItem)
{
    AccountFixture f;
    f.Online();
    f.session.UpdateStatusMenu("Logging In");
    for (int id = 32875; id <= 32880; ++id)
        EXPECT_FALSE(f.window.menu_checks[id]) << id;
}

// The dialog commands: what each queues, with its texts and place, on OK
// while still connected; nothing on Cancel, after the session dropped, or
// when the dialog was killed.
TEST(AccountCommands, DialogCommandsQueueTheirCopyOnlyOnOkWhileConnected)
{
    // One dialog command and the record it must queue. Only the policy goes to the head of the
    // queue; the others are appended.
    struct Case
    {
        const char* name;
        int id;
        std::int32_t type;
        const char* start;
        const char* completion;
        bool at_head;
    };
    const Case cases[] = {
        {"details", 32863, 0, "Updating user data...", "User update complete", false},
        {"pass phrase", 32775, 0, "Updating user data...", "User data update complete", false},
        {"keys", 32813, 0, "Updating user data...", "User data update complete", false},
        {"key signing", 32848, 5, "Updating key signatures...", "Key signatures update complete", false},
        {"share groups", 32796, 7, "Updating Share Groups...", "Share Groups updated", false},
        {"policy", 32888, 3, "Updating security policy...", "Security policy update complete", true},
    };
    // Dropped means that the dialog answers OK but the session was lost while it was open. Each of
    // the six commands is run with each of the four endings.
    enum class Ending { Ok, Cancel, Dropped, Killed };
    for (const Case& c : cases) {
        for (Ending ending : {Ending::Ok, Ending::Cancel, Ending::Dropped, Ending::Killed}) {
            SCOPED_TRACE(std::string(c.name) + " ending " + std::to_string(static_cast<int>(ending)));
            AccountFixture f;
            f.Online(0);
            f.harness.engine.script.current_user = MakeUser("alice", 100, kTrustFull);
            const int answer = ending == Ending::Cancel   ? kResultCancel
                               : ending == Ending::Killed ? kResultKilled
                                                          : kResultOk;
            if (ending == Ending::Dropped) {
                // The session is dropped from inside the dialog, so the command passes its
                // conditions at the start and must look at the session again once the dialog
                // returns. The hook is set on both fakes; the details callback runs the security
                // one.
                const auto drop = [&f] { f.harness.frame.session_state = FrameSessionState::Disconnected; };
                f.security.while_open = drop;
                f.accounts.while_open = drop;
            }
            // The scripted answer has three homes: the details deque, the account dialogs for
            // share groups and the security dialogs for the rest.
            if (c.id == 32863)
                f.details_answers = {answer};
            else if (c.id == 32796)
                f.accounts.Then(answer);
            else
                f.security.Then(answer);
            // The loaded policy starts out marked, so the check for a cleared mark further down
            // cannot pass by default.
            f.harness.frame.policy.SetModified(true);
            f.account.OnCommand(c.id);
            const auto added = f.Added();
            // Both counts are needed: an empty Added() shows that nothing was appended, and an
            // unchanged length rules out a record at the head as well.
            if (ending != Ending::Ok) {
                EXPECT_TRUE(added.empty());
                EXPECT_EQ(f.Queued().size(), f.baseline);
                continue;
            }
            const Action* a = nullptr;
            // Added() looks from the baseline index onwards and would miss a record at the head.
            // With a baseline of 2, the new policy record is at index 0 and index 2 holds what was
            // last before.
            if (c.at_head) {
                ASSERT_EQ(f.Queued().size(), f.baseline + 1);
                a = &f.central->Pump().Queue().At(0);
            } else {
                ASSERT_EQ(added.size(), 1u);
                a = added.front();
            }
            EXPECT_EQ(a->type, c.type);
            EXPECT_EQ(a->start_text, c.start);
            EXPECT_EQ(a->completion_text, c.completion);
            // A command that queues a single record leaves the owner at 0; compare the key
            // enrolment below, which ties two records together.
            EXPECT_EQ(a->owner_id, 0u);
            if (c.type == 0) {
                ASSERT_TRUE(a->user);
                EXPECT_EQ(a->user->get_username(), "alice");
            }
            EXPECT_EQ(c.type == 7, a->share_groups != nullptr);
            EXPECT_EQ(c.type == 7, a->share_groups_base != nullptr) << "what the edit started from";
            EXPECT_EQ(c.type == 3, a->office_options != nullptr);
            if (c.type == 3) {
                EXPECT_FALSE(f.harness.frame.policy.IsModified()) << "the loaded policy's mark is cleared";
            }
            // One queued record causes exactly one pump message.
            EXPECT_EQ(f.NewPumpMessages(), 1u);
        }
    }
}

TEST(AccountCommands, ManageKeysHandsThePassPhraseToTheDialogOnly)
{
    AccountFixture f;
    f.Online();
    f.security.Then(kResultCancel);
    f.account.OnCommand(32813);
    EXPECT_EQ(f.security.opened_modes, (std::vector<std::string>{"ManageKeys 0"}));
    EXPECT_TRUE(f.Added().empty());
    // The scripted engine now fails the request for the pass phrase. The command must stop before
    // the dialog, so the number of calls stays at the one from the first run.
    f.harness.engine.script.failing_calls = {"get_current_user_passphrase"};
    f.account.OnCommand(32813);
    EXPECT_EQ(f.security.calls().size(), 1u) << "no pass phrase: no dialog";
}

TEST(AccountCommands, ManageKeysSendsTheEnrolmentsSignaturesBeforeTheRecordUnderOneOwner)
{
    AccountFixture f;
    f.Online(0);
    f.harness.engine.script.current_user = MakeUser("alice", 100, kTrustFull);
    f.security.signatures_made = 2;
    f.security.Then(kResultOk);
    f.account.OnCommand(32813);
    const auto added = f.Added();
    // One OK yields two records, and their order matters: the signatures (type 5) must stand in
    // the queue before the user record (type 0). The shared owner is not 0, so the pair can be
    // told from records that stand alone.
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0]->type, 5);
    EXPECT_EQ(added[0]->key_signatures.size(), 2u);
    EXPECT_EQ(added[1]->type, 0);
    ASSERT_TRUE(added[1]->user);
    EXPECT_NE(added[0]->owner_id, 0u);
    EXPECT_EQ(added[0]->owner_id, added[1]->owner_id);
}

TEST(AccountCommands, OptionsQueueAtTheHeadOnlyWhenChanged)
{
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        AccountFixture f;
        f.Online();
        // Both runs answer OK, so the changed mark on the options is the only thing that decides
        // whether a record is queued.
        f.accounts.mark_options_changed = changed;
        f.accounts.Then(kResultOk);
        f.account.OnCommand(32798);
        ASSERT_EQ(f.Queued().size(), f.baseline + (changed ? 1 : 0));
        if (changed) {
            EXPECT_EQ(f.central->Pump().Queue().At(0).type, 2);
        }
    }
}

TEST(AccountCommands, ViewPolicyIsAvailableOfflineAndQueuesNothing)
{
    AccountFixture f;
    // Neither an officer level nor a connection is needed, and even an OK leaves the queue as it
    // was, because the dialog only shows the policy.
    f.Online(-1);
    f.harness.frame.session_state = FrameSessionState::Offline;
    f.security.Then(kResultOk);
    f.account.OnCommand(32887);
    EXPECT_EQ(f.security.calls(), (std::vector<std::string>{"ViewOfficeOptions"}));
    EXPECT_EQ(f.Queued().size(), f.baseline);
}

TEST(AccountCommands, UserManagerQueuesTheChangedUsersOnly)
{
    AccountFixture f;
    f.Online(1);
    f.accounts.mark = {"bob"};
    // The three answers serve the three runs in order: OK with bob marked, OK with nobody marked,
    // and killed.
    f.accounts.Then(kResultOk).Then(kResultOk).Then(kResultKilled);
    f.account.OnCommand(32793);
    auto added = f.Added();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->type, 6);
    EXPECT_EQ(added[0]->start_text, "Updating users...");
    EXPECT_EQ(added[0]->completion_text, "User update complete");
    // The snapshot has alice, bob and carol, but the record carries only the marked one.
    ASSERT_EQ(added[0]->users.size(), 1u);
    EXPECT_EQ(added[0]->users[0]->get_username(), "bob");
    EXPECT_FALSE(f.accounts.seen_reopened);
    // Nothing marked: nothing queued; killed: nothing either.
    f.accounts.mark.clear();
    // The fixture's snapshot function builds new users on each call, so bob's mark from the first
    // run is not carried over.
    f.account.OnCommand(32793);
    f.account.OnCommand(32793);
    EXPECT_EQ(f.Added().size(), 1u);
}

TEST(AccountCommands, UserManagerReopenedAfterARefusalMergesTheUnappliedUsers)
{
    AccountFixture f;
    f.Online(0);
    // A refused record as the command gets it back: dave is missing from the snapshot, while bob
    // is there with timestamp 200 against 201 here.
    Action refused;
    refused.type = 34;
    refused.users.push_back(MakeUser("dave", 400, kTrustFull));
    refused.users.push_back(MakeUser("bob", 201, kTrustFull));
    refused.error_text = "The user name is taken.";
    refused.new_user_email_mode = 2;
    f.accounts.mark = {"dave"};
    f.accounts.Then(kResultOk);
    EXPECT_TRUE(f.account.DoUserManager(&refused));
    EXPECT_TRUE(f.accounts.seen_reopened);
    EXPECT_EQ(f.accounts.seen_text, "The user name is taken.");
    EXPECT_EQ(f.accounts.seen_mode, vc::shell::NewUserEmailMode::WithTemporaryPassphrases);
    // The merge goes by name: dave is added at the end and bob appears once, not twice.
    EXPECT_EQ(f.accounts.seen_users, (std::vector<std::string>{"alice", "bob", "carol", "dave"}));
    const auto added = f.Added();
    ASSERT_EQ(added.size(), 1u);
    // The e-mail mode of the refused record makes the round trip: 2 reaches the dialog as
    // WithTemporaryPassphrases and returns as 2 in the new record. Only dave is marked in the
    // dialog, so bob is not sent again.
    EXPECT_EQ(added[0]->new_user_email_mode, 2u);
    ASSERT_EQ(added[0]->users.size(), 1u);
    EXPECT_EQ(added[0]->users[0]->get_username(), "dave");
}

} // namespace
} // namespace vc::test
