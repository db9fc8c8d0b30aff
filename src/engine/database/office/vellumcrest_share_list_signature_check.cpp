/*
 * Runs the object's own share-list check, with or without caching, and finds out whether caching
 * added anything by comparing snapshots of the cached verifications taken before and after.
 */
#include "engine/database/office/vellumcrest_share_list_signature_check.h"

#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <utility>
#include <vector>

namespace vc::database {

namespace {

// What a caching check may fill in: the cache of the share-list signature
// and of every audit's signature.
using cached_verification = std::pair<std::int32_t, ClearBuffer>;

// The order is fixed, share list first and then the audits, so two snapshots compare entry by
// entry. An object with two audits gives three pairs.
std::vector<cached_verification> cached_verifications(const vellumcrest_object& object)
{
    std::vector<cached_verification> out;
    out.reserve(object.audits().size() + 1);
    const auto add = [&](const vellumcrest_digital_signature& signature) {
        out.emplace_back(signature.cached_key_index, signature.cached_mac);
    };
    add(object.share_list_signature());
    for (const auto& audit : object.audits())
        add(audit->get_signature());
    return out;
}

} // namespace

vc::Status check_share_list_signature(vellumcrest_crypto_manager& crypto,
                                      const vellumcrest_user_source& users, vellumcrest_user* verifying_user,
                                      vellumcrest_object& object, bool& newly_cached)
{
    newly_cached = false;
    if (verifying_user == nullptr)
        return object.check_share_list_signature(crypto, users);
    const std::vector<cached_verification> before = cached_verifications(object);
    // On failure newly_cached stays false, even if some verifications were cached before the
    // refusal.
    if (vc::Status status = object.check_share_list_signature_with_caching(crypto, users, *verifying_user);
        !status)
        return status;
    // If all signatures were already cached, the snapshots match and the caller need not write the
    // object.
    newly_cached = cached_verifications(object) != before;
    return vc::Status::ok();
}

} // namespace vc::database
