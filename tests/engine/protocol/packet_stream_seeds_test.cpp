// The seeds of the packet-stream fuzz target (fuzz/corpus/packet_stream;
// fuzz/fuzz_packet_stream.cpp has the input format): one- and multi-chunk
// messages, keep-alive packets, packet sizes 0, 1 to 3 and 8193, a bad
// checksum and a declared length that differs from the delivered one, each
// plain and under the target's key. The stored seeds must stay what this test
// makes, so that they keep matching the formats.
//
// With VC_WRITE_PACKET_STREAM_SEEDS=1 the test writes the seeds again.
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/protocol/transport/vellumcrest_message_queue.h"
#include "engine/protocol/transport/vellumcrest_transport_codec.h"
#include "engine/protocol/transport/vellumcrest_unencrypted_package.h"
#include "support/derived_key.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace packet_stream_seeds_test {

namespace {

using namespace transport_format;
using bytes = std::vector<std::uint8_t>;

// Bits of an input's first byte. kSealed marks an input made of length-prefixed chunks; without it
// the bytes after the two-byte header are a packet stream as it would arrive.
enum : std::uint8_t { kKeyed = 1, kSealed = 2 };

bool writing_seeds()
{
    const char* value = std::getenv("VC_WRITE_PACKET_STREAM_SEEDS");
    // The null test has to come first, as a string cannot be made from a null pointer. Values
    // other than exactly 1 leave the stored seeds alone.
    return value != nullptr && std::string(value) == "1";
}

std::filesystem::path seed_path(const std::string& name)
{
    return vc::test::source_dir() / "fuzz" / "corpus" / "packet_stream" / name;
}

// Fills the bytes by rule, so that each run makes the same content: pattern(100, 1) begins 1, 32,
// 63. The cast keeps the low byte, so index 9 gives 1 + 279 = 280, stored as 24.
bytes pattern(std::uint32_t n, std::uint8_t seed)
{
    bytes out(n);
    for (std::uint32_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(seed + i * 31);
    return out;
}

// The chunks a sender cuts for these messages, in the order they leave.
std::vector<bytes> chunks_of(const std::vector<bytes>& messages)
{
    message_queue queue;
    // A fixed first id keeps the chunk bytes the same from run to run, which the comparison with
    // stored files needs. 0x7FFFFFFE is one below the largest signed 32-bit value.
    queue.reset_with_first_id(0x7FFFFFFE);
    for (const bytes& message : messages)
        queue.enqueue(message.data(), static_cast<std::uint32_t>(message.size()));
    // Every message is queued before the first chunk is taken, so the queue can take turns between
    // them. The buffer is reused, and length says how much of it belongs to the current chunk.
    std::vector<bytes> chunks;
    bytes buffer(kChunkCapacity);
    std::uint32_t length = 0;
    while (queue.get_next_send_buffer(buffer.data(), kChunkCapacity, length))
        chunks.emplace_back(buffer.begin(), buffer.begin() + length);
    return chunks;
}

// A sealed input: [u16 length][chunk] per chunk; an empty chunk is a
// keep-alive packet.
bytes sealed(std::uint8_t flags, const std::vector<bytes>& chunks)
{
    // The second header byte is zero here; raw() uses the same place for its split value. The
    // length goes low byte first, so a chunk of 300 bytes is preceded by 0x2C 0x01, and an empty
    // one is just two zero bytes. Two bytes limit a chunk to 65535.
    bytes out = {static_cast<std::uint8_t>(flags | kSealed), 0};
    for (const bytes& chunk : chunks) {
        out.push_back(static_cast<std::uint8_t>(chunk.size() & 0xFF));
        out.push_back(static_cast<std::uint8_t>(chunk.size() >> 8));
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

bytes raw(std::uint8_t flags, std::uint8_t split, const bytes& stream)
{
    // The stream is copied as it is, with no lengths added, so sizes that no proper sender would
    // produce can be put in.
    bytes out = {flags, split};
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

bytes plain_packet(const bytes& chunk)
{
    ClearBuffer package;
    make_unencrypted_package(chunk.data(), static_cast<std::uint32_t>(chunk.size()), package);
    // The bytes are copied out because the package buffer ends with this function.
    return bytes(package.GetData(), package.GetData() + package.GetSize());
}

std::map<std::string, bytes> make_seeds()
{
    const bytes small = pattern(100, 1);
    const bytes large = pattern(10000, 2);
    std::vector<bytes> two_messages = chunks_of({large, small});
    std::vector<bytes> with_probe = chunks_of({small});
    // The empty chunk at the front becomes a keep-alive packet that arrives before the message.
    with_probe.insert(with_probe.begin(), bytes{});
    bytes mismatch = chunks_of({small})[0];
    // The message has 100 bytes; writing 101 at offset 4 of its chunk makes the declared length
    // disagree with what is delivered.
    vc::store_le32(mismatch.data() + 4, 101);
    std::vector<bytes> short_last = chunks_of({large});
    // One byte is missing from the end of the last chunk while the headers stay as the queue wrote
    // them, so the message comes up one byte short of its declared length.
    short_last.back().resize(short_last.back().size() - 1);

    bytes plain_stream;
    for (const bytes& chunk : two_messages) {
        const bytes packet = plain_packet(chunk);
        plain_stream.insert(plain_stream.end(), packet.begin(), packet.end());
    }
    bytes bad_checksum = plain_packet(chunks_of({small})[0]);
    // The first four bytes are the packet size, so index 4 is the first byte after it. XOR with a
    // nonzero value is certain to change the byte, whatever it was.
    bad_checksum[4] ^= 0x55;

    std::map<std::string, bytes> seeds;
    // The same shapes are made without and with kKeyed, so the name prefix and the flag bit are
    // what tell each pair apart.
    for (const std::uint8_t flags : {std::uint8_t{0}, std::uint8_t{kKeyed}}) {
        const std::string key = flags == 0 ? "plain_" : "keyed_";
        seeds[key + "one_chunk"] = sealed(flags, chunks_of({small}));
        seeds[key + "multi_chunk_taking_turns"] = sealed(flags, two_messages);
        seeds[key + "probe_then_message"] = sealed(flags, with_probe);
        seeds[key + "declared_length_mismatch"] = sealed(flags, {mismatch});
        seeds[key + "last_chunk_short"] = sealed(flags, short_last);
        seeds[key + "size_0"] = raw(flags, 0, {0, 0, 0, 0});
        // The size field is four bytes, low byte first: 0x01 0x20 reads as 0x2001, which is 8193.
        // No packet body follows it, nor after the sizes 0 to 3.
        seeds[key + "size_8193"] = raw(flags, 0, {0x01, 0x20, 0, 0});
        for (std::uint8_t size = 1; size <= 3; ++size)
            seeds[key + "size_" + std::to_string(size)] = raw(flags, 0, {size, 0, 0, 0});
    }
    // The same two-message stream is stored twice with different split values, to be delivered in
    // single bytes and in one piece.
    seeds["plain_stream_byte_by_byte"] = raw(0, 1, plain_stream);
    seeds["plain_stream_whole"] = raw(0, 0, plain_stream);
    seeds["plain_bad_checksum"] = raw(0, 0, bad_checksum);
    return seeds;
}

// A file that cannot be opened reads as empty, so a missing seed fails the comparison instead of
// raising an error here.
bytes read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PacketStreamSeeds, StoredSeedsMatchTheFormats)
{
    const std::map<std::string, bytes> seeds = make_seeds();
    if (writing_seeds()) {
        // Joining an empty name leaves a trailing separator, and parent_path removes it, which
        // gives the corpus directory itself.
        std::filesystem::create_directories(seed_path("").parent_path());
        for (const auto& [name, seed] : seeds) {
            // The stream closes at the end of each turn, so the seeds are on disk before the
            // comparison further down reads them back.
            std::ofstream out(seed_path(name), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        }
        // A whole encrypted stream as a sender under the target's key makes it
        // (its IVs are random, so it is made only here).
        vellumcrest_crypto_manager crypto(0);
        crypto.initialize_session();
        transport_codec sender(crypto, transport_codec::role::server);
        sender.reset();
        ASSERT_TRUE(sender.set_session_key(
            vc::test::derived_symmetric_key(crypto, 0, vc::test::bytes_of_text("fuzz transport key"),
                                            vc::test::bytes_of_text("fuzz transport salt"))));
        const bytes large = pattern(10000, 3);
        sender.send(large.data(), static_cast<std::uint32_t>(large.size()));
        sender.send_probe();
        // These are the two header bytes that raw() would write: keyed, not sealed, and a split of
        // 0. The packets from the codec are already encrypted and are appended unchanged.
        bytes stream = {kKeyed, 0};
        ClearBuffer packet;
        while (sender.take_packet(packet))
            stream.insert(stream.end(), packet.GetData(), packet.GetData() + packet.GetSize());
        std::ofstream out(seed_path("keyed_stream"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    }
    for (const auto& [name, seed] : seeds) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_file(seed_path(name)), seed);
    }
    // This seed can be checked only for being there, since its bytes differ each time it is made.
    EXPECT_TRUE(std::filesystem::exists(seed_path("keyed_stream")));
}

} // namespace

} // namespace packet_stream_seeds_test
