/*
 * Plays the proxy over a loopback socket and checks what the client asks of it and how it takes
 * the answer. Each table case scripts one reply: with an empty reason the tunnel is accepted and
 * the same socket goes on to carry the server's packets, otherwise the connection has to end with
 * exactly that reason. The client speaks first, so its request is read and compared before the
 * reply goes out. A separate test covers a server host that must not get into a request.
 */
#include "engine/protocol/transport/vellumcrest_transport_client.h"
#include "recording_client.h"
#include "support/log_capture.h"
#include "support/transport_peer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace transport_client_proxy_test {

namespace {

using vc::test::client_record;
using vc::test::recording_client;
using vc::test::transport_peer;
using bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kServerPort = 4433;

bytes text_bytes(const std::string& text)
{
    return bytes(text.begin(), text.end());
}

struct ProxyCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::int32_t type;
    const char* user;
    bytes reply;
    // Sends the reply in one-byte writes, so the client has to keep a partial reply across reads.
    bool byte_by_byte;
    // Closes the proxy connection right after the reply.
    bool close_after_reply;
    // Empty: the proxy accepts and the server's stream follows at once.
    const char* reason;
};

// In a SOCKS4 reply the second byte decides: 0x5A grants, 0x5B rejects. The truncated one stops
// after 3 of its 8 bytes. For HTTP, both 1.0 and 1.1 status lines are accepted, and a refusal
// repeats the status line in the reason with each control byte turned into one question mark, so
// the ESC, BEL and ESC of the 403 case give three. The oversized reply is 9,020 bytes without a
// blank line: the client has to give up by itself, as the proxy does not close.
const ProxyCase kCases[] = {
    {"socks_accept", 1, "", {0x00, 0x5A, 0, 0, 0, 0, 0, 0}, false, false, ""},
    {"socks_accept_byte_by_byte", 1, "", {0x00, 0x5A, 0, 0, 0, 0, 0, 0}, true, false, ""},
    {"socks_reject",
     1,
     "",
     {0x00, 0x5B, 0, 0, 0, 0, 0, 0},
     false,
     false,
     "client_event_thread: proxy rejected connection"},
    {"socks_truncated",
     1,
     "",
     {0x00, 0x5A, 0},
     false,
     true,
     "client_event_thread: connection closed by peer"},
    {"http_accept", 2, "alice", text_bytes("HTTP/1.1 200 Connection established\r\n\r\n"), false, false, ""},
    {"http_1_0_accept_byte_by_byte", 2, "", text_bytes("HTTP/1.0 200 OK\r\nVia: test\r\n\r\n"), true, false,
     ""},
    {"http_407", 2, "alice", text_bytes("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n"), false, false,
     "client_event_thread: proxy rejected connection: HTTP/1.1 407 Proxy Authentication Required"},
    {"http_refusal_with_control_characters", 2, "alice",
     text_bytes("HTTP/1.1 403 \x1b]0;owned\x07\x1b[2JDenied\r\n\r\n"), false, false,
     "client_event_thread: proxy rejected connection: HTTP/1.1 403 ?]0;owned??[2JDenied"},
    {"http_oversized", 2, "", text_bytes("HTTP/1.1 200 OK\r\nX: " + std::string(9000, 'a')), false, false,
     "client_event_thread: invalid proxy response"},
    {"http_truncated", 2, "", text_bytes("HTTP/1.1 200 OK\r\n"), false, true,
     "client_event_thread: connection closed by peer"},
};

bytes expected_request(const ProxyCase& c)
{
    // SOCKS4 connect: version 4, command 1, the port with its high byte first (4433 is 0x1151, so
    // 0x11, 0x51), the address of localhost, and a zero that ends the empty user id.
    if (c.type == 1)
        return {0x04, 0x01, kServerPort >> 8, kServerPort & 0xFF, 127, 0, 0, 1, 0x00};
    std::string text = "CONNECT localhost:4433 HTTP/1.1\r\nHost: localhost:4433\r\n";
    // The password is set in every case, but without a user name no credentials are expected in
    // the request.
    if (std::string(c.user) == "alice") // "alice:s3cret"
        text += "Authorization: Basic YWxpY2U6czNjcmV0\r\nProxy-Authorization: Basic YWxpY2U6czNjcmV0\r\n";
    return text_bytes(text + "\r\n");
}

// Reads the request as the proxy: 9 bytes, or up to the blank line.
bytes read_request(transport_peer& proxy, std::int32_t type)
{
    bytes request;
    std::uint8_t byte = 0;
    // The size check comes first because end() - 4 is only valid once four bytes are there.
    while (type == 1 ? request.size() < 9
                     : request.size() < 4 || std::string(request.end() - 4, request.end()) != "\r\n\r\n") {
        // Gives back what has arrived so far, so a request cut short or without an end fails the
        // caller's comparison.
        if (!proxy.receive_raw(&byte, 1) || request.size() > 4096)
            return request;
        request.push_back(byte);
    }
    return request;
}

class FakeProxy : public ::testing::TestWithParam<ProxyCase>
{
};

TEST_P(FakeProxy, ConnectsThroughOrEndsWithItsReason)
{
    const ProxyCase& c = GetParam();
    vc::test::LogCapture log;
    vc::platform::TcpListener listener;
    recording_client client;
    // The server is named: SOCKS4 gets its address resolved here, HTTP the name.
    client.set_options(c.type, "127.0.0.1", listener.port(), c.user, "s3cret", "localhost", kServerPort, 600);
    ASSERT_TRUE(client.client_connect());
    transport_peer proxy(listener.accept());
    EXPECT_EQ(read_request(proxy, c.type), expected_request(c));

    // The server's first packet follows the reply in the same write: the
    // client must not take any of it as part of the reply.
    const bytes message = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    bytes stream = c.reply;
    ClearBuffer packet;
    const bool accepted = std::string(c.reason).empty();
    if (accepted) {
        // The codec is used only to frame the message; the packet's bytes are taken out and sent
        // by hand, joined to the reply.
        proxy.codec().send(message.data(), static_cast<std::uint32_t>(message.size()));
        ASSERT_TRUE(proxy.codec().take_packet(packet));
        stream.insert(stream.end(), packet.GetData(), packet.GetData() + packet.GetSize());
    }
    if (c.byte_by_byte) {
        for (std::size_t i = 0; i < c.reply.size(); ++i) {
            ASSERT_TRUE(proxy.send_raw(&stream[i], 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Only the reply goes in single bytes; the server's packet follows in one write.
        ASSERT_TRUE(proxy.send_raw(stream.data() + c.reply.size(), stream.size() - c.reply.size()));
    } else {
        // The result is not checked: a client that refuses the reply may close while the rest is
        // still being written.
        proxy.send_raw(stream);
    }
    if (c.close_after_reply)
        proxy.close();

    if (!accepted) {
        ASSERT_TRUE(client.wait_for_disconnect());
        client.wait_for_event_thread();
        EXPECT_EQ(client.get_close_reason(), c.reason);
        EXPECT_TRUE(log.contains(c.reason));
        const client_record record = client.snapshot();
        EXPECT_EQ(record.disconnects, 1);
        // A refusal or a bad reply from the proxy counts as an end from the remote side.
        EXPECT_TRUE(record.remote);
        EXPECT_TRUE(record.messages.empty());
        return;
    }
    ASSERT_TRUE(client.wait_for_messages(1));
    EXPECT_EQ(client.snapshot().messages[0], message);
    // The reply counts in no total.
    EXPECT_TRUE(
        client.wait_until([&](const client_record& r) { return r.total_received == packet.GetSize(); }));
    // The way back is checked as well: after the reply the socket has to carry ordinary packets in
    // both directions.
    client.send(message.data(), static_cast<std::uint32_t>(message.size()));
    bytes received;
    ASSERT_TRUE(proxy.receive_message(received));
    EXPECT_EQ(received, message);
    client.disconnect();
    ASSERT_TRUE(client.wait_for_disconnect());
}

INSTANTIATE_TEST_SUITE_P(Cases, FakeProxy, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpProxyRequest, AServerHostWithALineBreakNeverReachesTheProxy)
{
    vc::test::LogCapture log;
    vc::platform::TcpListener listener;
    recording_client client;
    // Pasted unchecked into the CONNECT text, this host would add a header line of its own.
    client.set_options(2, "127.0.0.1", listener.port(), "", "", "office.example\r\nX-Injected: yes",
                       kServerPort, 600);
    ASSERT_TRUE(client.client_connect());
    transport_peer proxy(listener.accept());
    ASSERT_TRUE(client.wait_for_disconnect());
    client.wait_for_event_thread();
    const std::string reason =
        "client_event_thread: the server host cannot go into a proxy request (a space or control character)";
    EXPECT_EQ(client.get_close_reason(), reason);
    EXPECT_TRUE(log.contains(reason));
    std::uint8_t byte = 0;
    // The TCP connection to the proxy is made all the same, so the proof is that it ends without a
    // single byte.
    EXPECT_FALSE(proxy.receive_raw(&byte, 1)) << "the proxy was sent a request";
}

} // namespace

} // namespace transport_client_proxy_test
