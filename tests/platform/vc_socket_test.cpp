/*
 * Exercises the event, timer, IPv4 and TCP wrappers against the real kernel, over loopback only.
 * Waiting is done with poll on the descriptors the wrappers expose, which is also how their
 * readiness is meant to be seen from outside. Each poll has a time limit, so a descriptor that
 * never becomes ready fails the test instead of hanging it.
 */
#include "platform/vc_event_fd.h"
#include "platform/vc_socket.h"

#include <gtest/gtest.h>

#include <poll.h>

namespace {

using namespace vc::platform;

TEST(ManualResetEvent, StaysSetUntilReset)
{
    ManualResetEvent event;
    ASSERT_TRUE(event.valid());
    EXPECT_FALSE(event.is_set());
    event.set();
    // Setting twice must not need two resets: the single reset below has to clear both.
    event.set();
    EXPECT_TRUE(event.is_set());
    EXPECT_TRUE(event.is_set()) << "looking does not reset it";
    event.reset();
    EXPECT_FALSE(event.is_set());
}

TEST(OneShotTimer, ZeroOrNegativeDelayExpiresAtOnceAndRearmingReplacesTheDueTime)
{
    for (const auto delay : {std::chrono::nanoseconds(0), std::chrono::nanoseconds(-1000)}) {
        OneShotTimer timer;
        ASSERT_TRUE(timer.valid());
        timer.arm(delay);
        pollfd entry{timer.fd(), POLLIN, 0};
        ASSERT_EQ(::poll(&entry, 1, 1000), 1);
        EXPECT_TRUE(timer.has_expired());
        // The expiry above was polled but never consumed, so a stale one would still show here.
        timer.arm(std::chrono::hours(1));
        EXPECT_FALSE(timer.has_expired()) << "re-arming clears an expiry not yet served";
        timer.disarm();
        EXPECT_FALSE(timer.has_expired());
    }
}

TEST(Ipv4, ParsesDottedQuadsOnlyAndResolvesLocalhost)
{
    std::uint32_t address = 0;
    EXPECT_TRUE(parse_dotted_ipv4("10.1.2.3", address));
    // The first part lands in the top byte: 10, 1, 2, 3 gives 0x0A, 0x01, 0x02, 0x03.
    EXPECT_EQ(address, 0x0A010203u);
    EXPECT_FALSE(parse_dotted_ipv4("10.1.2", address));
    EXPECT_FALSE(parse_dotted_ipv4("office.example", address));
    EXPECT_EQ(resolve_ipv4("localhost", address), 0);
    // Only the top byte is checked, as localhost may map to any address in the 127 block.
    EXPECT_EQ(address >> 24, 127u);
    EXPECT_NE(resolve_ipv4("no-such-host.invalid", address), 0);
}

TEST(TcpSocket, LoopbackConnectSendReceiveAndPeerClose)
{
    TcpListener listener;
    ASSERT_TRUE(listener.valid());
    int error = -1;
    TcpSocket socket = TcpSocket::create(error);
    ASSERT_TRUE(socket.valid());
    ASSERT_EQ(socket.start_connect({0x7F000001u, listener.port()}), 0);
    TcpSocket peer = listener.accept();
    ASSERT_TRUE(peer.valid());
    pollfd entry{socket.fd(), POLLOUT, 0};
    ASSERT_EQ(::poll(&entry, 1, 5000), 1);
    // Being writable only says that the attempt has ended. connect_result tells whether it
    // succeeded.
    EXPECT_EQ(socket.connect_result(), 0);

    std::uint8_t byte = 0;
    // Nothing has been sent yet. An open but idle connection must be told apart from the closed
    // one at the end.
    EXPECT_EQ(socket.receive(&byte, 1).kind, IoResult::Kind::would_block);
    const auto sent = socket.send("hello", 5);
    EXPECT_EQ(sent.kind, IoResult::Kind::transferred);
    EXPECT_EQ(sent.count, 5u);
    char text[5] = {};
    EXPECT_EQ(peer.receive(text, 5).count, 5u);
    EXPECT_EQ(std::string(text, 5), "hello");

    peer.close();
    entry = {socket.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, 5000), 1);
    EXPECT_EQ(socket.receive(&byte, 1).kind, IoResult::Kind::closed);
}

TEST(TcpSocket, ConnectToAClosedPortFails)
{
    // The listener's scope ends before the connect, which leaves a port number that was just valid
    // but has no one listening.
    std::uint16_t port = 0;
    {
        TcpListener listener;
        port = listener.port();
    }
    int error = -1;
    TcpSocket socket = TcpSocket::create(error);
    const int started = socket.start_connect({0x7F000001u, port});
    // The refusal may arrive at once or only after the attempt is under way, so both paths are
    // accepted.
    if (started == 0) {
        pollfd entry{socket.fd(), POLLOUT, 0};
        ASSERT_EQ(::poll(&entry, 1, 5000), 1);
        EXPECT_NE(socket.connect_result(), 0);
    } else {
        EXPECT_EQ(started, ECONNREFUSED);
    }
}

} // namespace
