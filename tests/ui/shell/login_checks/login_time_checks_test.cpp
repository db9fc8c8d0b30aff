// The login-time checks over the fake engine and scripted dialogs: what one
// run opens, queues, defers and answers in each account state; killed and
// cancelled dialogs; the states only a faulty office can produce; failing
// engine questions; the first officer's two runs; a nested run.
#include "login_checks_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vc::test {
namespace {

using vc::shell::kResultCancel;
using vc::shell::kResultFinish;
using vc::shell::kResultKilled;
using vc::shell::kResultOk;

using Arrange = std::function<void(LoginChecksBench&)>;

// The account states, each as the engine and the policy show it.
void FirstOfficer(LoginChecksBench& b)
{
    // It takes all three conditions to open the policy wizard: no keys, no configured policy and
    // officer level 0. Changing one of them leads to a different branch, as other rows below show.
    b.Answers()["user_has_null_key"] = true;
    b.Policy().PolicySet = false;
    b.harness.frame.officer_level = 0;
}
void UnconfiguredOffice(LoginChecksBench& b)
{
    // Differs from FirstOfficer only in leaving officer_level alone. The run then opens no dialog;
    // it shows the unconfigured-policy text and disconnects.
    b.Answers()["user_has_null_key"] = true;
    b.Policy().PolicySet = false;
}
void RecoveredKey(LoginChecksBench& b)
{
    b.Answers()["user_has_recovered_key"] = true;
}
void ExpiredKey(LoginChecksBench& b)
{
    b.Answers()["user_has_expired_key"] = true;
}
void ObsoletePassphrase(LoginChecksBench& b)
{
    // By itself this leads to a silent upgrade of the policy snapshot. The rule bits, an expired
    // pass phrase or ForceUpgrade turn it into another case.
    b.Answers()["user_has_obsolete_passphrase"] = true;
}
void ExpiredPassphrase(LoginChecksBench& b)
{
    b.Answers()["user_has_expired_passphrase"] = true;
}
void ResetRequired(LoginChecksBench& b)
{
    // The mode is needed as well as the answer: with password reset disabled, the same engine
    // answer makes the run clear the reset data instead of opening the enrolment.
    b.Policy().PasswordResetMode = 1;
    b.Answers()["user_requires_password_reset_enrollment"] = true;
}
void RecoveryRequired(LoginChecksBench& b)
{
    b.Policy().AccountRecoveryMode = 1;
    // Two trusted users besides alice just meet the total of 2. The untrusted one does not count,
    // and neither does alice herself, although the list contains her with full trust.
    b.Policy().RecoveryTotal = 2;
    b.Answers()["user_requires_account_recovery_enrollment"] = true;
    b.SetOtherUsers(2, 1);
}
void Nothing(LoginChecksBench&) {}

struct Scenario
{
    // One row: the state to arrange, the dialog results to feed in, and then what the run must
    // leave behind.
    const char* name;
    Arrange arrange;
    // Consumed in the order the dialogs open, so the first officer's row needs one for the policy
    // wizard and one for the security wizard.
    std::vector<int> dialog_results;
    // What DoLoginTimeChecks returns. It differs from done: a run that queued an update answers
    // true, but the checks are not done until a later run finds nothing to do.
    bool answer;
    bool done;
    // Each entry is the dialog's name and the mode it was opened with, so "ChangePassword 1" and
    // "ChangePassword 2" tell an expired pass phrase from one that breaks the new rules.
    std::vector<std::string> opened;
    std::vector<std::int32_t> queued;
    std::vector<std::int32_t> deferred;
    bool disconnected;
    std::vector<QString> prompts;
    // An engine call the run must make, and one it must not (empty: none).
    std::string called;
    std::string not_called;
};

// Each row runs the checks once on its own bench. A state that needs an update ends with answer
// true, done false and a queued record; a state with nothing to send ends with done true; an
// unconfigured office the user may not configure ends with false and a disconnect.
TEST(LoginTimeChecks, EachAccountStateLeadsToItsDialogsUpdatesAndDeferredSteps)
{
    const QString unconfigured = QString::fromLatin1(vc::shell::kUnconfiguredPolicyText);
    const Scenario scenarios[] = {
        {"the first officer's first login",
         FirstOfficer,
         {kResultFinish, kResultFinish},
         true,
         false,
         {"EditOfficeOptions 1", "UserSecurityWizard 0"},
         {4},
         {59, 49},
         false,
         {},
         "set_security_level",
         ""},
        {"an ordinary user of an unconfigured office",
         UnconfiguredOffice,
         {},
         false,
         false,
         {},
         {},
         {},
         true,
         {unconfigured},
         "",
         "set_security_level"},
        {"a section officer of an unconfigured office",
         [](LoginChecksBench& b) {
             // An officer level other than 0 does not open the policy wizard; this officer is
             // turned away just as the ordinary user is.
             UnconfiguredOffice(b);
             b.harness.frame.officer_level = 1;
         },
         {},
         false,
         false,
         {},
         {},
         {},
         true,
         {unconfigured},
         "",
         ""},
        {"a recovered key",
         RecoveredKey,
         {kResultFinish},
         true,
         false,
         {"UserSecurityWizard 1"},
         {0},
         {60},
         false,
         {},
         "make_user_key_set",
         "split_user_encryption_master_key_for_password_reset"},
        {"a recovered key under password reset",
         [](LoginChecksBench& b) {
             // With mode 1 the recovered key must also be split for password reset, which takes
             // the answers from the wizard. The count makes the scripted wizard hand back three;
             // the row above has no reset mode and must not split.
             RecoveredKey(b);
             b.Policy().PasswordResetMode = 1;
             b.harness.security_dialogs.reset_question_count = 3;
         },
         {kResultFinish},
         true,
         false,
         {"UserSecurityWizard 1"},
         {0},
         {60},
         false,
         {},
         "split_user_encryption_master_key_for_password_reset",
         ""},
        {"an expired key",
         ExpiredKey,
         {kResultOk},
         true,
         false,
         {"ManageKeys 1"},
         {0},
         {},
         false,
         {},
         "",
         ""},
        {"an obsolete pass phrase that passes the new rules",
         ObsoletePassphrase,
         {},
         true,
         false,
         {},
         {0},
         {},
         false,
         {},
         "change_user_passphrase_policy_snapshot",
         ""},
        {"an obsolete pass phrase that breaks the new rules",
         [](LoginChecksBench& b) {
             // A non-zero rule mask means that the current pass phrase breaks the policy. It
             // cannot simply be kept under a new snapshot, so the user has to choose another one.
             ObsoletePassphrase(b);
             b.harness.security_dialogs.passphrase_rule_bits = 0x4;
         },
         {kResultOk},
         true,
         false,
         {"ChangePassword 2"},
         {0},
         {},
         false,
         {},
         "",
         "change_user_passphrase_policy_snapshot"},
        {"an expired and obsolete pass phrase",
         [](LoginChecksBench& b) {
             // Expiry is handled first and already forces a new pass phrase, so the old one is not
             // even fetched for a check against the rules.
             ObsoletePassphrase(b);
             ExpiredPassphrase(b);
         },
         {kResultOk},
         true,
         false,
         {"ChangePassword 1"},
         {0},
         {},
         false,
         {},
         "",
         "get_current_user_passphrase"},
        {"an obsolete pass phrase the policy does not force to upgrade",
         [](LoginChecksBench& b) {
             // With ForceUpgrade off, the engine is not asked about an obsolete pass phrase at
             // all, so the answer arranged here has no effect and the run completes.
             ObsoletePassphrase(b);
             b.Policy().ForceUpgrade = false;
         },
         {},
         true,
         true,
         {},
         {},
         {},
         false,
         {},
         "",
         "user_has_obsolete_passphrase"},
        {"password reset required",
         ResetRequired,
         {kResultOk},
         true,
         false,
         {"PasswordResetEnrollment 1"},
         {0},
         {},
         false,
         {},
         "",
         ""},
        {"password reset optional",
         [](LoginChecksBench& b) { b.Policy().PasswordResetMode = 2; },
         {},
         true,
         true,
         {},
         {},
         {},
         false,
         {},
         "user_requires_password_reset_enrollment",
         "redistribute_password_reset_data"},
        {"password reset disabled for an enrolled user",
         [](LoginChecksBench& b) { b.Answers()["user_requires_password_reset_enrollment"] = true; },
         {},
         true,
         false,
         {},
         {0},
         {},
         false,
         {},
         "clear_password_reset_data",
         ""},
        {"password-reset data to redistribute",
         [](LoginChecksBench& b) {
             // The engine reports that redistribution changed the user's data, and that change
             // alone queues a user record without a dialog. With mode 2 the redistribution is not
             // called.
             b.Policy().PasswordResetMode = 1;
             b.harness.engine.script.changed_answers["redistribute_password_reset_data"] = true;
         },
         {},
         true,
         false,
         {},
         {0},
         {},
         false,
         {},
         "",
         ""},
        {"account recovery required",
         RecoveryRequired,
         {kResultOk},
         true,
         false,
         {"AccountRecoveryEnrollment 1"},
         {0},
         {},
         false,
         {},
         "",
         ""},
        {"account recovery with too few trusted users",
         [](LoginChecksBench& b) {
             // One trusted user is below the total of 2, and the three untrusted ones do not make
             // up for it. Counting alice would give 2 and open the dialog, so this row also shows
             // that she is left out. The run skips the enrolment and still completes.
             RecoveryRequired(b);
             b.SetOtherUsers(1, 3);
         },
         {},
         true,
         true,
         {},
         {},
         {},
         false,
         {},
         "get_local_users_info",
         ""},
        {"account recovery enrolment cancelled",
         RecoveryRequired,
         {kResultCancel},
         true,
         true,
         {"AccountRecoveryEnrollment 1"},
         {},
         {},
         false,
         {},
         "",
         ""},
        {"account recovery no longer wanted",
         [](LoginChecksBench& b) { b.Answers()["user_requires_account_recovery_enrollment"] = true; },
         {},
         true,
         false,
         {},
         {0},
         {},
         false,
         {},
         "",
         "get_local_users_info"},
        {"nothing to do",
         Nothing,
         {},
         true,
         true,
         {},
         {},
         {},
         false,
         {},
         "user_requires_account_recovery_enrollment",
         "get_current_user"},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        // A fresh bench per row, since the queue, the recorded engine calls and the opened dialogs
        // would otherwise carry over into the next one.
        LoginChecksBench b;
        s.arrange(b);
        for (const int result : s.dialog_results)
            b.harness.security_dialogs.Then(result);
        // Scripts one Ok for each message box the row expects.
        for (std::size_t i = 0; i < s.prompts.size(); ++i)
            b.harness.prompter.Answer(PromptAnswer::Ok);

        EXPECT_EQ(b.checks.DoLoginTimeChecks(), s.answer);
        EXPECT_EQ(b.harness.frame.login_checks_done, s.done);
        EXPECT_EQ(b.harness.security_dialogs.opened_modes, s.opened);
        EXPECT_EQ(b.QueuedTypes(), s.queued);
        b.Queued(); // every record carries the login-sequence flag
        EXPECT_EQ(b.TakeDeferredTypes(), s.deferred);
        EXPECT_EQ(b.Disconnected(), s.disconnected);
        EXPECT_EQ(b.Prompts(), s.prompts);
        if (!s.prompts.empty()) {
            // The rows that expect a box are the two unconfigured offices, where it is shown just
            // before the disconnect.
            EXPECT_EQ(b.harness.prompter.asked().front().icon, PromptIcon::Error);
        }
        if (!s.called.empty()) {
            EXPECT_TRUE(b.harness.engine.Called(s.called)) << s.called;
        }
        if (!s.not_called.empty()) {
            EXPECT_FALSE(b.harness.engine.Called(s.not_called)) << s.not_called;
        }
        // The running flag must be cleared on each way out, including the runs that end in a
        // disconnect; a flag left set would turn later runs into nested ones that do nothing.
        EXPECT_FALSE(b.checks.IsRunning());
    }
}

// A killed dialog means that no decision was made, so the run answers false and leaves the session
// alone. A cancel is a refusal, which ends the session where the step is required. Account
// recovery is the exception: its cancel answers true and keeps the session.
TEST(LoginTimeChecks, AKilledDialogQueuesNothingAndACancelledRequiredOneDisconnects)
{
    const struct
    {
        const char* dialog;
        Arrange arrange;
        // Results for the dialogs that open ahead of the one under test. The first officer's
        // security wizard comes up only after the policy wizard has finished, so its row starts
        // with one Finish.
        std::vector<int> results_before;
        // The answer and done flag after a cancel (a killed dialog answers false).
        bool cancel_answer;
        bool cancel_disconnects;
    } rows[] = {
        {"the policy wizard", FirstOfficer, {}, false, true},
        {"the security wizard", FirstOfficer, {kResultFinish}, false, true},
        {"the security wizard after a recovery", RecoveredKey, {}, false, true},
        {"manage keys", ExpiredKey, {}, false, true},
        {"change password", ExpiredPassphrase, {}, false, true},
        {"password-reset enrolment", ResetRequired, {}, false, true},
        {"account-recovery enrolment", RecoveryRequired, {}, true, false},
    };
    // Each dialog is tried twice, once killed and once cancelled, with a new bench each time.
    for (const auto& row : rows)
        for (const int result : {kResultKilled, kResultCancel}) {
            SCOPED_TRACE(std::string(row.dialog) + (result == kResultKilled ? " killed" : " cancelled"));
            LoginChecksBench b;
            row.arrange(b);
            for (const int before : row.results_before)
                b.harness.security_dialogs.Then(before);
            b.harness.security_dialogs.Then(result);
            const bool killed = result == kResultKilled;
            // The row's answer applies to the cancel only. For account recovery a kill gives false
            // and a cancel gives true.
            EXPECT_EQ(b.checks.DoLoginTimeChecks(), killed ? false : row.cancel_answer);
            // For "manage keys" a cancel gives true here and a kill gives false; for account
            // recovery both give false.
            EXPECT_EQ(b.Disconnected(), !killed && row.cancel_disconnects);
            EXPECT_TRUE(b.QueuedTypes().empty());
            EXPECT_TRUE(b.TakeDeferredTypes().empty());
            // The pass phrase must not change on the engine's side when its dialog was not
            // accepted. For the first officer this holds even after the policy wizard has
            // finished.
            EXPECT_FALSE(b.harness.engine.Called("set_user_passphrase"));
        }
}

// When the engine and the policy contradict each other, the run does not choose one of them. It
// shows the incomplete-checks box, logs which contradiction it met, disconnects, and leaves
// nothing queued or deferred.
TEST(LoginTimeChecks, StatesOnlyAFaultyOfficeProducesShowTheBoxLogTheReasonAndDisconnect)
{
    const struct
    {
        const char* state;
        Arrange arrange;
        std::vector<int> dialog_results;
        const char* logged;
    } rows[] = {
        {"a null key and a recovered key",
         [](LoginChecksBench& b) {
             // A recovered key implies that there is a key set, so the two answers exclude each
             // other. No dialog result is scripted, because the run ends before one opens.
             b.Answers()["user_has_null_key"] = true;
             RecoveredKey(b);
         },
         {},
         "CMainFrame::DoLoginTimeChecks: the user has no key set and a recovered key at once"},
        {"an unconfigured policy for a user who holds keys",
         [](LoginChecksBench& b) {
             // The null-key answer is left out on purpose: the user holds keys, so even officer
             // level 0 must not lead to the policy wizard.
             b.Policy().PolicySet = false;
             b.harness.frame.officer_level = 0;
         },
         {},
         "CMainFrame::DoLoginTimeChecks: the security policy is not configured but the user holds a key set"},
        {"a security level beside an unconfigured policy",
         [](LoginChecksBench& b) {
             // The office's level is compared only after the policy wizard has finished, which is
             // why this row needs one Finish. A level of 2 beside an unset policy then stops the
             // run.
             FirstOfficer(b);
             b.harness.engine.script.local_office_security_level = 2;
         },
         {kResultFinish},
         "CMainFrame::DoLoginTimeChecks: the office has a security level but its security policy is not "
         "configured"},
        {"a first login without the password-reset answers the policy requires",
         [](LoginChecksBench& b) {
             // Mode 1 demands reset answers, but reset_question_count is left alone, so the wizard
             // finishes without handing any back. The run must stop before it makes keys that
             // could not be reset.
             b.Answers()["user_has_null_key"] = true;
             b.Policy().PasswordResetMode = 1;
         },
         {kResultFinish},
         "CMainFrame::DoLoginTimeChecks: the security wizard handed back no pass phrase or not the "
         "password-reset answers"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        LogCapture log;
        LoginChecksBench b;
        row.arrange(b);
        for (const int result : row.dialog_results)
            b.harness.security_dialogs.Then(result);
        b.harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_FALSE(b.checks.DoLoginTimeChecks());
        EXPECT_EQ(b.Prompts(), std::vector<QString>{QString::fromLatin1(vc::shell::kChecksIncompleteText)});
        EXPECT_TRUE(b.Disconnected());
        EXPECT_TRUE(log.contains(row.logged));
        EXPECT_TRUE(b.QueuedTypes().empty());
        EXPECT_TRUE(b.TakeDeferredTypes().empty());
        // The contradiction has to be found before keys are made, including in the rows where a
        // wizard has already finished.
        EXPECT_FALSE(b.harness.engine.Called("make_user_key_set"));
    }
}

// An engine failure is treated more mildly than a contradiction: no box and no disconnect. The run
// answers false, the checks stay open and the session remains online, so they can be run again.
TEST(LoginTimeChecks, AFailingEngineCallEndsTheRunWithOneLogLineAndTheSessionStaysConnected)
{
    const struct
    {
        // Used twice: as the name of the call to make fail and as part of the expected log line.
        const char* call;
        // Brings the run as far as the call. A step that is asked about in each run needs no
        // special state, while make_user_key_set needs a recovered key and a finished wizard.
        Arrange arrange;
        // Empty when the call comes before the dialog. The get_current_user row for a recovered
        // key has no result, because the failure ends the run before the wizard opens.
        std::vector<int> dialog_results;
    } rows[] = {
        {"user_has_null_key", Nothing, {}},
        {"user_has_recovered_key", Nothing, {}},
        {"get_local_office_data", FirstOfficer, {kResultFinish}},
        {"set_security_level", FirstOfficer, {kResultFinish}},
        {"get_current_user", RecoveredKey, {}},
        {"set_user_passphrase", RecoveredKey, {kResultFinish}},
        {"make_user_key_set", RecoveredKey, {kResultFinish}},
        {"split_user_encryption_master_key_for_password_reset",
         [](LoginChecksBench& b) {
             // The wizard must hand back answers here, or the run would not get as far as
             // splitting the key.
             RecoveredKey(b);
             b.Policy().PasswordResetMode = 1;
             b.harness.security_dialogs.reset_question_count = 2;
         },
         {kResultFinish}},
        {"user_has_expired_key", Nothing, {}},
        {"get_current_user_passphrase", ExpiredKey, {}},
        {"user_has_expired_passphrase", Nothing, {}},
        {"user_has_obsolete_passphrase", Nothing, {}},
        {"change_user_passphrase_policy_snapshot", ObsoletePassphrase, {}},
        {"user_requires_password_reset_enrollment", Nothing, {}},
        {"clear_password_reset_data",
         [](LoginChecksBench& b) { b.Answers()["user_requires_password_reset_enrollment"] = true; },
         {}},
        {"redistribute_password_reset_data",
         [](LoginChecksBench& b) { b.Policy().PasswordResetMode = 1; },
         {}},
        {"user_requires_account_recovery_enrollment", Nothing, {}},
        {"get_local_users_info", RecoveryRequired, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        LogCapture log;
        LoginChecksBench b;
        row.arrange(b);
        b.harness.engine.script.failing_calls.insert(row.call);
        for (const int result : row.dialog_results)
            b.harness.security_dialogs.Then(result);
        EXPECT_FALSE(b.checks.DoLoginTimeChecks());
        EXPECT_FALSE(b.harness.frame.login_checks_done);
        EXPECT_FALSE(b.Disconnected());
        EXPECT_TRUE(b.harness.frame.IsOnline(true));
        EXPECT_TRUE(b.Prompts().empty());
        // Calls that succeeded before the failure must not reach the office either. When
        // make_user_key_set fails, set_user_passphrase has already gone through, yet no record may
        // be queued.
        EXPECT_TRUE(b.QueuedTypes().empty());
        EXPECT_TRUE(b.TakeDeferredTypes().empty());
        int lines = 0;
        // rfind with position 0 matches only at the start of the message, so this counts the lines
        // that begin with the prefix. Exactly one is expected: a failure must be neither silent
        // nor logged again further up.
        for (const std::string& message : log.messages())
            lines += message.rfind("CMainFrame::DoLoginTimeChecks", 0) == 0 ? 1 : 0;
        EXPECT_EQ(lines, 1);
        // For the make_user_key_set row the expected text is "CMainFrame::DoLoginTimeChecks:
        // make_user_key_set failed; the checks end here".
        EXPECT_TRUE(log.contains(std::string("CMainFrame::DoLoginTimeChecks: ") + row.call +
                                 " failed; the checks end here"));
    }
}

// Follows the first officer through two runs on one bench. The first opens both wizards and queues
// a single record with the user and the policy; the test then plays the office's acceptance by
// hand, and the second run must find nothing left to do.
TEST(LoginTimeChecks, TheFirstOfficerConfiguresThePolicyMakesKeysAndPassesTheSecondRun)
{
    LoginChecksBench b;
    FirstOfficer(b);
    // Set apart from the bench's default of 1, so that finding 2 in the queued record shows that
    // it came from this policy.
    b.Policy().SecurityLevel = 2;
    b.Policy().KeyExpiryMonths = 12;
    b.harness.security_dialogs.Then(kResultFinish).Then(kResultFinish);
    // A record queued before the checks cannot be sent under the new keys.
    ASSERT_TRUE(b.pump.EnqueueAction(ActionPumpBench::StatusRecord(0), true));

    ASSERT_TRUE(b.checks.DoLoginTimeChecks());
    EXPECT_FALSE(b.harness.frame.login_checks_done);
    // The level must be set before the pass phrase, and the pass phrase before the keys are made.
    // The loop keeps just these three calls in the order they happened, so a swapped or repeated
    // call makes the lists differ.
    const std::vector<std::string> order{"set_security_level", "set_user_passphrase", "make_user_key_set"};
    std::vector<std::string> made;
    for (const std::string& call : b.harness.engine.calls())
        if (std::find(order.begin(), order.end(), call) != order.end())
            made.push_back(call);
    EXPECT_EQ(made, order);
    // One wait was begun and the depth is back at 0, so it was also ended.
    EXPECT_EQ(b.harness.waits.begun, 1);
    EXPECT_EQ(b.harness.waits.depth, 0);

    // The status record enqueued above is gone; the single record left is the update made by the
    // checks.
    ASSERT_EQ(b.pump.Queue().Count(), 1u);
    const Action& update = b.pump.Queue().At(0);
    EXPECT_EQ(update.type, 4);
    // A non-zero owner is what ties the deferred steps to this update; they are compared with it
    // below.
    EXPECT_NE(update.owner_id, 0u);
    EXPECT_TRUE(update.login_sequence);
    // Stops the test here if there is no user, since the next line dereferences it. The same holds
    // for the options below.
    ASSERT_NE(update.user, nullptr);
    EXPECT_EQ(update.user->get_username(), "alice");
    ASSERT_NE(update.office_options, nullptr);
    EXPECT_TRUE(update.office_options->PolicySet);
    // The policy in the record is marked as set but not as modified, although the wizard has just
    // produced it.
    EXPECT_FALSE(update.office_options->IsModified());
    EXPECT_EQ(update.office_options->SecurityLevel, 2);
    EXPECT_EQ(update.start_text, QStringLiteral("Updating user data and security policy..."));
    EXPECT_EQ(update.completion_text, QStringLiteral("Update complete"));
    // The main window's own policy stays as the office sent it until the answer.
    EXPECT_FALSE(b.Policy().PolicySet);

    std::vector<vc::shell::OwnedAction> deferred = b.harness.frame.TakeDeferredActions();
    // These are the steps of types 59 and 49 from the scenario table. They must carry the update's
    // owner, so that they belong to it and not to another record.
    ASSERT_EQ(deferred.size(), 2u);
    for (const vc::shell::OwnedAction& step : deferred)
        EXPECT_EQ(step->owner_id, update.owner_id);

    // The server accepted the update: the next run finds nothing to do.
    b.pump.Queue().RemoveHead();
    // Stands in for the office's answer: the record has left the queue, the user has keys and the
    // policy is set. Without these changes the second run would meet the first officer's state
    // again.
    b.Answers()["user_has_null_key"] = false;
    b.Policy().PolicySet = true;
    // Clears the recorded calls, so that the check for set_user_passphrase below sees the second
    // run only.
    b.harness.engine.ClearCalls();
    EXPECT_TRUE(b.checks.DoLoginTimeChecks());
    EXPECT_TRUE(b.harness.frame.login_checks_done);
    // The list of opened dialogs is not cleared between the runs, so 2 means that both wizards
    // came from the first run and the second opened none.
    EXPECT_EQ(b.harness.security_dialogs.opened_modes.size(), 2u);
    EXPECT_TRUE(b.QueuedTypes().empty());
    EXPECT_FALSE(b.harness.engine.Called("set_user_passphrase"));
}

// Signatures made during the enrolment go out as their own record of type 5, ahead of the user
// record of type 0. The shared non-zero owner marks the two as one update.
TEST(LoginTimeChecks, TheRecoveryEnrolmentQueuesItsSignaturesFirstUnderOneNewOwner)
{
    LoginChecksBench b;
    RecoveryRequired(b);
    b.harness.security_dialogs.signatures_made = 2;
    b.harness.security_dialogs.Then(kResultOk);
    ASSERT_TRUE(b.checks.DoLoginTimeChecks());
    // Queued also checks the login-sequence flag of each record while it builds the list.
    const std::vector<std::string> queued = b.Queued();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(b.pump.Queue().At(0).type, 5);
    // Both signatures travel in one record. The two records counted above are the signatures and
    // the user, not one for each signature.
    EXPECT_EQ(b.pump.Queue().At(0).key_signatures.size(), 2u);
    EXPECT_EQ(b.pump.Queue().At(1).type, 0);
    EXPECT_NE(b.pump.Queue().At(0).owner_id, 0u);
    EXPECT_EQ(b.pump.Queue().At(0).owner_id, b.pump.Queue().At(1).owner_id);
}

// The same order as for the recovery enrolment, reached through the key management dialog: a
// signature made there must also be queued before the user record.
TEST(LoginTimeChecks, TheKeyRenewalQueuesItsEnrolmentsSignaturesBeforeTheRecordUnderOneOwner)
{
    LoginChecksBench b;
    ExpiredKey(b);
    // One signature still gives two records, the type 5 record with its single signature and the
    // type 0 record after it.
    b.harness.security_dialogs.signatures_made = 1;
    b.harness.security_dialogs.Then(kResultOk);
    ASSERT_TRUE(b.checks.DoLoginTimeChecks());
    // An ASSERT, because the lines below index both records.
    ASSERT_EQ(b.Queued().size(), 2u);
    EXPECT_EQ(b.pump.Queue().At(0).type, 5);
    EXPECT_EQ(b.pump.Queue().At(0).key_signatures.size(), 1u);
    EXPECT_EQ(b.pump.Queue().At(1).type, 0);
    ASSERT_TRUE(b.pump.Queue().At(1).user);
    EXPECT_NE(b.pump.Queue().At(0).owner_id, 0u);
    EXPECT_EQ(b.pump.Queue().At(0).owner_id, b.pump.Queue().At(1).owner_id);
}

// A dialog runs its own event loop, so the session can end while it is open. Even if the user then
// finishes the dialog, the run must notice the end and drop the result, or an update would be
// queued for a session that no longer exists.
TEST(LoginTimeChecks, ASessionThatEndsWhileADialogIsUpGetsNothingQueued)
{
    const struct
    {
        const char* dialog;
        Arrange arrange;
        std::vector<int> results;
    } rows[] = {
        {"the policy wizard", FirstOfficer, {kResultFinish}},
        {"the security wizard", RecoveredKey, {kResultFinish}},
        {"manage keys", ExpiredKey, {kResultOk}},
        {"change password", ExpiredPassphrase, {kResultOk}},
        {"password-reset enrolment", ResetRequired, {kResultOk}},
        {"account-recovery enrolment", RecoveryRequired, {kResultOk}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dialog);
        LogCapture log;
        LoginChecksBench b;
        row.arrange(b);
        for (const int result : row.results)
            b.harness.security_dialogs.Then(result);
        // The dialog answers as if the user had finished it, after the end.
        b.harness.security_dialogs.while_open = [&b] {
            // The three parts of an ended session, in turn: the engine's online session, the
            // pump's session and the frame's state. They change while DoLoginTimeChecks is still
            // waiting for the dialog's result.
            b.harness.engine.EndOnlineSession(true, false);
            b.pump.EndSession();
            b.harness.frame.ResetToDisconnected();
        };
        EXPECT_FALSE(b.checks.DoLoginTimeChecks());
        EXPECT_FALSE(b.harness.frame.login_checks_done);
        EXPECT_TRUE(b.QueuedTypes().empty());
        EXPECT_TRUE(b.TakeDeferredTypes().empty());
        // The run must not ask for a disconnect itself, since the session is already over.
        EXPECT_FALSE(b.Disconnected());
        // One line has to say why the run stopped. Its wording is left open here; only the prefix
        // and the count are checked.
        int lines = 0;
        for (const std::string& message : log.messages())
            lines += message.rfind("CMainFrame::DoLoginTimeChecks", 0) == 0 ? 1 : 0;
        EXPECT_EQ(lines, 1);
    }
}

// Something handled in a dialog's event loop may ask for the checks again. The inner call must
// return at once with true, so that its caller sees no failure, and leave the work to the outer
// run.
TEST(LoginTimeChecks, ARunAskedForFromADialogsLoopAnswersTrueAndDoesNothing)
{
    LoginChecksBench b;
    ExpiredKey(b);
    b.harness.security_dialogs.Then(kResultOk);
    // Starts as false, so the test also fails if the hook did not run. The two call counts could
    // not show that, because they would both still be 0.
    bool nested_answer = false;
    std::size_t calls_before = 0;
    std::size_t calls_after = 0;
    b.harness.security_dialogs.while_open = [&] {
        EXPECT_TRUE(b.checks.IsRunning());
        // Measured right before and right after the inner run; equal counts mean that it asked the
        // engine nothing.
        calls_before = b.harness.engine.calls().size();
        nested_answer = b.checks.DoLoginTimeChecks();
        calls_after = b.harness.engine.calls().size();
    };
    EXPECT_TRUE(b.checks.DoLoginTimeChecks());
    EXPECT_TRUE(nested_answer);
    EXPECT_EQ(calls_after, calls_before);
    // One entry shows that the inner run did not open the dialog a second time, although the
    // expired key was still unrenewed at that moment.
    EXPECT_EQ(b.harness.security_dialogs.opened_modes, std::vector<std::string>{"ManageKeys 1"});
    // The outer run carries on after the inner one and queues its own update exactly once.
    EXPECT_EQ(b.QueuedTypes(), std::vector<std::int32_t>{0});
    EXPECT_FALSE(b.checks.IsRunning());
}

} // namespace
} // namespace vc::test
