/*
 * Keeps an office's policy together with its number and signature, and signs or verifies them
 * through vc::office_signature. Both directions pass calculate_hash as a callback, so they cover
 * the same bytes. Setting a policy clears the signature, so sign has to come after set_policy.
 * Both sign and verify_signature first require a policy to be present.
 */
#include "engine/objects/keys/vellumcrest_office_data.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/objects/keys/vellumcrest_office_signature.h"
#include "platform/vc_clock.h"

#include <string>

namespace {

constexpr const char* kVerifyOfficeData = "vellumcrest_office_data::verify_signature";

} // namespace

vellumcrest_office_data::~vellumcrest_office_data() = default;

// All four fields are passed even when no policy is present, and their order is the serialized
// layout.
void vellumcrest_office_data::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(present_);
    serializer.bufferize(policy_number_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(policy_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(signature_));
}

void vellumcrest_office_data::reset()
{
    present_ = false;
    policy_number_ = kNoPolicyNumber;
    policy_.Empty();
    signature_.clear();
}

void vellumcrest_office_data::copy(vellumcrest_office_data& other) const
{
    // other must be a different record, because reset empties it before the members are read.
    other.reset();
    other.present_ = present_;
    other.policy_number_ = policy_number_;
    other.policy_ = policy_;
    other.signature_ = signature_;
}

void vellumcrest_office_data::set_policy(std::int32_t policy_number, const ClearBuffer& policy)
{
    present_ = true;
    policy_number_ = policy_number;
    policy_ = policy;
    signature_.clear();
}

// Covers the policy number and the policy bytes, but neither present_ nor the signature. An empty
// policy is hashed as the four number bytes alone.
void vellumcrest_office_data::calculate_hash(vellumcrest_crypto_manager& crypto, ClearBuffer& out) const
{
    vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::hash_context_data> hash;
    crypto.initialize_sha1_hash(hash);
    std::uint8_t number[4];
    // The fixed byte order gives the same digest on every machine: number 3 is hashed as 03 00 00
    // 00, and kNoPolicyNumber (-1) as FF FF FF FF.
    vc::store_le32(number, static_cast<std::uint32_t>(policy_number_));
    crypto.hash_chunk(hash, number, sizeof number);
    if (policy_.GetSize() != 0)
        crypto.hash_chunk(hash, policy_.GetData(), policy_.GetSize());
    crypto.finalize_hash(hash, out);
}

void vellumcrest_office_data::sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer)
{
    sign(crypto, signer, vc::platform::unix_time_seconds());
}

void vellumcrest_office_data::sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer,
                                   std::int64_t time)
{
    if (!present_)
        VC_FATAL("vellumcrest_office_data::sign");
    // The callback ignores the security level it is given, so the digest is the same SHA-1 at
    // every level; the level still reaches the signature itself.
    vc::office_signature::sign(
        crypto, signer, [&](std::int32_t, ClearBuffer& digest) { calculate_hash(crypto, digest); }, time,
        signature_);
}

vc::Status vellumcrest_office_data::verify_signature(vellumcrest_crypto_manager& crypto,
                                                     const vellumcrest_user_source& users,
                                                     std::string_view expected_signer)
{
    // Without this check an empty record would go on to a user lookup under the signer name of a
    // cleared signature.
    if (!present_)
        return vc::Status::refused(std::string(kVerifyOfficeData) + ": not present");
    return vc::office_signature::verify(
        crypto, users, expected_signer, kVerifyOfficeData,
        [&](std::int32_t, ClearBuffer& digest) { calculate_hash(crypto, digest); }, signature_);
}
