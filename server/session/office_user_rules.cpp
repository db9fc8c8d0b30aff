/*
 * Decides what a user record sent by a client may change and builds the record that may be stored
 * in its place. The check functions only compare and return a status, while disclosed_user and
 * recovered_user clone the stored record and copy selected parts of the sent one into it, so a
 * field nobody copies keeps its stored value. Both assign their output after the last refusal, so
 * a refused call leaves it as it was. Names are folded before most comparisons, because the stored
 * names are expected in folded form. The recovery rules count agents' shares through the helpers
 * in the unnamed namespace.
 */
#include "server/session/office_user_rules.h"

#include "engine/foundation/containers/vellumcrest_clone_owned.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "server/store/office_store.h"
#include "server/store/public_user.h"

#include <algorithm>
#include <vector>

namespace vc::office {

namespace {

// Compares position by position, so the same key sets in another order count as different. Only
// what equals_public_part covers is compared; recovered_user relies on this and copies
// signing_key_lost separately.
bool same_key_sets(const vellumcrest_user& a, const vellumcrest_user& b)
{
    // Equal counts keep the index in range for both users in the loop below.
    if (a.get_key_set_count() != b.get_key_set_count())
        return false;
    for (std::int32_t i = 0; i < a.get_key_set_count(); ++i)
        if (!a.get_key_set(i).equals_public_part(b.get_key_set(i)))
            return false;
    return true;
}

// The distinct agents whose shares the coordinator holds: its own split
// when it is an agent, and every other agent's disclosure to it.
std::int32_t shares_held_by(const vellumcrest_user& target, const std::string& coordinator)
{
    if (!target.is_enrolled_in_account_recovery())
        return 0;
    std::vector<std::string> agents;
    for (const auto& split : target.master_keys().account_recovery.splits) {
        if (split == nullptr)
            continue;
        const std::string agent = fold_name(split->get_name());
        const bool held =
            agent == coordinator ||
            std::any_of(split->disclosures.begin(), split->disclosures.end(), [&](const auto& disclosure) {
                return disclosure != nullptr && fold_name(disclosure->get_name()) == coordinator;
            });
        // An agent counts once even if several splits carry its name or its split has several
        // disclosures to the coordinator; otherwise repeats could reach the threshold with too few
        // distinct agents.
        if (held && std::find(agents.begin(), agents.end(), agent) == agents.end())
            agents.push_back(agent);
    }
    return static_cast<std::int32_t>(agents.size());
}

// The threshold must be positive, because with a threshold of 0 a coordinator holding no share
// would pass as 0 >= 0. With a threshold of 2, one share refuses and two suffice.
bool holds_threshold_of_shares(const vellumcrest_user& target, const std::string& coordinator)
{
    const std::int32_t threshold = target.master_keys().account_recovery.threshold;
    return target.is_enrolled_in_account_recovery() && threshold > 0 &&
           shares_held_by(target, coordinator) >= threshold;
}

} // namespace

std::unique_ptr<vellumcrest_user> store_user_source::fetch_user(const std::string& name) const
{
    if (stand_in_ != nullptr && fold_name(name) == fold_name(stand_in_->get_username()))
        return public_user(*stand_in_);
    std::unique_ptr<vellumcrest_user> stored;
    // A failed lookup and an unknown name both give null, so a caller cannot tell them apart and
    // has to treat either as no such user.
    if (!store_.find_user(name, stored) || stored == nullptr)
        return nullptr;
    return public_user(*stored);
}

vc::Status check_own_user_change(const vellumcrest_user& stored, const vellumcrest_user& sent)
{
    static constexpr const char* kFunction = "office_session::handle_modify_user";
    // Only the sent office name is folded: the stored one is taken to be folded already, while the
    // user name has to match exactly as stored.
    if (sent.get_username() != stored.get_username() ||
        fold_name(sent.get_officename()) != stored.get_officename())
        return vc::refuse(kFunction, "the record is not the user's own");
    if (sent.is_enabled() != stored.is_enabled() ||
        sent.is_security_officer() != stored.is_security_officer() ||
        sent.get_section_path() != stored.get_section_path())
        return vc::refuse(kFunction, "the enabled, officer and section fields are the office's");
    const std::int32_t level = sent.get_security_level();
    // A stored level of 0 or more is final, so only the same value passes. While the stored level
    // is negative, the sent one may be -1 (still unset) or 0 to 2: stored -1 accepts 2, and from
    // then on stored 2 refuses 1.
    if (stored.get_security_level() >= 0 ? level != stored.get_security_level() : level < -1 || level > 2)
        return vc::refuse(kFunction, "the security level is set once");
    if (sent.has_invalid_key_timestamps(stored, true))
        return vc::refuse(kFunction, "the key sets do not continue the stored ones");
    if (!sent.hashed_passphrase().is_set())
        return vc::refuse(kFunction, "no hashed pass phrase");
    return vc::Status::ok();
}

// Role and key set are refused separately, so the reason tells an account without the right
// standing from an officer whose keys are the trouble.
vc::Status check_office_officer(const vellumcrest_user& user)
{
    static constexpr const char* kFunction = "office_session::check_office_officer";
    if (!user.is_enabled() || !user.is_security_officer() || user.get_level_count() != 0)
        return vc::refuse(kFunction, user.get_username() + " is not a security officer at office level");
    if (!user.has_valid_key(-1))
        return vc::refuse(kFunction, user.get_username() + " has no valid key set");
    return vc::Status::ok();
}

// The checks run from cheap to costly: the signer's key and its index, then the level and the
// signed key set, and only then the digest and the verification. The signature's key_index must be
// a valid index of signed_user, as it is used here without a range check.
vc::Status check_key_signature(vellumcrest_crypto_manager& crypto, const vellumcrest_user& signer,
                               const vellumcrest_user& signed_user, vellumcrest_user_key_signature& signature)
{
    static constexpr const char* kFunction = "office_session::handle_set_key_signatures";
    const std::string what = "the signature on key set " + std::to_string(signature.key_index) + " of " +
                             signed_user.get_username();
    vellumcrest_digital_signature& made = signature.signature;
    // A signature made with an earlier key set of the signer is refused even if its bytes would
    // verify.
    if (!signer.has_valid_key(-1) || made.key_index != signer.get_key_index())
        return vc::refuse(kFunction,
                          what + " is not made with the current valid key set of " + signer.get_username());
    // The digest and the verification both use the signer's level, not the signed user's. A signer
    // whose level is still -1 cannot have a signature checked.
    const std::int32_t curve = signer.get_security_level();
    const vellumcrest_key_set& signed_set = signed_user.get_key_set(signature.key_index);
    if (curve < 0 || curve > 2 || !signed_set.is_set)
        return vc::refuse(kFunction, what + " cannot be checked");
    ClearBuffer digest;
    signed_set.get_digest(crypto, curve, digest);
    if (vc::Status status =
            made.verify_with_key_set(crypto, curve, digest, signer.get_key_set(made.key_index), -1);
        !status)
        return vc::refuse(kFunction, what + " does not verify: " + status.reason());
    return vc::Status::ok();
}

vc::Status check_recovery_reader(const vellumcrest_user& requester, const vellumcrest_user& target)
{
    if (may_read_recovery_material(requester, target))
        return vc::Status::ok();
    const std::string name = requester.get_username();
    return vc::refuse("office_session::handle_get_recovery_material",
                      name + " is neither an enabled officer for " + target.get_username() +
                          " nor one of its agents");
}

vc::Status disclosed_user(const vellumcrest_user_source& users, const vellumcrest_user& agent,
                          const vellumcrest_user& stored, const vellumcrest_user& sent,
                          std::unique_ptr<vellumcrest_user>& out)
{
    static constexpr const char* kFunction = "office_session::handle_disclose_recovery_material";
    const std::string agent_name = agent.get_username();
    if (!is_recovery_agent(stored, agent_name))
        return vc::refuse(kFunction, agent_name + " is not a recovery agent of " + stored.get_username());
    const auto& before = stored.master_keys().account_recovery;
    const auto& after = sent.master_keys().account_recovery;
    std::vector<std::string> agents_before;
    std::vector<std::string> agents_after;
    before.get_agents(agents_before);
    after.get_agents(agents_after);
    // The agent lists are compared as get_agents returns them, order included, so a reordered list
    // is refused as well.
    if (agents_before != agents_after || before.threshold != after.threshold ||
        before.agent_count != after.agent_count)
        return vc::refuse(kFunction, "a disclosure changes only the disclosures");
    // The agent's client sends the target as it last fetched it: another
    // agent's disclosure stored since then must not be lost, and the other
    // agents' splits are never the agent's to change.
    const vellumcrest_master_key_split* sent_split = after.find_split(agent_name);
    if (sent_split == nullptr)
        return vc::refuse(kFunction, "the disclosure holds no split of " + agent_name);
    // Each disclosure hands the agent's share to its coordinator: only an
    // officer who may recover the target may hold one.
    for (const auto& disclosure : sent_split->disclosures) {
        // A null disclosure becomes an empty name, which is never looked up and is refused below
        // as a disclosure to nobody.
        const std::string name = disclosure == nullptr ? std::string() : fold_name(disclosure->get_name());
        // An agent needs no disclosure to itself, since shares_held_by already counts its own
        // split when it is the coordinator.
        if (name == fold_name(agent_name))
            return vc::refuse(kFunction, "a disclosure of " + agent_name + " to itself");
        const std::unique_ptr<vellumcrest_user> coordinator = name.empty() ? nullptr : users.fetch_user(name);
        if (coordinator == nullptr || !is_enabled_officer_for(*coordinator, stored))
            return vc::refuse(kFunction, "a disclosure to " + (name.empty() ? std::string("nobody") : name) +
                                             ", who is not an enabled officer for " + stored.get_username());
    }
    // Starting from the stored record keeps other agents' newer disclosures. If bob's was stored
    // after ann fetched the target, ann's sent copy lacks it, yet only ann's list is replaced
    // here. The sent record is const, so its disclosures are cloned and not moved.
    out = stored.clone();
    out->master_keys().account_recovery.find_split(agent_name)->disclosures =
        vc::clone_owned(sent_split->disclosures);
    return vc::Status::ok();
}

// Being an officer for the target is not enough: the coordinator must also be its reset
// coordinator or hold enough disclosed shares. Both are judged on the stored record, so the sent
// one cannot name its own coordinator or lower the threshold.
vc::Status recovered_user(const vellumcrest_user& coordinator, const vellumcrest_user& stored,
                          const vellumcrest_user& sent, std::unique_ptr<vellumcrest_user>& out)
{
    static constexpr const char* kFunction = "office_session::handle_recover_user_key";
    const std::string name = fold_name(coordinator.get_username());
    if (!is_enabled_officer_for(coordinator, stored))
        return vc::refuse(kFunction, name + " is not an enabled officer for " + stored.get_username());
    if (!is_reset_coordinator(stored, name) && !holds_threshold_of_shares(stored, name))
        return vc::refuse(kFunction, name + " is not the recovery coordinator of " + stored.get_username());
    if (!sent.hashed_passphrase().is_set() || !sent.master_keys().is_set())
        return vc::refuse(kFunction, "no new pass phrase or master keys");
    // This also guarantees equal key set counts, which the flag loop at the end needs to index the
    // sent record.
    if (!same_key_sets(stored, sent))
        return vc::refuse(kFunction, "a recovery keeps the key sets");
    out = stored.clone();
    out->hashed_passphrase() = sent.hashed_passphrase();
    out->passphrase_key() = sent.passphrase_key();
    out->passphrase_history() = sent.passphrase_history();
    out->passphrase_history_times() = sent.passphrase_history_times();
    // The account_recovery data is part of the master keys, so the agents, threshold and splits
    // are replaced along with them.
    out->master_keys() = sent.master_keys();
    // The key sets stay as stored; only the flag telling whether the signing key was lost follows
    // the recovery.
    for (std::int32_t i = 0; i < out->get_key_set_count(); ++i)
        out->get_key_set(i).signing_key_lost = sent.get_key_set(i).signing_key_lost;
    return vc::Status::ok();
}

} // namespace vc::office
