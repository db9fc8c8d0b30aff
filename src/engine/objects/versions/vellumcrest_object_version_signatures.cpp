// The two signatures of a version: the metadata author's over the encrypted
// metadata, and the uploader's over the datastream checks (and, for a delta
// version, its parent's checks and signature).
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_data_signature.h"
#include "engine/objects/versions/vellumcrest_object_version.h"

namespace {

using manager = vellumcrest_crypto_manager;
using hash_handle = manager::reference<manager::hash_context_data>;
namespace data_signature = vc::user_data_signature;

// An empty buffer is skipped, so hash_chunk is never called from here with a zero length.
void hash_bytes(manager& crypto, const hash_handle& hash, const ClearBuffer& bytes)
{
    if (bytes.GetSize() != 0)
        crypto.hash_chunk(hash, bytes.GetData(), bytes.GetSize());
}

// Feeds one version's state in a fixed order: the complete byte, check_a, check_b. With checks of
// 16 bytes each, that is 1 + 16 + 16 = 33 bytes. Signer and verifier share this layout, so
// changing the order would make existing signatures fail.
void hash_complete_and_checks(manager& crypto, const hash_handle& hash, bool complete,
                              const ClearBuffer& check_a, const ClearBuffer& check_b)
{
    // The flag is hashed as an explicit 1 or 0, so the digest does not depend on how a bool is
    // stored in memory.
    const std::uint8_t complete_byte = complete ? 1 : 0;
    crypto.hash_chunk(hash, &complete_byte, 1);
    hash_bytes(crypto, hash, check_a);
    hash_bytes(crypto, hash, check_b);
}

} // namespace

// Works on the metadata as stored, encrypted, so neither signing nor verifying needs the object
// key. With no metadata set, the digest is that of no input.
void vellumcrest_object_version::calculate_metadata_digest(vellumcrest_crypto_manager& crypto,
                                                           std::int32_t security_level,
                                                           ClearBuffer& out) const
{
    hash_handle hash;
    crypto.initialize_hash(security_level, hash);
    hash_bytes(crypto, hash, encrypted_metadata_);
    crypto.finalize_hash(hash, out);
}

// The digest is handed over as a callback because the signing code supplies the security level to
// hash with; this method does not choose it.
void vellumcrest_object_version::sign_metadata(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer)
{
    data_signature::sign(
        crypto, signer,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_metadata_digest(crypto, security_level, out);
        },
        metadata_signature_);
    // The signature just written has not been checked yet, so an earlier result must not carry
    // over to it. Of the methods here, only the caching verification sets the flag again.
    metadata_verified_ = false;
}

// Reports the result without recording it: metadata_verified_ keeps its value whether the check
// passes or fails.
vc::Status vellumcrest_object_version::verify_metadata_signature(vellumcrest_crypto_manager& crypto,
                                                                 const vellumcrest_user& signer,
                                                                 std::int32_t& key_index)
{
    return data_signature::verify(
        crypto, "vellumcrest_object_version::verify_metadata_signature", metadata_signature_, signer,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_metadata_digest(crypto, security_level, out);
        },
        key_index);
}

// Checks the signer's signature on behalf of the verifier, whose record is passed on as
// changeable, unlike the signer's.
vc::Status vellumcrest_object_version::verify_metadata_signature_with_caching(
    vellumcrest_crypto_manager& crypto, const vellumcrest_user& signer, vellumcrest_user& verifier,
    std::int32_t& key_index)
{
    vc::Status status = data_signature::verify_with_caching(
        crypto, "vellumcrest_object_version::verify_metadata_signature_with_caching", metadata_signature_,
        signer, verifier,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_metadata_digest(crypto, security_level, out);
        },
        key_index);
    // The flag follows the latest check, so a failure also clears a true left by an earlier
    // success.
    metadata_verified_ = status.is_ok();
    return status;
}

// Hashes this version's state and, when a parent is given, the parent's state and signature after
// it. The parent counts whenever the pointer is set, even for a version that is not a delta, so
// signing and verifying must pass the same parent or the digests differ.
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
        // Taking in the parent's signature ties a delta to the parent as it was signed; signing
        // the parent anew changes this digest, and the delta's signature then no longer matches.
        parent->datastream_signature_.hash_values(crypto, hash);
    }
    crypto.finalize_hash(hash, out);
}

// The complete flag and both checks must have their final values before this call, since changing
// them later changes the digest that was signed.
void vellumcrest_object_version::sign_datastream(vellumcrest_crypto_manager& crypto,
                                                 const vellumcrest_object_version* parent,
                                                 vellumcrest_user& signer)
{
    // calculate_datastream_digest tests this too, but checking here stops before any signing work
    // starts and names the method that was misused.
    if (is_delta() && parent == nullptr)
        VC_FATAL("vellumcrest_object_version::sign_datastream");
    data_signature::sign(
        crypto, signer,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_datastream_digest(crypto, security_level, parent, out);
        },
        datastream_signature_);
    datastream_verified_ = false;
}

// Like verify_metadata_signature, leaves the recorded flag alone; only the caching variant updates
// datastream_verified_.
vc::Status vellumcrest_object_version::verify_datastream_signature(vellumcrest_crypto_manager& crypto,
                                                                   const vellumcrest_user& signer,
                                                                   const vellumcrest_object_version* parent,
                                                                   std::int32_t& key_index)
{
    static constexpr const char* kFunction = "vellumcrest_object_version::verify_datastream_signature";
    if (is_delta() && parent == nullptr)
        VC_FATAL(kFunction);
    return data_signature::verify(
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
    vc::Status status = data_signature::verify_with_caching(
        crypto, kFunction, datastream_signature_, signer, verifier,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_datastream_digest(crypto, security_level, parent, out);
        },
        key_index);
    // The result holds for the parent passed to this call. That parent is not remembered with the
    // flag.
    datastream_verified_ = status.is_ok();
    return status;
}
