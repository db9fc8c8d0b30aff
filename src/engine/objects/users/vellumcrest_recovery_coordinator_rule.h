#pragma once
// Who may receive an agent's split of a user's account-recovery data: an
// enabled security officer for the user (of the user's section or above)
// whose newest key set is valid, and never the user himself nor the agent.
// The agent's wizard offers only these, and the engine checks the chosen
// names again against the users it holds at the moment of disclosure, so a
// stale list or a modified caller cannot hand a split to anyone else.
#include <cstdint>
#include <string>
#include <string_view>

class vellumcrest_user;

namespace vc::users {

enum class recovery_coordinator_fault {
    none,
    is_target,
    is_agent,
    not_officer_for_target,
    disabled,
    no_valid_key,
};

recovery_coordinator_fault check_account_recovery_coordinator(const vellumcrest_user& candidate,
                                                              const vellumcrest_user& target,
                                                              const std::string& agent_name,
                                                              std::int32_t key_expiry_months);

inline bool may_coordinate_account_recovery(const vellumcrest_user& candidate, const vellumcrest_user& target,
                                            const std::string& agent_name, std::int32_t key_expiry_months)
{
    return check_account_recovery_coordinator(candidate, target, agent_name, key_expiry_months) ==
           recovery_coordinator_fault::none;
}

// For the log line of a refusal.
std::string_view describe(recovery_coordinator_fault fault);

} // namespace vc::users
