#pragma once
// One signature by one user's signing key over a digest. A successful
// public-key verification can be remembered as a MAC under the verifier's
// cached-verification key, so that later checks need only that MAC.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <string>

class vellumcrest_key_set;

class vellumcrest_digital_signature : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 26;
    using hash_handle = vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::hash_context_data>;

    vellumcrest_digital_signature() = default;
    vellumcrest_digital_signature(const vellumcrest_digital_signature& other) = default;
    vellumcrest_digital_signature& operator=(const vellumcrest_digital_signature& other) = default;
    ~vellumcrest_digital_signature() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Back to empty; the buffers are zeroed.
    void clear();

    // Signs the digest with the signing key; any earlier cached verification
    // is dropped.
    void sign(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
              const std::string& signer_user_name, const std::string& signer_office_name,
              std::int32_t key_index, std::int32_t kind, std::int64_t time, const ClearBuffer& digest,
              const vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::asymmetric_key_data>&
                  signing_key);

    // Success when the signature is valid for the digest under the signer's
    // public signing key; refused otherwise, whatever the bytes hold.
    vc::Status verify(vellumcrest_crypto_manager& crypto, std::int32_t curve_index, const ClearBuffer& digest,
                      const ClearBuffer& signer_public_key);

    // verify, remembering the first success as a MAC under the verifier's
    // cached-verification key (key index cached_key_index); later calls with
    // that key check only the MAC. changed is set when the object now differs
    // from its stored form.
    vc::Status verify_with_caching(
        vellumcrest_crypto_manager& crypto, std::int32_t curve_index, const ClearBuffer& digest,
        const ClearBuffer& signer_public_key,
        const vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data>&
            cached_verification_key,
        std::int32_t cached_key_index, bool& changed);

    // Checks a signature against the signer's key set as well: the signer's
    // names and key index must be the key set's, the key set must not have
    // expired (under the policy's maximum lifetime in months, -1 for none)
    // before the signature was made, and the signature must verify under its
    // public signing key. Refused on any mismatch, and for a key set whose
    // creation time has no calendar date.
    vc::Status verify_with_key_set(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                                   const ClearBuffer& digest, const vellumcrest_key_set& signer,
                                   std::int32_t maximum_months);

    // Feeds the signature's values to a hash: signer user name, signer office
    // name, key index (4 bytes LE), kind (4 bytes LE), time (8 bytes LE), then
    // the signature bytes. A digest that takes them in covers this signature
    // as well (a delta version's covers its parent's).
    void hash_values(vellumcrest_crypto_manager& crypto, const hash_handle& hash) const;

    // The local date and time the signature was made; kInvalidDateText for a
    // time without a calendar date.
    std::string get_date_text() const;

    // The bytes whose hash is signed: signer user name, signer office name,
    // key index (4 bytes LE), kind (4 bytes LE), time (8 bytes LE), digest;
    // no separators or length prefixes.
    static void build_signed_message(const std::string& signer_user_name,
                                     const std::string& signer_office_name, std::int32_t key_index,
                                     std::int32_t kind, std::int64_t time, const ClearBuffer& digest,
                                     ClearBuffer& out);

    bool is_set = false;
    std::string signer_user_name;
    std::string signer_office_name;
    std::int32_t key_index = -1;
    std::int32_t kind = 0;
    std::int64_t time = 0;
    ClearBuffer signature;
    std::int32_t cached_key_index = -1;
    ClearBuffer cached_mac;

private:
    // The curve hash of the signed message.
    void hash_signed_message(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                             const ClearBuffer& digest, ClearBuffer& out) const;
    void compute_cached_mac(
        vellumcrest_crypto_manager& crypto, const ClearBuffer& message_hash,
        const vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data>&
            cached_verification_key,
        ClearBuffer& out) const;
};
