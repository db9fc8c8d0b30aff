/*
 * Works out the idle period that applies from the user's own setting and the office maximum.
 */
#include "ui/shell/lockout/lockout_period.h"

#include "ui/components/session_ports/office_options.h"
#include "ui/components/session_ports/user_options.h"

namespace vc::shell {

std::optional<std::uint32_t> IdleLockoutMinutes(const COptions& options, const COfficeOptions& policy)
{
    const std::int32_t policy_maximum = policy.InactivityTimeoutMaximum;
    if (!options.Items().idle_lockout && policy_maximum <= 0)
        return std::nullopt;
    const std::uint32_t user_minutes = options.Items().idle_minutes;
    // With a maximum of 15, 30 user minutes give 15 and 10 give 10. Testing for above 0 first
    // keeps a negative maximum from becoming a huge unsigned number.
    if (policy_maximum > 0 && user_minutes >= static_cast<std::uint32_t>(policy_maximum))
        return static_cast<std::uint32_t>(policy_maximum);
    return user_minutes;
}

} // namespace vc::shell
