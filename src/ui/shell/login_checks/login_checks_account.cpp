// The checks after the credentials: an expired key, an expired or obsolete
// pass phrase, the password-reset enrolment and its redistribution, the
// account-recovery enrolment and the splits disclosed to coordinators the
// policy no longer names.
#include "engine/foundation/memory/vellumcrest_protected_buffer.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/actions/action_types.h"
#include "ui/shell/login_checks/login_checks_run.h"
#include "ui/shell/login_checks/login_time_checks.h"
#include "ui/shell/ports/port_results.h"
#include "ui/shell/ports/security_dialogs.h"

namespace vc::shell {

namespace {

// The session's pass phrase for one dialog: read from the engine, held in a
// protected buffer while the checks decide, and opened into a masked copy
// only for the dialog, which is emptied when this goes.
class SessionPassphrase
{
public:
    // On failure it returns false and leaves the protected buffer as it was, so Open is to be
    // called only after a true result. The copy read from the engine is emptied as soon as the
    // buffer has been filled from it.
    bool Read(EnginePort& engine)
    {
        ObfuscatedString read;
        if (!engine.get_current_user_passphrase(read))
            return false;
        read.SetToProtectedBuffer(protected_);
        read.Empty();
        return true;
    }
    // Fills opened_ from the protected buffer again at each call and returns a reference to the
    // member. The reference is good only while this object lives, so the object has to outlast the
    // dialog that uses it.
    ObfuscatedString& Open()
    {
        opened_.GetFromProtectedBuffer(protected_);
        return opened_;
    }
    ~SessionPassphrase() { opened_.Empty(); }

private:
    ProtectedBuffer protected_;
    ObfuscatedString opened_;
};

// Collects the user's names and contact data for CheckPassphraseValidity. fromStdString reads the
// record's strings as UTF-8.
PassphraseContext ContextOf(const vellumcrest_user& user)
{
    PassphraseContext context;
    context.user_name = QString::fromStdString(user.get_username());
    context.full_name = QString::fromStdString(user.get_full_name());
    context.office_name = QString::fromStdString(user.get_officename());
    context.email = QString::fromStdString(user.get_email());
    context.description = QString::fromStdString(user.get_description());
    context.telephone = QString::fromStdString(user.get_phone());
    return context;
}

} // namespace

// Goes on to the next check unless the engine finds a key older than the policy allows. Only then
// are the user record and the pass phrase fetched for the ManageKeys dialog, and the record that
// comes back is queued as an update.
LoginTimeChecks::Step LoginTimeChecks::ExpiredKey(Run& run)
{
    bool expired = false;
    if (!ports_.engine.user_has_expired_key(run.policy->KeyExpiryMonths, expired))
        return Fail("user_has_expired_key");
    if (!expired)
        return Step::Next;
    std::unique_ptr<vellumcrest_user> user = run.FetchUser(ports_.engine);
    if (!user)
        return Fail("get_current_user");
    SessionPassphrase passphrase;
    if (!passphrase.Read(ports_.engine))
        return Fail("get_current_user_passphrase");
    KeySignatures signatures;
    const int answer = ports_.dialogs.ManageKeys(1, passphrase.Open(), user, signatures);
    // A killed dialog ends the checks as failed without a Disconnect call here; another answer
    // than OK, such as a refusal, disconnects.
    if (answer == kResultKilled)
        return Step::Failed;
    // ManageKeys receives the owning pointer itself and can leave it empty, so it is tested again
    // before the record is queued.
    if (answer != kResultOk || !user)
        return Disconnect();
    if (signatures.empty())
        return QueueUpdate(std::move(user));
    return QueueSignaturesAndUpdate(std::move(signatures), std::move(user));
}

// An expired pass phrase has to be changed in the dialog. One that is merely obsolete can be
// settled without it, if it already meets the current policy. Both ways end in a queued update of
// the user record.
LoginTimeChecks::Step LoginTimeChecks::ExpiredOrObsoletePassphrase(Run& run)
{
    const COfficeOptions& policy = *run.policy;
    bool expired = false;
    if (!ports_.engine.user_has_expired_passphrase(policy.PasswordExpiryDays, expired))
        return Fail("user_has_expired_passphrase");
    bool obsolete = false;
    // Unless the policy forces upgrades, obsolete stays false and only expiry can lead further.
    if (policy.ForceUpgrade) {
        ClearBuffer snapshot;
        policy.GetPassphrasePolicySnapshotData(snapshot);
        if (!ports_.engine.user_has_obsolete_passphrase(snapshot, obsolete))
            return Fail("user_has_obsolete_passphrase");
    }
    if (!expired && !obsolete)
        return Step::Next;
    std::unique_ptr<vellumcrest_user> user = run.FetchUser(ports_.engine);
    if (!user)
        return Fail("get_current_user");

    // An expired pass phrase skips this shortcut, since it has to be replaced even if it satisfies
    // the rules.
    if (!expired) {
        // A pass phrase that meets the new rules only needs them recorded.
        SessionPassphrase passphrase;
        if (!passphrase.Read(ports_.engine))
            return Fail("get_current_user_passphrase");
        // 0 means that the pass phrase is valid: the new snapshot goes into the record and no
        // dialog appears. Another value falls through to ChangePassword.
        if (ports_.dialogs.CheckPassphraseValidity(policy, passphrase.Open(), ContextOf(*user)) == 0) {
            ClearBuffer snapshot;
            policy.GetPassphrasePolicySnapshotData(snapshot);
            if (!ports_.engine.change_user_passphrase_policy_snapshot(*user, snapshot))
                return Fail("change_user_passphrase_policy_snapshot");
            return QueueUpdate(std::move(user));
        }
    }
    // The first argument is the reason: 1 for expired, 2 for only obsolete. When both hold, 1 is
    // passed.
    const int answer = ports_.dialogs.ChangePassword(expired ? 1 : 2, *user, *run.policy, run.signature);
    if (answer == kResultKilled)
        return Step::Failed;
    if (answer != kResultOk)
        return Disconnect();
    return QueueUpdate(std::move(user));
}

LoginTimeChecks::Step LoginTimeChecks::PasswordResetEnrollment(Run& run)
{
    const std::int32_t mode = run.policy->PasswordResetMode;
    bool required = false;
    // A true result covers two cases: with mode 0 the record's reset data is cleared below, with
    // another mode the user is led through the enrolment dialog.
    if (!ports_.engine.user_requires_password_reset_enrollment(mode == 1, required))
        return Fail("user_requires_password_reset_enrollment");
    if (!required)
        return Step::Next;
    std::unique_ptr<vellumcrest_user> user = run.FetchUser(ports_.engine);
    if (!user)
        return Fail("get_current_user");
    if (mode == 0) {
        // Enrolled, but the policy no longer wants it.
        if (!ports_.engine.clear_password_reset_data(*user))
            return Fail("clear_password_reset_data");
        return QueueUpdate(std::move(user));
    }
    SessionPassphrase passphrase;
    if (!passphrase.Read(ports_.engine))
        return Fail("get_current_user_passphrase");
    const int answer = ports_.dialogs.PasswordResetEnrollment(1, *user, passphrase.Open());
    if (answer == kResultKilled)
        return Step::Failed;
    if (answer != kResultOk)
        return Disconnect();
    return QueueUpdate(std::move(user));
}

// The engine works directly on the fetched record and reports through changed whether it altered
// anything. An unaltered record is simply dropped, so a login with nothing to redistribute queues
// no update.
LoginTimeChecks::Step LoginTimeChecks::PasswordResetRedistribution(Run& run)
{
    if (run.policy->PasswordResetMode != 1)
        return Step::Next;
    std::unique_ptr<vellumcrest_user> user = run.FetchUser(ports_.engine);
    if (!user)
        return Fail("get_current_user");
    bool changed = false;
    if (!ports_.engine.redistribute_password_reset_data(*user, changed))
        return Fail("redistribute_password_reset_data");
    return changed ? QueueUpdate(std::move(user)) : Step::Next;
}

// Ends in one of three ways once the engine says action is required: recovery data is cleared, the
// user enrols in the dialog, or the matter is left for now and the checks go on. The first two
// queue the record.
LoginTimeChecks::Step LoginTimeChecks::AccountRecoveryEnrollment(Run& run)
{
    const COfficeOptions& policy = *run.policy;
    bool required = false;
    if (!ports_.engine.user_requires_account_recovery_enrollment(
            policy.AccountRecoveryMode == 1, policy.RecoveryThreshold, policy.RecoveryTotal, required))
        return Fail("user_requires_account_recovery_enrollment");
    if (!required)
        return Step::Next;
    std::unique_ptr<vellumcrest_user> user = run.FetchUser(ports_.engine);
    if (!user)
        return Fail("get_current_user");

    KeySignatures signatures;
    // Outside mode 1 the data is only removed. signatures stays empty here, so
    // QueueSignaturesAndUpdate queues the record alone.
    if (policy.AccountRecoveryMode != 1) {
        user->master_keys().clear_account_recovery_data();
    } else {
        std::unique_ptr<vellumcrest_user_info> users;
        // A successful call that delivers no list counts as a failure too, because users is
        // dereferenced right below.
        if (!ports_.engine.get_local_users_info(users) || !users)
            return Fail("get_local_users_info");
        // Too few agents to choose from: the enrolment waits for a later login.
        if (users->count_other_trusted_users(user->get_username()) < policy.RecoveryTotal)
            return Step::Next;
        const int answer = ports_.dialogs.AccountRecoveryEnrollment(1, *user, *users, signatures);
        if (answer == kResultKilled)
            return Step::Failed;
        // Declining does not disconnect, unlike in the key and pass-phrase dialogs above: the
        // checks go on, and the fetched record is dropped without being queued.
        if (answer != kResultOk)
            return Step::Next;
    }

    return QueueSignaturesAndUpdate(std::move(signatures), std::move(user));
}

// Takes over the signatures and the record and queues one or two actions. Queued is returned only
// when each Enqueue succeeded; a refused one returns Failed before the pump is posted.
LoginTimeChecks::Step LoginTimeChecks::QueueSignaturesAndUpdate(KeySignatures signatures,
                                                                std::unique_ptr<vellumcrest_user> user)
{
    // The signatures an enrolment made go first, under one owner with the
    // record, so a refused one drops the record too.
    const std::uint32_t owner = ports_.pump.NewOwnerID();
    if (!signatures.empty()) {
        auto action = std::make_unique<Action>();
        action->type = 5;
        action->owner_id = owner;
        action->login_sequence = true;
        action->key_signatures = std::move(signatures);
        action->start_text = QStringLiteral("Updating key signatures...");
        action->completion_text = QStringLiteral("Key signatures updated");
        if (!Enqueue(std::move(action)))
            return Step::Failed;
    }
    auto action = std::make_unique<Action>();
    action->type = kModifyCurrentUser;
    action->owner_id = owner;
    action->login_sequence = true;
    action->user = std::move(user);
    action->start_text = QStringLiteral("Updating user data...");
    action->completion_text = QStringLiteral("User data update complete");
    if (!Enqueue(std::move(action)))
        return Step::Failed;
    // Posted once, after the last action is in, so the signatures and the record are both waiting
    // when the pump is told to run.
    ports_.pump.PostPumpActions();
    return Step::Queued;
}

// Applies only in mode 1 and only to a record that lists at least one disclosure. The engine
// removes splits from the fetched record itself, and the update is queued only if it reports a
// change.
LoginTimeChecks::Step LoginTimeChecks::DisclosedRecoverySplits(Run& run)
{
    if (run.policy->AccountRecoveryMode != 1)
        return Step::Next;
    std::unique_ptr<vellumcrest_user> user = run.FetchUser(ports_.engine);
    if (!user)
        return Fail("get_current_user");
    // A count of 0 ends the check here, before the engine is asked to do any work on the splits.
    if (!user->master_keys().count_account_recovery_disclosures())
        return Step::Next;
    bool changed = false;
    if (!ports_.engine.remove_disclosed_account_recovery_splits(*user, changed))
        return Fail("remove_disclosed_account_recovery_splits");
    return changed ? QueueUpdate(std::move(user)) : Step::Next;
}

} // namespace vc::shell
