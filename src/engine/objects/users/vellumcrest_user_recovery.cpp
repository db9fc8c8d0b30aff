// Getting a forgotten pass phrase's encryption master key back: password
// reset (the user's answers and one coordinator's half) and account recovery
// (a threshold of agents' splits disclosed to a coordinator), and the
// enrolments that prepare them. The cryptography is the master keys'; here
// are the order of the steps and the checks on the users taking part.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_recovery_coordinator_rule.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_source.h"
#include "platform/vc_clock.h"

namespace {

using asymmetric_key = vellumcrest_key_set::asymmetric_key;

// The key set of the named user whose encryption key was valid at `time`, copied into `out`.
vc::Status find_key_set_at(const vellumcrest_user_source& users, const std::string& name, std::int64_t time,
                           const char* function, vellumcrest_key_set& out)
{
    const auto user = users.fetch_user(name);
    if (!user)
        return vc::refuse(function, "user not found: " + name);
    // The set is chosen by time, so it need not be the user's newest one.
    std::int32_t key_index = vellumcrest_user::kNoKeyIndex;
    if (!user->find_encryption_public_key_by_timestamp(time, key_index))
        return vc::refuse(function, "no key valid at that time: " + name);
    out = user->get_key_set(key_index);
    return vc::Status::ok();
}

// The encryption key of a key index that the enrolment data names (which
// comes with the user's record): refused when the user has no such key set.
vc::Status encryption_key_of(vellumcrest_crypto_manager& crypto, vellumcrest_user& owner,
                             std::int32_t key_index, const char* function, asymmetric_key& out)
{
    if (!owner.is_valid_key_index(key_index))
        return vc::refuse(function, "no key set of the recorded key index: " + owner.get_username());
    out = owner.get_encryption_key(crypto, key_index);
    return vc::Status::ok();
}

// A disclosure makes the split readable for good, so the coordinator is
// checked against the users as they stand now, whatever list was chosen.
vc::Status check_coordinator(const vellumcrest_user_source& users, const std::string& name,
                             const vellumcrest_user& target, const std::string& agent_name,
                             std::int32_t key_expiry_months, const char* function)
{
    const auto coordinator = users.fetch_user(name);
    if (!coordinator)
        return vc::refuse(function, "user not found: " + name);
    const vc::users::recovery_coordinator_fault fault =
        vc::users::check_account_recovery_coordinator(*coordinator, target, agent_name, key_expiry_months);
    if (fault != vc::users::recovery_coordinator_fault::none)
        return vc::refuse(function, "no recovery coordinator for " + target.get_username() + ": " + name +
                                        " (" + std::string(vc::users::describe(fault)) + ")");
    return vc::Status::ok();
}

} // namespace

bool vellumcrest_user::is_enrolled_in_password_reset() const
{
    // The enrolment flag counts only while master keys are set; a record without them reads as not
    // enrolled, whatever the flag says.
    return master_keys_.is_set() && master_keys_.password_reset.enrolled;
}

bool vellumcrest_user::is_enrolled_in_account_recovery() const
{
    return master_keys_.is_set() && master_keys_.account_recovery.enrolled;
}

void vellumcrest_user::make_recovery_passphrase(vellumcrest_crypto_manager& crypto,
                                                const ObfuscatedString& passphrase,
                                                vellumcrest_passphrase_key& new_key,
                                                vellumcrest_hashed_passphrase& new_hashed) const
{
    // Both results go to the caller's objects and the record stays untouched, so a recovery that
    // fails afterwards has changed neither the pass phrase key nor the hash. The key comes first
    // because the hashed pass phrase is set with it.
    new_key.make_key(crypto, passphrase);
    // The creation time is now, so the new pass phrase starts its own life. The age of -1 and the
    // snapshot of 0 are fixed here; nothing is carried over from the old hash, unlike in
    // reapply_passphrase.
    new_hashed.set_passphrase(crypto, -1, vc::platform::unix_time_seconds(), 0, passphrase,
                              new_key.get_key());
}

void vellumcrest_user::finish_recovery(const vellumcrest_passphrase_key& new_key,
                                       const vellumcrest_hashed_passphrase& new_hashed)
{
    // Reached only after the master keys have accepted new_key, so key, hash and master keys
    // change over together. Calling it earlier would leave a record whose pass phrase key does not
    // match its master keys.
    passphrase_key_ = new_key;
    hashed_passphrase_ = new_hashed;
    // The history is encrypted under the old pass phrase's key, which is being replaced here, so
    // it could not be opened any more. Blob and times must go together: with an empty blob and 3
    // times left behind, replace_passphrase would compare 0 with 3 and refuse every later change.
    passphrase_history_.Empty();
    passphrase_history_times_.clear();
    // The old signing master key is gone, so no key set can sign until
    // make_key_set makes new master keys and a new key set.
    for (const auto& key_set : key_sets_) {
        key_set->release_cached_keys();
        key_set->signing_key_lost = true;
    }
}

// --- Password reset ------------------------------------------------------------

vc::Status vellumcrest_user::get_password_reset_questions(vellumcrest_crypto_manager& crypto,
                                                          vellumcrest_user& coordinator,
                                                          passphrase_list& questions) const
{
    static constexpr const char* kFunction = "vellumcrest_user::get_password_reset_questions";
    std::int32_t key_index = kNoKeyIndex;
    // Being enrolled and having this coordinator take part are preconditions that the caller has
    // to settle first; breaking them is fatal, not a refusal. The second test also fills key_index
    // with the coordinator's key set recorded at enrolment, which the next step needs.
    if (!is_enrolled_in_password_reset() ||
        !master_keys_.is_password_reset_coordinator(coordinator.get_username(), key_index))
        VC_FATAL(kFunction);
    asymmetric_key coordinator_key;
    if (vc::Status status = encryption_key_of(crypto, coordinator, key_index, kFunction, coordinator_key);
        !status)
        return status;
    return master_keys_.get_distributed_password_reset_questions(crypto, coordinator.get_username(),
                                                                 coordinator_key, questions);
}

vc::Status vellumcrest_user::distribute_password_reset_data(vellumcrest_crypto_manager& crypto,
                                                            const vellumcrest_user_source& users,
                                                            const std::string& coordinator_name,
                                                            std::int64_t time)
{
    static constexpr const char* kFunction = "vellumcrest_user::distribute_password_reset_data";
    // Enrolment has to come first, because this step only hands an existing enrolment's other half
    // to a coordinator.
    if (!is_enrolled_in_password_reset())
        VC_FATAL(kFunction);
    vellumcrest_key_set coordinator;
    // The coordinator is looked up by name and only his key set valid at the given time is needed,
    // so no opened coordinator record is asked for, unlike in the two functions that read what was
    // distributed to him.
    if (vc::Status status = find_key_set_at(users, coordinator_name, time, kFunction, coordinator); !status)
        return status;
    return master_keys_.distribute_other_half_for_password_reset(crypto, coordinator);
}

vc::Status vellumcrest_user::recover_encryption_master_key_by_password_reset(
    vellumcrest_crypto_manager& crypto, vellumcrest_user& coordinator, const ObfuscatedString& new_passphrase,
    const passphrase_list& questions, const passphrase_list& answers)
{
    static constexpr const char* kFunction =
        "vellumcrest_user::recover_encryption_master_key_by_password_reset";
    std::int32_t key_index = kNoKeyIndex;
    // The same preconditions as for reading the questions: the coordinator must be one recorded in
    // the enrolment, and key_index comes out of that test.
    if (!is_enrolled_in_password_reset() ||
        !master_keys_.is_password_reset_coordinator(coordinator.get_username(), key_index))
        VC_FATAL(kFunction);
    asymmetric_key coordinator_key;
    if (vc::Status status = encryption_key_of(crypto, coordinator, key_index, kFunction, coordinator_key);
        !status)
        return status;
    vellumcrest_passphrase_key new_key;
    vellumcrest_hashed_passphrase new_hashed;
    // The new key must exist before the recovery, since the recovered master key is handed over to
    // it within the same call.
    make_recovery_passphrase(crypto, new_passphrase, new_key, new_hashed);
    if (vc::Status status = master_keys_.recover_encryption_master_key_by_password_reset(
            crypto, coordinator.get_username(), coordinator_key, questions, answers, new_key);
        !status)
        return status;
    // Every failure above returns before this line, so refused answers leave the old pass phrase
    // key, hash and history in the record.
    finish_recovery(new_key, new_hashed);
    return vc::Status::ok();
}

// --- Account recovery ----------------------------------------------------------

bool vellumcrest_user::requires_account_recovery_enrollment(const vellumcrest_user_source& users,
                                                            bool required, std::int32_t threshold,
                                                            std::int32_t agent_count) const
{
    const bool enrolled = is_enrolled_in_account_recovery();
    // When recovery is not required, a user who is still enrolled yields true and one who is not
    // yields false: the result tells whether the record disagrees with the setting, in either
    // direction.
    if (!required)
        return enrolled;
    // Any difference counts, up or down: a user enrolled with 2 of 3 has to enrol again when the
    // setting becomes 3 of 5, and also when it becomes 2 of 4.
    if (!enrolled || master_keys_.account_recovery.threshold != threshold ||
        master_keys_.account_recovery.agent_count != agent_count)
        return true;
    std::vector<std::string> agents;
    master_keys_.get_account_recovery_agents(agents);
    for (const auto& name : agents) {
        // An agent the database no longer holds cannot disclose either.
        const auto agent = users.fetch_user(name);
        // One missing or disabled agent is enough, even if the others still reach the threshold:
        // with 2 of 3 and one agent disabled the answer is true, although two could still
        // disclose.
        if (!agent || !agent->is_enabled())
            return true;
    }
    return false;
}

void vellumcrest_user::get_account_recovery_agents(std::vector<std::string>& names) const
{
    // Callers must ask is_enrolled_in_account_recovery first; an unenrolled user is fatal here,
    // not an empty list.
    if (!is_enrolled_in_account_recovery())
        VC_FATAL("vellumcrest_user::get_account_recovery_agents");
    master_keys_.get_account_recovery_agents(names);
}

void vellumcrest_user::get_account_recovery_disclosures(const std::string& coordinator_name,
                                                        std::vector<std::string>& names,
                                                        std::vector<bool>& disclosed) const
{
    if (!is_enrolled_in_account_recovery())
        VC_FATAL("vellumcrest_user::get_account_recovery_disclosures");
    master_keys_.get_account_recovery_agents(names);
    // The two results are parallel: entry i of disclosed belongs to names[i]. With agents A, B and
    // C, of whom only B disclosed to this coordinator, it becomes false, true, false.
    disclosed.clear();
    for (const auto& agent : names) {
        const auto* split = master_keys_.account_recovery.find_split(agent);
        // An agent without a recorded split counts as not disclosed; the null test must stand
        // before the lookup through the pointer.
        disclosed.push_back(split != nullptr && split->find_disclosure(coordinator_name) != nullptr);
    }
}

vc::Status vellumcrest_user::enroll_in_account_recovery(vellumcrest_crypto_manager& crypto,
                                                        const vellumcrest_user_source& users,
                                                        std::int32_t threshold, std::int32_t agent_count,
                                                        const std::vector<std::string>& agent_names,
                                                        std::int64_t time)
{
    static constexpr const char* kFunction = "vellumcrest_user::enroll_in_account_recovery";
    // Requires 1 <= threshold <= agent_count and exactly agent_count names. Threshold 2 with count
    // 3 and three names passes; threshold 4 with count 3 is fatal. The first two tests also rule
    // out a negative count before it is cast to an unsigned size.
    if (threshold < 1 || agent_count < threshold ||
        agent_names.size() != static_cast<std::size_t>(agent_count))
        VC_FATAL(kFunction);
    std::vector<vellumcrest_key_set> agents(agent_names.size());
    // All key sets are gathered, in the order of the names, before the master key is split, so an
    // agent who is unknown or had no valid key at that time ends the enrolment with master_keys_
    // unchanged.
    for (std::size_t i = 0; i < agent_names.size(); ++i)
        if (vc::Status status = find_key_set_at(users, agent_names[i], time, kFunction, agents[i]); !status)
            return status;
    return master_keys_.split_encryption_master_key_for_account_recovery(crypto, threshold, agent_count,
                                                                         agents);
}

vc::Status vellumcrest_user::disclose_account_recovery_splits(
    vellumcrest_user& agent, vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
    const std::vector<std::string>& coordinator_names, std::int64_t time, std::int32_t key_expiry_months)
{
    static constexpr const char* kFunction = "vellumcrest_user::disclose_account_recovery_splits";
    std::int32_t split_key_index = kNoKeyIndex;
    // Called on the user to be recovered, with the agent as an argument. The agent must hold one
    // of this user's splits; the test also yields the index of the agent's key set that the split
    // was made for, which may be older than his newest.
    if (!is_enrolled_in_account_recovery() ||
        !master_keys_.is_account_recovery_agent(agent.get_username(), split_key_index))
        VC_FATAL(kFunction);
    asymmetric_key agent_key;
    if (vc::Status status = encryption_key_of(crypto, agent, split_key_index, kFunction, agent_key); !status)
        return status;
    // Made aside: one coordinator that cannot take part leaves the earlier
    // disclosures in place.
    vellumcrest_master_keys keys = master_keys_;
    // Clearing this agent's disclosures first makes coordinator_names the complete new list, not
    // an addition. If he had disclosed to X and Y and now names Y and Z, X loses his; an empty
    // list withdraws them all. Other agents' disclosures are not addressed.
    keys.remove_disclosed_account_recovery_splits_by_agent(agent.get_username());
    for (const auto& name : coordinator_names) {
        // The check comes before the split is disclosed to this coordinator and is repeated for
        // each name. It looks at the coordinator as he stands now, while the key set used below is
        // the one valid at the given time.
        if (vc::Status status =
                check_coordinator(users, name, *this, agent.get_username(), key_expiry_months, kFunction);
            !status)
            return status;
        vellumcrest_key_set coordinator;
        if (vc::Status status = find_key_set_at(users, name, time, kFunction, coordinator); !status)
            return status;
        if (vc::Status status =
                keys.disclose_account_recovery_split(crypto, agent.get_username(), agent_key, coordinator);
            !status)
            return status;
    }
    // The only write to the record, reached once every named coordinator has passed; a refusal for
    // the third of three names discards the first two disclosures as well.
    master_keys_ = keys;
    return vc::Status::ok();
}

vc::Status vellumcrest_user::recover_encryption_master_key_by_account_recovery(
    vellumcrest_crypto_manager& crypto, vellumcrest_user& coordinator, const ObfuscatedString& new_passphrase,
    vellumcrest_account_recovery_outcome& outcome)
{
    static constexpr const char* kFunction =
        "vellumcrest_user::recover_encryption_master_key_by_account_recovery";
    if (!is_enrolled_in_account_recovery())
        VC_FATAL(kFunction);
    std::vector<std::string> agents;
    master_keys_.get_account_recovery_agents(agents);
    // The handles let go of their keys when the array goes.
    std::vector<asymmetric_key> coordinator_keys;
    // Collects one coordinator key for each agent who disclosed to this coordinator. The key index
    // is read anew for every agent, because disclosures made at different times can name different
    // key sets of the same coordinator.
    for (const auto& agent : agents) {
        std::int32_t key_index = kNoKeyIndex;
        // Agents who have not disclosed are skipped without leaving a gap: if only A and C of A, B
        // and C disclosed, the array holds A's key and then C's. Its length is thus the number of
        // disclosures.
        if (!master_keys_.get_disclosed_account_recovery_split(coordinator.get_username(), agent, key_index))
            continue;
        asymmetric_key key;
        if (vc::Status status = encryption_key_of(crypto, coordinator, key_index, kFunction, key); !status)
            return status;
        coordinator_keys.push_back(key);
    }
    // The count is settled before any new pass phrase is made. With threshold 2 of 3 agents, one
    // disclosure is fatal, two or three go on, and four are refused.
    const auto collected = static_cast<std::int32_t>(coordinator_keys.size());
    // Recovering before enough agents disclosed is the caller's mistake
    // (is_user_account_recovery_threshold_exceeded tells); more disclosures
    // than agents is a record that does not add up.
    if (collected < master_keys_.account_recovery.threshold)
        VC_FATAL(kFunction);
    if (collected > master_keys_.account_recovery.agent_count)
        return vc::refuse(kFunction, "more disclosures than agents");
    vellumcrest_passphrase_key new_key;
    vellumcrest_hashed_passphrase new_hashed;
    // Made aside, as in password reset, so that a recovery refused below leaves the current pass
    // phrase key and hash in place.
    make_recovery_passphrase(crypto, new_passphrase, new_key, new_hashed);
    if (vc::Status status = master_keys_.recover_encryption_master_key_by_account_recovery(
            crypto, coordinator.get_username(), coordinator_keys, new_key, outcome);
        !status)
        return status;
    // Takes over the new pass phrase once the encryption master key is under it. The user can open
    // his data again but cannot sign until new master keys and a new key set are made.
    finish_recovery(new_key, new_hashed);
    return vc::Status::ok();
}
