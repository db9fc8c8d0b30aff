#pragma once
// The server's sockets: a non-blocking IPv4 listener on a given address and
// the non-blocking connections it accepts. Errors are errno values; sends
// never raise SIGPIPE.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "platform/vc_socket.h"
#include "platform/vc_unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vc::office {

class office_listener
{
public:
    // Listens on address:port (port 0 takes a free one); refused with the
    // reason when the address does not parse or the port cannot be had.
    static vc::Status open(const std::string& address, std::uint16_t port, office_listener& out);

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    std::uint16_t port() const { return port_; }

    // A waiting connection (non-blocking) and the peer as "a.b.c.d:port";
    // an invalid descriptor and the errno (EAGAIN when none is waiting)
    // otherwise.
    vc::platform::UniqueFd accept(std::string& peer, int& error);

private:
    vc::platform::UniqueFd fd_;
    std::uint16_t port_ = 0;
};

// One send or receive on a non-blocking connection.
vc::platform::IoResult send_some(int fd, const std::uint8_t* bytes, std::size_t size);
vc::platform::IoResult receive_some(int fd, std::uint8_t* bytes, std::size_t size);

} // namespace vc::office
