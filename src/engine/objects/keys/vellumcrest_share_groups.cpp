/*
 * Keeps an ordered set of groups and splits the signing between one set signature and the
 * signatures of single groups. The covered flag decides the side: covered groups go into
 * calculate_covered_hash and lose their own signature, the others sign and check themselves. sign
 * and verify_signature run the same split, and both need valid_ to be true.
 */
#include "engine/objects/keys/vellumcrest_share_groups.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/objects/keys/vellumcrest_office_signature.h"
#include "platform/vc_clock.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* kVerifyShareGroups = "vellumcrest_share_groups::verify_signature";

} // namespace

vellumcrest_share_groups::~vellumcrest_share_groups() = default;

void vellumcrest_share_groups::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(valid_);
    serializer.bufferize(groups_);
    // Every digest reads each group; a set with a hole is not a set.
    if (std::any_of(groups_.begin(), groups_.end(), [](const auto& group) { return !group; })) {
        // Emptied before fail, so no null pointer stays behind for the loops that dereference
        // every group.
        groups_.clear();
        vellumcrest_serializer::fail("vellumcrest_share_groups::bufferize: missing share group");
    }
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(signature_));
}

void vellumcrest_share_groups::reset()
{
    valid_ = false;
    groups_.clear();
    signature_.clear();
}

void vellumcrest_share_groups::copy(vellumcrest_share_groups& other) const
{
    // Starting from an empty set keeps other's earlier groups from mixing with the copies. The
    // record number and reference count of other stay as they are.
    other.reset();
    other.valid_ = valid_;
    other.groups_.reserve(groups_.size());
    for (const auto& group : groups_)
        other.groups_.push_back(std::make_unique<vellumcrest_share_group>(*group));
    other.signature_ = signature_;
}

void vellumcrest_share_groups::add_share_group(std::unique_ptr<vellumcrest_share_group> group)
{
    if (!group)
        VC_FATAL("vellumcrest_share_groups::add_share_group");
    groups_.push_back(std::move(group));
}

void vellumcrest_share_groups::check_group_index(std::int32_t index, const char* function) const
{
    // A set that is not valid is fatal even when the index fits. With 3 groups, 0 to 2 pass and 3
    // or -1 is fatal.
    if (!valid_ || index < 0 || index >= get_share_group_count())
        VC_FATAL(function);
}

void vellumcrest_share_groups::remove_share_group(std::int32_t index)
{
    check_group_index(index, "vellumcrest_share_groups::remove_share_group");
    // Later groups move down by one index. Removing a covered group changes the covered hash, so
    // the set signature no longer matches until sign runs again.
    groups_.erase(groups_.begin() + index);
}

const vellumcrest_digital_signature&
vellumcrest_share_groups::get_share_group_signature(std::int32_t index) const
{
    check_group_index(index, "vellumcrest_share_groups::get_share_group_signature");
    const vellumcrest_share_group& group = *groups_[static_cast<std::size_t>(index)];
    return group.is_covered() ? signature_ : group.get_signature();
}

void vellumcrest_share_groups::calculate_digest(vellumcrest_crypto_manager& crypto, ClearBuffer& out) const
{
    vellumcrest_share_group::hash_context context;
    // SHA-1 regardless of security level, so the digest depends on the groups and their order
    // alone.
    crypto.initialize_sha1_hash(context);
    for (const auto& group : groups_)
        group->hash(crypto, context);
    crypto.finalize_hash(context, out);
}

void vellumcrest_share_groups::calculate_covered_hash(vellumcrest_crypto_manager& crypto,
                                                      std::int32_t security_level, ClearBuffer& out) const
{
    vellumcrest_share_group::hash_context context;
    crypto.initialize_hash(security_level, context);
    // With groups A covered, B not and C covered, the input is A followed by C; editing B leaves
    // this hash unchanged.
    for (const auto& group : groups_)
        if (group->is_covered())
            group->hash(crypto, context);
    crypto.finalize_hash(context, out);
}

void vellumcrest_share_groups::sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer)
{
    if (!valid_)
        VC_FATAL("vellumcrest_share_groups::sign");
    // A covered group keeps no signature of its own, matching get_share_group_signature.
    // Signatures are not hashed, so clearing them does not alter the digest.
    for (const auto& group : groups_)
        if (group->is_covered())
            group->get_signature().clear();
    // Runs even when no group is covered: the set signature then covers the hash of no input, and
    // verify_signature expects it all the same.
    vc::office_signature::sign(
        crypto, signer,
        [&](std::int32_t level, ClearBuffer& digest) { calculate_covered_hash(crypto, level, digest); },
        vc::platform::unix_time_seconds(), signature_);
    for (const auto& group : groups_)
        if (!group->is_covered())
            group->sign(crypto, signer);
}

vc::Status vellumcrest_share_groups::verify_signature(vellumcrest_crypto_manager& crypto,
                                                      const vellumcrest_user_source& users,
                                                      std::string_view expected_signer,
                                                      bool verify_uncovered_groups)
{
    if (!valid_)
        return vc::Status::refused(std::string(kVerifyShareGroups) + ": not valid");
    // Happens before the check, so these signatures are gone even if the set is refused. It is
    // also why this method cannot be const.
    for (const auto& group : groups_)
        if (group->is_covered())
            group->get_signature().clear();
    if (vc::Status status = vc::office_signature::verify(
            crypto, users, expected_signer, kVerifyShareGroups,
            [&](std::int32_t level, ClearBuffer& digest) { calculate_covered_hash(crypto, level, digest); },
            signature_);
        !status)
        return status;
    // Without the flag, an ok result says nothing about the uncovered groups. With it, the loop
    // stops at the first refusal and later groups stay unchecked.
    if (verify_uncovered_groups)
        for (const auto& group : groups_)
            if (!group->is_covered())
                if (vc::Status status = group->verify_signature(crypto, users, expected_signer); !status)
                    return status;
    return vc::Status::ok();
}
