#pragma once
// The first bytes sent to a proxy, asking it to connect through to the office
// server. Both requests may carry credentials (the HTTP one its Basic
// authorisation), so they are built in secure buffers that are zeroed when
// they go.
//
// SOCKS4 CONNECT, 9 bytes: 04 01, port (2 bytes, network order), IPv4 address
// (4 bytes, network order), 00 (empty user id).
//
// HTTP CONNECT, without a terminating zero:
//   "CONNECT host:port HTTP/1.1\r\nHost: host:port\r\n"
//   with a user name: "Authorization: Basic B\r\nProxy-Authorization: Basic B\r\n"
//   (B = Base64 of "user:password"; both lines, since proxies may rely on either)
//   "\r\n"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

#include <cstdint>
#include <string>

namespace vc::transport {

// Proxy types as the options carry them.
enum proxy_type : std::int32_t {
    proxy_none = 0,
    proxy_socks4 = 1,
    proxy_http_connect = 2,
};

// `address` in host byte order.
void build_socks4_request(std::uint32_t address, std::uint16_t port, ClearBuffer& out);

// A host name that could end the request line (or start a header of its own)
// is no host: empty, or holding a space, a control character or DEL.
bool is_acceptable_proxy_target_host(const std::string& host);

// No authorisation lines when the user name is empty, whatever the password.
// False, with `out` empty, when the host is not acceptable: a hand-edited
// setting must not add lines to the request.
[[nodiscard]] bool build_http_connect_request(const std::string& host, std::int32_t port,
                                              const std::string& user_name, const ClearBuffer& password,
                                              ClearBuffer& out);

} // namespace vc::transport
