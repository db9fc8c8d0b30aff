// The two signatures of a version: the metadata author's over the encrypted
// metadata, and the uploader's over the datastream checks (and, for a delta
// version, its parent's checks and signature).
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/versions/vellumcrest_object_version.h"
#include "platform/vc_clock.h"

#include <functional>
#include <string>

namespace {

using manager = vellumcrest_crypto_manager;
using hash_handle = manager::reference<manager::hash_context_data>;
using digest_function = std::function<void(std::int32_t security_level, ClearBuffer& out)>;

// Versions carry data signatures.
constexpr std::int32_t kDataSignature = 0;

void hash_bytes(manager& crypto, const hash_handle& hash, const ClearBuffer& bytes)
{
    if (bytes.GetSize() != 0)
        crypto.hash_chunk(hash, bytes.GetData(), bytes.GetSize());
}

void hash_complete_and_checks(manager& crypto, const hash_handle& hash, bool complete,
                              const ClearBuffer& check_a, const ClearBuffer& check_b)
{
    const std::uint8_t complete_byte = complete ? 1 : 0;
    crypto.hash_chunk(hash, &complete_byte, 1);
    hash_bytes(crypto, hash, check_a);
    hash_bytes(crypto, hash, check_b);
}

// The signer's newest key set signs the digest at the current time.
void sign_digest(manager& crypto, vellumcrest_user& signer, const digest_function& digest_of,
                 vellumcrest_digital_signature& signature)
{
    const std::int32_t security_level = signer.get_security_level();
    const std::int32_t key_index = signer.get_key_index();
    ClearBuffer digest;
    digest_of(security_level, digest);
    signature.sign(crypto, security_level, signer.get_username(), signer.get_officename(), key_index,
                   kDataSignature, vc::platform::unix_time_seconds(), digest, signer.get_signing_key(crypto));
}

// The signature must name the signer and one of its key sets; function names
// the operation in the refusal's text.
vc::Status check_signer(const char* function, const vellumcrest_digital_signature& signature,
                        const vellumcrest_user& signer, std::int32_t& key_index)
{
    key_index = signature.key_index;
    if (signature.signer_user_name != signer.get_username())
        return vc::refuse(function, "invalid username");
    if (!signer.is_valid_key_index(signature.key_index))
        return vc::refuse(function, "invalid key index");
    return vc::Status::ok();
}

vc::Status check_signature(manager& crypto, const char* function, vellumcrest_digital_signature& signature,
                           const vellumcrest_user& signer, const digest_function& digest_of,
                           std::int32_t& key_index)
{
    if (vc::Status status = check_signer(function, signature, signer, key_index); !status)
        return status;
    ClearBuffer digest;
    digest_of(signer.get_security_level(), digest);
    if (!signature.verify(crypto, signer.get_security_level(), digest,
                          signer.get_signing_public_key(signature.key_index)))
        return vc::refuse(function, "invalid signature");
    return vc::Status::ok();
}

vc::Status check_signature_with_caching(manager& crypto, const char* function,
                                        vellumcrest_digital_signature& signature,
                                        const vellumcrest_user& signer, vellumcrest_user& verifier,
                                        const digest_function& digest_of, std::int32_t& key_index)
{
    if (vc::Status status = check_signer(function, signature, signer, key_index); !status)
        return status;
    // The cache names the verifier's key it was made under; a signature
    // without a cache gets one under the verifier's newest key.
    const std::int32_t verifier_index =
        signature.cached_key_index != -1 ? signature.cached_key_index : verifier.get_key_set_count() - 1;
    if (!verifier.is_valid_key_index(verifier_index))
        return vc::refuse(function, "invalid key index");
    ClearBuffer digest;
    digest_of(signer.get_security_level(), digest);
    // A cache filled here travels with the version when it is stored next.
    bool cache_filled = false;
    if (!signature.verify_with_caching(crypto, signer.get_security_level(), digest,
                                       signer.get_signing_public_key(signature.key_index),
                                       verifier.get_cached_verification_symmetric_key(crypto, verifier_index),
                                       verifier_index, cache_filled))
        return vc::refuse(function, "invalid signature");
    return vc::Status::ok();
}

} // namespace

void vellumcrest_object_version::calculate_metadata_digest(vellumcrest_crypto_manager& crypto,
                                                           std::int32_t security_level,
                                                           ClearBuffer& out) const
{
    hash_handle hash;
    crypto.initialize_hash(security_level, hash);
    hash_bytes(crypto, hash, encrypted_metadata_);
    crypto.finalize_hash(hash, out);
}

void vellumcrest_object_version::sign_metadata(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer)
{
    sign_digest(
        crypto, signer,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_metadata_digest(crypto, security_level, out);
        },
        metadata_signature_);
    metadata_verified_ = false;
}

vc::Status vellumcrest_object_version::verify_metadata_signature(vellumcrest_crypto_manager& crypto,
                                                                 const vellumcrest_user& signer,
                                                                 std::int32_t& key_index)
{
    return check_signature(
        crypto, "vellumcrest_object_version::verify_metadata_signature", metadata_signature_, signer,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_metadata_digest(crypto, security_level, out);
        },
        key_index);
}

vc::Status vellumcrest_object_version::verify_metadata_signature_with_caching(
    vellumcrest_crypto_manager& crypto, const vellumcrest_user& signer, vellumcrest_user& verifier,
    std::int32_t& key_index)
{
    vc::Status status = check_signature_with_caching(
        crypto, "vellumcrest_object_version::verify_metadata_signature_with_caching", metadata_signature_,
        signer, verifier,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_metadata_digest(crypto, security_level, out);
        },
        key_index);
    metadata_verified_ = status.is_ok();
    return status;
}

void vellumcrest_object_version::calculate_datastream_digest(vellumcrest_crypto_manager& crypto,
                                                             std::int32_t security_level,
                                                             const vellumcrest_object_version* parent,
                                                             ClearBuffer& out) const
{
    if (is_delta() && parent == nullptr)
        VC_FATAL("vellumcrest_object_version::calculate_datastream_digest");
    hash_handle hash;
    crypto.initialize_hash(security_level, hash);
    hash_complete_and_checks(crypto, hash, complete_, datastream_check_a_, datastream_check_b_);
    if (parent != nullptr) {
        hash_complete_and_checks(crypto, hash, parent->complete_, parent->datastream_check_a_,
                                 parent->datastream_check_b_);
        parent->datastream_signature_.hash_values(crypto, hash);
    }
    crypto.finalize_hash(hash, out);
}

void vellumcrest_object_version::sign_datastream(vellumcrest_crypto_manager& crypto,
                                                 const vellumcrest_object_version* parent,
                                                 vellumcrest_user& signer)
{
    if (is_delta() && parent == nullptr)
        VC_FATAL("vellumcrest_object_version::sign_datastream");
    sign_digest(
        crypto, signer,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_datastream_digest(crypto, security_level, parent, out);
        },
        datastream_signature_);
    datastream_verified_ = false;
}

vc::Status vellumcrest_object_version::verify_datastream_signature(vellumcrest_crypto_manager& crypto,
                                                                   const vellumcrest_user& signer,
                                                                   const vellumcrest_object_version* parent,
                                                                   std::int32_t& key_index)
{
    static constexpr const char* kFunction = "vellumcrest_object_version::verify_datastream_signature";
    if (is_delta() && parent == nullptr)
        VC_FATAL(kFunction);
    return check_signature(
        crypto, kFunction, datastream_signature_, signer,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_datastream_digest(crypto, security_level, parent, out);
        },
        key_index);
}

vc::Status vellumcrest_object_version::verify_datastream_signature_with_caching(
    vellumcrest_crypto_manager& crypto, const vellumcrest_user& signer, vellumcrest_user& verifier,
    const vellumcrest_object_version* parent, std::int32_t& key_index)
{
    static constexpr const char* kFunction =
        "vellumcrest_object_version::verify_datastream_signature_with_caching";
    if (is_delta() && parent == nullptr)
        VC_FATAL(kFunction);
    vc::Status status = check_signature_with_caching(
        crypto, kFunction, datastream_signature_, signer, verifier,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_datastream_digest(crypto, security_level, parent, out);
        },
        key_index);
    datastream_verified_ = status.is_ok();
    return status;
}
