/*
 * Turns host names and endpoints into socket addresses and drives TCP connections over them. A
 * caller resolves a host, creates a socket of the endpoint's family, starts the connect, waits for
 * writability and asks for the result before moving data. Send and receive retry interrupted calls
 * and sort the outcome into an IoResult, so callers need not look at errno. The listener binds to
 * loopback and hands out accepted sockets, which block, unlike created ones.
 */
#include "platform/vc_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vc::platform {

namespace {

sockaddr_in to_sockaddr(const Ipv4Endpoint& endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    address.sin_addr.s_addr = htonl(endpoint.address);
    return address;
}

bool is_would_block(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

int start_connect_to(int fd, const sockaddr* address, socklen_t length)
{
    if (::connect(fd, address, length) == 0)
        return 0;
    // A non-blocking connect normally reports EINPROGRESS and goes on in the kernel, so it counts
    // as started; connect_result later tells how it ended.
    return errno == EINPROGRESS ? 0 : errno;
}

} // namespace

bool parse_dotted_ipv4(const std::string& text, std::uint32_t& address)
{
    in_addr parsed{};
    if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    return true;
}

int resolve_ipv4(const std::string& host, std::uint32_t& address)
{
    if (parse_dotted_ipv4(host, address))
        return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &results);
    if (status != 0)
        return status;
    if (results == nullptr)
        return EAI_NONAME;
    // The AF_INET hint makes the cast to sockaddr_in valid. The address is copied out before the
    // list that holds it is freed.
    address = ntohl(reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(results);
    return 0;
}

std::string lookup_error_text(int code)
{
    return ::gai_strerror(code);
}

int resolve_stream_endpoints(const std::string& host, std::uint16_t port,
                             std::vector<StreamEndpoint>& endpoints)
{
    endpoints.clear();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* results = nullptr;
    const std::string service = std::to_string(port);
    const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &results);
    // glibc's EAI_* codes are negative, so -2 is returned as 2. These are not errno values, though
    // they may share a number with one.
    if (status != 0)
        return status < 0 ? -status : status;
    for (const addrinfo* result = results; result != nullptr; result = result->ai_next) {
        // The length check keeps the copy below inside sockaddr_storage; entries of other families
        // are skipped.
        if ((result->ai_family != AF_INET && result->ai_family != AF_INET6) ||
            result->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        StreamEndpoint endpoint;
        std::memcpy(&endpoint.address, result->ai_addr, result->ai_addrlen);
        endpoint.length = result->ai_addrlen;
        endpoints.push_back(endpoint);
    }
    ::freeaddrinfo(results);
    // A look-up that succeeds but yields no usable entry is still an error, so 0 guarantees at
    // least one endpoint.
    return endpoints.empty() ? EHOSTUNREACH : 0;
}

TcpSocket TcpSocket::create(int& error)
{
    return create(AF_INET, error);
}

TcpSocket TcpSocket::create(int family, int& error)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    // Saved before setsockopt, which may change errno.
    error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return TcpSocket(fd);
}

int TcpSocket::start_connect(const Ipv4Endpoint& endpoint)
{
    const sockaddr_in address = to_sockaddr(endpoint);
    return start_connect_to(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

int TcpSocket::start_connect(const StreamEndpoint& endpoint)
{
    return start_connect_to(fd_.get(), reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.length);
}

int TcpSocket::connect_result() const
{
    int error = 0;
    socklen_t length = sizeof error;
    // Reading SO_ERROR also clears it, so a second call would report 0 after a failed connect.
    if (::getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

IoResult TcpSocket::send(const void* bytes, std::size_t length)
{
    ssize_t sent = 0;
    do {
        // With MSG_NOSIGNAL a connection closed by the peer gives EPIPE instead of a SIGPIPE that
        // could end the process. The count may be short: if 400 of 1000 bytes are taken, the
        // caller sends the other 600.
        sent = ::send(fd_.get(), bytes, length, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent >= 0)
        return {IoResult::Kind::transferred, static_cast<std::size_t>(sent), 0};
    if (is_would_block(errno))
        return {IoResult::Kind::would_block, 0, 0};
    return {IoResult::Kind::failed, 0, errno};
}

IoResult TcpSocket::receive(void* bytes, std::size_t length)
{
    ssize_t received = 0;
    do {
        received = ::recv(fd_.get(), bytes, length, 0);
    } while (received < 0 && errno == EINTR);
    if (received > 0)
        return {IoResult::Kind::transferred, static_cast<std::size_t>(received), 0};
    // Zero bytes mean the peer's orderly close, except when none were asked for.
    if (received == 0)
        return {length == 0 ? IoResult::Kind::transferred : IoResult::Kind::closed, 0, 0};
    if (is_would_block(errno))
        return {IoResult::Kind::would_block, 0, 0};
    return {IoResult::Kind::failed, 0, errno};
}

void TcpSocket::set_blocking(bool blocking)
{
    const int flags = ::fcntl(fd_.get(), F_GETFL, 0);
    ::fcntl(fd_.get(), F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

TcpListener::TcpListener(std::uint16_t port)
{
    // Held locally until every step has succeeded, so an early return closes it and leaves the
    // listener invalid.
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!fd.valid())
        return;
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = to_sockaddr({INADDR_LOOPBACK, port});
    socklen_t length = sizeof address;
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.get(), 8) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    // Read back through getsockname, because with port 0 the kernel picks the number during bind.
    port_ = ntohs(address.sin_port);
    fd_ = std::move(fd);
}

TcpSocket TcpListener::accept()
{
    int fd = -1;
    do {
        fd = ::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return TcpSocket(fd);
}

} // namespace vc::platform
