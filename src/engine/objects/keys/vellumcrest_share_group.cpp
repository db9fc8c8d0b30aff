/*
 * Stores, digests, signs and checks one group. sign and verify_signature each hand
 * office_signature a callback to calculate_hash, so the security level is chosen there and both
 * sides hash the same fields. Name, covered flag and members enter the digest and the signature
 * does not, so an edit to any of the three calls for a new sign.
 */
#include "engine/objects/keys/vellumcrest_share_group.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/objects/keys/vellumcrest_office_signature.h"
#include "platform/vc_clock.h"

void vellumcrest_share_group::bufferize(vellumcrest_serializer& serializer)
{
    // The same calls read and write, so their order is the stored layout.
    serializer.bufferize(name_);
    serializer.bufferize(covered_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(members_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(signature_));
}

void vellumcrest_share_group::hash(vellumcrest_crypto_manager& crypto, const hash_context& context) const
{
    // An empty name feeds no chunk; the input then starts with the covered byte.
    if (!name_.empty())
        crypto.hash_chunk(context, name_.data(), static_cast<std::uint32_t>(name_.size()));
    // Fed as exactly 1 or 0, so set_covered has to come before signing.
    const std::uint8_t covered = covered_ ? 1 : 0;
    crypto.hash_chunk(context, &covered, 1);
    members_.hash(crypto, context);
}

void vellumcrest_share_group::calculate_hash(vellumcrest_crypto_manager& crypto, std::int32_t security_level,
                                             ClearBuffer& out) const
{
    hash_context context;
    crypto.initialize_hash(security_level, context);
    hash(crypto, context);
    crypto.finalize_hash(context, out);
}

void vellumcrest_share_group::sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer)
{
    vc::office_signature::sign(
        crypto, signer,
        [&](std::int32_t level, ClearBuffer& digest) { calculate_hash(crypto, level, digest); },
        vc::platform::unix_time_seconds(), signature_);
}

vc::Status vellumcrest_share_group::verify_signature(vellumcrest_crypto_manager& crypto,
                                                     const vellumcrest_user_source& users,
                                                     std::string_view expected_signer)
{
    return vc::office_signature::verify(
        crypto, users, expected_signer, "vellumcrest_share_group::verify_signature",
        [&](std::int32_t level, ClearBuffer& digest) { calculate_hash(crypto, level, digest); }, signature_);
}
