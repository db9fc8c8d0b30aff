#pragma once
// address_lookup: the name look-ups one connect needs (the host to connect
// to, and for SOCKS4 the server's address for the request), done on a thread
// of their own. A slow name server then holds neither the caller of
// client_connect nor the transport's event thread, which keeps serving its
// stop event: a disconnect ends the attempt at once and the late answer goes
// nowhere. The look-up thread shares its state with the lookup object, so
// either may end first.
#include "platform/vc_event_fd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vc::transport {

// Looks a host up: 0 and its IPv4 address (host byte order), or the look-up's
// own error code (as vc::platform::resolve_ipv4 gives it, not an errno). May
// block; it runs on the look-up thread.
using host_resolver = std::function<int(const std::string& host, std::uint32_t& address)>;

class address_lookup
{
public:
    struct answer
    {
        // The resolver's error code, and the host it could not look up.
        int error = 0;
        std::string failed_host;
        std::uint32_t connect_address = 0;
        // Only when a SOCKS4 server host was asked for.
        std::uint32_t socks4_server_address = 0;
    };

    // Starts the look-up of connect_host and, when not empty, of
    // socks4_server_host. 0, or the error that kept it from starting.
    int start(host_resolver resolver, std::string connect_host, std::string socks4_server_host);
    // Readable once the answer is in.
    int ready_fd() const;
    // The answer; call once ready_fd is readable.
    answer take() const;

private:
    struct shared_state
    {
        vc::platform::ManualResetEvent ready;
        std::mutex mutex;
        answer result;
    };
    std::shared_ptr<shared_state> state_;
};

} // namespace vc::transport
