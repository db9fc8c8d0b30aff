#pragma once
// The serialized pieces of the two recovery routes of a user's encryption
// master key, and the bookkeeping over them that needs no key.
//
// Password reset keeps one entry per coordinator: the coordinator key
// encrypted for that coordinator's public key. Account recovery keeps one
// split per agent: the agent's share encrypted for the agent's public key,
// with one disclosure per coordinator the agent has re-encrypted it for.
// The master keys record carries these as its fields 5 to 18 and 19 to 23;
// it names the two classes vellumcrest_master_keys::distributed_other_half
// and vellumcrest_master_keys::split.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class vellumcrest_serializer;
class vellumcrest_key_set;

// The coordinator key of a password-reset enrolment, encrypted for one
// coordinator's public key.
class vellumcrest_distributed_other_half : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 23;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    const std::string& get_name() const { return coordinator_name; }

    std::string coordinator_name;
    // Key index of the coordinator's key set whose public key was used.
    std::int32_t key_index = -1;
    ClearBuffer encrypted_coordinator_key;
};

// One account-recovery share encrypted for one public key. In an agent's
// split the name is the agent's and the disclosures hold the share
// re-encrypted for coordinators (sorted by coordinator name); in a disclosure
// the name is the coordinator's and there are no further disclosures.
class vellumcrest_master_key_split : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 24;

    vellumcrest_master_key_split() = default;
    vellumcrest_master_key_split(const vellumcrest_master_key_split& other);
    vellumcrest_master_key_split& operator=(const vellumcrest_master_key_split& other);
    ~vellumcrest_master_key_split() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    const std::string& get_name() const { return name; }
    // The disclosure for the coordinator, or null.
    const vellumcrest_master_key_split* find_disclosure(const std::string& coordinator_name) const;

    std::string name;
    std::int32_t key_index = -1;
    ClearBuffer encrypted_share;
    std::vector<std::unique_ptr<vellumcrest_master_key_split>> disclosures;
};

// Fields 5 to 18 of the master keys record.
struct vellumcrest_password_reset_data
{
    using master_key = vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::master_key_data>;
    using asymmetric_key =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::asymmetric_key_data>;

    vellumcrest_password_reset_data() = default;
    vellumcrest_password_reset_data(const vellumcrest_password_reset_data& other);
    vellumcrest_password_reset_data& operator=(const vellumcrest_password_reset_data& other);

    // The fields in record order, inline in the owner's own fields.
    void bufferize_fields(vellumcrest_serializer& serializer);
    // Not enrolled: buffers zeroed and emptied, counts -1, no entries.
    void clear();

    // The coordinator's entry, added at its sorted place or replaced.
    void set_distributed_other_half(const std::string& coordinator_name, std::int32_t key_index,
                                    const ClearBuffer& encrypted_coordinator_key);
    // Fatal when the coordinator has no entry.
    void remove_distributed_other_half(const std::string& coordinator_name);
    // The entry of the coordinator, or null.
    const vellumcrest_distributed_other_half*
    find_distributed_other_half(const std::string& coordinator_name) const;
    bool is_coordinator(const std::string& coordinator_name, std::int32_t& key_index) const;

    // Operations of the master keys record over these fields; the master keys
    // are the record's cached references of the current session. Each is
    // fatal, naming the record's operation, when not enrolled (except enrol).
    // A new enrolment (new reset and coordinator keys) drops every entry.
    void enrol(vellumcrest_crypto_manager& crypto, const master_key& encryption_master,
               const master_key& signing_master, const std::vector<ObfuscatedString>& questions,
               const std::vector<ObfuscatedString>& answers);
    bool check_answers(vellumcrest_crypto_manager& crypto, const std::vector<ObfuscatedString>& questions,
                       const std::vector<ObfuscatedString>& answers) const;
    vc::Status get_questions_and_answers(vellumcrest_crypto_manager& crypto,
                                         const master_key& encryption_master,
                                         const master_key& signing_master,
                                         std::vector<ObfuscatedString>& questions,
                                         std::vector<ObfuscatedString>& answers) const;
    // Adds or replaces the coordinator's entry; refused (nothing changed) when
    // the coordinator's key set cannot take part (another curve).
    vc::Status distribute(vellumcrest_crypto_manager& crypto, const master_key& encryption_master,
                          const vellumcrest_key_set& coordinator);
    void undistribute(const std::string& coordinator_name);
    vc::Status get_distributed_questions(vellumcrest_crypto_manager& crypto,
                                         const std::string& coordinator_name,
                                         const asymmetric_key& coordinator_key,
                                         std::vector<ObfuscatedString>& questions) const;
    // The recovered encryption master key; refused for wrong answers.
    vc::Status recover(vellumcrest_crypto_manager& crypto, const std::string& coordinator_name,
                       const asymmetric_key& coordinator_key, const std::vector<ObfuscatedString>& questions,
                       const std::vector<ObfuscatedString>& answers, master_key& recovered) const;

    bool enrolled = false;                                                                     // 5
    ClearBuffer answers_check_salt;                                                            // 6
    std::int32_t answers_check_round_count = -1;                                               // 7
    ClearBuffer answers_check_digest;                                                          // 8
    ClearBuffer answers_package;                                                               // 9
    ClearBuffer questions_package;                                                             // 10
    ClearBuffer answers_key_salt;                                                              // 11
    std::int32_t answers_key_round_count = -1;                                                 // 12
    ClearBuffer wrapped_user_half;                                                             // 13
    ClearBuffer wrapped_coordinator_key;                                                       // 14
    ClearBuffer wrapped_other_half;                                                            // 15
    ClearBuffer coordinator_questions_package;                                                 // 16
    ClearBuffer reset_copy;                                                                    // 17
    std::vector<std::unique_ptr<vellumcrest_distributed_other_half>> distributed_other_halves; // 18
};

// What an account recovery found among the shares held for its coordinator.
struct vellumcrest_account_recovery_outcome
{
    // The agents whose shares did not combine, in agent-name order: a share
    // that does not open, one that takes part in no set rebuilding the key,
    // or one whose bytes are another agent's (the coordinator cannot tell
    // which of them copied, so both are named and the share counts once).
    std::vector<std::string> failed_agents;
    // The agents whose shares do not open, in the record's order.
    std::vector<std::string> unopened;
    // Each group of agents that sent the same share.
    std::vector<std::vector<std::string>> same_share;
    // The agents whose opened shares take part in no set that rebuilds the key.
    std::vector<std::string> not_combining;

    // A sentence per kind of failure naming its agents, each name as shown
    // returns it; empty when none failed. The names come from the target's
    // record, which the office hands over, so the caller decides how a name
    // may appear where the sentence goes (a box, the trace log).
    std::string explanation(const std::function<std::string(const std::string&)>& shown) const;
};

// Fields 19 to 23 of the master keys record.
struct vellumcrest_account_recovery_data
{
    using master_key = vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::master_key_data>;
    using asymmetric_key =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::asymmetric_key_data>;

    vellumcrest_account_recovery_data() = default;
    vellumcrest_account_recovery_data(const vellumcrest_account_recovery_data& other);
    vellumcrest_account_recovery_data& operator=(const vellumcrest_account_recovery_data& other);

    void bufferize_fields(vellumcrest_serializer& serializer);
    // Not enrolled: threshold and agent count -1, copy zeroed, no splits.
    void clear();

    // The split of the agent, or null.
    vellumcrest_master_key_split* find_split(const std::string& agent_name) const;
    // Inserts a new agent's split at its sorted place; false when the agent
    // already has one.
    bool insert_split(std::unique_ptr<vellumcrest_master_key_split> split);

    void get_agents(std::vector<std::string>& names) const;
    bool is_agent(const std::string& agent_name, std::int32_t& key_index) const;
    // The agent's disclosure for the coordinator, added or replaced; fatal
    // when the agent has no split.
    void set_disclosure(const std::string& agent_name, const std::string& coordinator_name,
                        std::int32_t coordinator_key_index, const ClearBuffer& encrypted_share);
    bool has_disclosure(const std::string& coordinator_name) const;
    // False when the agent has no split; for the coordinator as agent its own
    // split's key index; otherwise the disclosure's key index when there is one.
    bool get_disclosure(const std::string& coordinator_name, const std::string& agent_name,
                        std::int32_t& key_index) const;
    // Fatal when the agent has no split.
    void remove_disclosures_by_agent(const std::string& agent_name);
    void remove_disclosures_by_coordinator(const std::string& coordinator_name);
    // True when some coordinator holds disclosures from at least threshold
    // agents (an agent's own split is no disclosure).
    bool count_disclosures() const;
    // One encrypted share per agent in agent-name order: the coordinator's own
    // share when the coordinator is an agent, otherwise the agent's disclosure
    // for the coordinator; agents with neither are skipped.
    void collect_shares(const std::string& coordinator_name, std::vector<ClearBuffer>& shares) const;
    // The same with the agent of each share.
    void collect_shares(const std::string& coordinator_name, std::vector<ClearBuffer>& shares,
                        std::vector<std::string>& agents) const;

    // Operations of the master keys record over these fields (fatal, naming
    // the record's operation, when not enrolled, except enrol).
    // Enrols threshold of agent_count agents, one per key set (0 < threshold
    // <= agent_count <= 255, one set key set per agent, distinct owners: else
    // fatal). Refused, with the earlier enrolment left as it was, when an
    // agent's key set is of another curve than the master key.
    vc::Status enrol(vellumcrest_crypto_manager& crypto, const master_key& encryption_master,
                     std::int32_t threshold, std::int32_t agent_count,
                     const std::vector<vellumcrest_key_set>& agents);
    // The agent's share re-encrypted for the coordinator's key set and kept
    // as the agent's disclosure for it; refused (nothing changed) when the share
    // does not open with the agent's key or the coordinator's curve differs.
    vc::Status disclose(vellumcrest_crypto_manager& crypto, const std::string& agent_name,
                        const asymmetric_key& agent_key, const vellumcrest_key_set& coordinator);
    // The encryption master key from the shares held for the coordinator,
    // opened with the coordinator's keys (one per collected share, in agent
    // order): the first set of threshold distinct shares, in agent order,
    // that rebuilds the key is used, so one agent's bad share does not block
    // the others. The outcome names (and the trace log gets) the agents whose
    // shares did not combine, on success and on refusal. Refused when no set
    // rebuilds the key (or none of the most sets tried does), and when the
    // record does not add up: a threshold outside 1 to agent_count, an agent
    // count other than the number of splits or above 255, fewer shares than
    // the threshold, or a number of keys other than the number of shares.
    // Fatal when not enrolled.
    vc::Status recover(vellumcrest_crypto_manager& crypto, const std::string& coordinator_name,
                       const std::vector<asymmetric_key>& coordinator_keys, master_key& recovered,
                       vellumcrest_account_recovery_outcome& outcome) const;

    bool enrolled = false;                                             // 19
    std::int32_t threshold = -1;                                       // 20
    std::int32_t agent_count = -1;                                     // 21
    ClearBuffer recovery_copy;                                         // 22
    std::vector<std::unique_ptr<vellumcrest_master_key_split>> splits; // 23
};
