/*
 * Classifies IPv4 addresses by their two leading bytes and reports whether any of them lies
 * outside the ranges a profile accepts.
 */
#include "ui/shell/connect/intranet.h"

#include "ui/shell/platform/local_addresses.h"

namespace vc::shell {

bool IsIntranetAddress(std::uint32_t address, const connection_parameters& profile)
{
    const unsigned first = address >> 24;
    const unsigned second = (address >> 16) & 0xFF;
    if (first == 127)
        return true;
    if (first == 10)
        return profile.use_intranet_10;
    if (first == 172 && second >= 16 && second <= 31)
        return profile.use_intranet_172_16;
    if (first == 192 && second == 168)
        return profile.use_intranet_192_168;
    if (first == 169 && second == 254)
        return profile.use_intranet_169_254;
    return false;
}

// One outside address outweighs any number of inside ones.
bool HasAddressOutsideIntranet(const connection_parameters& profile,
                               const std::vector<std::uint32_t>& addresses)
{
    for (const std::uint32_t address : addresses) {
        if (!IsIntranetAddress(address, profile))
            return true;
    }
    return false;
}

bool HasAddressOutsideIntranet(const connection_parameters& profile)
{
    return HasAddressOutsideIntranet(profile, LocalIpv4Addresses());
}

} // namespace vc::shell
