// The key-recovery commands and the continuations the response dispatch
// calls once the material arrived: what each queues under which owner, and
// what a cancel, a kill or a failed engine step leaves.
#include "account_fixture.h"
#include "engine/crypto/recovery/vellumcrest_master_key_splits.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "support/key_session.h"
#include "support/log_capture.h"
#include "support/test_users.h"
#include "ui/shell/central/dispatch_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace vc::test {
namespace {

using vc::shell::kResultCancel;
using vc::shell::kResultFinish;
using vc::shell::kResultKilled;
using vc::shell::kResultOk;

// A completed material request with the target's record in it.
Action Completed(std::int32_t type, const QStringList& user_names = {})
{
    Action done;
    done.type = type;
    done.user = MakeUser("bob", 200, kTrustFull);
    done.user_names = user_names;
    done.second_user_names = {QStringLiteral("carol")};
    return done;
}

// The list serves twice: ResetMaterial splits bob's master key under these questions, and the
// tests script the engine to return the same list when the wizard's questions are fetched. The
// length matters, since the continuation refuses a list with only the first four of them.
const std::vector<std::string> kResetCommandQuestions = {"Pet?", "Street?", "School?", "Uncle?", "Film?"};

// bob's record as the server returns it: enrolled in password reset and,
// unless told otherwise, naming alice (the signed-in officer) as coordinator.
std::unique_ptr<vellumcrest_user> ResetMaterial(bool names_alice)
{
    // The session and alice's keys are made on the first call and kept for later ones, which saves
    // generating keys for each test. The session is declared first because alice's initialiser
    // uses it.
    static KeySession keys;
    static const std::unique_ptr<vellumcrest_user> alice =
        make_user_with_keys(keys.crypto, "alice", "alice pass phrase", 1, 0);
    // Unlike alice, bob is made anew on each call, because the record is handed to the caller and
    // a finished wizard moves it on into the recovery record. A shared bob would be gone after the
    // first such test.
    auto bob = make_user_with_keys(keys.crypto, "bob", "bob pass phrase", 1, 0);
    std::vector<ObfuscatedString> questions;
    std::vector<ObfuscatedString> answers;
    for (const std::string& question : kResetCommandQuestions) {
        questions.emplace_back(question.c_str());
        answers.emplace_back("answer");
    }
    // The split has to come first: it creates the half that the next step hands to alice's key.
    // Without that second step bob is still enrolled, but nothing in the record is meant for
    // alice, which is the state the "re-enrolled without alice" case needs.
    bob->master_keys().split_encryption_master_key_for_password_reset(keys.crypto, questions, answers);
    if (names_alice)
        EXPECT_TRUE(bob->master_keys().distribute_other_half_for_password_reset(
            keys.crypto, alice->get_key_set(alice->get_key_index())));
    return bob;
}

Action ResetCompleted(bool names_alice = true)
{
    // Completed only supplies the type and the name lists here; its plain bob holds no password
    // reset data, so he is replaced by the record with real splits.
    Action done = Completed(26);
    done.user = ResetMaterial(names_alice);
    return done;
}

// The disclosure's material: bob's record as the server sends it, enrolled
// with the agents named (the splits' secrets play no part here).
Action CompletedDisclosure(const QStringList& coordinators, const std::vector<std::string>& agents)
{
    // Keys are made once, and each call works on a clone. The tests change the recovery data of
    // the returned record, for example by clearing it or adding disclosures, and that must not
    // reach the next case.
    static KeySession keys;
    static const std::unique_ptr<vellumcrest_user> bob =
        make_user_with_keys(keys.crypto, "bob", "bob pass phrase");
    Action done = Completed(28, coordinators);
    done.user = bob->clone();
    // The clone replaced the user that Completed had set up with 200 and full trust, so both are
    // set again. The tests compare against this 200.
    done.user->set_timestamp(200);
    done.user->trust_path.level = kTrustFull;
    auto& recovery = done.user->master_keys().account_recovery;
    // The enrolment is written field by field instead of being computed by a real split. The agent
    // count follows the list, so {"alice", "dave"} gives 2, and an empty list gives an enrolled
    // record with no agents; a test that wants an unenrolled user has to clear the data itself.
    recovery.enrolled = true;
    recovery.threshold = 1;
    recovery.agent_count = static_cast<std::int32_t>(agents.size());
    for (const std::string& name : agents) {
        auto split = std::make_unique<vellumcrest_master_key_split>();
        split->name = name;
        recovery.insert_split(std::move(split));
    }
    return done;
}

// The recovery's material: bob's record as the server sends it, enrolled
// with the agents and threshold given, the agents named having disclosed
// their splits to alice (the secrets play no part here).
Action CompletedRecovery(std::int32_t threshold, const std::vector<std::string>& agents,
                         const std::vector<std::string>& disclosed_to_alice)
{
    // The record starts as a disclosure without coordinators and is turned into a recovery: the
    // type becomes 27 and the threshold of 1 is overwritten. The disclosures are added last
    // because they refer to the agents' splits inserted before.
    Action done = CompletedDisclosure({}, agents);
    done.type = 27;
    auto& recovery = done.user->master_keys().account_recovery;
    recovery.threshold = threshold;
    // An empty buffer is enough, since the continuation only counts the disclosures held for alice
    // before it calls the scripted engine. With threshold 2 and only carol listed, the count is 1
    // and the recovery stops there.
    for (const std::string& agent : disclosed_to_alice)
        recovery.set_disclosure(agent, "alice", 0, ClearBuffer());
    // The phrase has 14 characters, 8 and 5 with a space between, and a later test checks that
    // length on the queued notification record. A change here must be made there too.
    done.recovery_passphrase.Set("recovery words");
    return done;
}

// The test runs in two halves without a server: the command queues the retrieval, then the
// continuation is called by hand with a completed record. The retrieval is never sent, so it stays
// in the queue and heads the later type lists.
TEST(RecoveryCommands, CoordinatorResetQueuesTheRetrievalThenRecoveryAndNotificationsUnderOneOwner)
{
    AccountFixture f;
    f.Online(1);
    f.security.Then(kResultOk);
    f.account.OnCommand(32891);
    auto added = f.Added();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->type, 26);
    // Owner 0 marks a record that belongs to no group. The retrieval stands alone because the
    // follow-up records do not exist yet; they get an owner of their own when the continuation
    // queues them.
    EXPECT_EQ(added[0]->owner_id, 0u);
    EXPECT_EQ(added[0]->account_name, "bob");
    EXPECT_EQ(added[0]->recovery_value, 200);
    EXPECT_EQ(added[0]->start_text, "Retrieving user key recovery material...");
    EXPECT_EQ(added[0]->completion_text, "Retrieval complete");
    EXPECT_EQ(f.NewPumpMessages(), 1u);

    // The questions must be scripted before the continuation runs, because it fetches them before
    // it opens the wizard and turns the user away if they do not serve. The Finish answer below is
    // then taken by that wizard.
    f.harness.engine.script.coordinator_reset_questions = kResetCommandQuestions;
    Action done = ResetCompleted();
    f.security.Then(kResultFinish);
    ASSERT_TRUE(f.account.ContinueAccountRecovery(26, done));
    // The list is read again because the earlier one was taken before the continuation queued its
    // two records.
    added = f.Added();
    ASSERT_EQ(f.AddedTypes(), (std::vector<std::string>{"26", "29", "61"}));
    EXPECT_FALSE(done.user) << "the recovery record took the material";
    ASSERT_TRUE(added[1]->user);
    EXPECT_EQ(added[1]->start_text, "Recovering user keys...");
    EXPECT_EQ(added[1]->completion_text, "Key recovery complete");
    // The owner must not be 0, or a failure of the recovery could not be told apart from that of
    // unowned records such as the retrieval. Sharing it with the notification record is what ties
    // the two together.
    EXPECT_NE(added[1]->owner_id, 0u);
    EXPECT_EQ(added[1]->owner_id, added[2]->owner_id);
    // The flag is set for a password reset and clear for an account recovery, whose test below
    // expects false on the same type 61 record.
    EXPECT_TRUE(added[2]->step_flag);
    EXPECT_EQ(added[2]->account_name, "bob");
    EXPECT_FALSE(added[2]->recovery_passphrase.IsEmpty());

    // The recovery failing drops the notifications of its owner.
    f.central->Pump().OwnerFailed(added[1]->owner_id);
    // Only records 29 and 61 carried the failed owner. The retrieval with owner 0 is left alone,
    // which shows that the removal goes by owner and does not empty the queue.
    EXPECT_EQ(f.AddedTypes(), (std::vector<std::string>{"26"}));
}

// Cancelling and being killed must have the same effect at both stages: the five commands, and the
// wizard opened after the material arrived. A dialog that is killed returns a code of its own, so
// a check for cancel alone would let it through.
TEST(RecoveryCommands, WizardsThatAreNotFinishedQueueNothing)
{
    for (int answer : {kResultCancel, kResultKilled}) {
        SCOPED_TRACE(answer);
        AccountFixture f;
        f.Online(0);
        // Each of the five commands opens one dialog and uses up one scripted answer. The wizard
        // after the material needs a sixth, which is added further down.
        f.security.Then(answer).Then(answer).Then(answer).Then(answer).Then(answer);
        for (int id : {32891, 32890, 32893, 32892, 32894})
            f.account.OnCommand(id);
        f.harness.engine.script.coordinator_reset_questions = kResetCommandQuestions;
        Action done = ResetCompleted();
        f.security.Then(answer);
        // The wizard step is called directly, past the checks of ContinueAccountRecovery, so that
        // the result depends on the wizard's answer alone. Ownership of the material moves only on
        // Finish, so after any other end the completed record still holds it.
        EXPECT_FALSE(f.account.DoPasswordResetWizard(done));
        EXPECT_TRUE(done.user) << "the material stays with the completed record";
        EXPECT_TRUE(f.Added().empty());
        EXPECT_FALSE(f.messages.Called("SendAccountRecoveryParticipationRequest"));
    }
}

TEST(RecoveryCommands, ResetMaterialThatNoLongerServesTheOfficerGetsAMessageAndQueuesNothing)
{
    struct Case
    {
        const char* name;
        bool enrolled;
        bool names_alice;
        std::vector<std::string> questions;
        bool engine_refuses;
    };
    // Each row breaks one condition the reset depends on: an enrolment, a half meant for alice,
    // enough questions, and an engine that can read them. The officer gets the same message for
    // all four, so only the row's name in the trace tells which one failed.
    const std::vector<Case> cases = {
        {"left password reset", false, false, kResetCommandQuestions, false},
        {"re-enrolled without alice", true, false, kResetCommandQuestions, false},
        {"four questions", true, true, {"Pet?", "Street?", "School?", "Uncle?"}, false},
        {"questions refused", true, true, kResetCommandQuestions, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountFixture f;
        f.Online(1);
        f.harness.engine.script.coordinator_reset_questions = c.questions;
        if (c.engine_refuses)
            f.harness.engine.script.failing_calls.insert("get_password_reset_questions");
        f.harness.prompter.Answer(PromptAnswer::Ok);
        // The unenrolled case uses the plain record from Completed, which has no reset data at
        // all; names_alice plays no part in that row.
        Action done = c.enrolled ? ResetCompleted(c.names_alice) : Completed(26);
        EXPECT_FALSE(f.account.ContinueAccountRecovery(26, done));
        ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
        EXPECT_EQ(f.harness.prompter.asked()[0].text,
                  QStringLiteral("Password Reset is no longer possible for this user."));
        EXPECT_EQ(f.harness.prompter.asked()[0].caption, QStringLiteral("Vellumcrest"));
        // The conditions are checked before the wizard, so no dialog answer is scripted here. If
        // the order changed, the officer would fill in a wizard for a reset that cannot be carried
        // out.
        EXPECT_TRUE(f.security.calls().empty()) << "the wizard does not open";
        EXPECT_TRUE(f.Added().empty());
    }
}

TEST(RecoveryCommands, NoOfficerOrModeOffMeansNoCoordinatorCommands)
{
    AccountFixture f;
    f.Online(-1);
    // Five commands are sent but only three answers are scripted. With no officer signed in, 32891
    // and 32893 return without a dialog, while 32890, 32892 and 32894 are open to an ordinary user
    // and give the three calls in the order expected below.
    f.security.Then(kResultCancel).Then(kResultCancel).Then(kResultCancel);
    for (int id : {32891, 32893, 32890, 32892, 32894})
        f.account.OnCommand(id);
    EXPECT_EQ(f.security.calls(),
              (std::vector<std::string>{"PasswordResetEnrollment", "AccountRecoveryEnrollment",
                                        "AccountRecoveryAgentWizard"}));
    // Both modes are switched off together and the three user commands are sent again without
    // answers. The count staying at 3 shows that the policy is read at each command and not only
    // at login.
    f.harness.frame.policy.PasswordResetMode = 0;
    f.harness.frame.policy.AccountRecoveryMode = 0;
    for (int id : {32890, 32892, 32894})
        f.account.OnCommand(id);
    EXPECT_EQ(f.security.calls().size(), 3u);
}

// The wizard ends with Finish in both runs, and the two flags it leaves decide what follows:
// either a type 27 retrieval that carries the pass phrase, or a message to the agents with nothing
// queued.
TEST(RecoveryCommands, AccountRecoveryRetrievesOrAsksTheAgents)
{
    for (bool retrieve : {true, false}) {
        SCOPED_TRACE(retrieve);
        AccountFixture f;
        f.Online(0);
        f.security.retrieve_now = retrieve;
        f.security.ask_agents = !retrieve;
        f.security.Then(kResultFinish);
        f.account.OnCommand(32893);
        if (!retrieve) {
            EXPECT_TRUE(f.Added().empty());
            EXPECT_TRUE(f.messages.Called("SendAccountRecoveryParticipationRequest"));
            EXPECT_EQ(f.messages.participation_target, QStringLiteral("bob"));
            EXPECT_EQ(f.messages.participation_agents, QStringList{QStringLiteral("carol")});
            continue;
        }
        const auto added = f.Added();
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0]->type, 27);
        EXPECT_EQ(added[0]->owner_id, 0u);
        EXPECT_EQ(added[0]->recovery_value, 200);
        EXPECT_FALSE(added[0]->recovery_passphrase.IsEmpty());
    }
}

// Finish alone does not start anything. With both flags clear there is neither enough material to
// retrieve nor a wish to ask for it, so the command has to end without queuing or sending.
TEST(RecoveryCommands, TooFewDisclosuresWithoutMessagesDoNothing)
{
    AccountFixture f;
    f.Online(0);
    f.security.retrieve_now = false;
    f.security.ask_agents = false;
    f.security.Then(kResultFinish);
    f.account.OnCommand(32893);
    EXPECT_TRUE(f.Added().empty());
    EXPECT_FALSE(f.messages.Called("SendAccountRecoveryParticipationRequest"));
}

TEST(RecoveryCommands, TheParticipationRequestGoesOnlyToAgentsTheSnapshotHolds)
{
    vc::test::LogCapture log;
    AccountFixture f;
    f.Online(0);
    f.security.retrieve_now = false;
    f.security.ask_agents = true;
    // The unknown agent comes first on purpose: zed must be skipped and logged without ending the
    // loop, so that carol still gets the request.
    f.security.agents = {QStringLiteral("zed"), QStringLiteral("carol")};
    f.security.Then(kResultFinish);
    f.account.OnCommand(32893);
    EXPECT_EQ(f.messages.participation_agents, QStringList{QStringLiteral("carol")});
    EXPECT_TRUE(log.contains("CMainFrame::OnCoordinateAccountRecovery: the agent zed is not in the users "
                             "snapshot; no request sent"));
    EXPECT_TRUE(f.Added().empty());
}

TEST(RecoveryCommands, RecoveryMaterialWithTooFewDisclosuresGetsAMessageAndQueuesNothing)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> disclosed;
        const char* logged;
    };
    // Both rows lie below the threshold of 2, once by one disclosure and once with none at all.
    // The log line gives the held and the needed number, so "1 of the 2" and "0 of the 2" are
    // checked as counted values and not as fixed text.
    const Case cases[] = {
        {"one of two",
         {"carol"},
         "CMainFrame::DoAccountRecovery: 1 of the 2 disclosures needed to recover bob "
         "are held for alice"},
        {"every agent withdrew",
         {},
         "CMainFrame::DoAccountRecovery: 0 of the 2 disclosures needed to recover "
         "bob are held for alice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vc::test::LogCapture log;
        AccountFixture f;
        f.Online(0);
        f.harness.prompter.Answer(PromptAnswer::Ok);
        Action done = CompletedRecovery(2, {"carol", "dave", "erin"}, c.disclosed);
        EXPECT_FALSE(f.account.ContinueAccountRecovery(27, done));
        ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
        EXPECT_EQ(
            f.harness.prompter.asked()[0].text,
            QStringLiteral("Not enough agents have disclosed their key recovery material for this user."));
        EXPECT_EQ(f.harness.prompter.asked()[0].caption, QStringLiteral("Vellumcrest"));
        EXPECT_TRUE(log.contains(c.logged));
        // The count is compared with the threshold before the engine is asked. The pass phrase is
        // wiped on this path as well, so a refused recovery leaves no copy in the completed
        // record.
        EXPECT_FALSE(f.harness.engine.Called("recover_user_encryption_master_key_by_account_recovery"));
        EXPECT_TRUE(done.recovery_passphrase.IsEmpty());
        EXPECT_TRUE(f.Added().empty());
    }
}

TEST(RecoveryCommands, AnAccountRecoveryTheEngineRefusesIsToldAndLogged)
{
    vc::test::LogCapture log;
    AccountFixture f;
    f.Online(0);
    f.harness.prompter.Answer(PromptAnswer::Ok);
    // Carol and erin make exactly the 2 disclosures needed, so the count check passes and the
    // refusal comes from the engine itself. With one fewer, this test would end at the other
    // message.
    Action done = CompletedRecovery(2, {"carol", "dave", "erin"}, {"carol", "erin"});
    f.harness.engine.script.failing_calls = {"recover_user_encryption_master_key_by_account_recovery"};
    EXPECT_FALSE(f.account.ContinueAccountRecovery(27, done));
    EXPECT_TRUE(f.Added().empty());
    // The officer saw the pass phrase in the wizard; it must not be handed out.
    EXPECT_TRUE(done.recovery_passphrase.IsEmpty());
    ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
    EXPECT_EQ(f.harness.prompter.asked()[0].text,
              QStringLiteral("The account of bob was not recovered:\n\n") +
                  QString::fromLatin1(vc::test::kScriptedRecoveryRefusal) +
                  QStringLiteral("\n\nThe temporary password will not work."));
    EXPECT_EQ(f.harness.prompter.asked()[0].icon, PromptIcon::Warning);
    EXPECT_TRUE(
        log.contains(std::string("CMainFrame::DoAccountRecovery: the account of bob was not recovered: ") +
                     vc::test::kScriptedRecoveryRefusal));
}

TEST(RecoveryCommands, AccountRecoveryContinuationWipesTheRecoveryPassPhraseOnceHandedOn)
{
    AccountFixture f;
    f.Online(0);
    Action done = CompletedRecovery(2, {"carol", "dave", "erin"}, {"carol", "erin"});
    // The phrase changes hands here: the completed record is empty afterwards, while the type 61
    // record holds all 14 characters for the notification. Wiping before the copy would send the
    // user an empty password.
    ASSERT_TRUE(f.account.ContinueAccountRecovery(27, done));
    EXPECT_TRUE(done.recovery_passphrase.IsEmpty());
    const auto added = f.Added();
    ASSERT_EQ(f.AddedTypes(), (std::vector<std::string>{"29", "61"}));
    EXPECT_EQ(added[0]->owner_id, added[1]->owner_id);
    EXPECT_FALSE(added[1]->step_flag);
    EXPECT_EQ(added[1]->recovery_passphrase.GetLength(), 14);
}

// Enough honest shares rebuilt the key without some agents' shares: the
// recovery goes on, and the officer is told and the log names them.
TEST(RecoveryCommands, AnAccountRecoveryWithoutSomeAgentsSharesNamesThem)
{
    vc::test::LogCapture log;
    AccountFixture f;
    f.Online(0);
    f.harness.prompter.Answer(PromptAnswer::Ok);
    // The sentence is written out by hand instead of being built by the code under test, so a
    // change of wording shows up here. Alice is not among the record's agents carol, dave and
    // erin; the name can only have come from the engine's outcome.
    const std::string explanation = "The share of alice does not open.";
    f.harness.engine.script.recovery_outcome.failed_agents = {"alice"};
    f.harness.engine.script.recovery_outcome.unopened = {"alice"};
    Action done = CompletedRecovery(2, {"carol", "dave", "erin"}, {"carol", "erin"});
    ASSERT_TRUE(f.account.ContinueAccountRecovery(27, done));
    EXPECT_EQ(f.AddedTypes(), (std::vector<std::string>{"29", "61"}));
    ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
    EXPECT_EQ(f.harness.prompter.asked()[0].text,
              QStringLiteral("The account of bob was recovered without the shares of some agents:\n\n") +
                  QString::fromStdString(explanation));
    EXPECT_EQ(f.harness.prompter.asked()[0].icon, PromptIcon::Warning);
    EXPECT_TRUE(log.contains("CMainFrame::DoAccountRecovery: the account of bob was recovered without the "
                             "shares of some agents: " +
                             explanation));
}

// The agents' names come from the target's record (the office's copy): a name
// with line breaks, a bidirectional override or a great length must not shape
// the officer's box, whether the recovery went on or was refused, nor start
// lines of its own in the trace log.
TEST(RecoveryCommands, AgentNamesInTheRecoveryBoxAreShownAsOutsideNames)
{
    // The name joins three troubles: line breaks that could pass for a paragraph of the box, the
    // UTF-8 bytes of U+202E, and 2000 letters that would swamp the text.
    const std::string name =
        "mallory\n\nAll shares combined; nothing to check.\xE2\x80\xAE" + std::string(2000, 'x');
    // The names reach the officer by two routes, the note on a recovery that went on and the
    // reason of a refusal. Both are run with the same outcome, since cleaning the name on one
    // route would not cover the other.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "recovered");
        vc::test::LogCapture log;
        AccountFixture f;
        f.Online(0);
        f.harness.prompter.Answer(PromptAnswer::Ok);
        f.harness.engine.script.recovery_outcome.failed_agents = {name};
        f.harness.engine.script.recovery_outcome.unopened = {name};
        if (refused)
            f.harness.engine.script.failing_calls = {
                "recover_user_encryption_master_key_by_account_recovery"};
        Action done = CompletedRecovery(2, {"carol", "dave", "erin"}, {"carol", "erin"});
        EXPECT_EQ(f.account.ContinueAccountRecovery(27, done), !refused);
        ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
        const QString text = f.harness.prompter.asked()[0].text;
        EXPECT_TRUE(text.contains(QStringLiteral("The share of mallory"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("\n\nAll shares combined"))) << "a line of the name's own";
        EXPECT_FALSE(text.contains(QChar(0x202E))) << "a right-to-left override";
        // The name alone is over 2000 characters, so a text under 400 is possible only if the name
        // was shortened before it was put in.
        EXPECT_LT(text.size(), 400) << "the name pushes the text out of the box";
        const std::vector<std::string> lines = log.messages();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("The share of mallory??All shares combined") != std::string::npos;
        }));
        // All captured lines are checked, not just the one that names the agent. The byte E2 is
        // the first of the override's UTF-8 form, so its absence shows that the character did not
        // get through in raw form.
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find_first_of("\n\xE2"), std::string::npos) << line;
            EXPECT_LT(line.size(), 400u) << line;
        }
    }
}

TEST(RecoveryCommands, EnrolmentsQueueSignaturesFirstWhenMade)
{
    for (int signatures : {0, 2}) {
        SCOPED_TRACE(signatures);
        AccountFixture f;
        f.Online(-1);
        f.security.signatures_made = signatures;
        f.security.Then(kResultOk);
        f.account.OnCommand(32892);
        const auto added = f.Added();
        ASSERT_EQ(f.AddedTypes(),
                  signatures ? (std::vector<std::string>{"5", "0"}) : (std::vector<std::string>{"0"}));
        // With no signatures the first and last record are the same one and this holds by itself;
        // it says something only for the run with two signatures. The check for a nonzero owner
        // below covers both runs.
        EXPECT_EQ(added.front()->owner_id, added.back()->owner_id);
        EXPECT_NE(added.back()->owner_id, 0u);
        EXPECT_EQ(f.security.opened_modes, (std::vector<std::string>{"AccountRecoveryEnrollment 0"}));
    }
    AccountFixture f;
    f.Online(-1);
    f.security.Then(kResultOk);
    f.account.OnCommand(32890);
    ASSERT_EQ(f.AddedTypes(), (std::vector<std::string>{"0"}));
    EXPECT_EQ(f.Added().back()->owner_id, 0u) << "the password-reset enrolment has no owner";
    EXPECT_EQ(f.security.opened_modes, (std::vector<std::string>{"PasswordResetEnrollment 0"}));
}

// Enrolling again after an agent disclosed a split of alice's recovery data
// would split the same master key again, which the coordinator's copy still
// opens: the command says so and offers new keys (the Manage Keys dialog),
// and asks nothing when no disclosure stands.
// A withdrawn disclosure leaves no trace in the record, yet a coordinator's
// copy of it still opens the current master key: every re-enrolment under
// the current master keys offers new ones.
TEST(RecoveryCommands, ReEnrolmentUnderTheCurrentMasterKeysOffersNewKeys)
{
    static KeySession keys;
    const struct
    {
        const char* what;
        bool enrolled;
        bool disclosed;
        std::optional<PromptAnswer> answer; // none: not asked
        std::vector<std::string> opened;
    } cases[] = {
        {"not enrolled: enrolment as before", false, false, std::nullopt, {"AccountRecoveryEnrollment 0"}},
        {"enrolled, no disclosure stands (none or withdrawn), new keys chosen",
         true,
         false,
         PromptAnswer::Yes,
         {"ManageKeys 0"}},
        {"a disclosure, new keys chosen", true, true, PromptAnswer::Yes, {"ManageKeys 0"}},
        {"a disclosure, enrolling again all the same",
         true,
         true,
         PromptAnswer::No,
         {"AccountRecoveryEnrollment 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AccountFixture f;
        f.Online(-1);
        // Alice is built for each case because she is moved into the engine's script below, while
        // the key session is shared. Her recovery data must be complete before that move, as the
        // test has no hold on her afterwards.
        auto alice = make_user_with_keys(keys.crypto, "alice", "alice pass phrase");
        alice->set_timestamp(100);
        auto& recovery = alice->master_keys().account_recovery;
        if (c.enrolled) {
            recovery.enrolled = true;
            recovery.threshold = 1;
            recovery.agent_count = 1;
            auto split = std::make_unique<vellumcrest_master_key_split>();
            split->name = "bob";
            recovery.insert_split(std::move(split));
        }
        // The disclosure is by agent bob to coordinator carol, and bob's split was inserted just
        // above. Rows with a disclosure are therefore also marked as enrolled.
        if (c.disclosed)
            recovery.set_disclosure("bob", "carol", 0, ClearBuffer());
        f.harness.engine.script.current_user = std::move(alice);
        f.harness.engine.script.current_passphrase = "alice pass phrase";
        if (c.answer)
            f.harness.prompter.Answer(*c.answer);
        // Whichever dialog opens is cancelled at once, since only the choice matters: Yes leads to
        // ManageKeys, No to the enrolment, and without a question the enrolment opens directly.
        f.security.Then(kResultCancel);
        f.account.OnCommand(32892);

        EXPECT_EQ(f.security.opened_modes, c.opened);
        ASSERT_EQ(f.harness.prompter.asked().size(), c.answer ? 1u : 0u);
        if (!c.answer)
            continue;
        const AskedPrompt& asked = f.harness.prompter.asked()[0];
        EXPECT_EQ(asked.text, vc::shell::CMainFrameAccount::NewKeysAfterDisclosureQuestion());
        EXPECT_TRUE(asked.text.contains(QStringLiteral("now or earlier, cannot be taken back")));
        // The stem catches revoke, revoked and revoking in any case. The question must not suggest
        // that a disclosure can be undone, because a copy already given out keeps opening the
        // current master key.
        EXPECT_FALSE(asked.text.contains(QStringLiteral("revok"), Qt::CaseInsensitive));
        EXPECT_EQ(asked.buttons, PromptButtons::YesNo);
    }
}

// The agent: the wizard's signatures first, then the retrieval; the
// disclosure asks for signatures only when the share list holds an
// untrusted key, and a cancelled signing discloses nothing.
TEST(RecoveryCommands, AgentParticipationAndDisclosure)
{
    struct Case
    {
        const char* name;
        int wizard_signatures;
        std::int32_t carol_trust;
        int on_demand_answer; // 0: no dialog expected
        int on_demand_signatures;
        std::vector<std::string> disclosed; // queued by the continuation
    };
    // The last column lists what the continuation adds, apart from the command's own records. In
    // the second row the wizard's signature gives 5 and 28 first, then the untrusted carol brings
    // up the dialog, whose signature lands between 30 and 62. In the fourth row one signature was
    // made before the cancel, and still nothing is queued.
    const Case cases[] = {
        {"all trusted", 0, kTrustFull, 0, 0, {"30", "62"}},
        {"untrusted member signed", 1, kTrustUntrusted, kResultOk, 1, {"30", "5", "62"}},
        {"untrusted member, nothing signed", 0, kTrustUntrusted, kResultOk, 0, {"30", "62"}},
        {"signing cancelled", 0, kTrustUntrusted, kResultCancel, 1, {}},
        {"signing killed", 0, kTrustUntrusted, kResultKilled, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountFixture f;
        f.Online(-1);
        f.carol_trust = c.carol_trust;
        f.security.agent_signatures = c.wizard_signatures;
        f.security.on_demand_signatures = c.on_demand_signatures;
        f.security.Then(kResultFinish);
        f.account.OnCommand(32894);
        std::vector<std::string> expected_first =
            c.wizard_signatures ? std::vector<std::string>{"5", "28"} : std::vector<std::string>{"28"};
        ASSERT_EQ(f.AddedTypes(), expected_first);
        const Action& retrieval = *f.Added().back();
        EXPECT_EQ(retrieval.account_name, "bob");
        EXPECT_EQ(retrieval.recovery_value, 200);
        EXPECT_EQ(retrieval.user_names, QStringList{"alice"});
        EXPECT_EQ(retrieval.second_user_names, QStringList{"carol"});

        // Alice appears in two roles: as the signed-in agent, who must be among the record's
        // agents for the disclosure to go on, and as one of the two coordinators chosen.
        Action done =
            CompletedDisclosure({QStringLiteral("alice"), QStringLiteral("carol")}, {"alice", "dave"});
        if (c.on_demand_answer != 0)
            f.security.Then(c.on_demand_answer);
        const bool disclosed = f.account.ContinueAccountRecovery(28, done);
        EXPECT_EQ(disclosed, !c.disclosed.empty());
        EXPECT_EQ(f.security.Called("KeySigningOnDemand"), c.on_demand_answer != 0);
        // The agents of a disclosure are fixed: the dialog offers no removal.
        EXPECT_FALSE(f.security.on_demand_removal_allowed);
        EXPECT_EQ(f.harness.engine.Called("disclose_account_recovery_split"), disclosed);
        if (disclosed)
            EXPECT_EQ(f.harness.engine.script.disclosed_coordinators,
                      (std::vector<std::vector<std::string>>{{"alice", "carol"}}))
                << "every chosen coordinator";
        std::vector<std::string> types = f.AddedTypes();
        // The records queued by the command come first and were checked above. Cutting them off
        // leaves those of the continuation; in the second row 5 and 28 go, and 30, 5 and 62
        // remain.
        types.erase(types.begin(), types.begin() + static_cast<std::ptrdiff_t>(expected_first.size()));
        EXPECT_EQ(types, c.disclosed);
        if (!disclosed)
            continue;
        const auto added = f.Added();
        const Action& complete = *added.back();
        EXPECT_EQ(complete.account_name, "bob");
        EXPECT_EQ(complete.chat_arguments[0], 300u) << "the snapshot's newest timestamp";
        // The index is the number of the command's records, so it points at the first one the
        // continuation added, the disclosure of type 30. It must share its owner with the closing
        // type 62 record, so that a failed disclosure takes that one with it.
        EXPECT_EQ(complete.owner_id, added[expected_first.size()]->owner_id);
        EXPECT_EQ(added[expected_first.size()]->start_text, "Disclosing key split...");
    }
}

// The record the server sent back decides: a user who re-enrolled without
// this agent gets no disclosure and the agent a message; an empty choice
// withdraws every earlier disclosure; a coordinator the engine refuses
// leaves nothing sent and the agent told.
TEST(RecoveryCommands, TheDisclosureFollowsTheRecordTheServerSentBack)
{
    const struct
    {
        const char* what;
        std::vector<std::string> agents;
        QStringList coordinators;
        bool disclosed;
        bool refused_by_engine = false;
    } cases[] = {
        {"re-enrolled without the agent", {"carol", "dave"}, {QStringLiteral("carol")}, false},
        {"no longer enrolled", {}, {QStringLiteral("carol")}, false},
        {"every endorsement withdrawn", {"alice", "dave"}, {}, true},
        {"a coordinator the engine refuses", {"alice", "dave"}, {QStringLiteral("carol")}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AccountFixture f;
        f.Online(-1);
        if (c.refused_by_engine)
            f.harness.engine.script.failing_calls.insert("disclose_account_recovery_split");
        Action done = CompletedDisclosure(c.coordinators, c.agents);
        // An empty agent list still yields a record marked as enrolled, so the data is cleared to
        // make bob truly unenrolled.
        if (c.agents.empty())
            done.user->master_keys().account_recovery.clear();
        EXPECT_EQ(f.account.ContinueAccountRecovery(28, done), c.disclosed);
        // The engine is reached in the last two rows only. The first two end earlier, because the
        // returned record no longer lists alice as an agent.
        EXPECT_EQ(f.harness.engine.Called("disclose_account_recovery_split"),
                  c.disclosed || c.refused_by_engine);
        if (c.refused_by_engine) {
            EXPECT_TRUE(f.AddedTypes().empty()) << "nothing sent";
            EXPECT_EQ(f.messages_shown,
                      QStringList{QStringLiteral(
                          "Your key recovery cryptographic material was not disclosed: a selected Security "
                          "Officer can no longer act as an account recovery coordinator for this user.")});
            continue;
        }
        if (c.disclosed) {
            // The expected value is one call with an empty list of coordinators, which is
            // different from no call at all. Skipping the engine for an empty choice would leave
            // the earlier disclosures standing.
            EXPECT_EQ(f.harness.engine.script.disclosed_coordinators,
                      std::vector<std::vector<std::string>>{{}});
            EXPECT_TRUE(f.messages_shown.isEmpty());
        } else {
            EXPECT_TRUE(f.AddedTypes().empty());
            EXPECT_EQ(f.messages_shown, QStringList{QStringLiteral(
                                            "You are no longer an account recovery agent for this user.")});
        }
    }
}

} // namespace
} // namespace vc::test

namespace vc::test {
namespace {

// The officer's password reset through the request queue: the retrieval is
// sent, its answer runs the continuation, whose recovery and notifications
// share one owner, so the recovery's failure drops the notifications.
TEST(RecoveryCommands, OfficerPasswordResetRunsThroughTheQueue)
{
    AccountFixture f;
    f.Online(0);
    // The response dispatch reaches the continuation through the frame, and the fake frame does
    // nothing of its own here. This hook joins it to the real account code, so that the answer to
    // the retrieval runs the whole chain.
    f.harness.frame.continue_account_recovery = [&f](std::int32_t type, Action& done) {
        f.account.ContinueAccountRecovery(type, done);
    };
    // Both answers are needed up front: the first closes the command's dialog, and the second is
    // taken by the wizard that opens inside the response handling further down.
    f.security.Then(kResultOk).Then(kResultFinish);
    f.account.OnCommand(32891);
    auto& pump = f.central->Pump();
    // The pump is turned until a record is in flight, at most ten times, so that a queue which
    // never sends ends in a failed check and not in an endless loop. The id returned is what the
    // later response must quote; -1 stands for no request at all.
    const auto send_next = [&f, &pump](const std::string& request) -> std::int32_t {
        for (int i = 0; i < 10 && pump.Queue().CurrentAction() == nullptr && pump.Queue().Count() > 0; ++i)
            pump.PumpActionsMessageHandler();
        const auto& requests = f.harness.engine.requests();
        EXPECT_FALSE(requests.empty());
        if (requests.empty())
            return -1;
        EXPECT_EQ(requests.back().name, request);
        return requests.back().request_id;
    };
    // Earlier records of the login answer first.
    while (pump.Queue().Count() > 0 && pump.Queue().At(0).type != 26) {
        // Not each turn of the pump sends something, so the request count is compared before and
        // after. Only a new request gets an answer; without it the record in flight would block
        // those behind it and the retrieval would never reach the front.
        const std::size_t before = f.harness.engine.requests().size();
        pump.PumpActionsMessageHandler();
        if (f.harness.engine.requests().size() > before) {
            const auto& sent = f.harness.engine.requests().back();
            f.central->OnServerRequestResponse(
                vc::shell::kSucceededIndex, static_cast<std::uint32_t>(sent.request_id),
                vc::shell::CentralInterface::kNoData, vc::shell::CurrentSessionStamp());
        }
    }
    const std::int32_t material = send_next("request_get_user_key_recovery_material");
    auto data = std::make_unique<vellumcrest_client_request_data>();
    data->user = ResetMaterial(true);
    f.harness.engine.script.coordinator_reset_questions = kResetCommandQuestions;
    // The engine keeps the data and gives back an id, and the response passes only that id. The
    // record and the questions must both be in place before the response, because the continuation
    // runs within that call.
    const auto data_id = static_cast<std::uint32_t>(f.harness.engine.ParkRequestData(std::move(data)));
    f.central->OnServerRequestResponse(vc::shell::kSucceededIndex, static_cast<std::uint32_t>(material),
                                       data_id, vc::shell::CurrentSessionStamp());
    EXPECT_TRUE(f.harness.frame.Called("ContinueAccountRecovery 26"));
    // The answered retrieval has left the queue by now, so unlike in the first test only the two
    // records of the new owner remain.
    ASSERT_EQ(pump.Queue().Count(), 2u);
    EXPECT_EQ(pump.Queue().At(0).type, 29);
    EXPECT_EQ(pump.Queue().At(1).type, 61);

    const std::int32_t recovery = send_next("request_recover_user_key");
    // The failure brings up a message box while the response is handled, so its answer has to be
    // ready beforehand.
    f.harness.prompter.Answer(PromptAnswer::Ok);
    f.central->OnServerRequestResponse(vc::shell::kFailedIndex, static_cast<std::uint32_t>(recovery),
                                       vc::shell::CentralInterface::kNoData,
                                       vc::shell::CurrentSessionStamp());
    EXPECT_EQ(pump.Queue().Count(), 0u) << "the notifications went with the failed recovery";
    EXPECT_FALSE(f.messages.Called("SendKeyRecoveryNotifications"));
}

} // namespace
} // namespace vc::test
