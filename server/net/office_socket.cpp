/*
 * Opens a non-blocking IPv4 listening socket, accepts connections from it and moves bytes over
 * them without waiting. Setup failures come back as a refused status carrying the system's error
 * text, while accept hands its caller the raw errno. The two transfer functions sort each system
 * call's outcome into the same result type, so a poll loop can tell progress, a wait, a closed
 * peer and an error apart.
 */
#include "server/net/office_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vc::office {

namespace {

constexpr const char* kOpen = "office_listener::open";

std::string errno_text(const char* what, int error)
{
    return std::string(what) + " failed - " + std::strerror(error);
}

} // namespace

vc::Status office_listener::open(const std::string& address, std::uint16_t port, office_listener& out)
{
    std::uint32_t host_address = 0;
    if (!vc::platform::parse_dotted_ipv4(address, host_address))
        return vc::refuse(kOpen, "not an IPv4 address: " + address);
    vc::platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return vc::refuse(kOpen, errno_text("socket", errno));
    // Lets a restarted server bind its port again while old connections still linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(port);
    endpoint.sin_addr.s_addr = htonl(host_address);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) != 0)
        return vc::refuse(kOpen,
                          errno_text("bind", errno) + " (" + address + ":" + std::to_string(port) + ")");
    // As long a queue as the system allows: a burst of connections waits
    // there for the loop, which accepts cheaply, instead of being refused.
    if (::listen(fd.get(), SOMAXCONN) != 0)
        return vc::refuse(kOpen, errno_text("listen", errno));
    // With port 0 the kernel picks a free port at bind, so the real one must be read back.
    socklen_t length = sizeof endpoint;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&endpoint), &length) != 0)
        return vc::refuse(kOpen, errno_text("getsockname", errno));
    // Reached only when every step succeeded, so a refusal leaves out unchanged.
    out.fd_ = std::move(fd);
    out.port_ = ntohs(endpoint.sin_port);
    return vc::Status::ok();
}

vc::platform::UniqueFd office_listener::accept(std::string& peer, int& error)
{
    sockaddr_in endpoint{};
    socklen_t length = sizeof endpoint;
    vc::platform::UniqueFd fd(
        ::accept4(fd_.get(), reinterpret_cast<sockaddr*>(&endpoint), &length, SOCK_NONBLOCK | SOCK_CLOEXEC));
    // Saved at once, before a later call can overwrite errno; on failure peer keeps its old text.
    error = fd.valid() ? 0 : errno;
    if (!fd.valid())
        return fd;
    // Sends small messages at once instead of letting Nagle's algorithm hold them back.
    const int on = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &endpoint.sin_addr, text, sizeof text);
    peer = std::string(text) + ":" + std::to_string(ntohs(endpoint.sin_port));
    return fd;
}

vc::platform::IoResult send_some(int fd, const std::uint8_t* bytes, std::size_t size)
{
    vc::platform::IoResult result;
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // by default ends the process. The count may be less than size, and the caller must keep the
    // rest.
    const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent >= 0) {
        result.kind = vc::platform::IoResult::Kind::transferred;
        result.count = static_cast<std::size_t>(sent);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        // An interrupted call counts as would_block too, leaving the retry to the caller.
        result.kind = vc::platform::IoResult::Kind::would_block;
    } else {
        result.error = errno;
    }
    return result;
}

// Size must be above 0: recv into an empty buffer also returns 0, which is reported here as
// closed.
vc::platform::IoResult receive_some(int fd, std::uint8_t* bytes, std::size_t size)
{
    vc::platform::IoResult result;
    const ssize_t got = ::recv(fd, bytes, size, 0);
    if (got > 0) {
        result.kind = vc::platform::IoResult::Kind::transferred;
        result.count = static_cast<std::size_t>(got);
    } else if (got == 0) {
        result.kind = vc::platform::IoResult::Kind::closed;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        result.kind = vc::platform::IoResult::Kind::would_block;
    } else {
        result.error = errno;
    }
    return result;
}

} // namespace vc::office
