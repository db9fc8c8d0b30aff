#pragma once
// One member of an office as the engine knows it (class tag 2, a record): the
// names and contact data a security officer manages, the user's place in the
// office's sections, the pass-phrase data, the master keys, the key sets (one
// per key generation, oldest first; a key set's position is its key index and
// the last one is the user's current key set) and the user's private data,
// kept encrypted. Only the record of the local database's owner holds usable
// secrets; other users' records travel without them (clone_public).
//
// Beside the stored fields a user carries run-time fields the engine fills:
// trust path, live activity, management state, a copy of the officer flag
// and a pass phrase parked for one hand-over. Both clones copy them.
//
// User records arrive from the server and from other users. Reading refuses a
// record that would break the accessors (a missing key set, a security level
// that names no curve); the checks below (is_valid_key_index,
// find_encryption_public_key_by_timestamp, check_key_set_opens) let callers
// test outside data before they use the accessors, which are fatal on misuse:
// a key index out of range, a user without key sets, a second security level,
// names that do not match in copy_manage_data and copy_private_data.
// Signature checks never end the process: they return a refusal carrying
// the line they logged.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/keys/vellumcrest_hashed_passphrase.h"
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/crypto/keys/vellumcrest_master_keys.h"
#include "engine/crypto/keys/vellumcrest_passphrase_key.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/memory/vellumcrest_protected_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/records/vellumcrest_record.h"
#include "engine/objects/users/vellumcrest_user_trust_path.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class vellumcrest_user_source;

class vellumcrest_user : public vellumcrest_serialized_object, public vellumcrest_record
{
public:
    static constexpr std::uint32_t kClassTag = 2;
    static constexpr std::int32_t kNoSecurityLevel = -1;
    static constexpr std::int32_t kNoKeyIndex = -1;

    // Kinds of key-set signatures: kind 2 passes trust on through the signed
    // key (keys it signs become indirectly trusted for the signer), kind 1 does not.
    static constexpr std::int32_t kKeySignature = 1;
    static constexpr std::int32_t kTransitiveKeySignature = 2;

    // Management states the user manager gives a user: unchanged, created or
    // imported, changed, created and deleted again.
    static constexpr std::int32_t kUnchanged = 1;
    static constexpr std::int32_t kCreated = 2;
    static constexpr std::int32_t kModified = 3;
    static constexpr std::int32_t kCreatedThenDeleted = 4;

    using key_sets_type = std::vector<std::unique_ptr<vellumcrest_key_set>>;
    using asymmetric_key = vellumcrest_key_set::asymmetric_key;
    using symmetric_key = vellumcrest_key_set::symmetric_key;

    vellumcrest_user() = default;
    vellumcrest_user(const vellumcrest_user&) = delete;
    vellumcrest_user& operator=(const vellumcrest_user&) = delete;
    ~vellumcrest_user() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // --- Names and managed data ------------------------------------------------
    std::string get_username() const { return username_; }
    void set_username(const std::string& name) { username_ = name; }
    std::string get_officename() const { return officename_; }
    void set_officename(const std::string& name) { officename_ = name; }
    std::string get_full_name() const { return full_name_; }
    void set_full_name(const std::string& name) { full_name_ = name; }
    std::string get_description() const { return description_; }
    void set_description(const std::string& text) { description_ = text; }
    std::string get_email() const { return email_; }
    void set_email(const std::string& address) { email_ = address; }
    std::string get_phone() const { return phone_; }
    void set_phone(const std::string& number) { phone_ = number; }
    bool is_enabled() const { return enabled_; }
    void set_enabled(bool enabled) { enabled_ = enabled; }
    bool is_security_officer() const { return security_officer_; }
    void set_security_officer(bool officer) { security_officer_ = officer; }

    // The server's time of the user's last change.
    std::int64_t get_timestamp() const { return timestamp_; }
    // Also stamps every key set whose own timestamp is still 0.
    void set_timestamp(std::int64_t timestamp);

    // The number the server gave the user's latest private data; 0 while none.
    std::uint32_t get_private_data_number() const { return private_data_number_; }
    void set_private_data_number(std::uint32_t number) { private_data_number_ = number; }

    // Copies section path, full name, description, e-mail address, phone
    // number, enabled and security officer. Fatal unless both users have the
    // same user name and office name.
    void copy_manage_data(const vellumcrest_user& other);
    // Copies private data number, private data key and key index and private
    // data. Fatal unless the names match as above.
    void copy_private_data(const vellumcrest_user& other);

    // --- Sections ----------------------------------------------------------------
    // Components from the top: section, subsection; empty at office level.
    const std::vector<std::string>& get_section_path() const { return section_path_; }
    void set_section_path(const std::vector<std::string>& path) { section_path_ = path; }
    // The leading non-empty components.
    std::int32_t get_level_count() const;
    // Component `level` counted from 1, empty when the path is shorter; a
    // level below 1 is fatal.
    std::string get_level(std::int32_t level) const;
    std::string get_section() const { return get_level(1); }
    std::string get_subsection() const { return get_level(2); }
    bool is_section_security_officer() const;
    bool is_subsection_security_officer() const;
    // A security officer whose leading components are the other user's: an
    // officer at office level manages everyone, a section officer the users of
    // the section and its subsections.
    bool is_security_officer_for(const vellumcrest_user& other) const;

    // --- Copies ------------------------------------------------------------------
    // Every field, secrets and run-time fields included.
    std::unique_ptr<vellumcrest_user> clone() const;
    // Names, contact data, flags, sections, timestamp, security level, key
    // sets and run-time fields; none of the secrets (pass-phrase data, master
    // keys, private data, parked pass phrase) nor the private data number.
    std::unique_ptr<vellumcrest_user> clone_public() const;

    // --- Pass-phrase data --------------------------------------------------------
    vellumcrest_hashed_passphrase& hashed_passphrase() { return hashed_passphrase_; }
    const vellumcrest_hashed_passphrase& hashed_passphrase() const { return hashed_passphrase_; }
    vellumcrest_passphrase_key& passphrase_key() { return passphrase_key_; }
    const vellumcrest_passphrase_key& passphrase_key() const { return passphrase_key_; }
    vellumcrest_master_keys& master_keys() { return master_keys_; }
    const vellumcrest_master_keys& master_keys() const { return master_keys_; }
    // The pass-phrase history (encrypted) and one time per entry.
    ClearBuffer& passphrase_history() { return passphrase_history_; }
    const ClearBuffer& passphrase_history() const { return passphrase_history_; }
    std::vector<std::uint64_t>& passphrase_history_times() { return passphrase_history_times_; }
    const std::vector<std::uint64_t>& passphrase_history_times() const { return passphrase_history_times_; }
    // The new pass phrase of a change, parked in the copy that goes to the
    // server; taken once (the buffer is emptied): false when none is parked.
    void set_protected_passphrase(const ObfuscatedString& passphrase);
    bool get_protected_passphrase(ObfuscatedString& out);

    // --- Security level and key sets --------------------------------------------
    // The curve of the user's master keys, key sets and signatures; -1 until set.
    std::int32_t get_security_level() const { return security_level_; }
    // 0, 1 or 2, once; anything else is fatal.
    void set_security_level(std::int32_t level);

    // A new key generation: new master keys under the current pass-phrase key
    // (which must be derived in this session), the existing key sets moved
    // under them, a new key set of the given lifetime appended and signed by
    // itself with a signature that passes trust on. Fatal without a security
    // level.
    void make_key_set(vellumcrest_crypto_manager& crypto, std::int32_t expiry_months);

    const key_sets_type& get_key_sets() const { return key_sets_; }
    std::int32_t get_key_set_count() const { return static_cast<std::int32_t>(key_sets_.size()); }
    bool has_key_sets() const { return !key_sets_.empty(); }
    // True when the index addresses one of the key sets. The check to run on
    // key indexes that come from outside before they reach an accessor.
    bool is_valid_key_index(std::int32_t key_index) const;

    // Accessors of the key sets; fatal, naming themselves, without key sets or
    // for an index out of range. The private and symmetric keys are opened in
    // the current session with the user's master keys, which must be open.
    vellumcrest_key_set& get_key_set(std::int32_t key_index);
    const vellumcrest_key_set& get_key_set(std::int32_t key_index) const;
    // The key index of the current (newest) key set.
    std::int32_t get_key_index() const;
    std::int64_t get_key_timestamp(std::int32_t key_index) const;
    const asymmetric_key& get_signing_key(vellumcrest_crypto_manager& crypto);
    const asymmetric_key& get_signing_key(vellumcrest_crypto_manager& crypto, std::int32_t key_index);
    const asymmetric_key& get_encryption_key(vellumcrest_crypto_manager& crypto, std::int32_t key_index);
    const ClearBuffer& get_signing_public_key(std::int32_t key_index) const;
    const ClearBuffer& get_encryption_public_key(std::int32_t key_index) const;
    const symmetric_key& get_private_data_symmetric_key(vellumcrest_crypto_manager& crypto);
    const symmetric_key& get_private_data_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                        std::int32_t key_index);
    const symmetric_key& get_local_database_symmetric_key(vellumcrest_crypto_manager& crypto);
    const symmetric_key& get_local_database_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                          std::int32_t key_index);
    const symmetric_key& get_cached_verification_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                               std::int32_t key_index);

    // The newest key set stamped (timestamp not 0) no later than `timestamp`:
    // its key index, or false when none qualifies.
    bool find_encryption_public_key_by_timestamp(std::int64_t timestamp, std::int32_t& key_index) const;
    // The same, fatal when none qualifies; returns that key set's public key.
    const ClearBuffer& get_encryption_public_key_by_timestamp(std::int64_t timestamp,
                                                              std::int32_t& key_index) const;

    // For the user's own record as it comes back from the server: refused
    // unless the key index is valid, the key set's public keys are of the
    // user's curve, and its private keys and wrapped keys open under the
    // user's master keys (both must be open in this session, or the signing
    // one lost). Nothing is cached; the accessors above, which treat keys
    // that do not open as fatal, can then be used on that key set.
    vc::Status check_key_set_opens(vellumcrest_crypto_manager& crypto, std::int32_t key_index) const;

    // The current key set exists, has its signing key and has not expired
    // under the policy's maximum lifetime in months (-1 for none).
    bool has_valid_key(std::int32_t maximum_months) const;
    // The current key set has expired (false without key sets).
    bool has_expired_key(std::int32_t maximum_months) const;
    // The counts differ, or a key set differs in a field its equals compares
    // or in whether its signing key is lost.
    bool key_sets_differ(const vellumcrest_user& other) const;
    // True when this user, an update of the stored copy, may not replace it:
    // it drops a key set, changes the public part of one, or adds key sets
    // whose timestamps do not fit (local: still 0; otherwise stamped within
    // the stored user's and this user's timestamps and not before the stored
    // newest key set).
    bool has_invalid_key_timestamps(const vellumcrest_user& stored, bool local) const;

    // --- Key-set signatures --------------------------------------------------------
    // This user signs the signed user's current key set with its own current
    // signing key; the signature (kind 2 with the flag, else 1) is added to
    // that key set and a copy returned. Fatal when either user has no key set.
    std::unique_ptr<vellumcrest_digital_signature>
    sign_user_key_set(vellumcrest_user& signed_user, vellumcrest_crypto_manager& crypto, bool transitive);
    // Checks the signer's signature on the signed user's key set
    // `signed_key_index`, remembering a success under the verifier's
    // cached-verification key (of the index the signature's cache names, else
    // the verifier's newest); changed says whether the signature now differs
    // from its stored form. The verifier is the local user: its master keys
    // must be open.
    static vc::Status verify_user_key_set_signature_with_caching(vellumcrest_crypto_manager& crypto,
                                                                 const vellumcrest_user& signer,
                                                                 const vellumcrest_user& signed_user,
                                                                 vellumcrest_digital_signature& signature,
                                                                 std::int32_t signed_key_index,
                                                                 vellumcrest_user& verifier, bool& changed);
    // The user's own signature on its current key set, then the encryption
    // test. For the local user, whose master keys must be open.
    vc::Status verify_key_set_self_signature_with_caching(vellumcrest_crypto_manager& crypto, bool& changed);
    // Proves that the current key set's signing private key belongs to its
    // public key: a fresh key shared to the public key must come back through
    // the private key and decrypt what it encrypted.
    vc::Status verify_key_set_self_signature_encryption_test(vellumcrest_crypto_manager& crypto);

    // --- Pass phrase ---------------------------------------------------------------
    // (bodies in vellumcrest_user_passphrase.cpp) The user's own record, whose
    // stored pass-phrase data may come back from the server: data that does
    // not open refuses, leaving the record as it was. Fatal on misuse: a
    // pass-phrase key that is not valid or not derived in this session.
    using passphrase_list = std::vector<ObfuscatedString>;

    // Derives the pass-phrase key of this session and opens the master keys
    // with it (the signing one only while it is not lost). Refused for a
    // wrong pass phrase.
    vc::Status unlock_master_keys(vellumcrest_crypto_manager& crypto, const ObfuscatedString& passphrase);
    // A new pass phrase: new pass-phrase key (new salt), master keys and
    // history re-wrapped under it, a new hashed pass phrase of now with the
    // maximum age (days, -1 for none) and policy snapshot, and the pass
    // phrase appended to the history with the current time.
    vc::Status change_passphrase(vellumcrest_crypto_manager& crypto, std::int32_t maximum_age_days,
                                 std::uint32_t policy_snapshot, const ObfuscatedString& new_passphrase);
    // The same pass phrase applied again (the user's record as the server
    // sends it back at each synchronisation): new salt and re-wrapped secrets,
    // but the hashed pass phrase keeps its creation time, maximum age and
    // policy snapshot, and the history grows only when the pass phrase is not
    // already its newest entry - so expiry is still noticed and the history
    // holds no copies. Fatal when the hashed pass phrase is not set.
    vc::Status reapply_passphrase(vellumcrest_crypto_manager& crypto, const ObfuscatedString& passphrase);
    // The snapshot of the policy bytes stored in the hashed pass phrase (which
    // must be set, its authenticator made again under the key of this session).
    void set_passphrase_policy_snapshot(vellumcrest_crypto_manager& crypto, const ClearBuffer& policy);
    // The earlier pass phrases, oldest first, with their times; both empty
    // without history. Refused when the history does not open or its count
    // differs from the count of times.
    vc::Status get_passphrase_history(vellumcrest_crypto_manager& crypto, passphrase_list& passphrases,
                                      std::vector<std::uint64_t>& times) const;

    // --- Password reset and account recovery ------------------------------------------
    // (bodies in vellumcrest_user_recovery.cpp) Called on the record of the
    // user being enrolled or recovered. Users are looked up in `users` (public
    // copies); a name it does not hold, or a user without a key set valid at
    // the given time, refuses. Fatal on misuse: an operation that needs an
    // enrolment the record does not have, a coordinator or agent that is not
    // one of the enrolment's, enrolment arguments that do not agree, a
    // recovery with fewer disclosures than the threshold.

    // True when the master keys hold a password-reset or account-recovery enrolment.
    bool is_enrolled_in_password_reset() const;
    bool is_enrolled_in_account_recovery() const;
    // The questions as distributed to the coordinator, who opens them with its
    // own encryption key (the coordinator's record: its master keys open).
    vc::Status get_password_reset_questions(vellumcrest_crypto_manager& crypto, vellumcrest_user& coordinator,
                                            passphrase_list& questions) const;
    // The other half encrypted for the coordinator's key set valid at `time`.
    vc::Status distribute_password_reset_data(vellumcrest_crypto_manager& crypto,
                                              const vellumcrest_user_source& users,
                                              const std::string& coordinator_name, std::int64_t time);
    // The encryption master key recovered with the answers and the
    // coordinator's half, under a new pass phrase (no maximum age, policy
    // snapshot 0, empty history); the signing master key is lost and every
    // key set marked signing_key_lost until make_key_set. Refused (nothing
    // changed) for wrong answers.
    vc::Status recover_encryption_master_key_by_password_reset(vellumcrest_crypto_manager& crypto,
                                                               vellumcrest_user& coordinator,
                                                               const ObfuscatedString& new_passphrase,
                                                               const passphrase_list& questions,
                                                               const passphrase_list& answers);

    // Whether the user must enrol (again) under the office's settings: when
    // recovery is not required, exactly when enrolled; when it is, when not
    // enrolled, enrolled with another threshold or agent count, or when an
    // agent is disabled or no longer known.
    bool requires_account_recovery_enrollment(const vellumcrest_user_source& users, bool required,
                                              std::int32_t threshold, std::int32_t agent_count) const;
    void get_account_recovery_agents(std::vector<std::string>& names) const;
    // The agents in order and, for each, whether it disclosed its split to the coordinator.
    void get_account_recovery_disclosures(const std::string& coordinator_name,
                                          std::vector<std::string>& names,
                                          std::vector<bool>& disclosed) const;
    // Splits the encryption master key (open in this session) among the
    // agents' key sets valid at `time`; the earlier enrolment is replaced.
    vc::Status enroll_in_account_recovery(vellumcrest_crypto_manager& crypto,
                                          const vellumcrest_user_source& users, std::int32_t threshold,
                                          std::int32_t agent_count,
                                          const std::vector<std::string>& agent_names, std::int64_t time);
    // The agent (its own record, master keys open) replaces its disclosures
    // by its split re-encrypted for each coordinator's key set valid at `time`.
    // Refused, nothing changed, when a coordinator in `users` is not one the
    // recovery coordinator rule allows (vellumcrest_recovery_coordinator_rule.h).
    vc::Status disclose_account_recovery_splits(vellumcrest_user& agent, vellumcrest_crypto_manager& crypto,
                                                const vellumcrest_user_source& users,
                                                const std::vector<std::string>& coordinator_names,
                                                std::int64_t time, std::int32_t key_expiry_months);
    // As the password-reset recovery, from the splits disclosed to the
    // coordinator; the outcome names the agents whose shares did not combine.
    vc::Status recover_encryption_master_key_by_account_recovery(
        vellumcrest_crypto_manager& crypto, vellumcrest_user& coordinator,
        const ObfuscatedString& new_passphrase, vellumcrest_account_recovery_outcome& outcome);

    // --- Private data --------------------------------------------------------------
    // The object (required) serialized and encrypted under a fresh key wrapped
    // under the current key set's private-data key. Fatal without key sets.
    void set_private_data(vellumcrest_crypto_manager& crypto, vellumcrest_serialized_object* object);
    // The object back, read with the builder and required to be of the class
    // tag. Null when the user never stored private data, and null with a
    // trace-log line when the stored data is inconsistent, does not open or
    // does not read: it comes from the server, and the caller falls back to
    // defaults. The caller owns the object.
    std::unique_ptr<vellumcrest_serialized_object> get_private_data(vellumcrest_crypto_manager& crypto,
                                                                    vellumcrest_object_builder builder,
                                                                    std::uint32_t expected_class_tag);
    std::int32_t get_private_data_key_index() const { return private_data_key_index_; }

    // --- Trust and activity -----------------------------------------------------------
    static const char* get_trust_level_name(std::int32_t level)
    {
        return vellumcrest_trust_level_name(level);
    }
    const std::string& get_activity_text() const { return activity_text_; }
    void set_activity_text(const std::string& text) { activity_text_ = text; }

    // Run-time fields, not serialized, assigned directly by the engine.
    std::int32_t management_state = kUnchanged;
    vellumcrest_user_trust_path trust_path;
    bool online = false;
    std::int64_t last_activity = 0;
    std::int64_t last_login = 0;
    std::int64_t last_logout = 0;
    // The security-officer flag as it was when the record was handed out.
    bool officer_at_fetch = false;

private:
    // Fatal, naming the function, unless the index addresses a key set.
    void check_key_index(std::int32_t key_index, const char* function) const;
    std::int32_t newest_key_index(const char* function) const;
    void copy_public_part(vellumcrest_user& copy) const;
    void copy_run_time_fields(vellumcrest_user& copy) const;
    // The pass phrase under a new pass-phrase key with the secrets re-wrapped
    // and the hashed pass phrase made again with the given fields; appended
    // to the history unless `append_always` is false and it is already the
    // newest entry. All or nothing.
    vc::Status replace_passphrase(vellumcrest_crypto_manager& crypto, const ObfuscatedString& passphrase,
                                  std::int32_t maximum_age_days, std::uint32_t policy_snapshot,
                                  std::int64_t creation_time, bool append_always);
    // The end of both recoveries: the recovered encryption master key is
    // already under the new pass-phrase key; the rest of the pass-phrase data
    // starts again and every key set loses its signing key.
    void finish_recovery(const vellumcrest_passphrase_key& new_key,
                         const vellumcrest_hashed_passphrase& new_hashed);
    // A fresh pass-phrase key and hashed pass phrase (now, no maximum age,
    // snapshot 0) for a recovery.
    void make_recovery_passphrase(vellumcrest_crypto_manager& crypto, const ObfuscatedString& passphrase,
                                  vellumcrest_passphrase_key& new_key,
                                  vellumcrest_hashed_passphrase& new_hashed) const;

    std::string username_;
    std::int64_t timestamp_ = 0;
    std::uint32_t private_data_number_ = 0;
    std::string officename_;
    std::string full_name_;
    std::string description_;
    std::string email_;
    std::string phone_;
    bool enabled_ = true;
    bool security_officer_ = false;
    std::vector<std::string> section_path_;
    vellumcrest_hashed_passphrase hashed_passphrase_;
    vellumcrest_passphrase_key passphrase_key_;
    ClearBuffer passphrase_history_;
    std::vector<std::uint64_t> passphrase_history_times_;
    std::int32_t security_level_ = kNoSecurityLevel;
    vellumcrest_master_keys master_keys_;
    key_sets_type key_sets_;
    ClearBuffer private_data_key_;
    std::int32_t private_data_key_index_ = kNoKeyIndex;
    ClearBuffer private_data_;

    std::string activity_text_;
    ProtectedBuffer protected_passphrase_;
};
