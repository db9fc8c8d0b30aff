#pragma once
// A user's two master keys (signing and encryption), kept wrapped under a key
// derived from the pass-phrase key, with the password-reset and
// account-recovery data that protect a second copy of the encryption master
// key. The opened keys are cached as handles of the current session.
#include "engine/crypto/keys/vellumcrest_passphrase_key.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/crypto/recovery/vellumcrest_master_key_splits.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class vellumcrest_key_set;

class vellumcrest_master_keys : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 22;
    using master_key_reference =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::master_key_data>;

    // The pieces of the two recovery routes (their own operations live with them).
    using distributed_other_half = vellumcrest_distributed_other_half;
    using split = vellumcrest_master_key_split;

    vellumcrest_master_keys() = default;
    // Copies every field (deep copies of the arrays) and the cached handles
    // that are of the current session.
    vellumcrest_master_keys(const vellumcrest_master_keys& other);
    vellumcrest_master_keys& operator=(const vellumcrest_master_keys& other);
    ~vellumcrest_master_keys() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // New signing and encryption master keys of the curve, wrapped under the
    // pass-phrase key (which must be derived in this session); every earlier
    // reset and recovery enrolment is cleared.
    void make_master_keys(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                          const vellumcrest_passphrase_key& passphrase_key);
    // Re-wraps both master keys under the new pass-phrase key. Refused (and
    // nothing changed) when the old key does not open them.
    vc::Status change_passphrase_key(vellumcrest_crypto_manager& crypto,
                                     const vellumcrest_passphrase_key& old_key,
                                     const vellumcrest_passphrase_key& new_key);
    // The master key of this session, opened and cached on first use; refused
    // when the pass-phrase key does not open the stored key.
    vc::Status get_signing_master_key(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                                      const vellumcrest_passphrase_key& passphrase_key,
                                      master_key_reference& out);
    vc::Status get_encryption_master_key(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                                         const vellumcrest_passphrase_key& passphrase_key,
                                         master_key_reference& out);
    // The cached handles; fatal when not cached in the current session.
    const master_key_reference& get_signing_master_key() const;
    const master_key_reference& get_encryption_master_key() const;

    void clear_password_reset_data();
    void clear_account_recovery_data();

    // --- Password reset and account recovery --------------------------------
    // (bodies in vellumcrest_master_keys_recovery.cpp; the work is done by the
    // two data members' own operations.) Each is fatal, naming itself, when
    // the record is not set; the enrolments need the cached master keys.
    void split_encryption_master_key_for_password_reset(vellumcrest_crypto_manager& crypto,
                                                        const std::vector<ObfuscatedString>& questions,
                                                        const std::vector<ObfuscatedString>& answers);
    bool check_password_reset_questions_and_answers(vellumcrest_crypto_manager& crypto,
                                                    const std::vector<ObfuscatedString>& questions,
                                                    const std::vector<ObfuscatedString>& answers) const;
    vc::Status get_password_reset_questions_and_answers(vellumcrest_crypto_manager& crypto,
                                                        std::vector<ObfuscatedString>& questions,
                                                        std::vector<ObfuscatedString>& answers) const;
    // Refused (nothing changed) for a coordinator whose keys are of another curve.
    vc::Status distribute_other_half_for_password_reset(vellumcrest_crypto_manager& crypto,
                                                        const vellumcrest_key_set& coordinator);
    void undistribute_other_half_for_password_reset(const std::string& coordinator_name);
    bool is_password_reset_coordinator(const std::string& coordinator_name, std::int32_t& key_index) const;
    vc::Status get_distributed_password_reset_questions(
        vellumcrest_crypto_manager& crypto, const std::string& coordinator_name,
        const vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::asymmetric_key_data>&
            coordinator_key,
        std::vector<ObfuscatedString>& questions) const;
    // The recovered encryption master key replaces the stored one, wrapped
    // under the new pass-phrase key; the signing master key is lost. Refused
    // (nothing changed) for wrong answers or data that does not open.
    vc::Status recover_encryption_master_key_by_password_reset(
        vellumcrest_crypto_manager& crypto, const std::string& coordinator_name,
        const vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::asymmetric_key_data>&
            coordinator_key,
        const std::vector<ObfuscatedString>& questions, const std::vector<ObfuscatedString>& answers,
        const vellumcrest_passphrase_key& new_passphrase_key);
    // Refused (the earlier enrolment kept) when an agent's keys are of another curve.
    vc::Status
    split_encryption_master_key_for_account_recovery(vellumcrest_crypto_manager& crypto,
                                                     std::int32_t threshold, std::int32_t agent_count,
                                                     const std::vector<vellumcrest_key_set>& agents);
    void get_account_recovery_agents(std::vector<std::string>& names) const;
    bool is_account_recovery_agent(const std::string& agent_name, std::int32_t& key_index) const;
    vc::Status disclose_account_recovery_split(
        vellumcrest_crypto_manager& crypto, const std::string& agent_name,
        const vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::asymmetric_key_data>&
            agent_key,
        const vellumcrest_key_set& coordinator);
    bool has_disclosed_account_recovery_split(const std::string& coordinator_name) const;
    bool get_disclosed_account_recovery_split(const std::string& coordinator_name,
                                              const std::string& agent_name, std::int32_t& key_index) const;
    void remove_disclosed_account_recovery_splits_by_agent(const std::string& agent_name);
    void remove_disclosed_account_recovery_splits_by_coordinator(const std::string& coordinator_name);
    bool count_account_recovery_disclosures() const;
    vc::Status recover_encryption_master_key_by_account_recovery(
        vellumcrest_crypto_manager& crypto, const std::string& coordinator_name,
        const std::vector<
            vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::asymmetric_key_data>>&
            coordinator_keys,
        const vellumcrest_passphrase_key& new_passphrase_key, vellumcrest_account_recovery_outcome& outcome);

    bool is_set() const { return set_; }
    bool is_signing_key_lost() const { return signing_key_lost_; }
    const ClearBuffer& get_wrapped_signing_key() const { return wrapped_signing_key_; }
    const ClearBuffer& get_wrapped_encryption_key() const { return wrapped_encryption_key_; }

    // Fields 5 to 18 and 19 to 23.
    vellumcrest_password_reset_data password_reset;
    vellumcrest_account_recovery_data account_recovery;

private:
    void check_set(const char* function) const;
    void check_account_recovery(const char* function) const;
    // After a recovery: the recovered key becomes the stored encryption master
    // key under the new pass-phrase key, and the signing master key is lost.
    void replace_encryption_master_key(vellumcrest_crypto_manager& crypto, master_key_reference& recovered,
                                       const vellumcrest_passphrase_key& new_passphrase_key);
    vc::Status open_key(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                        const vellumcrest_passphrase_key& passphrase_key, const ClearBuffer& wrapped,
                        master_key_reference& cache, master_key_reference& out);

    bool set_ = false;
    bool signing_key_lost_ = false;
    ClearBuffer wrapped_signing_key_;
    ClearBuffer wrapped_encryption_key_;
    master_key_reference signing_key_;
    master_key_reference encryption_key_;
};
