/*
 * Looks up the signer's stored user record and judges its role; no signature is verified here, so
 * callers do that separately. The share-group check applies the same test to each signer that
 * counts and stops at the first refusal.
 */
#include "engine/database/office/vellumcrest_office_signers.h"

#include "engine/database/core/vellumcrest_database.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user.h"

namespace vc::database {

vc::Status check_office_officer(vellumcrest_database& database, const char* function,
                                const std::string& signer_name)
{
    // fetch_user, not find_safe_user: the refusal below is the one line
    // the log needs.
    const std::unique_ptr<vellumcrest_user> signer = database.fetch_user(signer_name);
    if (signer == nullptr)
        return vc::refuse(function, "unknown signer " + signer_name);
    // Both conditions must hold: an officer whose section is not empty is refused like an ordinary
    // user.
    if (!signer->is_security_officer() || !signer->get_section().empty())
        return vc::refuse(function, "signer " + signer_name + " is not an office security officer");
    return vc::Status::ok();
}

vc::Status check_share_groups_officers(vellumcrest_database& database, const char* function,
                                       const vellumcrest_share_groups& groups)
{
    if (vc::Status status = check_office_officer(database, function, groups.get_signature().signer_user_name);
        !status)
        return status;
    for (const auto& group : groups.get_share_groups()) {
        // The set signature, whose signer passed above, stands for covered groups. With two
        // covered groups and one uncovered, two signers are checked.
        if (group->is_covered())
            continue;
        if (vc::Status status =
                check_office_officer(database, function, group->get_signature().signer_user_name);
            !status)
            return status;
    }
    return vc::Status::ok();
}

} // namespace vc::database
