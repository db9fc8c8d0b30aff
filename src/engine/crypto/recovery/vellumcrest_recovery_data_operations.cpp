// The operations of the password-reset and account-recovery data over their
// fields (the master keys record calls them).
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/crypto/recovery/vellumcrest_master_key_splits.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include <string>

#include <set>

namespace {

// Key sets of other users arrive with their user records from the server; an
// empty one is refused rather than trusted to be a program error.
vc::Status usable_key_set(const vellumcrest_key_set& key_set, const char* function)
{
    if (key_set.is_set)
        return vc::Status::ok();
    return vc::refuse(function, "key set not set");
}

} // namespace

// --- Password reset ------------------------------------------------------------

void vellumcrest_password_reset_data::enrol(vellumcrest_crypto_manager& crypto,
                                            const master_key& encryption_master,
                                            const master_key& signing_master,
                                            const std::vector<ObfuscatedString>& questions,
                                            const std::vector<ObfuscatedString>& answers)
{
    vellumcrest_password_reset_data enrolment;
    crypto.split_master_key_for_password_reset(encryption_master, signing_master, questions, answers,
                                               enrolment);
    enrolment.enrolled = true;
    *this = enrolment;
}

bool vellumcrest_password_reset_data::check_answers(vellumcrest_crypto_manager& crypto,
                                                    const std::vector<ObfuscatedString>& questions,
                                                    const std::vector<ObfuscatedString>& answers) const
{
    if (!enrolled)
        VC_FATAL("vellumcrest_master_keys::check_password_reset_questions_and_answers");
    return crypto.check_password_reset_questions_and_answers(questions, answers, *this);
}

vc::Status vellumcrest_password_reset_data::get_questions_and_answers(
    vellumcrest_crypto_manager& crypto, const master_key& encryption_master, const master_key& signing_master,
    std::vector<ObfuscatedString>& questions, std::vector<ObfuscatedString>& answers) const
{
    if (!enrolled)
        VC_FATAL("vellumcrest_master_keys::get_password_reset_questions_and_answers");
    return crypto.decrypt_password_reset_questions_and_answers(encryption_master, signing_master, *this,
                                                               questions, answers);
}

vc::Status vellumcrest_password_reset_data::distribute(vellumcrest_crypto_manager& crypto,
                                                       const master_key& encryption_master,
                                                       const vellumcrest_key_set& coordinator)
{
    static const char* const kFunction = "vellumcrest_master_keys::distribute_other_half_for_password_reset";
    if (!enrolled)
        VC_FATAL(kFunction);
    if (vc::Status status = usable_key_set(coordinator, kFunction); !status)
        return status;
    ClearBuffer encrypted;
    if (vc::Status status = crypto.distribute_other_half_for_password_reset(
            coordinator.get_encryption_public_key(), encryption_master, wrapped_coordinator_key, encrypted);
        !status)
        return status;
    set_distributed_other_half(coordinator.user_name, coordinator.key_index, encrypted);
    return vc::Status::ok();
}

void vellumcrest_password_reset_data::undistribute(const std::string& coordinator_name)
{
    if (!enrolled)
        VC_FATAL("vellumcrest_master_keys::undistribute_other_half_for_password_reset");
    remove_distributed_other_half(coordinator_name);
}

vc::Status vellumcrest_password_reset_data::get_distributed_questions(
    vellumcrest_crypto_manager& crypto, const std::string& coordinator_name,
    const asymmetric_key& coordinator_key, std::vector<ObfuscatedString>& questions) const
{
    const vellumcrest_distributed_other_half* entry = find_distributed_other_half(coordinator_name);
    if (!enrolled || entry == nullptr)
        VC_FATAL("vellumcrest_master_keys::get_distributed_password_reset_questions");
    return crypto.decrypt_password_reset_questions(entry->encrypted_coordinator_key, coordinator_key,
                                                   coordinator_questions_package, questions);
}

vc::Status vellumcrest_password_reset_data::recover(vellumcrest_crypto_manager& crypto,
                                                    const std::string& coordinator_name,
                                                    const asymmetric_key& coordinator_key,
                                                    const std::vector<ObfuscatedString>& questions,
                                                    const std::vector<ObfuscatedString>& answers,
                                                    master_key& recovered) const
{
    const vellumcrest_distributed_other_half* entry = find_distributed_other_half(coordinator_name);
    if (!enrolled || entry == nullptr)
        VC_FATAL("vellumcrest_master_keys::recover_encryption_master_key_by_password_reset");
    return crypto.recover_master_key_by_password_reset(entry->encrypted_coordinator_key, coordinator_key,
                                                       questions, answers, *this, recovered);
}

// --- Account recovery ----------------------------------------------------------

vc::Status vellumcrest_account_recovery_data::enrol(vellumcrest_crypto_manager& crypto,
                                                    const master_key& encryption_master,
                                                    std::int32_t new_threshold, std::int32_t new_agent_count,
                                                    const std::vector<vellumcrest_key_set>& agents)
{
    static const char* const kFunction =
        "vellumcrest_master_keys::split_encryption_master_key_for_account_recovery";
    if (new_threshold <= 0 || new_threshold > new_agent_count || new_agent_count > 255 ||
        agents.size() != static_cast<std::size_t>(new_agent_count))
        VC_FATAL(kFunction);
    std::vector<ClearBuffer> public_keys;
    std::set<std::string> names;
    for (const vellumcrest_key_set& agent : agents)
        if (vc::Status status = usable_key_set(agent, kFunction); !status)
            return status;
    for (const vellumcrest_key_set& agent : agents) {
        public_keys.push_back(agent.get_encryption_public_key());
        if (!names.insert(agent.user_name).second)
            VC_FATAL(kFunction);
    }
    vellumcrest_account_recovery_data enrolment;
    std::vector<ClearBuffer> shares;
    if (vc::Status status = crypto.split_master_key_for_account_recovery(
            encryption_master, new_threshold, new_agent_count, public_keys, shares, enrolment.recovery_copy);
        !status)
        return status;
    if (shares.size() != agents.size())
        VC_FATAL(kFunction);
    enrolment.enrolled = true;
    enrolment.threshold = new_threshold;
    enrolment.agent_count = new_agent_count;
    for (std::size_t i = 0; i < agents.size(); ++i) {
        auto split = std::make_unique<vellumcrest_master_key_split>();
        split->name = agents[i].user_name;
        split->key_index = agents[i].key_index;
        split->encrypted_share = shares[i];
        if (!enrolment.insert_split(std::move(split)))
            VC_FATAL(kFunction);
    }
    *this = enrolment;
    return vc::Status::ok();
}

vc::Status vellumcrest_account_recovery_data::disclose(vellumcrest_crypto_manager& crypto,
                                                       const std::string& agent_name,
                                                       const asymmetric_key& agent_key,
                                                       const vellumcrest_key_set& coordinator)
{
    static const char* const kFunction = "vellumcrest_master_keys::disclose_account_recovery_split";
    const vellumcrest_master_key_split* split = find_split(agent_name);
    if (!enrolled || split == nullptr)
        VC_FATAL(kFunction);
    if (vc::Status status = usable_key_set(coordinator, kFunction); !status)
        return status;
    ClearBuffer disclosed;
    if (vc::Status status = crypto.disclose_master_key_split_for_account_recovery(
            agent_key, coordinator.get_encryption_public_key(), split->encrypted_share, disclosed);
        !status)
        return status;
    set_disclosure(agent_name, coordinator.user_name, coordinator.key_index, disclosed);
    return vc::Status::ok();
}

vc::Status vellumcrest_account_recovery_data::recover(vellumcrest_crypto_manager& crypto,
                                                      const std::string& coordinator_name,
                                                      const std::vector<asymmetric_key>& coordinator_keys,
                                                      master_key& recovered) const
{
    static const char* const kFunction =
        "vellumcrest_master_keys::recover_encryption_master_key_by_account_recovery";
    if (!enrolled)
        VC_FATAL(kFunction);
    // The threshold, agent count and shares are the recovering user's record,
    // which comes from the server: numbers that do not add up are refused.
    if (threshold <= 0 || threshold > agent_count || agent_count > 255 ||
        splits.size() != static_cast<std::size_t>(agent_count)) {
        return vc::refuse(kFunction, "invalid threshold " + std::to_string(threshold) + " of " +
                                         std::to_string(agent_count) + " agents with " +
                                         std::to_string(splits.size()) + " splits");
    }
    std::vector<ClearBuffer> shares;
    collect_shares(coordinator_name, shares);
    if (shares.size() != coordinator_keys.size()) {
        return vc::refuse(kFunction, std::to_string(shares.size()) + " shares for " +
                                         std::to_string(coordinator_keys.size()) + " keys");
    }
    if (shares.size() < static_cast<std::size_t>(threshold)) {
        return vc::refuse(kFunction, std::to_string(shares.size()) + " shares, fewer than the threshold " +
                                         std::to_string(threshold));
    }
    // Any threshold of the shares rebuild the key; the first ones are taken.
    const auto used = static_cast<std::size_t>(threshold);
    shares.resize(used);
    const std::vector<asymmetric_key> keys(coordinator_keys.begin(), coordinator_keys.begin() + used);
    return crypto.recover_master_key_by_account_recovery(threshold, agent_count, keys, shares, recovery_copy,
                                                         recovered);
}
