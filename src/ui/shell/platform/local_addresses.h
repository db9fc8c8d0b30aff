#pragma once
// The IPv4 addresses of this machine's network interfaces that are up, in
// host byte order, in the order the system lists them. Empty when the system
// cannot tell.
//
// The interfaces are asked rather than the host name resolved: on Debian the
// host name resolves to 127.0.1.1 from /etc/hosts, which says nothing about
// the networks the machine is on.
#include <cstdint>
#include <vector>

namespace vc::shell {

std::vector<std::uint32_t> LocalIpv4Addresses();

} // namespace vc::shell
