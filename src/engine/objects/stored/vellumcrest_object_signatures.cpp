// The two signatures the object carries itself: over the share list, and over
// the encrypted header, the encrypted metadata and the unique id. Each is made
// by the user whose audit changed that part last.
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_data_signature.h"

namespace {

using manager = vellumcrest_crypto_manager;
using hash_handle = manager::reference<manager::hash_context_data>;
namespace data_signature = vc::user_data_signature;

// Leaves the digest unchanged for an empty buffer, so the crypto manager is not handed a chunk of
// length zero.
void hash_bytes(manager& crypto, const hash_handle& hash, const ClearBuffer& bytes)
{
    if (bytes.GetSize() != 0)
        crypto.hash_chunk(hash, bytes.GetData(), bytes.GetSize());
}

} // namespace

// Signing and both ways of verifying come through here, so they hash the same bytes. The share
// list feeds itself into the hash; a change to what it hashes would invalidate signatures made
// before.
void vellumcrest_object::calculate_share_list_digest(vellumcrest_crypto_manager& crypto,
                                                     std::int32_t security_level, ClearBuffer& out) const
{
    hash_handle hash;
    crypto.initialize_hash(security_level, hash);
    share_list_.hash(crypto, hash);
    crypto.finalize_hash(hash, out);
}

void vellumcrest_object::sign_share_list(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer)
{
    // The digest is passed as a callback because its security level is chosen inside the signature
    // helper and is not known here.
    data_signature::sign(
        crypto, signer,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_share_list_digest(crypto, security_level, out);
        },
        share_list_signature_);
    // A flag earned by the previous signature says nothing about the new one. Left set, it would
    // make the signature pass skip the share list as already verified.
    share_list_signature_verified_ = false;
}

// Leaves the verified flag alone, so a caller can check the signature without changing what later
// passes skip.
vc::Status vellumcrest_object::verify_share_list_signature(vellumcrest_crypto_manager& crypto,
                                                           const vellumcrest_user& signer,
                                                           std::int32_t& key_index)
{
    return data_signature::verify(
        crypto, "vellumcrest_object::verify_share_list_signature", share_list_signature_, signer,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_share_list_digest(crypto, security_level, out);
        },
        key_index);
}

vc::Status vellumcrest_object::verify_share_list_signature_with_caching(vellumcrest_crypto_manager& crypto,
                                                                        const vellumcrest_user& signer,
                                                                        vellumcrest_user& verifier,
                                                                        std::int32_t& key_index)
{
    vc::Status status = data_signature::verify_with_caching(
        crypto, "vellumcrest_object::verify_share_list_signature_with_caching", share_list_signature_, signer,
        verifier,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_share_list_digest(crypto, security_level, out);
        },
        key_index);
    // The flag follows the latest result in both directions: a failure also clears a success
    // recorded earlier.
    share_list_signature_verified_ = status.is_ok();
    return status;
}

// One signature covers three parts, so changing the header, the metadata or the unique id calls
// for signing all of them again. The parts must be hashed in this fixed order, since signer and
// verifier have to arrive at the same digest.
void vellumcrest_object::calculate_header_metadata_unique_id_digest(vellumcrest_crypto_manager& crypto,
                                                                    std::int32_t security_level,
                                                                    ClearBuffer& out) const
{
    hash_handle hash;
    crypto.initialize_hash(security_level, hash);
    hash_bytes(crypto, hash, encrypted_header_);
    hash_bytes(crypto, hash, encrypted_metadata_);
    // A null id and an id that is present but empty both add no value bytes. The extra byte keeps
    // their digests apart: 1 for the null id, 0 for the empty one.
    const std::uint8_t null_byte = unique_id_.is_null() ? 1 : 0;
    crypto.hash_chunk(hash, &null_byte, 1);
    hash_bytes(crypto, hash, unique_id_.get_value());
    crypto.finalize_hash(hash, out);
}

void vellumcrest_object::sign_header_metadata_unique_id(vellumcrest_crypto_manager& crypto,
                                                        vellumcrest_user& signer)
{
    data_signature::sign(
        crypto, signer,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_header_metadata_unique_id_digest(crypto, security_level, out);
        },
        header_signature_);
    // Cleared for the same reason as the share list's flag: the new signature has not been
    // verified yet.
    header_signature_verified_ = false;
}

// Recomputes the digest from the current fields, so a header, metadata or unique id changed after
// signing no longer matches. The header's verified flag is not touched.
vc::Status vellumcrest_object::verify_header_metadata_unique_id_signature(vellumcrest_crypto_manager& crypto,
                                                                          const vellumcrest_user& signer,
                                                                          std::int32_t& key_index)
{
    return data_signature::verify(
        crypto, "vellumcrest_object::verify_header_metadata_unique_id_signature", header_signature_, signer,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_header_metadata_unique_id_digest(crypto, security_level, out);
        },
        key_index);
}

vc::Status vellumcrest_object::verify_header_metadata_unique_id_signature_with_caching(
    vellumcrest_crypto_manager& crypto, const vellumcrest_user& signer, vellumcrest_user& verifier,
    std::int32_t& key_index)
{
    vc::Status status = data_signature::verify_with_caching(
        crypto, "vellumcrest_object::verify_header_metadata_unique_id_signature_with_caching",
        header_signature_, signer, verifier,
        [&](std::int32_t security_level, ClearBuffer& out) {
            calculate_header_metadata_unique_id_digest(crypto, security_level, out);
        },
        key_index);
    // Kept apart from the share list's flag, because the two signatures can have different authors
    // and are checked independently.
    header_signature_verified_ = status.is_ok();
    return status;
}
