// The run of the login-time checks, the checks of the key states, the first
// configuration of the policy and the new credentials of a first login or
// a recovered key, and the helpers every check shares.
#include "ui/shell/login_checks/login_time_checks.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/actions/action_types.h"
#include "ui/shell/login_checks/login_checks_run.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/ports/port_results.h"
#include "ui/shell/ports/security_dialogs.h"

#include <string>

namespace vc::shell {

namespace {

// Starts each trace-log line that Fail, Refuse and Enqueue write, so a line from any check can be
// traced to the run; FatalError gets it as the function name.
constexpr const char* kFunction = "CMainFrame::DoLoginTimeChecks";
// NewCredentials hands these types to the main window as deferred actions: the first two together
// after a null key, the third alone after a recovered key.
constexpr std::int32_t kSendWelcomeMessage = 59;
constexpr std::int32_t kCreateWelcomeDocument = 49;
constexpr std::int32_t kSendKeyRecoveryCompletionMessage = 60;

// Holds the re-entry flag for one run.
class RunningFlag
{
public:
    // Create it only after the re-entry test: the destructor clears the flag whatever its earlier
    // value, so a nested instance would clear the outer run's flag. In exchange, every return from
    // the run lets a later one start.
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& flag_;
};

// Empties the secrets a wizard handed back on every way out.
class WipedOnExit
{
public:
    // Holds references only, so the three objects must be declared before it. Locals are destroyed
    // in reverse order, which makes the wipe run while they still exist.
    WipedOnExit(ObfuscatedString& passphrase, std::vector<ObfuscatedString>& questions,
                std::vector<ObfuscatedString>& answers)
        : passphrase_(passphrase), questions_(questions), answers_(answers)
    {}
    ~WipedOnExit()
    {
        passphrase_.Empty();
        // The lists are walked at destruction, so this covers whatever the wizard put into them
        // after this object was built.
        for (ObfuscatedString& text : questions_)
            text.Empty();
        for (ObfuscatedString& text : answers_)
            text.Empty();
    }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    ObfuscatedString& passphrase_;
    std::vector<ObfuscatedString>& questions_;
    std::vector<ObfuscatedString>& answers_;
};

// The deleter travels with the OwnedAction, so the object made by new here is released by the
// matching delete wherever it ends up.
OwnedAction Deferred(std::int32_t type, std::uint32_t owner)
{
    OwnedAction action(new Action, [](Action* a) { delete a; });
    action->type = type;
    action->owner_id = owner;
    action->login_sequence = true;
    return action;
}

} // namespace

// The struct of references is copied, not what it refers to; the ports must outlive this object.
LoginTimeChecks::LoginTimeChecks(const LoginTimeChecksPorts& ports) : ports_(ports) {}

LoginTimeChecks::~LoginTimeChecks() = default;

// Passes one Run through the table of checks and turns the first Step other than Next into the
// answer. If the first two checks give Next and NewCredentials gives Queued, the remaining six are
// not called and the answer is true with the done flag still clear.
bool LoginTimeChecks::DoLoginTimeChecks()
{
    // Tested before the done flag, so a nested call ends here without reaching the fatal check or
    // starting a second Run.
    if (m_loginChecksRunning)
        return true;
    if (ports_.frame.AreLoginChecksDone())
        FatalError("MainFrm", kFunction, __LINE__);
    const RunningFlag running(m_loginChecksRunning);

    // Lives for this call only: a run repeated after a queued change asks for the key states again
    // and takes new copies of the policy and signature.
    Run run;
    using Check = Step (LoginTimeChecks::*)(Run&);
    // The order matters. CheckKeyStates fills the key states and the policy copy that the next
    // checks read, and ConfigurePolicy must complete the policy before NewCredentials hands it to
    // the wizard.
    static constexpr Check kChecks[] = {
        &LoginTimeChecks::CheckKeyStates,
        &LoginTimeChecks::ConfigurePolicy,
        &LoginTimeChecks::NewCredentials,
        &LoginTimeChecks::ExpiredKey,
        &LoginTimeChecks::ExpiredOrObsoletePassphrase,
        &LoginTimeChecks::PasswordResetEnrollment,
        &LoginTimeChecks::PasswordResetRedistribution,
        &LoginTimeChecks::AccountRecoveryEnrollment,
        &LoginTimeChecks::DisclosedRecoverySplits,
    };
    for (const Check check : kChecks) {
        const Step step = (this->*check)(run);
        if (step != Step::Next)
            return step == Step::Queued;
    }
    ports_.frame.SetLoginChecksDone(true);
    return true;
}

LoginTimeChecks::Step LoginTimeChecks::CheckKeyStates(Run& run)
{
    if (!ports_.engine.user_has_null_key(run.null_key))
        return Fail("user_has_null_key");
    if (!ports_.engine.user_has_recovered_key(run.recovered))
        return Fail("user_has_recovered_key");
    // Refused here so that later checks may treat the two states as exclusive: NewCredentials
    // takes "not null" to mean "recovered" when it picks the deferred actions.
    if (run.null_key && run.recovered)
        return Refuse("the user has no key set and a recovered key at once");
    // The copies the checks change and hand to the dialogs.
    run.policy = std::make_unique<COfficeOptions>(ports_.frame.GetOfficeOptions());
    run.signature = ports_.frame.GetOfficeOptionsSignature();
    return Step::Next;
}

LoginTimeChecks::Step LoginTimeChecks::ConfigurePolicy(Run& run)
{
    if (run.policy->PolicySet)
        return Step::Next;
    if (!run.null_key)
        return Refuse("the security policy is not configured but the user holds a key set");
    // Disconnects directly instead of through Refuse, because this user gets a text of its own and
    // not the general one.
    if (ports_.frame.GetSecurityOfficerLevel() != 0) {
        ports_.prompter.Prompt(nullptr, QString::fromLatin1(kUnconfiguredPolicyText),
                               QStringLiteral("Vellumcrest"), PromptIcon::Error, PromptButtons::Ok);
        return Disconnect();
    }
    const int answer = ports_.dialogs.EditOfficeOptions(*run.policy, 1);
    // A killed dialog ends the run without a disconnect, while any other answer but Finish
    // disconnects. Edits already made to the policy copy vanish with the Run.
    if (answer == kResultKilled)
        return Step::Failed;
    if (answer != kResultFinish)
        return Disconnect();

    // The engine takes the level only while the office has none; one that is
    // set beside an unconfigured policy is the office's inconsistency.
    std::int32_t stored_level = -1;
    std::unique_ptr<vellumcrest_serialized_object> stored_policy;
    vellumcrest_digital_signature stored_signature;
    if (!ports_.engine.get_local_office_data(stored_level, stored_policy, stored_signature))
        return Fail("get_local_office_data");
    if (stored_level != -1)
        return Refuse("the office has a security level but its security policy is not configured");
    if (!ports_.engine.set_security_level())
        return Fail("set_security_level");
    // Marks only the run's copy. It leaves the run inside the action NewCredentials builds, which
    // is not skipped because null_key was required above.
    run.policy->PolicySet = true;
    run.policy->SetModified(false);
    // The new policy is not signed yet.
    run.signature = vellumcrest_digital_signature();
    run.configured_here = true;
    return Step::Next;
}

LoginTimeChecks::Step LoginTimeChecks::NewCredentials(Run& run)
{
    if (!run.null_key && !run.recovered)
        return Step::Next;
    // One copy serves the whole check: the wizard and the engine operations work on it, and it
    // then moves into the queued action.
    std::unique_ptr<vellumcrest_user> user = run.FetchUser(ports_.engine);
    if (!user)
        return Fail("get_current_user");

    ObfuscatedString new_passphrase;
    std::vector<ObfuscatedString> questions;
    std::vector<ObfuscatedString> answers;
    // Declared after the three secrets and before the dialog, so a cancelled wizard and a failed
    // engine call wipe them as well.
    const WipedOnExit wiped(new_passphrase, questions, answers);
    const int answer = ports_.dialogs.UserSecurityWizard(run.recovered, *user, *run.policy, run.signature,
                                                         new_passphrase, questions, answers);
    if (answer == kResultKilled)
        return Step::Failed;
    if (answer != kResultFinish)
        return Disconnect();
    const COfficeOptions& policy = *run.policy;
    const bool split_for_reset = policy.PasswordResetMode == 1;
    // Questions and answers are paired by position, so three questions with two answers are
    // refused. In any other reset mode neither list is looked at.
    if (new_passphrase.IsEmpty() ||
        (split_for_reset && (questions.empty() || questions.size() != answers.size())))
        return Refuse("the security wizard handed back no pass phrase or not the password-reset answers");
    {
        // The braces end the wait cursor before anything is queued; a failing step ends it through
        // its return.
        const WaitCursor wait(ports_.waits);
        ClearBuffer snapshot;
        policy.GetPassphrasePolicySnapshotData(snapshot);
        // Pass phrase, key set and split are applied in turn to the same record. The first failure
        // drops the record, and nothing is queued.
        if (!ports_.engine.set_user_passphrase(*user, policy.PasswordExpiryDays, snapshot, new_passphrase))
            return Fail("set_user_passphrase");
        if (!ports_.engine.make_user_key_set(*user, policy.SecurityLevel, policy.KeyExpiryMonths))
            return Fail("make_user_key_set");
        if (split_for_reset &&
            !ports_.engine.split_user_encryption_master_key_for_password_reset(*user, questions, answers))
            return Fail("split_user_encryption_master_key_for_password_reset");
    }

    // Whatever waited for the old keys cannot be sent any more.
    ports_.pump.Queue().RemoveAll();
    // The clearing has to come before Enqueue, or the new update would be thrown out with the old
    // requests.
    ports_.pump.Transfers().clear();
    // Shared by the update and its deferred actions, which ties them together.
    const std::uint32_t owner = ports_.pump.NewOwnerID();

    // Only a null key can reach the first configuration (a null key with a
    // recovered key was refused above).
    auto action = std::make_unique<Action>();
    action->owner_id = owner;
    action->login_sequence = true;
    action->user = std::move(user);
    if (run.configured_here) {
        action->type = kModifyUserAndOfficeOptions;
        // A copy, because policy refers to the Run's object, which is gone once the run returns.
        action->office_options = std::make_unique<COfficeOptions>(policy);
        action->start_text = QStringLiteral("Updating user data and security policy...");
        action->completion_text = QStringLiteral("Update complete");
    } else {
        action->type = kModifyCurrentUser;
        action->start_text = QStringLiteral("Updating user data...");
        action->completion_text = QStringLiteral("User data update complete");
    }
    // Nothing is deferred when the update is not queued, so no welcome or completion message is
    // left waiting for it.
    if (!Enqueue(std::move(action)))
        return Step::Failed;
    if (run.null_key) {
        ports_.frame.AddDeferredAction(Deferred(kSendWelcomeMessage, owner));
        ports_.frame.AddDeferredAction(Deferred(kCreateWelcomeDocument, owner));
    } else {
        ports_.frame.AddDeferredAction(Deferred(kSendKeyRecoveryCompletionMessage, owner));
    }
    // Posted last, when the update is queued and its deferred actions are registered.
    ports_.pump.PostPumpActions();
    return Step::Queued;
}

// The text is completed here, so pass the bare name: "get_current_user" gives "get_current_user
// failed; the checks end here".
LoginTimeChecks::Step LoginTimeChecks::Fail(const char* step)
{
    LogMessage(std::string(kFunction) + ": " + step + " failed; the checks end here");
    return Step::Failed;
}

LoginTimeChecks::Step LoginTimeChecks::Refuse(const char* reason)
{
    // Logged before the box opens, so the reason is on record while the box still waits for its
    // answer.
    LogMessage(std::string(kFunction) + ": " + reason);
    ports_.prompter.Prompt(nullptr, QString::fromLatin1(kChecksIncompleteText), QStringLiteral("Vellumcrest"),
                           PromptIcon::Error, PromptButtons::Ok);
    return Disconnect();
}

// Returns Failed so that a check can end with a single return, which makes DoLoginTimeChecks
// answer false.
LoginTimeChecks::Step LoginTimeChecks::Disconnect()
{
    ports_.frame.Disconnect(false);
    return Step::Failed;
}

// For a change that no deferred action follows, hence owner 0 in place of a new owner id. Takes
// over the record and answers Queued only if the pump accepted the action.
LoginTimeChecks::Step LoginTimeChecks::QueueUpdate(std::unique_ptr<vellumcrest_user> user)
{
    auto action = std::make_unique<Action>();
    action->type = kModifyCurrentUser;
    action->owner_id = 0;
    action->login_sequence = true;
    action->user = std::move(user);
    action->start_text = QStringLiteral("Updating user data...");
    action->completion_text = QStringLiteral("User data update complete");
    if (!Enqueue(std::move(action)))
        return Step::Failed;
    ports_.pump.PostPumpActions();
    return Step::Queued;
}

// Takes over the action whatever the result; after false the caller has nothing left to retry with
// and must end the run.
bool LoginTimeChecks::Enqueue(std::unique_ptr<Action> action)
{
    // Read before the move below, since action is empty by the time a refusal is logged.
    const std::int32_t type = action->type;
    // A dialog's loop may have seen the session end; its answer goes nowhere.
    if (!ports_.pump.IsStarted() || ports_.pump.IsShuttingDown() || !ports_.frame.IsOnline(true)) {
        LogMessage(std::string(kFunction) + ": the session ended before the update of type " +
                   std::to_string(type) + " could be queued");
        return false;
    }
    if (ports_.pump.EnqueueAction(std::move(action), true))
        return true;
    LogMessage(std::string(kFunction) + ": the request queue refused the update of type " +
               std::to_string(type));
    return false;
}

} // namespace vc::shell
