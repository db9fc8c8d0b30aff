/*
 * Tests a candidate against the conditions for a coordinator one after another and names the first
 * that fails, or none when all of them hold. A second function turns that result into words.
 */
#include "engine/objects/users/vellumcrest_recovery_coordinator_rule.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"

namespace vc::users {

recovery_coordinator_fault check_account_recovery_coordinator(const vellumcrest_user& candidate,
                                                              const vellumcrest_user& target,
                                                              const std::string& agent_name,
                                                              std::int32_t key_expiry_months)
{
    const std::string& name = candidate.get_username();
    // The order decides which fault is reported: a target who is also disabled comes back as
    // is_target, and so does a target whose name equals the agent's. The two name tests also have
    // to be explicit, because an officer counts as officer for himself.
    if (name == target.get_username())
        return recovery_coordinator_fault::is_target;
    if (name == agent_name)
        return recovery_coordinator_fault::is_agent;
    if (!candidate.is_security_officer_for(target))
        return recovery_coordinator_fault::not_officer_for_target;
    if (!candidate.is_enabled())
        return recovery_coordinator_fault::disabled;
    if (!candidate.has_valid_key(key_expiry_months))
        return recovery_coordinator_fault::no_valid_key;
    return recovery_coordinator_fault::none;
}

std::string_view describe(recovery_coordinator_fault fault)
{
    // Without a default case, a compiler can warn when a new fault lacks its text. A value outside
    // the enumeration falls through to the fatal error.
    switch (fault) {
    case recovery_coordinator_fault::none:
        return "a valid coordinator";
    case recovery_coordinator_fault::is_target:
        return "the user whose split it is";
    case recovery_coordinator_fault::is_agent:
        return "the agent itself";
    case recovery_coordinator_fault::not_officer_for_target:
        return "not a security officer for the user";
    case recovery_coordinator_fault::disabled:
        return "disabled";
    case recovery_coordinator_fault::no_valid_key:
        return "no valid key";
    }
    VC_FATAL("vc::users::describe");
}

} // namespace vc::users
