/*
 * Drives the transport client against a loopback peer and checks its connection from connect to
 * close: messages, probes, keep-alive, idle event, key switch and failed connects. Connection sets
 * up a client and its peer, and expect_one_disconnect() checks that the end was reported once and
 * from the right side. Helpers build packets from the inside out, message into chunk into package,
 * so that a test can spoil one layer and leave the others valid. Tests with encryption first
 * exchange a greeting in the clear, because the key can only change while no message is in flight.
 */
#include "engine/protocol/transport/vellumcrest_transport_client.h"
#include "engine/protocol/transport/vellumcrest_unencrypted_package.h"
#include "recording_client.h"
#include "support/derived_key.h"
#include "support/log_capture.h"
#include "support/transport_peer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vc::test::client_record;
using vc::test::recording_client;
using vc::test::transport_peer;
using bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kLongKeepAlive = 600;

// Byte i is seed + 7 * i, cut to 8 bits: seed 1 gives 1, 8, 15, and byte 37 is 260 - 256 = 4.
// Different seeds keep the messages of a test apart, and a lost or moved byte shows in a
// comparison.
bytes pattern(std::size_t size, std::uint8_t seed)
{
    bytes result(size);
    for (std::size_t i = 0; i < size; ++i)
        result[i] = static_cast<std::uint8_t>(seed + i * 7);
    return result;
}

// Low byte first whatever the host's own order: 8193 (0x2001) becomes 01 20 00 00.
void put_le32(bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A chunk: header (id, last-chunk bit) and payload.
bytes chunk(std::uint32_t id, bool last, const bytes& payload)
{
    // The top bit of the header marks the last chunk, so id 7 with `last` is 0x80000007, on the
    // wire 07 00 00 80. Ids have to stay below that bit.
    bytes result;
    put_le32(result, id | (last ? 0x80000000u : 0));
    result.insert(result.end(), payload.begin(), payload.end());
    return result;
}

bytes unencrypted_packet(const bytes& chunk_bytes)
{
    ClearBuffer package;
    make_unencrypted_package(chunk_bytes.data(), static_cast<std::uint32_t>(chunk_bytes.size()), package);
    return bytes(package.GetData(), package.GetData() + package.GetSize());
}

// A whole message in one chunk whose length field says `declared`.
bytes single_chunk_message(std::uint32_t declared, const bytes& message)
{
    // The length field stands only in the first chunk's payload, ahead of the message. It is taken
    // from the caller, not from the message, so that a test can make the two disagree.
    bytes payload;
    put_le32(payload, declared);
    payload.insert(payload.end(), message.begin(), message.end());
    return unencrypted_packet(chunk(7, true, payload));
}

// One client and the loopback peer it connected to.
struct Connection
{
    // Members are destroyed in reverse order: the peer goes first, then the client, whose
    // destructor closes it, and the listener last.
    vc::platform::TcpListener listener;
    std::unique_ptr<recording_client> client = std::make_unique<recording_client>();
    std::unique_ptr<transport_peer> peer;

    explicit Connection(std::int32_t keep_alive = kLongKeepAlive, bool wait_for_connect = true)
    {
        client->set_options(0, "", 0, "", "", "127.0.0.1", listener.port(), keep_alive);
        // A constructor cannot use ASSERT, so a failed connect leaves `peer` null; each test has
        // to check c.peer before it uses it.
        if (!client->client_connect())
            return;
        peer = std::make_unique<transport_peer>(listener.accept());
        if (wait_for_connect)
            client->wait_until([](const client_record& r) { return r.connects > 0; });
    }

    // Waits for the end of the connection and checks the hooks' count.
    void expect_one_disconnect(bool remote)
    {
        ASSERT_TRUE(client->wait_for_disconnect());
        // Waits for the thread to finish before counting, so that a second disconnect hook could
        // not slip in after the snapshot.
        client->wait_for_event_thread();
        const client_record record = client->snapshot();
        EXPECT_EQ(record.disconnects, 1);
        EXPECT_EQ(record.remote, remote);
        EXPECT_TRUE(client->is_closed());
    }
};

TEST(TransportClient, MessagesBothWaysThenLocalDisconnect)
{
    Connection c;
    ASSERT_TRUE(c.peer);
    const bytes to_client = pattern(10000, 1);
    const bytes to_peer = pattern(5000, 2);
    ASSERT_TRUE(c.peer->send_message(to_client));
    ASSERT_TRUE(c.client->wait_for_messages(1));
    EXPECT_EQ(c.client->snapshot().messages[0], to_client);

    c.client->send(to_peer.data(), static_cast<std::uint32_t>(to_peer.size()));
    bytes received;
    ASSERT_TRUE(c.peer->receive_message(received));
    EXPECT_EQ(received, to_peer);

    // Three packets each way: totals count whole packets, framing included.
    ASSERT_TRUE(c.client->wait_until([](const client_record& r) { return r.total_sent > 5000; }));
    const client_record record = c.client->snapshot();
    EXPECT_GT(record.total_received, to_client.size());
    // Allows less than 64 bytes for all the framing: package and chunk headers and the length
    // field.
    EXPECT_LT(record.total_received, to_client.size() + 64);

    c.client->disconnect();
    c.expect_one_disconnect(false);
    EXPECT_TRUE(c.peer->wait_for_close());
}

TEST(TransportClient, ProbeIsAnsweredWithFourZeroBytes)
{
    Connection c;
    ASSERT_TRUE(c.peer);
    ASSERT_TRUE(c.peer->send_probe());
    // Starts as ones, so the zeros compared below must have come from the client.
    std::uint8_t answer[4] = {1, 1, 1, 1};
    ASSERT_TRUE(c.peer->receive_raw(answer, 4));
    EXPECT_EQ(bytes(answer, answer + 4), bytes(4, 0));
    // The stream goes on as before.
    ASSERT_TRUE(c.peer->send_message(pattern(10, 3)));
    ASSERT_TRUE(c.client->wait_for_messages(1));
}

class KeepAliveAtOrBelowZero : public ::testing::TestWithParam<std::int32_t>
{
};

TEST_P(KeepAliveAtOrBelowZero, EndsTheConnectionAtOnce)
{
    vc::test::LogCapture log;
    Connection c(GetParam());
    ASSERT_TRUE(c.peer);
    // The peer did nothing wrong, yet a keep-alive that runs out is reported as a remote end.
    c.expect_one_disconnect(true);
    EXPECT_EQ(c.client->get_close_reason(), "client_event_thread: keep alive timeout");
    EXPECT_TRUE(log.contains("client_event_thread: keep alive timeout"));
}

INSTANTIATE_TEST_SUITE_P(Intervals, KeepAliveAtOrBelowZero, ::testing::Values(0, -1));

TEST(TransportClient, KeepAliveIsReArmedByReadsNotBySends)
{
    Connection c(2);
    ASSERT_TRUE(c.peer);
    // Reads every 250 ms for 3 s keep a 2 s interval from running out.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(c.peer->send_message(pattern(8, static_cast<std::uint8_t>(i))));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_EQ(c.client->snapshot().disconnects, 0);
    // Sending alone does not: the silent peer lets it run out.
    const bytes message = pattern(100, 4);
    // Up to 40 sends 100 ms apart make 4 s, twice the interval; the loop stops early once the
    // disconnect is seen.
    for (int i = 0; i < 40 && c.client->snapshot().disconnects == 0; ++i) {
        c.client->send(message.data(), static_cast<std::uint32_t>(message.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    c.expect_one_disconnect(true);
    EXPECT_EQ(c.client->get_close_reason(), "client_event_thread: keep alive timeout");
}

TEST(TransportClient, DisconnectIsUnseenWhileTheIdleEventStaysSet)
{
    Connection c;
    ASSERT_TRUE(c.peer);
    // The event stays set until it is reset, so the idle hook is called over and over.
    c.client->set_idle_event();
    ASSERT_TRUE(c.client->wait_until([](const client_record& r) { return r.idle_calls > 0; }));
    c.client->disconnect();
    // Read after disconnect(), so the 200 further idle calls waited for all come after the
    // request, and each was a chance to see it.
    const int seen = c.client->snapshot().idle_calls;
    ASSERT_TRUE(c.client->wait_until([seen](const client_record& r) { return r.idle_calls > seen + 200; }));
    EXPECT_EQ(c.client->snapshot().disconnects, 0);
    // With the idle event cleared the pending disconnect is noticed, and it still counts as a
    // local one.
    c.client->reset_idle_event();
    c.expect_one_disconnect(false);
}

// A client that closes itself from a hook, as an engine may on a message it
// cannot use.
class closing_client : public recording_client
{
public:
    void on_client_message(const std::uint8_t* bytes, std::uint32_t length) override
    {
        // Records the message first; close() then runs on the event thread itself, inside the
        // hook.
        recording_client::on_client_message(bytes, length);
        close();
    }
};

TEST(TransportClient, CloseFromAHookEndsTheConnectionByItsClosePath)
{
    vc::platform::TcpListener listener;
    closing_client client;
    client.set_options(0, "", 0, "", "", "127.0.0.1", listener.port(), kLongKeepAlive);
    ASSERT_TRUE(client.client_connect());
    transport_peer peer(listener.accept());
    ASSERT_TRUE(peer.send_message(pattern(10, 9)));
    ASSERT_TRUE(client.wait_for_disconnect());
    client.wait_for_event_thread();
    EXPECT_EQ(client.snapshot().disconnects, 1);
    // The client ended the connection itself, so the end is not a remote one, though a message
    // from the peer set it off.
    EXPECT_FALSE(client.snapshot().remote);
    EXPECT_TRUE(client.is_closed());
    EXPECT_TRUE(peer.wait_for_close());
}

TEST(TransportClient, PeerCloseEndsTheConnection)
{
    Connection c;
    ASSERT_TRUE(c.peer);
    c.peer->close();
    c.expect_one_disconnect(true);
    EXPECT_EQ(c.client->get_close_reason(), "client_event_thread: connection closed by peer");
}

// One input sent raw by the peer and the exact reason the client has to give for ending the
// connection.
struct HostileCase
{
    const char* name;
    bytes input;
    const char* reason;
};

// A size field with no body behind it: the client has to refuse it on the number alone, without
// waiting for more bytes.
bytes size_field(std::uint32_t size)
{
    bytes out;
    put_le32(out, size);
    return out;
}

bytes with_bad_checksum()
{
    bytes packet = single_chunk_message(3, {1, 2, 3});
    // Byte 5 lies behind the four-byte size field, so the packet still arrives whole and only the
    // checksum can tell. Flipping all bits makes sure that the byte changes.
    packet[5] ^= 0xFF;
    return packet;
}

bytes declared_size_off_by_one()
{
    bytes packet = single_chunk_message(3, {1, 2, 3});
    // The client takes the package to be one byte shorter than it is, so the checksum no longer
    // fits. Only the low byte is lowered, which is right as long as it is not 0: there is no
    // borrow from the next one.
    packet[0] = static_cast<std::uint8_t>(packet[0] - 1);
    return packet;
}

// The cases go from the outer layer inwards: size field, package, then chunk. 8193 is one above
// the largest size. The chunk under 5 bytes is a bare header, 01 00 00 80, id 1 with the
// last-chunk bit. The first chunk under 9 bytes has its header and a length of 5 but no message
// byte, 8 bytes in all. The last case declares 100 bytes and carries 3.
const HostileCase kHostile[] = {
    {"size_above_8192", size_field(8193), "client_event_thread: buffer overflow"},
    {"size_1", size_field(1), "client_event_thread: invalid packet size"},
    {"size_3", size_field(3), "client_event_thread: invalid packet size"},
    {"empty_package", unencrypted_packet({}), "unwrap_unencrypted_package: invalid package"},
    {"bad_checksum", with_bad_checksum(), "unwrap_unencrypted_package: invalid package checksum"},
    {"short_size_field", declared_size_off_by_one(), "unwrap_unencrypted_package: invalid package checksum"},
    {"chunk_under_5_bytes", unencrypted_packet({0x01, 0x00, 0x00, 0x80}),
     "message_queue::receive: chunk too short"},
    {"first_chunk_under_9_bytes", unencrypted_packet(chunk(1, false, {5, 0, 0, 0})),
     "message_queue::receive: first chunk too short"},
    {"declared_length_differs", single_chunk_message(100, {1, 2, 3}),
     "message_queue::receive: message length mismatch"},
};

class HostilePeer : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostilePeer, EndsOnlyTheConnectionWithItsReason)
{
    vc::test::LogCapture log;
    Connection c;
    ASSERT_TRUE(c.peer);
    // Goes round the peer's codec, which would frame the bytes as a proper message.
    ASSERT_TRUE(c.peer->send_raw(GetParam().input));
    c.expect_one_disconnect(true);
    EXPECT_EQ(c.client->get_close_reason(), GetParam().reason);
    EXPECT_TRUE(log.contains(GetParam().reason));
    EXPECT_TRUE(c.peer->wait_for_close());
    // Bad input must not reach the message hook, not even in part.
    EXPECT_TRUE(c.client->snapshot().messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, HostilePeer, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// Installs the same derived key on both ends once both queues are empty.
void switch_to_encryption(Connection& c)
{
    // One message each way, received whole, shows that nothing is left in flight. The greeting
    // stays in the client's record as messages[0], so later tests wait for two messages and look
    // at index 1.
    const bytes hello = pattern(20, 5);
    ASSERT_TRUE(c.peer->send_message(hello));
    ASSERT_TRUE(c.client->wait_for_messages(1));
    c.client->send(hello.data(), static_cast<std::uint32_t>(hello.size()));
    bytes received;
    ASSERT_TRUE(c.peer->receive_message(received));
    const auto secret = vc::test::bytes_of_text("loopback session secret");
    const auto salt = vc::test::bytes_of_text("loopback session salt");
    // Both ends derive the key from the same secret and salt, so they match without a key
    // exchange. Nothing is sent between the two calls, or one end would still be using the old
    // state.
    ASSERT_TRUE(c.client->set_session_key(
        vc::test::derived_symmetric_key(c.client->get_crypto_manager(), 0, secret, salt)));
    ASSERT_TRUE(c.peer->codec()
                    .set_session_key(vc::test::derived_symmetric_key(c.peer->crypto(), 0, secret, salt))
                    .is_ok());
}

TEST(TransportClient, PartialMessageFromThePeerAtTheKeySwitchEndsOnlyTheConnection)
{
    vc::test::LogCapture log;
    Connection c;
    ASSERT_TRUE(c.peer);
    // The first chunk of a message of 8,000 bytes, and nothing more.
    bytes payload;
    // Declares 8,000 bytes while 4,088 follow. With the chunk header and this field that makes a
    // chunk of 4 + 4 + 4088 = 4096 bytes.
    put_le32(payload, 8000);
    const bytes first_part = pattern(4088, 4);
    payload.insert(payload.end(), first_part.begin(), first_part.end());
    ASSERT_TRUE(c.peer->send_raw(unencrypted_packet(chunk(11, false, payload))));
    // The chunk alone is 4,096 bytes, so a total above that, framing included, means that the
    // client has read it. Without this wait the key could be set before the partial message is
    // there.
    ASSERT_TRUE(c.client->wait_until([](const client_record& r) { return r.total_received > 4096; }));
    const auto secret = vc::test::bytes_of_text("loopback session secret");
    const auto salt = vc::test::bytes_of_text("loopback session salt");
    // The refusal is not fatal to the program: the call returns false and the connection ends as
    // if by the remote side.
    EXPECT_FALSE(c.client->set_session_key(
        vc::test::derived_symmetric_key(c.client->get_crypto_manager(), 0, secret, salt)));
    c.expect_one_disconnect(true);
    EXPECT_EQ(c.client->get_close_reason(), "client::set_session_key: messages in flight");
    EXPECT_TRUE(log.contains("client::set_session_key: messages in flight"));
}

TEST(TransportClient, EncryptedExchangeAfterTheKeySwitch)
{
    Connection c;
    ASSERT_TRUE(c.peer);
    switch_to_encryption(c);
    const bytes to_client = pattern(9000, 6);
    const bytes to_peer = pattern(7000, 7);
    ASSERT_TRUE(c.peer->send_message(to_client));
    // The greeting was the first message, so this one is the second.
    ASSERT_TRUE(c.client->wait_for_messages(2));
    EXPECT_EQ(c.client->snapshot().messages[1], to_client);
    c.client->send(to_peer.data(), static_cast<std::uint32_t>(to_peer.size()));
    bytes received;
    ASSERT_TRUE(c.peer->receive_message(received));
    EXPECT_EQ(received, to_peer);
    EXPECT_TRUE(c.peer->codec().is_encrypted());
}

TEST(TransportClient, ReplayedEncryptedPacketEndsTheConnection)
{
    vc::test::LogCapture log;
    Connection c;
    ASSERT_TRUE(c.peer);
    switch_to_encryption(c);
    const bytes message = pattern(50, 8);
    // Takes the encrypted packet out of the codec instead of sending it, to have the very same
    // bytes for two sends.
    c.peer->codec().send(message.data(), static_cast<std::uint32_t>(message.size()));
    ClearBuffer packet;
    ASSERT_TRUE(c.peer->codec().take_packet(packet));
    ASSERT_TRUE(c.peer->send_raw(packet.GetData(), packet.GetSize()));
    // The first copy has to be accepted; otherwise the end below would prove nothing about the
    // repeat.
    ASSERT_TRUE(c.client->wait_for_messages(2));
    ASSERT_TRUE(c.peer->send_raw(packet.GetData(), packet.GetSize()));
    c.expect_one_disconnect(true);
    EXPECT_FALSE(c.client->get_close_reason().empty());
    EXPECT_TRUE(log.contains("client::handle_recv_data: package error"));
}

TEST(TransportClient, ConnectThatFailsAtOnceCallsNoHookAndLeavesTheClientReusable)
{
    vc::test::LogCapture log;
    vc::platform::TcpListener listener;
    recording_client client;
    struct Case
    {
        std::int32_t proxy_type;
        const char* proxy_host;
        const char* server_host;
    };
    // No host at all: no server, no proxy, no SOCKS4 server (the request
    // needs its address). Names are looked up on the event thread, and one
    // that does not resolve is a failed connect (transport_client_lookup_test).
    const Case cases[] = {
        {0, "", ""},
        {2, "", "127.0.0.1"},
        {1, "127.0.0.1", ""},
    };
    for (const Case& c : cases) {
        client.set_options(c.proxy_type, c.proxy_host, listener.port(), "", "", c.server_host,
                           listener.port(), kLongKeepAlive);
        EXPECT_FALSE(client.client_connect());
        EXPECT_TRUE(client.is_closed());
    }
    EXPECT_TRUE(log.contains_prefix("client::client_connect: socket error: "));
    const client_record record = client.snapshot();
    // Counts cannot be negative, so a sum of 0 means that none of the three hooks was called in
    // any round.
    EXPECT_EQ(record.connects + record.connect_failures + record.disconnects, 0);

    // The same object connects after three failures, so none of them left it half open.
    client.set_options(0, "", 0, "", "", "127.0.0.1", listener.port(), kLongKeepAlive);
    ASSERT_TRUE(client.client_connect());
    transport_peer peer(listener.accept());
    EXPECT_TRUE(client.wait_until([](const client_record& r) { return r.connects == 1; }));
}

TEST(TransportClient, RefusedConnectReportsFailureThenDisconnect)
{
    std::uint16_t port = 0;
    {
        // Lives only long enough to be given a port; the end of the block closes it, so that the
        // connect should find nobody listening there.
        vc::platform::TcpListener closed;
        port = closed.port();
    }
    recording_client client;
    client.set_options(0, "", 0, "", "", "127.0.0.1", port, kLongKeepAlive);
    if (!client.client_connect()) {
        // Refused at once by the loopback: no hook at all.
        EXPECT_EQ(client.snapshot().disconnects, 0);
        return;
    }
    ASSERT_TRUE(client.wait_for_disconnect());
    client.wait_for_event_thread();
    const client_record record = client.snapshot();
    // Once the attempt has gone to the event thread, a failure calls two hooks, connect-failed and
    // disconnect, and the end counts as remote.
    EXPECT_EQ(record.connect_failures, 1);
    EXPECT_EQ(record.connects, 0);
    EXPECT_EQ(record.disconnects, 1);
    EXPECT_TRUE(record.remote);
}

} // namespace
