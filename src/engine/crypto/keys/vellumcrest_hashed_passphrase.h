#pragma once
// What a user record keeps of its pass phrase: the slow salted hash of it (so
// a typed pass phrase can be checked), when it was set and for how long it may
// be used, and a snapshot of the pass-phrase policy it was set under (so a
// changed policy can be noticed). The authenticator, an HMAC under a key
// derived from the pass-phrase key, binds the time, age and snapshot.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>

class vellumcrest_hashed_passphrase : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 20;
    using passphrase_key_reference =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::passphrase_key_data>;

    // Not set; the creation time is the time of construction.
    vellumcrest_hashed_passphrase();
    vellumcrest_hashed_passphrase(const vellumcrest_hashed_passphrase& other) = default;
    vellumcrest_hashed_passphrase& operator=(const vellumcrest_hashed_passphrase& other) = default;
    ~vellumcrest_hashed_passphrase() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // A new pass phrase: new salt and timed round count, and the authenticator.
    void set_passphrase(vellumcrest_crypto_manager& crypto, std::int32_t maximum_age_days,
                        std::int64_t creation_time, std::uint32_t policy_snapshot,
                        const ObfuscatedString& passphrase, const passphrase_key_reference& key);
    // Replaces the snapshot and recomputes the authenticator.
    void change_passphrase_policy_snapshot(vellumcrest_crypto_manager& crypto, std::uint32_t policy_snapshot,
                                           const passphrase_key_reference& key);
    // True when the pass phrase hashes to the stored digest. The stored salt
    // and round count come with the user record from the server: when they
    // are refused (see check_passphrase_hash_parameters) the answer is false.
    bool validate(vellumcrest_crypto_manager& crypto, const ObfuscatedString& passphrase) const;
    // Expired once the current time is past local midnight of the creation day
    // plus the smaller of the stored and the policy's maximum age (-1 = none).
    bool is_expired(std::int32_t policy_maximum_age_days) const;
    bool is_expired(std::int32_t policy_maximum_age_days, std::int64_t now) const;
    // True when the snapshot of the current policy bytes differs.
    bool is_obsolete(vellumcrest_crypto_manager& crypto, const ClearBuffer& policy) const;
    std::int32_t get_expiry_days() const;
    std::uint32_t get_passphrase_policy_snapshot() const;

    bool is_set() const { return set_; }
    std::int64_t get_creation_time() const { return creation_time_; }
    const ClearBuffer& get_authenticator() const { return authenticator_; }
    const ClearBuffer& get_digest() const { return digest_; }
    const ClearBuffer& get_salt() const { return salt_; }
    std::int32_t get_round_count() const { return round_count_; }

private:
    void check_set(const char* function) const;
    void compute_authenticator(vellumcrest_crypto_manager& crypto, const passphrase_key_reference& key);

    bool set_ = false;
    std::int64_t creation_time_ = 0;
    std::int32_t maximum_age_ = -1;
    std::uint32_t policy_snapshot_ = 0;
    ClearBuffer authenticator_;
    ClearBuffer digest_;
    std::int32_t round_count_ = -1;
    ClearBuffer salt_;
};
