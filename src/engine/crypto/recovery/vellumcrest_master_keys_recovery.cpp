// The master keys record's password-reset and account-recovery operations:
// checks of the record's state around the operations of its two data members,
// and the replacement of the encryption master key after a recovery.
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/crypto/keys/vellumcrest_master_keys.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

namespace {

using asymmetric_key = vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::asymmetric_key_data>;

} // namespace

// Both recovery operations end here, once their data member has produced the master key. The key
// is wrapped under the new passphrase key and only that wrapped form stays in the record. The
// caller's reference is taken by non-const reference because it is reset at the end, so a caller
// must not use it afterwards.
void vellumcrest_master_keys::replace_encryption_master_key(
    vellumcrest_crypto_manager& crypto, master_key_reference& recovered,
    const vellumcrest_passphrase_key& new_passphrase_key)
{
    // Only the encryption master key comes back: the user makes a new key set
    // (with new master keys) next.
    ClearBuffer wrapped;
    // The wrap goes into a local buffer before any member is touched, so the old wrapped keys are
    // still in place while it runs.
    crypto.wrap_master_key(new_passphrase_key.get_key(), recovered, wrapped);
    // Both in-memory keys belong to the state before the recovery and are dropped together. The
    // recovered key is not put in their place: after this call the record holds it only in wrapped
    // form.
    signing_key_.reset();
    encryption_key_.reset();
    wrapped_encryption_key_ = wrapped;
    wrapped_signing_key_.Empty();
    // Set together with the emptying of the wrapped signing key, so that the empty buffer is
    // marked as a loss and not left unexplained.
    signing_key_lost_ = true;
    recovered.reset();
}

// --- Password reset ------------------------------------------------------------

void vellumcrest_master_keys::split_encryption_master_key_for_password_reset(
    vellumcrest_crypto_manager& crypto, const std::vector<ObfuscatedString>& questions,
    const std::vector<ObfuscatedString>& answers)
{
    check_set("vellumcrest_master_keys::split_encryption_master_key_for_password_reset");
    // Takes both master keys, and a new split replaces the whole earlier enrolment. There is no
    // status to return: enrol reports nothing back to its caller.
    password_reset.enrol(crypto, get_encryption_master_key(), get_signing_master_key(), questions, answers);
}

// Works without a master key, unlike the reading of the questions and answers below. Whether the
// user is enrolled is checked in the data member, where a missing enrolment is fatal and does not
// count as a wrong answer.
bool vellumcrest_master_keys::check_password_reset_questions_and_answers(
    vellumcrest_crypto_manager& crypto, const std::vector<ObfuscatedString>& questions,
    const std::vector<ObfuscatedString>& answers) const
{
    check_set("vellumcrest_master_keys::check_password_reset_questions_and_answers");
    return password_reset.check_answers(crypto, questions, answers);
}

// Decrypting the stored questions and answers needs both master keys, so this is for the user's
// own record with its keys at hand, not for a coordinator.
vc::Status vellumcrest_master_keys::get_password_reset_questions_and_answers(
    vellumcrest_crypto_manager& crypto, std::vector<ObfuscatedString>& questions,
    std::vector<ObfuscatedString>& answers) const
{
    check_set("vellumcrest_master_keys::get_password_reset_questions_and_answers");
    return password_reset.get_questions_and_answers(crypto, get_encryption_master_key(),
                                                    get_signing_master_key(), questions, answers);
}

vc::Status
vellumcrest_master_keys::distribute_other_half_for_password_reset(vellumcrest_crypto_manager& crypto,
                                                                  const vellumcrest_key_set& coordinator)
{
    // Only the record is checked here. The data member checks the enrolment, which is fatal if
    // missing, and the coordinator's key set, which is refused with a status if it is not set.
    check_set("vellumcrest_master_keys::distribute_other_half_for_password_reset");
    return password_reset.distribute(crypto, get_encryption_master_key(), coordinator);
}

void vellumcrest_master_keys::undistribute_other_half_for_password_reset(const std::string& coordinator_name)
{
    // Removing an entry needs neither a key nor the crypto manager, as the entry is found by the
    // coordinator's name alone.
    check_set("vellumcrest_master_keys::undistribute_other_half_for_password_reset");
    password_reset.undistribute(coordinator_name);
}

bool vellumcrest_master_keys::is_password_reset_coordinator(const std::string& coordinator_name,
                                                            std::int32_t& key_index) const
{
    check_set("vellumcrest_master_keys::is_password_reset_coordinator");
    // The enrolment is checked here, before the lookup, whereas the other password-reset
    // operations leave that check to the data member. A user who is not enrolled is therefore a
    // fatal error, not a "false" answer.
    if (!password_reset.enrolled)
        FatalError(__FILE__, "vellumcrest_master_keys::is_password_reset_coordinator", __LINE__);
    return password_reset.is_coordinator(coordinator_name, key_index);
}

// The coordinator's side of the reset: it uses the coordinator's own key and none of this user's
// master keys, which are out of reach when the passphrase is forgotten.
vc::Status vellumcrest_master_keys::get_distributed_password_reset_questions(
    vellumcrest_crypto_manager& crypto, const std::string& coordinator_name,
    const asymmetric_key& coordinator_key, std::vector<ObfuscatedString>& questions) const
{
    check_set("vellumcrest_master_keys::get_distributed_password_reset_questions");
    return password_reset.get_distributed_questions(crypto, coordinator_name, coordinator_key, questions);
}

vc::Status vellumcrest_master_keys::recover_encryption_master_key_by_password_reset(
    vellumcrest_crypto_manager& crypto, const std::string& coordinator_name,
    const asymmetric_key& coordinator_key, const std::vector<ObfuscatedString>& questions,
    const std::vector<ObfuscatedString>& answers, const vellumcrest_passphrase_key& new_passphrase_key)
{
    check_set("vellumcrest_master_keys::recover_encryption_master_key_by_password_reset");
    master_key_reference recovered;
    // The data member's recover is const and fills only the local reference, so a refusal here
    // leaves the record as it was, with its old wrapped keys.
    if (vc::Status status =
            password_reset.recover(crypto, coordinator_name, coordinator_key, questions, answers, recovered);
        !status)
        return status;
    // Reached only after a successful recovery, since it discards the old keys for good.
    replace_encryption_master_key(crypto, recovered, new_passphrase_key);
    return vc::Status::ok();
}

// --- Account recovery ----------------------------------------------------------

vc::Status vellumcrest_master_keys::split_encryption_master_key_for_account_recovery(
    vellumcrest_crypto_manager& crypto, std::int32_t threshold, std::int32_t agent_count,
    const std::vector<vellumcrest_key_set>& agents)
{
    // Checks only that the record is set. check_account_recovery would be fatal for a user who is
    // not enrolled yet, and this is the operation that enrols.
    check_set("vellumcrest_master_keys::split_encryption_master_key_for_account_recovery");
    return account_recovery.enrol(crypto, get_encryption_master_key(), threshold, agent_count, agents);
}

void vellumcrest_master_keys::get_account_recovery_agents(std::vector<std::string>& names) const
{
    check_account_recovery("vellumcrest_master_keys::get_account_recovery_agents");
    account_recovery.get_agents(names);
}

bool vellumcrest_master_keys::is_account_recovery_agent(const std::string& agent_name,
                                                        std::int32_t& key_index) const
{
    check_account_recovery("vellumcrest_master_keys::is_account_recovery_agent");
    return account_recovery.is_agent(agent_name, key_index);
}

// Called with the agent's private side and the coordinator's key set: the agent's share is opened
// and encrypted again for the coordinator, then stored in this same record.
vc::Status vellumcrest_master_keys::disclose_account_recovery_split(vellumcrest_crypto_manager& crypto,
                                                                    const std::string& agent_name,
                                                                    const asymmetric_key& agent_key,
                                                                    const vellumcrest_key_set& coordinator)
{
    check_account_recovery("vellumcrest_master_keys::disclose_account_recovery_split");
    return account_recovery.disclose(crypto, agent_name, agent_key, coordinator);
}

bool vellumcrest_master_keys::has_disclosed_account_recovery_split(const std::string& coordinator_name) const
{
    check_account_recovery("vellumcrest_master_keys::has_disclosed_account_recovery_split");
    return account_recovery.has_disclosure(coordinator_name);
}

bool vellumcrest_master_keys::get_disclosed_account_recovery_split(const std::string& coordinator_name,
                                                                   const std::string& agent_name,
                                                                   std::int32_t& key_index) const
{
    check_account_recovery("vellumcrest_master_keys::get_disclosed_account_recovery_split");
    return account_recovery.get_disclosure(coordinator_name, agent_name, key_index);
}

// Drops what one agent has disclosed, whichever coordinator it was for; the next method drops what
// was disclosed to one coordinator.
void vellumcrest_master_keys::remove_disclosed_account_recovery_splits_by_agent(const std::string& agent_name)
{
    check_account_recovery("vellumcrest_master_keys::remove_disclosed_account_recovery_splits_by_agent");
    account_recovery.remove_disclosures_by_agent(agent_name);
}

void vellumcrest_master_keys::remove_disclosed_account_recovery_splits_by_coordinator(
    const std::string& coordinator_name)
{
    check_account_recovery(
        "vellumcrest_master_keys::remove_disclosed_account_recovery_splits_by_coordinator");
    account_recovery.remove_disclosures_by_coordinator(coordinator_name);
}

// The tests run left to right, so the count is taken only for a set and enrolled record. Returning
// bool turns the result into yes or no; a caller gets no number from it.
bool vellumcrest_master_keys::count_account_recovery_disclosures() const
{
    // Asked by the local database about any user's record: never fatal.
    return set_ && account_recovery.enrolled && account_recovery.count_disclosures();
}

vc::Status vellumcrest_master_keys::recover_encryption_master_key_by_account_recovery(
    vellumcrest_crypto_manager& crypto, const std::string& coordinator_name,
    const std::vector<asymmetric_key>& coordinator_keys, const vellumcrest_passphrase_key& new_passphrase_key,
    vellumcrest_account_recovery_outcome& outcome)
{
    // The outcome is filled by the data member even when the status is a refusal, so a caller can
    // still read which agents' shares failed. The master key is replaced only on success, as in
    // the password reset.
    check_account_recovery("vellumcrest_master_keys::recover_encryption_master_key_by_account_recovery");
    master_key_reference recovered;
    if (vc::Status status =
            account_recovery.recover(crypto, coordinator_name, coordinator_keys, recovered, outcome);
        !status)
        return status;
    replace_encryption_master_key(crypto, recovered, new_passphrase_key);
    return vc::Status::ok();
}

// The caller passes its own name, so a fatal error raised here names the public operation and not
// this helper.
void vellumcrest_master_keys::check_account_recovery(const char* function) const
{
    // The record must be set before its enrolment means anything, so this check comes first.
    check_set(function);
    if (!account_recovery.enrolled)
        FatalError(__FILE__, function, __LINE__);
}
