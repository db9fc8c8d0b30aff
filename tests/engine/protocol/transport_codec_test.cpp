// The packet layer between two codecs in memory: packet numbering, keep-alive
// probes and their answers, the switch to encrypted packets, and hostile
// packets, each refused with its reason while the process lives.
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/protocol/transport/vellumcrest_transport_codec.h"
#include "engine/protocol/transport/vellumcrest_unencrypted_package.h"
#include "support/derived_key.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace transport_codec_test {

namespace {

using namespace transport_format;
using bytes = std::vector<std::uint8_t>;
using vc::test::IsOk;
using vc::test::IsRefused;

// The shift term changes the sequence every 512 bytes. Multiples of 13 alone repeat every 256
// bytes, so data moved by a whole period would look unchanged. With seed 1, bytes 0 and 256 are
// both 1, but byte 512 is 2.
bytes pattern(std::uint32_t n, std::uint8_t seed)
{
    bytes out(n);
    for (std::uint32_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 9));
    return out;
}

// Copies the buffer's contents out, so the result can be compared with EXPECT_EQ and outlives the
// buffer.
bytes to_bytes(const ClearBuffer& buffer)
{
    return bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// One end of a connection: its own crypto manager (as client and server have)
// and a codec.
struct end_point
{
    // The codec is constructed from the crypto manager, so crypto must stay declared before codec:
    // members are built in declaration order, whatever the initializer list says.
    explicit end_point(transport_codec::role side) : codec(crypto, side)
    {
        // The crypto session is opened before the codec is reset, the same order the reconnect
        // test follows when it reuses an end point.
        crypto.initialize_session();
        codec.reset();
    }
    // The same key at both ends, as the key exchange would leave it.
    vc::Status install_shared_key()
    {
        // Secret and salt are fixed, so two end points calling this get matching keys without
        // running an exchange. The status is returned because some tests expect a refusal here.
        return codec.set_session_key(vc::test::derived_symmetric_key(
            crypto, 0, vc::test::bytes_of_text("transport test secret"), vc::test::bytes_of_text("salt")));
    }
    // Only queues the message. Its packets come out later through next_packet or all_packets, or
    // through the codec's own prepare_send_data and mark_sent.
    void send(const bytes& message)
    {
        codec.send(message.data(), static_cast<std::uint32_t>(message.size()));
    }
    // A missing packet is recorded as a failure but does not stop the test, because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    bytes next_packet()
    {
        ClearBuffer packet;
        EXPECT_TRUE(codec.take_packet(packet));
        return to_bytes(packet);
    }
    // Drains the codec until take_packet reports nothing more. The result is in sending order,
    // which can differ from the order of the send calls when a probe or a short message overtakes
    // a long one.
    std::vector<bytes> all_packets()
    {
        std::vector<bytes> packets;
        ClearBuffer packet;
        while (codec.take_packet(packet))
            packets.push_back(to_bytes(packet));
        return packets;
    }
    // Appends to messages and never clears it, so a caller that reuses the vector still sees
    // earlier messages. Messages completed before a refusal are copied out too, which lets tests
    // count what was accepted ahead of the bad packet.
    vc::Status feed(const bytes& data, std::vector<bytes>& messages)
    {
        std::vector<ClearBuffer> received;
        vc::Status status = codec.feed(data.data(), data.size(), received);
        for (const ClearBuffer& message : received)
            messages.push_back(to_bytes(message));
        return status;
    }

    vellumcrest_crypto_manager crypto{0};
    transport_codec codec;
};

// Wraps arbitrary chunk bytes in a package with a correct size and checksum. A malformed chunk
// built this way gets past the package checks, so its refusal has to come from the message layer.
bytes unencrypted_packet(const bytes& chunk)
{
    ClearBuffer package;
    make_unencrypted_package(chunk.data(), static_cast<std::uint32_t>(chunk.size()), package);
    return to_bytes(package);
}

// A u32 field, then the bytes.
bytes prefixed(std::uint32_t field, const bytes& rest)
{
    // Calls can be nested to build a first chunk: prefixed(id, prefixed(length, data)) puts the id
    // word first, then the message length, then the data. With three data bytes that makes 11
    // bytes.
    bytes out(4 + rest.size());
    vc::store_le32(out.data(), field);
    std::copy(rest.begin(), rest.end(), out.begin() + 4);
    return out;
}

// Joins packets with nothing between them, as a byte stream delivers them. The receiver has to
// find the boundaries from the size fields.
bytes concatenated(const std::vector<bytes>& parts)
{
    bytes out;
    for (const bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A keep-alive is a bare size field of zero, four bytes with no checksum or payload. Probe and
// answer are the same bytes, so only the receiver's role tells them apart.
const bytes kKeepAlive = {0, 0, 0, 0};

// The size field counts the whole package including itself and the checksum: 4 + 4 + 9 data bytes
// gives 17. Both fields are little-endian, so the checksum's lowest byte, 0x98, comes first.
TEST(UnencryptedPackage, HoldsSizeChecksumAndData)
{
    const bytes data = {'W', 'i', 'k', 'i', 'p', 'e', 'd', 'i', 'a'};
    const bytes package = unencrypted_packet(data);
    // Adler-32 of "Wikipedia" is 0x11E60398.
    const bytes expected = {17, 0, 0, 0, 0x98, 0x03, 0xE6, 0x11, 'W', 'i', 'k', 'i', 'p', 'e', 'd', 'i', 'a'};
    EXPECT_EQ(package, expected);
    ClearBuffer opened;
    ASSERT_TRUE(
        IsOk(unwrap_unencrypted_package(package.data(), static_cast<std::uint32_t>(package.size()), opened)));
    EXPECT_EQ(to_bytes(opened), data);
}

TEST(UnencryptedPackage, RefusesDamagedPackages)
{
    const bytes good = unencrypted_packet(pattern(20, 1));
    bytes flipped = good;
    // The header takes 8 bytes, so index 12 is the fifth data byte. Size and stored checksum stay
    // as they were, and only the checksum comparison can notice the change.
    flipped[12] ^= 1;
    // The package without data carries 1, the Adler-32 value of empty input, so it is refused for
    // being empty and not for its checksum. The second case passes 27 as the received size while
    // the field inside says 28, which is 20 data bytes plus the header.
    struct
    {
        const char* name;
        bytes package;
        std::uint32_t size;
        const char* reason;
    } cases[] = {
        {"no data", bytes{8, 0, 0, 0, 1, 0, 0, 0}, 8, "unwrap_unencrypted_package: invalid package"},
        {"size field other than received", good, 27, "unwrap_unencrypted_package: invalid package size"},
        {"changed byte", flipped, 28, "unwrap_unencrypted_package: invalid package checksum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBuffer opened;
        EXPECT_TRUE(IsRefused(unwrap_unencrypted_package(c.package.data(), c.size, opened), c.reason));
        // A refusal must leave the output buffer empty, so that no damaged data reaches the
        // caller.
        EXPECT_EQ(opened.GetSize(), 0u);
    }
}

TEST(TransportCodec, MessagesCrossInBothDirectionsAndPacketsCountFromOne)
{
    end_point client(transport_codec::role::client);
    end_point server(transport_codec::role::server);
    // With nothing queued there is nothing to prepare, and the false return tells the sender so.
    EXPECT_FALSE(client.codec.prepare_send_data());

    const bytes hello = pattern(300, 1);
    const bytes large = pattern(10000, 2);
    client.send(hello);
    client.send(large);
    std::vector<bytes> packets = client.all_packets();
    EXPECT_EQ(packets.size(), 4u); // 300 bytes in one chunk, 10,000 in three
    for (const bytes& packet : packets)
        EXPECT_LE(packet.size(), kMaximumPacketSize);
    // The counter advances once per chunk packet, not once per message: two messages in four
    // packets give 4.
    EXPECT_EQ(client.codec.send_sequence(), 4u);

    std::vector<bytes> received;
    // One packet is fed alone and the other three in a single block, so the server is shown to
    // split a stream correctly wherever the reads happen to end.
    ASSERT_TRUE(IsOk(server.feed(packets[0], received)));
    EXPECT_EQ(server.codec.receive_sequence(), 1u);
    ASSERT_TRUE(IsOk(server.feed(concatenated({packets[1], packets[2], packets[3]}), received)));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], hello);
    EXPECT_EQ(received[1], large);
    EXPECT_EQ(server.codec.receive_sequence(), 4u);

    server.send(hello);
    ASSERT_TRUE(IsOk(client.feed(server.next_packet(), received)));
    EXPECT_EQ(server.codec.send_sequence(), 1u);
    EXPECT_EQ(client.codec.receive_sequence(), 1u);
    // The vector still holds the two messages the server received, so the client's message is the
    // last entry.
    EXPECT_EQ(received.back(), hello);
}

TEST(TransportCodec, ReceiveStopsAtTheEndOfEachPacket)
{
    end_point client(transport_codec::role::client);
    end_point server(transport_codec::role::server);
    const bytes message = pattern(9000, 3);
    server.send(message);
    // The probe is queued after the message and yet leaves first. The four packets are therefore
    // the probe followed by the three chunks of the 9,000-byte message.
    server.codec.send_probe();
    const std::vector<bytes> packets = server.all_packets();
    ASSERT_EQ(packets.size(), 4u);
    const bytes stream = concatenated(packets);

    // Byte by byte, as a reader that asks for receive_wanted() bytes at a time
    // would see it; every call takes at most the rest of one packet.
    std::size_t at = 0;
    std::vector<bytes> messages;
    int keep_alives = 0;
    std::vector<std::size_t> packet_ends;
    while (at < stream.size()) {
        // The codec must ask for at least one byte at any point in the stream, even right after a
        // completed packet. A reader asking for zero bytes would make no progress.
        ASSERT_GT(client.codec.receive_wanted(), 0u);
        // A new result for each call keeps flags from an earlier byte from being counted again.
        transport_codec::receive_result result;
        std::size_t consumed = 0;
        ASSERT_TRUE(IsOk(client.codec.receive(stream.data() + at, 1, consumed, result)));
        ASSERT_EQ(consumed, 1u);
        at += consumed;
        if (result.packet_complete)
            packet_ends.push_back(at);
        keep_alives += result.keep_alive ? 1 : 0;
        if (result.message_complete)
            messages.push_back(to_bytes(result.message));
    }
    // Completion must be reported exactly on the last byte of each packet: after the 4-byte probe,
    // after each of the next two chunks, and at the end of the stream.
    EXPECT_EQ(packet_ends,
              (std::vector<std::size_t>{4, 4 + packets[1].size(), 4 + packets[1].size() + packets[2].size(),
                                        stream.size()}));
    EXPECT_EQ(keep_alives, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], message);

    // All at once: the first call ends with the first packet.
    end_point other(transport_codec::role::client);
    transport_codec::receive_result result;
    std::size_t consumed = 0;
    // Although the whole stream is offered, one receive call stops at the first packet boundary
    // and reports 4 bytes consumed. The caller has to call again with the remainder.
    ASSERT_TRUE(IsOk(other.codec.receive(stream.data(), stream.size(), consumed, result)));
    EXPECT_EQ(consumed, 4u);
    EXPECT_TRUE(result.keep_alive);
}

// The probe jumps ahead of every queued chunk but never splits the packet on
// its way out; neither the probe nor its answer counts in a sequence.
TEST(TransportCodec, ProbeIsAnsweredAsTheNextPacketOutsideTheSequence)
{
    end_point client(transport_codec::role::client);
    end_point server(transport_codec::role::server);
    const bytes upload = pattern(10000, 4);
    client.send(upload);
    // Loads the first chunk packet for sending, so that unsent_size reports its full length before
    // a part of it is marked as sent.
    ASSERT_TRUE(client.codec.prepare_send_data());
    const std::uint32_t first_size = client.codec.unsent_size();
    client.codec.mark_sent(100); // the socket took part of the first packet

    // The message is queued before the probe, yet the probe is the next packet out, and the
    // message stays behind until the end of the test.
    server.send(pattern(20, 5));
    server.codec.send_probe();
    const bytes probe = server.next_packet();
    EXPECT_EQ(probe, kKeepAlive);
    EXPECT_EQ(server.codec.send_sequence(), 0u);

    std::vector<bytes> received;
    ASSERT_TRUE(IsOk(client.feed(probe, received)));
    EXPECT_EQ(client.codec.receive_sequence(), 0u);
    EXPECT_EQ(client.codec.keep_alive_packets_received(), 1u);

    // The rest of the packet in flight, then the answer, then the chunks.
    EXPECT_EQ(client.next_packet().size(), first_size - 100u);
    EXPECT_EQ(client.next_packet(), kKeepAlive);
    // Two packets have been taken since the probe arrived, but only the chunk is numbered. The
    // remaining two chunks of the 10,000-byte upload then bring the counter to 3.
    EXPECT_EQ(client.codec.send_sequence(), 1u);
    const std::vector<bytes> rest = client.all_packets();
    EXPECT_EQ(rest.size(), 2u);
    EXPECT_EQ(client.codec.send_sequence(), 3u);

    // The server takes the answer as an answer: nothing goes back.
    ASSERT_TRUE(IsOk(server.feed(kKeepAlive, received)));
    EXPECT_EQ(server.codec.keep_alive_packets_received(), 1u);
    EXPECT_EQ(server.codec.receive_sequence(), 0u);
    // One packet here means that the keep-alive caused no reply. If the server answered it, the
    // two ends would send keep-alives back and forth without end.
    EXPECT_EQ(server.all_packets().size(), 1u); // only the queued message
}

// The handshake's key-exchange message leaves unencrypted; every later packet
// in both directions is encrypted and numbered on from there.
struct keyed_pair
{
    // Each side switches only once the handshake message has passed it: the client after taking
    // its packet, the server after reading it. Installing the key earlier would be refused as a
    // message in flight. Afterwards the client's send count and the server's receive count both
    // stand at 1.
    keyed_pair()
    {
        client.send(pattern(200, 9));
        handshake_packet = client.next_packet();
        EXPECT_TRUE(IsOk(client.install_shared_key()));
        std::vector<bytes> received;
        EXPECT_TRUE(IsOk(server.feed(handshake_packet, received)));
        EXPECT_EQ(received.size(), 1u);
        EXPECT_TRUE(IsOk(server.install_shared_key()));
    }
    end_point client{transport_codec::role::client};
    end_point server{transport_codec::role::server};
    bytes handshake_packet;
};

TEST(TransportCodec, EncryptedExchangeAfterTheKeySwitch)
{
    keyed_pair pair;
    EXPECT_TRUE(pair.client.codec.is_encrypted());
    ClearBuffer opened;
    // The packet taken before the switch still opens as a plain checksummed package, which shows
    // that installing the key does not reach back to it.
    EXPECT_TRUE(IsOk(unwrap_unencrypted_package(
        pair.handshake_packet.data(), static_cast<std::uint32_t>(pair.handshake_packet.size()), opened)));

    const bytes up = pattern(10000, 6);
    const bytes down = pattern(70, 7);
    pair.client.send(up);
    pair.client.send(down);
    const std::vector<bytes> packets = pair.client.all_packets();
    ASSERT_EQ(packets.size(), 4u);
    // The handshake packet was number 1 and the four encrypted packets continue from it, so the
    // count is 5. The key switch does not restart the numbering.
    EXPECT_EQ(pair.client.codec.send_sequence(), 5u);
    for (const bytes& packet : packets) {
        EXPECT_LE(packet.size(), kMaximumPacketSize);
        // The size field stays readable under encryption and counts the whole packet, because the
        // receiver needs it to find the packet's end before it can decrypt anything.
        EXPECT_EQ(vc::load_le32(packet.data()), packet.size());
        vc::test::LogCapture quiet;
        // Failing to open as a plain package shows that the payload really changed form. The
        // capture above collects what these expected failures log.
        EXPECT_FALSE(
            unwrap_unencrypted_package(packet.data(), static_cast<std::uint32_t>(packet.size()), opened));
    }
    std::vector<bytes> received;
    ASSERT_TRUE(IsOk(pair.server.feed(concatenated(packets), received)));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], down); // the short message passed the long one
    EXPECT_EQ(received[1], up);
    EXPECT_EQ(pair.server.codec.receive_sequence(), 5u);

    pair.server.send(down);
    pair.server.codec.send_probe();
    received.clear();
    ASSERT_TRUE(IsOk(pair.client.feed(concatenated(pair.server.all_packets()), received)));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], down);
    // The server sent one message and one probe, but only the message is counted.
    EXPECT_EQ(pair.client.codec.receive_sequence(), 1u);
    // The answer is the same four zero bytes as before the switch: keep-alives are neither
    // encrypted nor numbered.
    EXPECT_EQ(pair.client.next_packet(), kKeepAlive);
}

// A replayed, early or late packet is unchanged byte for byte, so its failed hmac shows that the
// check depends on the packet's place in the sequence as well as on its contents. That is why the
// four cases share one reason.
TEST(TransportCodec, RefusesReplayedReorderedAndForgedPackets)
{
    struct
    {
        const char* name;
        std::vector<int> order; // indexes into the sent packets; the last is refused
        bool forge_last;
    } cases[] = {
        {"replayed", {0, 0}, false},
        {"reordered", {1}, false},
        {"dropped", {0, 2}, false},
        {"forged", {0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own pair, because a refusal ends the connection for good and the
        // counters must start from the handshake.
        keyed_pair pair;
        // Each 500-byte message fits one packet, so the indexes in order name both packets and
        // messages.
        for (int i = 0; i < 3; ++i)
            pair.client.send(pattern(500, static_cast<std::uint8_t>(i)));
        const std::vector<bytes> packets = pair.client.all_packets();
        vc::test::LogCapture log;
        std::vector<bytes> received;
        // Everything but the last index must be accepted first. For {0, 2} that is packet 0, and
        // packet 2 then arrives where packet 1 is expected.
        for (std::size_t i = 0; i + 1 < c.order.size(); ++i)
            ASSERT_TRUE(IsOk(pair.server.feed(packets[c.order[i]], received)));
        bytes last = packets[c.order.back()];
        if (c.forge_last)
            last[last.size() - 1] ^= 0x20;
        const char* reason = "vellumcrest_crypto_manager::unwrap_package: can't unwrap package: invalid hmac";
        EXPECT_TRUE(IsRefused(pair.server.feed(last, received), reason));
        EXPECT_TRUE(log.contains("client::handle_recv_data: package error"));
        EXPECT_EQ(pair.server.codec.close_reason(), reason);
        // Messages accepted before the refusal stay delivered and the refused one adds nothing:
        // one message for {0, 0}, none for {1}.
        EXPECT_EQ(received.size(), c.order.size() - 1);
    }
}

TEST(TransportCodec, SessionKeyIsRefusedWhileAMessageIsInFlight)
{
    const char* reason = "client::set_session_key: messages in flight";
    end_point sending(transport_codec::role::client);
    // The message is queued but no packet has been taken, which already counts as in flight. The
    // refusal must leave the codec unencrypted.
    sending.send(pattern(10, 1));
    EXPECT_TRUE(IsRefused(sending.install_shared_key(), reason));
    EXPECT_FALSE(sending.codec.is_encrypted());

    end_point receiving(transport_codec::role::client);
    end_point peer(transport_codec::role::server);
    // 5,000 bytes need two packets, so after the first the receiver holds half a message. The
    // second completes it, and the same call that was refused then succeeds.
    peer.send(pattern(5000, 1));
    std::vector<bytes> received;
    ASSERT_TRUE(IsOk(receiving.feed(peer.next_packet(), received)));
    EXPECT_TRUE(IsRefused(receiving.install_shared_key(), reason));
    ASSERT_TRUE(IsOk(receiving.feed(peer.next_packet(), received)));
    EXPECT_TRUE(IsOk(receiving.install_shared_key()));
}

// Hostile packets: each is refused with its reason and the line that names
// the layer; everything after it is refused too; the process lives.
struct hostile_packet_case
{
    const char* name;
    // Raw bytes as they arrive from the peer, possibly more than one packet.
    bytes stream;
    const char* reason;
    const char* layer_line; // nullptr: the size field alone is refused
};

std::vector<hostile_packet_case> hostile_packets()
{
    const char* unencrypted = "client::handle_recv_data: unencrypted package error";
    const char* message = "client::handle_recv_data: message error";
    bytes bad_checksum = unencrypted_packet(prefixed(1 | kLastChunkBit, prefixed(3, {1, 2, 3})));
    // Index 5 lies inside the checksum, which fills bytes 4 to 7, so the size field stays right
    // and only the checksum check can fail.
    bad_checksum[5] ^= 0xFF;
    // Two chunks of this deliver 4,000 bytes against a declared 5,000, so the fault shows only
    // when the last chunk arrives.
    const bytes two_k = pattern(2000, 1);
    // The cases climb through the layers. The bytes 0x01 0x20 read as 0x2001, or 8193. Sizes 1 to
    // 3 are smaller than the size field itself, while 4 passes that check and fails as a package
    // without contents. The later cases have valid packages around bad chunks, such as one
    // declaring 4 bytes and delivering 3.
    return {
        {"size 8193", {0x01, 0x20, 0, 0}, "client_event_thread: buffer overflow", nullptr},
        {"size 0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF}, "client_event_thread: buffer overflow", nullptr},
        {"size 1", {1, 0, 0, 0}, "client_event_thread: invalid packet size", nullptr},
        {"size 2", {2, 0, 0, 0}, "client_event_thread: invalid packet size", nullptr},
        {"size 3", {3, 0, 0, 0}, "client_event_thread: invalid packet size", nullptr},
        {"size field alone", {4, 0, 0, 0}, "unwrap_unencrypted_package: invalid package", unencrypted},
        {"8-byte package", unencrypted_packet({}), "unwrap_unencrypted_package: invalid package",
         unencrypted},
        {"bad checksum", bad_checksum, "unwrap_unencrypted_package: invalid package checksum", unencrypted},
        {"chunk under 5 bytes", unencrypted_packet({1, 0, 0, 0x80}),
         "message_queue::receive: chunk too short", message},
        {"first chunk under 9 bytes", unencrypted_packet({1, 0, 0, 0x80, 0, 0, 0, 0}),
         "message_queue::receive: first chunk too short", message},
        {"declared length other than delivered",
         unencrypted_packet(prefixed(1 | kLastChunkBit, prefixed(4, {1, 2, 3}))),
         "message_queue::receive: message length mismatch", message},
        {"last chunk short of the declared length",
         concatenated({unencrypted_packet(prefixed(1, prefixed(5000, two_k))),
                       unencrypted_packet(prefixed(1 | kLastChunkBit, two_k))}),
         "message_queue::receive: message length mismatch", message},
    };
}

TEST(TransportCodec, RefusesHostilePacketsWithTheirReason)
{
    for (const hostile_packet_case& c : hostile_packets()) {
        SCOPED_TRACE(c.name);
        end_point client(transport_codec::role::client);
        vc::test::LogCapture log;
        std::vector<bytes> received;
        EXPECT_TRUE(IsRefused(client.feed(c.stream, received), c.reason));
        // Nothing may be delivered, not even from the two-packet case, whose first packet is
        // acceptable by itself.
        EXPECT_TRUE(received.empty());
        EXPECT_TRUE(log.contains(c.reason));
        if (c.layer_line != nullptr) {
            EXPECT_TRUE(log.contains(c.layer_line));
        }
        EXPECT_TRUE(client.codec.failed());
        EXPECT_EQ(client.codec.close_reason(), c.reason);
        // Nothing more is taken from this connection.
        EXPECT_TRUE(IsRefused(client.feed(kKeepAlive, received), c.reason));
        // The keep-alive is well formed, so a count of zero shows that the failed codec returned
        // its stored reason without reading the packet.
        EXPECT_EQ(client.codec.keep_alive_packets_received(), 0u);
        // The next connection starts clean.
        client.codec.clear();
        client.codec.reset();
        EXPECT_TRUE(IsOk(client.feed(kKeepAlive, received)));
    }
}

// A new connection: a new crypto session, fresh counters and ids, no key.
TEST(TransportCodec, ReconnectStartsUnencryptedWithFreshCounters)
{
    keyed_pair pair;
    // Sending one more encrypted packet moves the client's counter past the handshake, so the
    // zeros checked below can only come from the restart.
    pair.client.send(pattern(50, 1));
    pair.client.next_packet();
    // The codec is cleared before its crypto session closes and reset only after the new session
    // is open, matching the order in the end_point constructor.
    pair.client.codec.clear();
    pair.client.crypto.close_session();
    pair.client.crypto.initialize_session();
    pair.client.codec.reset();
    EXPECT_FALSE(pair.client.codec.is_encrypted());
    EXPECT_EQ(pair.client.codec.send_sequence(), 0u);
    EXPECT_EQ(pair.client.codec.receive_sequence(), 0u);

    // This server has no key and expects the first packet of a connection, so it can read the
    // message only if the client really returned to plain packets.
    end_point server(transport_codec::role::server);
    const bytes message = pattern(50, 2);
    pair.client.send(message);
    std::vector<bytes> received;
    ASSERT_TRUE(IsOk(server.feed(pair.client.next_packet(), received)));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], message);
    EXPECT_EQ(pair.client.codec.send_sequence(), 1u);
    // A second key on the same connection is fatal, so success here shows that the restart also
    // forgot the old one.
    EXPECT_TRUE(IsOk(pair.client.install_shared_key()));
}

// Bad input from a peer is refused with a status, but misuse by the calling code ends the process.
// Each case pairs a misuse with the text expected from the fatal error.
TEST(TransportCodecDeathTest, MisusesByTheProgramAreFatal)
{
    static const vc::test::FatalCase cases[] = {
        {"empty message",
         [] {
             end_point client(transport_codec::role::client);
             // A valid address is passed with length 0, so the length alone is at fault.
             const std::uint8_t byte = 0;
             client.codec.send(&byte, 0);
         },
         "message_queue::enqueue"},
        {"second session key",
         [] {
             end_point client(transport_codec::role::client);
             (void)client.install_shared_key();
             (void)client.install_shared_key();
         },
         "client::set_session_key"},
        {"probe from the client role",
         [] {
             end_point client(transport_codec::role::client);
             client.codec.send_probe();
         },
         "transport_codec::send_probe"},
        {"more marked sent than there was",
         [] {
             end_point client(transport_codec::role::client);
             client.send(pattern(10, 1));
             // A packet must be loaded first, so that the excess is exactly one byte over a real
             // unsent size and not over zero.
             client.codec.prepare_send_data();
             client.codec.mark_sent(client.codec.unsent_size() + 1);
         },
         "transport_codec::mark_sent"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace

} // namespace transport_codec_test
