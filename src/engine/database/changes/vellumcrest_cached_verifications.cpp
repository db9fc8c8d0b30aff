/*
 * Flattens an object's remembered signature verifications into one ordered list, and compares the
 * lists from before and after a caching check to see whether the check changed an entry.
 */
#include "engine/database/changes/vellumcrest_cached_verifications.h"

#include "engine/objects/stored/vellumcrest_object.h"

namespace vc::database {

cached_verification_state cached_verifications_of(const vellumcrest_object& object)
{
    cached_verification_state out;
    // Share list and header, one per audit, two per version: 3 audits and 2 versions reserve 2 + 3
    // + 4 = 9.
    out.reserve(2 + object.audits().size() + 2 * object.versions().size());
    const auto add = [&](const vellumcrest_digital_signature& signature) {
        out.emplace_back(signature.cached_key_index, signature.cached_mac);
    };
    add(object.share_list_signature());
    add(object.header_signature());
    for (const auto& audit : object.audits())
        add(audit->get_signature());
    for (const auto& version : object.versions()) {
        add(version->get_metadata_signature());
        add(version->get_datastream_signature());
    }
    return out;
}

vc::Status check_caching_copy(vellumcrest_object& copy, vellumcrest_crypto_manager& crypto,
                              const vellumcrest_user_source& users, vellumcrest_user& verifier, bool& gained)
{
    // Taken first because the check works on this same copy in place.
    const cached_verification_state before = cached_verifications_of(copy);
    if (vc::Status status = copy.check_signatures_with_caching(crypto, users, verifier, nullptr); !status)
        return status;
    // Entries compare by position, so both lists need the same order; a failed check has already
    // returned, leaving gained unwritten.
    gained = cached_verifications_of(copy) != before;
    return vc::Status::ok();
}

} // namespace vc::database
