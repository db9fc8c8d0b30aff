// Chunking, turn-taking, ids, progress and reassembly of message_queue, and
// the refusals of hostile chunks.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/protocol/transport/vellumcrest_message_queue.h"
#include "engine/protocol/transport/vellumcrest_transport_format.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace transport_format;
using bytes = std::vector<std::uint8_t>;

// The term i >> 8 keeps the bytes from repeating every 256 positions, so misplaced chunks show up
// in a comparison. With seed 3, index 0 gives 3 and index 256 gives 3 + 1792 + 1, which is 4 in
// one byte.
bytes pattern(std::uint32_t n, std::uint8_t seed)
{
    bytes out(n);
    for (std::uint32_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return out;
}

// Takes chunks until the queue has nothing more to send, which leaves it empty. Each chunk is
// copied out at its actual length because the buffer is reused.
std::vector<bytes> drain(message_queue& queue, std::uint32_t capacity = kChunkCapacity)
{
    std::vector<bytes> chunks;
    bytes buffer(capacity);
    std::uint32_t length = 0;
    while (queue.get_next_send_buffer(buffer.data(), capacity, length))
        chunks.emplace_back(buffer.begin(), buffer.begin() + length);
    return chunks;
}

// The first four bytes of a chunk, little-endian: the message id in the low 31 bits and
// kLastChunkBit on top. The chunk must hold at least these four bytes.
std::uint32_t header_of(const bytes& chunk)
{
    return vc::load_le32(chunk.data());
}

// A u32 field, then the bytes.
bytes prefixed(std::uint32_t field, const bytes& rest)
{
    bytes out(4 + rest.size());
    vc::store_le32(out.data(), field);
    std::copy(rest.begin(), rest.end(), out.begin() + 4);
    return out;
}

// Puts the chunk header in front. A message's first chunk is chunk_of(id, with_length(n, data));
// later chunks carry chunk_of(id, data) without a length field.
bytes chunk_of(std::uint32_t header, const bytes& payload)
{
    return prefixed(header, payload);
}

// The declared length is independent of the real size, which lets the hostile cases state a wrong
// one.
bytes with_length(std::uint32_t declared, const bytes& message)
{
    return prefixed(declared, message);
}

struct chunking_case
{
    std::uint32_t length;
    // Equals (length + 4) / 4092 rounded up: the length field travels with the message, and each
    // chunk spends 4 bytes on its header.
    std::size_t chunks;
};

class MessageQueueChunking : public ::testing::TestWithParam<chunking_case>
{
};

// A message of at most 4088 bytes (4092 with its length field) fits one chunk;
// the chunks carry the length field first and reassemble to the same bytes.
TEST_P(MessageQueueChunking, CutsAndReassembles)
{
    const chunking_case c = GetParam();
    message_queue out;
    out.reset_with_first_id(77);
    const bytes message = pattern(c.length, 3);
    out.enqueue(message.data(), c.length);
    const std::vector<bytes> chunks = drain(out);
    ASSERT_EQ(chunks.size(), c.chunks);
    EXPECT_TRUE(out.is_empty());
    // Offset 4 skips the chunk header; the length field does not count itself.
    EXPECT_EQ(vc::load_le32(chunks.front().data() + 4), c.length);

    message_queue in;
    ClearBuffer received;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const bool last = i + 1 == chunks.size();
        EXPECT_EQ(header_of(chunks[i]), last ? (77u | kLastChunkBit) : 77u);
        EXPECT_LE(chunks[i].size(), kChunkCapacity);
        // Only the last chunk may be shorter than the capacity.
        if (!last) {
            EXPECT_EQ(chunks[i].size(), kChunkCapacity);
        }
        bool complete = false;
        ASSERT_TRUE(vc::test::IsOk(
            in.receive(chunks[i].data(), static_cast<std::uint32_t>(chunks[i].size()), received, complete)));
        EXPECT_EQ(complete, last);
    }
    ASSERT_EQ(received.GetSize(), c.length);
    EXPECT_TRUE(std::equal(message.begin(), message.end(), received.GetData()));
    // Once the message is complete the receiver must hold nothing of it, since leftovers would
    // count towards the limits on partial messages.
    EXPECT_TRUE(in.is_empty());
    EXPECT_EQ(in.partial_bytes(), 0u);
}

// The sizes sit on both sides of the chunk limits: 4088 + 4 = 4092 fills one chunk and 4089 needs
// a second; 8180 + 4 = 8184 fills two and 8181 needs a third. For 100000, 100004 / 4092 is about
// 24.4, hence 25.
INSTANTIATE_TEST_SUITE_P(Sizes, MessageQueueChunking,
                         ::testing::Values(chunking_case{1, 1}, chunking_case{4088, 1},
                                           chunking_case{4089, 2}, chunking_case{8180, 2},
                                           chunking_case{8181, 3}, chunking_case{100000, 25}));

// Each message takes 10004 bytes with its length field, so three chunks. After sending one chunk a
// message goes behind the others, which gives the alternating ids.
TEST(MessageQueue, QueuedMessagesTakeTurnsChunkByChunk)
{
    message_queue out;
    out.reset_with_first_id(10);
    const bytes a = pattern(10000, 1);
    const bytes b = pattern(10000, 2);
    out.enqueue(a.data(), 10000);
    out.enqueue(b.data(), 10000);
    std::vector<std::uint32_t> headers;
    for (const bytes& chunk : drain(out))
        headers.push_back(header_of(chunk));
    const std::vector<std::uint32_t> expected = {10, 11, 10, 11, 10 | kLastChunkBit, 11 | kLastChunkBit};
    EXPECT_EQ(headers, expected);
}

// The long message has already sent one chunk when the short one is queued behind it. The long one
// therefore sends its second chunk next, and the third call yields the short message whole.
TEST(MessageQueue, ShortMessagePassesLongOneWithinAFewChunks)
{
    message_queue out;
    out.reset_with_first_id(0);
    const bytes big = pattern(100000, 1);
    const bytes small = pattern(20, 2);
    out.enqueue(big.data(), 100000);
    bytes buffer(kChunkCapacity);
    std::uint32_t length = 0;
    ASSERT_TRUE(out.get_next_send_buffer(buffer.data(), kChunkCapacity, length));
    out.enqueue(small.data(), 20);
    ASSERT_TRUE(out.get_next_send_buffer(buffer.data(), kChunkCapacity, length));
    ASSERT_TRUE(out.get_next_send_buffer(buffer.data(), kChunkCapacity, length));
    EXPECT_EQ(header_of(bytes(buffer.begin(), buffer.begin() + 4)), 1u | kLastChunkBit);
    // Chunk header, length field and the 20 message bytes, 28 in all.
    EXPECT_EQ(length, 4u + 4u + 20u);
}

TEST(MessageQueue, IdsWrapFrom0x7FFFFFFFToZeroAndNeverSetBit31)
{
    message_queue out;
    out.reset_with_first_id(0xFFFFFFFEu); // bit 31 is dropped
    const bytes message = pattern(5000, 1);
    for (int i = 0; i < 3; ++i)
        out.enqueue(message.data(), 5000);
    std::vector<std::uint32_t> headers;
    for (const bytes& chunk : drain(out))
        headers.push_back(header_of(chunk));
    // Each message needs two chunks (5004 bytes), so the three ids appear twice, first without and
    // then with the last-chunk bit. The id after 0x7FFFFFFF is 0, because bit 31 is taken by that
    // flag.
    const std::vector<std::uint32_t> expected = {
        0x7FFFFFFE, 0x7FFFFFFF, 0, 0x7FFFFFFE | kLastChunkBit, 0x7FFFFFFF | kLastChunkBit, 0 | kLastChunkBit};
    EXPECT_EQ(headers, expected);
    EXPECT_EQ(out.next_id(), 1);
}

TEST(MessageQueue, ResetDrawsA31BitStartAndClearForgetsIt)
{
    vellumcrest_crypto_manager crypto(0);
    crypto.initialize_session();
    message_queue queue;
    std::vector<std::int32_t> starts;
    for (int i = 0; i < 16; ++i) {
        queue.reset(crypto);
        // next_id is signed, so a value of at least 0 means that bit 31 is clear.
        ASSERT_GE(queue.next_id(), 0);
        starts.push_back(queue.next_id());
    }
    std::sort(starts.begin(), starts.end());
    // unique only removes neighbouring duplicates, hence the sort. The check asks merely for two
    // different values among 16 draws, which random 31-bit starts miss with negligible
    // probability.
    EXPECT_GT(std::unique(starts.begin(), starts.end()) - starts.begin(), 1);

    const bytes message = pattern(10, 1);
    queue.enqueue(message.data(), 10);
    // Set so that the check after clear shows the flag being reset and not just its initial state.
    queue.set_keep_alive_answer_pending(true);
    queue.clear();
    EXPECT_TRUE(queue.is_empty());
    // After clear, -1 stands for no start id; the next enqueue then begins at 0.
    EXPECT_EQ(queue.next_id(), -1);
    EXPECT_FALSE(queue.is_keep_alive_answer_pending());
    queue.enqueue(message.data(), 10); // a cleared queue starts at 0
    const std::vector<bytes> chunks = drain(queue);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(header_of(chunks[0]), 0u | kLastChunkBit);
}

TEST(MessageQueue, ProgressInThousandths)
{
    message_queue out;
    out.reset_with_first_id(0);
    EXPECT_EQ(out.get_send_progress(), 0);
    const bytes message = pattern(8180, 1); // 8184 bytes with the length field: two full chunks
    out.enqueue(message.data(), 8180);
    bytes buffer(kChunkCapacity);
    std::uint32_t length = 0;
    ASSERT_TRUE(out.get_next_send_buffer(buffer.data(), kChunkCapacity, length));
    EXPECT_EQ(out.get_send_progress(), 500); // 4092 * 1000 / 8184

    message_queue in;
    EXPECT_EQ(in.get_receive_progress(), 0);
    ClearBuffer received;
    bool complete = false;
    ASSERT_TRUE(vc::test::IsOk(in.receive(buffer.data(), length, received, complete)));
    // The receiver divides by the declared 8180 without the length field, the sender by 8184.
    // Integer division makes both 500.
    EXPECT_EQ(in.get_receive_progress(), 4092 * 1000 / 8180); // the length field counts: a little above half
}

// Hostile chunks: each is refused with its reason, after the chunks before it
// were taken.
struct hostile_chunks_case
{
    const char* name;
    std::vector<bytes> chunks; // all but the last are taken
    // Expected both in the returned status and in the log.
    const char* reason;
};

// A message that is not finished must declare more than its first chunk holds, so 2000 declared
// with 2000 present is refused at once. Across chunks the sums decide: 2000 + 2000 falls short of
// 5000 and overshoots 3000. In the last case 11 bytes follow the maximum less 10, one too many;
// the reason is the size limit and not the length mismatch, so that limit is checked first.
std::vector<hostile_chunks_case> hostile_chunks()
{
    const bytes two_k = pattern(2000, 1);
    return {
        {"empty", {bytes{}}, "message_queue::receive: chunk too short"},
        {"header only", {bytes{0, 0, 0, 0x80}}, "message_queue::receive: chunk too short"},
        {"first chunk without a message byte",
         {bytes{1, 0, 0, 0x80, 0, 0, 0, 0}},
         "message_queue::receive: first chunk too short"},
        {"single chunk declaring more",
         {chunk_of(5 | kLastChunkBit, with_length(2001, two_k))},
         "message_queue::receive: message length mismatch"},
        {"single chunk declaring less",
         {chunk_of(5 | kLastChunkBit, with_length(1999, two_k))},
         "message_queue::receive: message length mismatch"},
        {"first chunk declaring what it already holds",
         {chunk_of(5, with_length(2000, two_k))},
         "message_queue::receive: message length mismatch"},
        {"first chunk declaring more than can ever arrive",
         {chunk_of(5, with_length(kMaximumMessageLength + 1, two_k))},
         "message_queue::receive: message length mismatch"},
        {"last chunk short of the declared length",
         {chunk_of(5, with_length(5000, two_k)), chunk_of(5 | kLastChunkBit, two_k)},
         "message_queue::receive: message length mismatch"},
        {"chunks beyond the declared length",
         {chunk_of(5, with_length(3000, two_k)), chunk_of(5, two_k)},
         "message_queue::receive: message length mismatch"},
        {"chunk payload above 0x800000",
         {chunk_of(5, bytes(kMaximumGathered + 1, 1))},
         "message_queue::receive: chunk too long"},
        {"message gathering above 0x800000",
         {chunk_of(5, with_length(kMaximumMessageLength, bytes(kMaximumMessageLength - 10, 1))),
          chunk_of(5, bytes(11, 1))},
         "message_queue::receive: message too long"},
    };
}

TEST(MessageQueue, RefusesHostileChunksWithTheirReason)
{
    for (const hostile_chunks_case& c : hostile_chunks()) {
        SCOPED_TRACE(c.name);
        vc::test::LogCapture log;
        message_queue in;
        ClearBuffer message;
        bool complete = false;
        // Everything before the last chunk must be accepted, which shows that the refusal is
        // caused by the last chunk alone. A case with one chunk skips this loop.
        for (std::size_t i = 0; i + 1 < c.chunks.size(); ++i)
            ASSERT_TRUE(vc::test::IsOk(in.receive(
                c.chunks[i].data(), static_cast<std::uint32_t>(c.chunks[i].size()), message, complete)));
        const bytes& last = c.chunks.back();
        EXPECT_TRUE(vc::test::IsRefused(
            in.receive(last.data(), static_cast<std::uint32_t>(last.size()), message, complete), c.reason));
        // A refusal must leave the caller's outputs as they were: not complete and without any
        // bytes.
        EXPECT_FALSE(complete);
        EXPECT_EQ(message.GetSize(), 0u);
        EXPECT_TRUE(log.contains(c.reason));
    }
}

TEST(MessageQueue, CapsTheNumberOfPartialMessages)
{
    message_queue in;
    ClearBuffer message;
    bool complete = false;
    // Declares 100 bytes but brings 10, so each message started with it stays partial.
    const bytes first = with_length(100, bytes(10, 1));
    for (std::uint32_t id = 0; id < kMaximumPartialMessages; ++id) {
        const bytes chunk = chunk_of(id, first);
        ASSERT_TRUE(vc::test::IsOk(
            in.receive(chunk.data(), static_cast<std::uint32_t>(chunk.size()), message, complete)));
    }
    // The ids 0 to kMaximumPartialMessages - 1 are taken, so this one would open a new partial
    // message.
    const bytes one_more = chunk_of(kMaximumPartialMessages, first);
    EXPECT_TRUE(vc::test::IsRefused(
        in.receive(one_more.data(), static_cast<std::uint32_t>(one_more.size()), message, complete),
        "message_queue::receive: too many partial messages"));
    // A message that completes in one chunk still passes.
    const bytes whole = chunk_of(kMaximumPartialMessages | kLastChunkBit, with_length(10, bytes(10, 1)));
    EXPECT_TRUE(vc::test::IsOk(
        in.receive(whole.data(), static_cast<std::uint32_t>(whole.size()), message, complete)));
    // A message that arrives whole takes up no partial slot, so the limit does not apply. It uses
    // the id just refused, which also shows that the refused chunk left nothing behind.
    EXPECT_TRUE(complete);
}

TEST(MessageQueue, CapsTheBytesHeldInPartialMessages)
{
    message_queue in;
    ClearBuffer message;
    bool complete = false;
    const std::uint32_t quarter = static_cast<std::uint32_t>(kMaximumPartialBytes / 4);
    // The length field counts as held bytes, so quarter - 4 message bytes plus 4 make exactly a
    // quarter of the limit.
    const bytes first = with_length(kMaximumMessageLength, bytes(quarter - 4, 1));
    for (std::uint32_t id = 0; id < 4; ++id) {
        const bytes chunk = chunk_of(id, first);
        ASSERT_TRUE(vc::test::IsOk(
            in.receive(chunk.data(), static_cast<std::uint32_t>(chunk.size()), message, complete)));
    }
    // Four quarters reach the limit exactly, and that is still accepted; only going beyond it is
    // refused.
    EXPECT_EQ(in.partial_bytes(), kMaximumPartialBytes);
    const bytes more = chunk_of(0, bytes(1, 1));
    // The 5 bytes are the chunk header and one message byte, so a single byte more for an existing
    // message is already too many.
    EXPECT_TRUE(vc::test::IsRefused(in.receive(more.data(), 5, message, complete),
                                    "message_queue::receive: too many bytes in partial messages"));
    // The limit applies across all ids: starting a new partial message is refused for the same
    // reason as extending an old one.
    const bytes another = chunk_of(9, with_length(100, bytes(10, 1)));
    EXPECT_TRUE(vc::test::IsRefused(
        in.receive(another.data(), static_cast<std::uint32_t>(another.size()), message, complete),
        "message_queue::receive: too many bytes in partial messages"));
}

} // namespace
