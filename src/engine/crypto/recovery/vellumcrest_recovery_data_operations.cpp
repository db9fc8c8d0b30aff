// The operations of the password-reset and account-recovery data over their
// fields (the master keys record calls them).
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/crypto/recovery/vellumcrest_master_key_splits.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_printable_text.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Key sets of other users arrive with their user records from the server; an
// empty one is refused rather than trusted to be a program error.
vc::Status usable_key_set(const vellumcrest_key_set& key_set, const char* function)
{
    // A refusal is returned as a status that names the calling operation, and callers pass it on
    // unchanged before they read a public key from the set.
    if (key_set.is_set)
        return vc::Status::ok();
    return vc::refuse(function, "key set not set");
}

// Turns positions into names. Each index must be a valid position in agents, which holds when the
// indices come from the shares collected alongside that list. Order and repeats are kept.
std::vector<std::string> names_of(const std::vector<std::size_t>& indices,
                                  const std::vector<std::string>& agents)
{
    std::vector<std::string> names;
    for (std::size_t index : indices)
        names.push_back(agents[index]);
    return names;
}

// "alice", "alice and carol", "alice, carol and dave", each name as shown.
std::string joined_names(const std::vector<std::string>& names,
                         const std::function<std::string(const std::string&)>& shown)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The separator goes before each name but the first. With three names, i = 1 gives ", "
        // because 2 is not 3, and i = 2 gives " and " because 3 equals the size. With two names, i
        // = 1 already gives " and ".
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += shown(names[i]);
    }
    return text;
}

// "The share of alice does not open." and the like, or nothing for no agent.
std::string shares_sentence(const std::vector<std::string>& names,
                            const std::function<std::string(const std::string&)>& shown, const char* one,
                            const char* more)
{
    // An empty list gives an empty sentence, which explanation skips, so no heading without names
    // appears.
    if (names.empty())
        return {};
    // The endings must start with a space, as none is added here. One name gives "The share of
    // alice" plus the singular ending; two give "The shares of alice and carol" plus the plural
    // one.
    return std::string(names.size() == 1 ? "The share of " : "The shares of ") + joined_names(names, shown) +
           (names.size() == 1 ? one : more);
}

// The agents whose shares did not combine, by name and by kind of failure.
vellumcrest_account_recovery_outcome
failed_shares_of(const vellumcrest_crypto_manager::account_recovery_shares& found,
                 const std::vector<ClearBuffer>& shares, const std::vector<std::string>& agents)
{
    // The index lists in found, the shares and the agents all use the same positions: share i came
    // from agents[i].
    vellumcrest_account_recovery_outcome outcome;
    outcome.unopened = names_of(found.unopened, agents);
    // Copies of one share, each group named together: the coordinator cannot
    // tell which agent sent the share and which copied it.
    std::vector<bool> grouped(shares.size(), false);
    // Splits the repeated shares into groups of equal ones. If found.repeated is 0, 2, 3, 5 with
    // share 0 equal to 3 and 2 equal to 5, index 0 collects 0 and 3, index 2 collects 2 and 5, and
    // indices 3 and 5 are then skipped as already grouped.
    for (std::size_t index : found.repeated) {
        if (grouped[index])
            continue;
        std::vector<std::size_t> group;
        // The inner loop starts from the beginning and so meets index itself, which puts it in its
        // own group without a special case.
        for (std::size_t other : found.repeated) {
            if (shares[other] == shares[index]) {
                group.push_back(other);
                grouped[other] = true;
            }
        }
        outcome.same_share.push_back(names_of(group, agents));
    }
    outcome.not_combining = names_of(found.not_combining, agents);
    // The set keeps an agent once even if it is in more than one list, and gives failed_agents in
    // name order.
    std::set<std::string> failed;
    for (const auto* indices : {&found.unopened, &found.repeated, &found.not_combining})
        for (std::size_t index : *indices)
            failed.insert(agents[index]);
    outcome.failed_agents.assign(failed.begin(), failed.end());
    return outcome;
}

// Makes a name fit for a log line and limits its length. It is passed to explanation as the way to
// show names.
std::string printable_name(const std::string& name)
{
    return vc::printable_text(name, vc::kMaximumPrintableNameLength);
}

} // namespace

// --- Password reset ------------------------------------------------------------

void vellumcrest_password_reset_data::enrol(vellumcrest_crypto_manager& crypto,
                                            const master_key& encryption_master,
                                            const master_key& signing_master,
                                            const std::vector<ObfuscatedString>& questions,
                                            const std::vector<ObfuscatedString>& answers)
{
    // The new enrolment is built in a local object and assigned as a whole, so the old one stays
    // until the split is done, and entries distributed under the old split do not mix with the new
    // data.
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
    // The fatal error names the master keys record's method, through which callers get here, and
    // not this one.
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
    // The two checks differ in kind: calling this without an enrolment is a program error and
    // fatal, while an unset coordinator key set is data from the server and only refused.
    if (!enrolled)
        VC_FATAL(kFunction);
    if (vc::Status status = usable_key_set(coordinator, kFunction); !status)
        return status;
    ClearBuffer encrypted;
    // The wrapped coordinator key goes in with the encryption master key, and comes out encrypted
    // for the coordinator's public key. The result stays local until the call has succeeded.
    if (vc::Status status = crypto.distribute_other_half_for_password_reset(
            coordinator.get_encryption_public_key(), encryption_master, wrapped_coordinator_key, encrypted);
        !status)
        return status;
    // The key index is stored beside the encrypted value because it tells which of the
    // coordinator's keys was used; both come from the same key set.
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
    // The lookup comes before the enrolment test so that one condition covers both failures. The
    // code after it reads through entry, so it relies on VC_FATAL not returning.
    const vellumcrest_distributed_other_half* entry = find_distributed_other_half(coordinator_name);
    if (!enrolled || entry == nullptr)
        VC_FATAL("vellumcrest_master_keys::get_distributed_password_reset_questions");
    // Only the questions come out, from a package separate from the user's own: the coordinator's
    // key opens the distributed entry, and the answers are not part of the result.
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
    // Needs the coordinator's entry and key as well as the questions and answers, so neither the
    // coordinator nor the answers alone are enough input. The key goes to the caller's reference;
    // this record is not changed.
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
    // These numbers come from the program, so bad ones are fatal. 3 of 5 with five agents passes;
    // 0 of 5, 6 of 5 and 3 of 256 do not. By the time of the cast the count is known to be
    // positive, since it is at least a threshold above zero.
    if (new_threshold <= 0 || new_threshold > new_agent_count || new_agent_count > 255 ||
        agents.size() != static_cast<std::size_t>(new_agent_count))
        VC_FATAL(kFunction);
    std::vector<ClearBuffer> public_keys;
    std::set<std::string> names;
    // All key sets are checked first, so one that is not set is refused before a public key is
    // read or a name compared.
    for (const vellumcrest_key_set& agent : agents)
        if (vc::Status status = usable_key_set(agent, kFunction); !status)
            return status;
    for (const vellumcrest_key_set& agent : agents) {
        public_keys.push_back(agent.get_encryption_public_key());
        // insert reports false for a name already present. Splits and disclosures are looked up by
        // agent name, so two agents of one name could not be told apart.
        if (!names.insert(agent.user_name).second)
            VC_FATAL(kFunction);
    }
    vellumcrest_account_recovery_data enrolment;
    std::vector<ClearBuffer> shares;
    // The public keys are in the order of agents, so shares[i] is the one encrypted for agents[i].
    // The loop below depends on this.
    if (vc::Status status = crypto.split_master_key_for_account_recovery(
            encryption_master, new_threshold, new_agent_count, public_keys, shares, enrolment.recovery_copy);
        !status)
        return status;
    // The loop indexes shares by agent position, so a different number would read past the end or
    // leave a share out.
    if (shares.size() != agents.size())
        VC_FATAL(kFunction);
    // Filled in on the local object: until the final assignment, a refusal or failure above leaves
    // the earlier enrolment untouched.
    enrolment.enrolled = true;
    enrolment.threshold = new_threshold;
    enrolment.agent_count = new_agent_count;
    for (std::size_t i = 0; i < agents.size(); ++i) {
        auto split = std::make_unique<vellumcrest_master_key_split>();
        split->name = agents[i].user_name;
        split->key_index = agents[i].key_index;
        split->encrypted_share = shares[i];
        // Ownership of the split moves into the enrolment, so split must not be used after this
        // call. A split that is not accepted is fatal, as the enrolment would then hold fewer
        // splits than its agent count.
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
    // The pointer refers to a split owned by this object, so it is good only while splits is not
    // changed. An agent without a split is fatal, like a missing enrolment.
    const vellumcrest_master_key_split* split = find_split(agent_name);
    if (!enrolled || split == nullptr)
        VC_FATAL(kFunction);
    if (vc::Status status = usable_key_set(coordinator, kFunction); !status)
        return status;
    ClearBuffer disclosed;
    // The agent's key opens the stored share, and the result is encrypted for the coordinator. The
    // stored share itself is kept, so the agent can disclose it to another coordinator later.
    if (vc::Status status = crypto.disclose_master_key_split_for_account_recovery(
            agent_key, coordinator.get_encryption_public_key(), split->encrypted_share, disclosed);
        !status)
        return status;
    // Stored only after the encryption succeeded, under both the agent's and the coordinator's
    // names, with the index of the coordinator's key that was used.
    set_disclosure(agent_name, coordinator.user_name, coordinator.key_index, disclosed);
    return vc::Status::ok();
}

vc::Status vellumcrest_account_recovery_data::recover(vellumcrest_crypto_manager& crypto,
                                                      const std::string& coordinator_name,
                                                      const std::vector<asymmetric_key>& coordinator_keys,
                                                      master_key& recovered,
                                                      vellumcrest_account_recovery_outcome& outcome) const
{
    static const char* const kFunction =
        "vellumcrest_master_keys::recover_encryption_master_key_by_account_recovery";
    if (!enrolled)
        VC_FATAL(kFunction);
    // Cleared before the first refusal, so a caller who reuses the object does not read the agents
    // of an earlier attempt.
    outcome = vellumcrest_account_recovery_outcome{};
    // The threshold, agent count and shares are the recovering user's record,
    // which comes from the server: numbers that do not add up are refused.
    if (threshold <= 0 || threshold > agent_count || agent_count > 255 ||
        splits.size() != static_cast<std::size_t>(agent_count)) {
        // For example, threshold 3 and agent count 5 with four splits gives "invalid threshold 3
        // of 5 agents with 4 splits". The same limits are fatal at enrolment, where the numbers
        // are the program's own.
        return vc::refuse(kFunction, "invalid threshold " + std::to_string(threshold) + " of " +
                                         std::to_string(agent_count) + " agents with " +
                                         std::to_string(splits.size()) + " splits");
    }
    std::vector<ClearBuffer> shares;
    std::vector<std::string> agents;
    // Fills both lists together for this coordinator, one agent name for each share, which is what
    // lets the indices in found be turned into names later.
    collect_shares(coordinator_name, shares, agents);
    // There must be one coordinator key for each collected share; a caller with more or fewer keys
    // is refused before anything is decrypted.
    if (shares.size() != coordinator_keys.size()) {
        return vc::refuse(kFunction, std::to_string(shares.size()) + " shares for " +
                                         std::to_string(coordinator_keys.size()) + " keys");
    }
    // Saves tries that could not succeed: with threshold 3 and two shares the refusal reads "2
    // shares, fewer than the threshold 3". The threshold was checked to be positive, so the cast
    // keeps its value.
    if (shares.size() < static_cast<std::size_t>(threshold)) {
        return vc::refuse(kFunction, std::to_string(shares.size()) + " shares, fewer than the threshold " +
                                         std::to_string(threshold));
    }
    // Agents are not trusted to send their own share: any threshold of
    // distinct shares rebuilds the key, so the sets are tried until one does.
    vellumcrest_crypto_manager::account_recovery_shares found;
    // The status is kept and not returned at once, because the outcome and the log line below are
    // wanted after a refusal too.
    const vc::Status status = crypto.recover_master_key_from_account_recovery_shares(
        threshold, agent_count, coordinator_keys, shares, recovery_copy, recovered, found);
    // Refused or not, the outcome names the shares that did not combine as
    // far as the tries could tell; the names stay out of the refusal's reason.
    outcome = failed_shares_of(found, shares, agents);
    // Logs only if some share failed, so a recovery with no failed shares adds no line. A success
    // can still be logged, as in "recovered for carol. The share of alice does not open.", when
    // enough other shares combined.
    if (const std::string explained = outcome.explanation(printable_name); !explained.empty())
        LogMessage(std::string(kFunction) + (status ? ": recovered for " : ": not recovered for ") +
                   printable_name(coordinator_name) + ". " + explained);
    return status;
}

// Builds the text from the three kinds of failure and leaves the showing of names to the caller.
// It uses the outcome's own lists, not failed_agents, which does not tell the kinds apart.
std::string vellumcrest_account_recovery_outcome::explanation(
    const std::function<std::string(const std::string&)>& shown) const
{
    std::vector<std::string> sentences;
    sentences.push_back(shares_sentence(unopened, shown, " does not open.", " do not open."));
    // One sentence for each group, so two separate pairs of copies are not reported as four agents
    // with one share.
    for (const std::vector<std::string>& group : same_share)
        sentences.push_back(joined_names(group, shown) +
                            " sent the same share; it counts once, as only one of them can have sent it.");
    sentences.push_back(shares_sentence(not_combining, shown, " does not combine with the others.",
                                        " do not combine with the others."));
    std::string text;
    for (const std::string& sentence : sentences) {
        if (sentence.empty())
            continue;
        // The space goes before a sentence only if one came earlier, so the text has none at
        // either end, and it is empty when there is nothing to explain. recover tests for that to
        // decide whether to log.
        if (!text.empty())
            text += ' ';
        text += sentence;
    }
    return text;
}
