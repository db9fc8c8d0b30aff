/*
 * Plays the server end of a connection over a blocking socket. Outgoing messages and probes are
 * queued in the codec, and flush() moves the finished packets to the socket. Incoming bytes all
 * come through read_some(), which keeps to the caller's deadline; receive_message() feeds them to
 * the codec, while receive_raw() and wait_for_close() bypass it.
 */
#include "support/transport_peer.h"

#include <cerrno>
#include <poll.h>

namespace vc::test {

transport_peer::transport_peer(vc::platform::TcpSocket socket) : socket_(std::move(socket))
{
    // The session is opened before the codec that works on crypto_ is made, and the destructor
    // undoes the two in reverse.
    crypto_.initialize_session();
    codec_ = std::make_unique<transport_codec>(crypto_, transport_codec::role::server);
    codec_->reset();
    socket_.set_blocking(true);
}

transport_peer::~transport_peer()
{
    socket_.close();
    codec_.reset();
    crypto_.close_session();
}

bool transport_peer::send_raw(const std::uint8_t* bytes, std::size_t size)
{
    // One send may take only part of the bytes, so the loop moves on by the count reported.
    while (size > 0) {
        const auto result = socket_.send(bytes, size);
        if (result.kind != vc::platform::IoResult::Kind::transferred)
            return false;
        bytes += result.count;
        size -= result.count;
    }
    return true;
}

bool transport_peer::flush()
{
    ClearBuffer packet;
    while (codec_->take_packet(packet))
        if (!send_raw(packet.GetData(), packet.GetSize()))
            return false;
    return true;
}

bool transport_peer::send_message(const std::vector<std::uint8_t>& message)
{
    codec_->send(message.data(), static_cast<std::uint32_t>(message.size()));
    return flush();
}

bool transport_peer::send_probe()
{
    codec_->send_probe();
    return flush();
}

long transport_peer::read_some(std::uint8_t* bytes, std::size_t size,
                               std::chrono::steady_clock::time_point deadline)
{
    // What is left is worked out anew on each call from a fixed deadline, so a client that
    // trickles bytes cannot stretch the time-out.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{socket_.fd(), POLLIN, 0};
    // A negative time would make poll() wait without limit, so a deadline already passed is caught
    // first.
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) != 1)
        return -1;
    const auto result = socket_.receive(bytes, size);
    // A reset counts as a close, since a client that closes with unread data may cause one.
    if (result.kind == vc::platform::IoResult::Kind::closed ||
        (result.kind == vc::platform::IoResult::Kind::failed && result.error == ECONNRESET))
        return 0;
    if (result.kind != vc::platform::IoResult::Kind::transferred)
        return -1;
    return static_cast<long>(result.count);
}

bool transport_peer::receive_message(std::vector<std::uint8_t>& message, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::uint8_t bytes[16384];
    // One read can complete several messages. The extra ones stay in pending_messages_, and later
    // calls hand them out in order without touching the socket.
    while (pending_messages_.empty()) {
        const long got = read_some(bytes, sizeof bytes, deadline);
        if (got <= 0)
            return false;
        if (!codec_->feed(bytes, static_cast<std::size_t>(got), pending_messages_).is_ok())
            return false;
    }
    const ClearBuffer& first = pending_messages_.front();
    message.assign(first.GetData(), first.GetData() + first.GetSize());
    pending_messages_.erase(pending_messages_.begin());
    return true;
}

bool transport_peer::receive_raw(std::uint8_t* bytes, std::size_t size, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (size > 0) {
        // Asks for no more than is still missing, so bytes beyond the requested size stay in the
        // socket for the next read.
        const long got = read_some(bytes, size, deadline);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool transport_peer::wait_for_close(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::uint8_t bytes[4096];
    for (;;) {
        const long got = read_some(bytes, sizeof bytes, deadline);
        if (got == 0)
            return true;
        if (got < 0)
            return false;
    }
}

} // namespace vc::test
