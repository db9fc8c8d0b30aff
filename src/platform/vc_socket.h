#pragma once
// TCP sockets for the transport (IPv4) and the mail client (IPv4 and IPv6):
// non-blocking, owned (closed with the object), with results that keep
// "would block" apart from errors. Errors are errno values; 0 means none.
#include "platform/vc_unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace vc::platform {

// An IPv4 address in host byte order and a port.
struct Ipv4Endpoint
{
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

// Dotted-quad text ("127.0.0.1") to an address; false for anything else.
bool parse_dotted_ipv4(const std::string& text, std::uint32_t& address);
// Dotted-quad text, else the first IPv4 address the name resolves to. Returns
// 0 or the look-up's own error code (an EAI_* value, not an errno): say what
// it means with lookup_error_text.
int resolve_ipv4(const std::string& host, std::uint32_t& address);
// The text of a look-up error code of resolve_ipv4 ("Name or service not
// known").
std::string lookup_error_text(int code);

// An IPv4 or IPv6 address with its port, as the socket calls take it.
struct StreamEndpoint
{
    // Not an aggregate, so that "{address, port}" stays an Ipv4Endpoint.
    StreamEndpoint() = default;

    sockaddr_storage address{};
    socklen_t length = 0;
    int family() const { return address.ss_family; }
};
// Every address a name or a numeric IPv4 or IPv6 text has for TCP, in the
// resolver's order (which puts the preferred first). 0 or an error code
// (EAI_* values are mapped to a positive code).
int resolve_stream_endpoints(const std::string& host, std::uint16_t port,
                             std::vector<StreamEndpoint>& endpoints);

// What a send or receive did: bytes moved, nothing possible now, the peer's
// orderly close (receive only) or an error.
struct IoResult
{
    enum class Kind { transferred, would_block, closed, failed };
    Kind kind = Kind::failed;
    std::size_t count = 0;
    int error = 0;
};

class TcpSocket
{
public:
    TcpSocket() = default;
    // A new non-blocking IPv4 stream socket; invalid with the error on failure.
    static TcpSocket create(int& error);
    // The same for the family (AF_INET or AF_INET6) of an endpoint.
    static TcpSocket create(int family, int& error);

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    void close() { fd_.reset(); }

    // Starts a connect: 0 when under way or done (wait for writability, then
    // ask connect_result), else the error.
    int start_connect(const Ipv4Endpoint& endpoint);
    int start_connect(const StreamEndpoint& endpoint);
    // The outcome of a connect once the socket is writable: 0 or the error.
    int connect_result() const;

    IoResult send(const void* bytes, std::size_t length);
    IoResult receive(void* bytes, std::size_t length);
    // Blocking mode on or off (the tests' and benchmarks' peers block).
    void set_blocking(bool blocking);

private:
    friend class TcpListener;
    explicit TcpSocket(int fd) : fd_(fd) {}
    UniqueFd fd_;
};

// A listening socket on 127.0.0.1 for peers in tests, fuzzing and benchmarks.
class TcpListener
{
public:
    // Port 0 takes a free port; invalid on failure.
    explicit TcpListener(std::uint16_t port = 0);
    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    std::uint16_t port() const { return port_; }
    // Waits for one connection; the result is blocking. Invalid on failure.
    TcpSocket accept();

private:
    UniqueFd fd_;
    std::uint16_t port_ = 0;
};

} // namespace vc::platform
