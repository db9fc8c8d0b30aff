#pragma once
// One generation of a user's keys: a signing key pair and an encryption key
// pair (private halves protected by the user's master keys), a key-set key
// shared to the encryption key pair, three symmetric keys wrapped under that
// key-set key, the owner's names, the generation's index and lifetime, and the
// signatures users have put on it. Keys are never held in clear here: they are
// opened on demand in the current crypto session and cached as handles.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class vellumcrest_master_keys;

class vellumcrest_key_set : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 25;
    using asymmetric_key =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::asymmetric_key_data>;
    using symmetric_key =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data>;
    // A master key of the current session; an empty handle stands for a
    // signing master key that has been lost.
    using master_key = vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::master_key_data>;

    vellumcrest_key_set() = default;
    vellumcrest_key_set(const vellumcrest_key_set& other);
    vellumcrest_key_set& operator=(const vellumcrest_key_set& other);
    ~vellumcrest_key_set() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Every serialized field but signing_key_lost and the signatures.
    bool equals(const vellumcrest_key_set& other) const;
    // The names, index, timestamp, lifetime, creation time and public keys.
    bool equals_public_part(const vellumcrest_key_set& other) const;

    // A new generation under the master keys (both of the current session).
    void make(vellumcrest_crypto_manager& crypto, const master_key& signing_master,
              const master_key& encryption_master, const std::string& user_name,
              const std::string& office_name, std::int32_t key_index, std::int32_t expiry_months);

    // The hash of the curve over the names, index, lifetime, creation time and
    // both public keys; the timestamp, private parts and signatures are not
    // covered.
    void get_digest(vellumcrest_crypto_manager& crypto, std::int32_t curve_index, ClearBuffer& out) const;

    // Re-protects the private keys from the old to the new master keys. When
    // either signing master key is lost (empty), the signing key is lost for
    // good: its private key and every signature are dropped.
    void change_master_key(vellumcrest_crypto_manager& crypto, const master_key& old_signing,
                           const master_key& old_encryption, const master_key& new_signing,
                           const master_key& new_encryption);

    // Keys, opened on first use in a session and cached; the handles belong to
    // the key set.
    const asymmetric_key& get_signing_key(vellumcrest_crypto_manager& crypto,
                                          const master_key& signing_master);
    const asymmetric_key& get_signing_key() const;
    const asymmetric_key& get_encryption_key(vellumcrest_crypto_manager& crypto,
                                             const master_key& encryption_master);
    const symmetric_key& get_private_data_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                        const master_key& encryption_master);
    const symmetric_key& get_local_database_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                          const master_key& encryption_master);
    const symmetric_key& get_cached_verification_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                               const master_key& encryption_master);
    // The same with the user's master keys record, whose cached keys of the
    // current session are used (a lost signing master key counts as empty).
    void make(const vellumcrest_master_keys& master_keys, vellumcrest_crypto_manager& crypto,
              const std::string& user_name, const std::string& office_name, std::int32_t key_index,
              std::int32_t expiry_months);
    void change_master_key(vellumcrest_crypto_manager& crypto, const vellumcrest_master_keys& old_keys,
                           const vellumcrest_master_keys& new_keys);
    const asymmetric_key& get_signing_key(vellumcrest_crypto_manager& crypto,
                                          const vellumcrest_master_keys& keys);
    const asymmetric_key& get_encryption_key(vellumcrest_crypto_manager& crypto,
                                             const vellumcrest_master_keys& keys);
    const symmetric_key& get_private_data_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                        const vellumcrest_master_keys& keys);
    const symmetric_key& get_local_database_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                          const vellumcrest_master_keys& keys);
    const symmetric_key& get_cached_verification_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                               const vellumcrest_master_keys& keys);
    const ClearBuffer& get_signing_public_key() const;
    const ClearBuffer& get_encryption_public_key() const;

    // The curve of the key set's key pairs, read from the length of its
    // public encryption key; -1 when it is no public value of a known curve.
    std::int32_t get_curve_index() const;

    // Local midnight at which the key set expires under the policy's maximum
    // lifetime (months, -1 for none); false when it never expires. A creation
    // time without a calendar date (a damaged or hostile record) gives the
    // smallest time value (logged): such a key set has always been expired.
    bool get_expiry_date(std::int32_t maximum_months, std::int64_t& expiry) const;
    bool is_expired(std::int32_t maximum_months) const;

    // The SHA-1 of the digest as five groups of eight hexadecimal digits, and
    // as twenty words.
    void get_fingerprint(vellumcrest_crypto_manager& crypto, std::int32_t curve_index, std::string& hex_text,
                         std::string& word_text) const;

    // Lets go of every cached key (after a recovery the keys must be opened
    // again under new master keys).
    void release_cached_keys() { reset_cached_keys(); }

    // Signatures, sorted by signer user name (byte-wise), one per signer.
    vellumcrest_digital_signature* get_signature(const std::string& signer_user_name) const;
    void add_signature(std::unique_ptr<vellumcrest_digital_signature> signature);
    int find_signature(const std::string& signer_user_name, int* insertion_index) const;

    bool is_set = false;
    bool signing_key_lost = false;
    std::string user_name;
    std::string office_name;
    std::int64_t timestamp = 0;
    std::int32_t key_index = -1;
    std::int32_t expiry_months = -1;
    std::int64_t creation_time = 0;
    ClearBuffer signing_public_key;
    ClearBuffer signing_private_key;
    ClearBuffer encryption_public_key;
    ClearBuffer encryption_private_key;
    vellumcrest_crypto_manager::shared_key key_set_key;
    ClearBuffer private_data_key;
    ClearBuffer local_database_key;
    ClearBuffer cached_verification_key;
    std::vector<std::unique_ptr<vellumcrest_digital_signature>> signatures;

private:
    void copy_from(const vellumcrest_key_set& other);
    void reset_cached_keys();
    void check_set(const char* function) const;
    // Opens the encryption key and the key-set key unless both are usable.
    void open_encryption_key(vellumcrest_crypto_manager& crypto, const master_key& encryption_master,
                             const char* function);
    const symmetric_key& get_wrapped_key(vellumcrest_crypto_manager& crypto,
                                         const master_key& encryption_master, const ClearBuffer& wrapped,
                                         symmetric_key& cache, const char* function);

    asymmetric_key signing_key_;
    asymmetric_key encryption_key_;
    symmetric_key key_set_key_;
    symmetric_key private_data_key_;
    symmetric_key local_database_key_;
    symmetric_key cached_verification_key_;
};
