#pragma once
// Whether this machine is outside the office's intranet, which decides
// between a profile's internet host and its intranet host.
#include "ui/shell/connect/connection_parameters.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vc::shell {

// Addresses in host byte order.
using AddressSource = std::function<std::vector<std::uint32_t>()>;

// Inside: any loopback address (127/8), or a private range the profile
// counts as intranet (10/8, 172.16/12, 192.168/16, 169.254/16).
bool IsIntranetAddress(std::uint32_t address, const connection_parameters& profile);
// True at the first address that is not inside; false when all are inside or
// there are none (the intranet host is used then).
bool HasAddressOutsideIntranet(const connection_parameters& profile,
                               const std::vector<std::uint32_t>& addresses);
// The same over this machine's interfaces that are up.
bool HasAddressOutsideIntranet(const connection_parameters& profile);

} // namespace vc::shell
