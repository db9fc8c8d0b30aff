/*
 * Serializes an object through an input stream that hands out its envelope in chunks, and rebuilds
 * an object from such chunks through an output stream. The tests pull the chunks by hand instead
 * of letting the input stream drive outputs of its own. The output stream takes the bytes piece by
 * piece and gives its verdict in SetEndOfData: either the caller's pointer holds the new object,
 * or it is null, the result is false and the log has a message.
 */
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/storage/streams/vellumcrest_data_streams_serialized_object.h"

#include "recording_output_stream.h"
#include "support/log_capture.h"
#include "support/serializable_test_objects.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A buffer whose envelope is exactly `envelope_size` bytes.
ClearBuffer buffer_with_envelope_of(std::size_t envelope_size)
{
    // The overhead of an envelope is not assumed but found by trial: contents of 0 up to
    // envelope_size - 1 bytes are serialized until one gives the wanted size. A size that no
    // content reaches ends in the failure below.
    for (std::uint32_t n = 0; n < envelope_size; ++n) {
        const Bytes fill(n, 0x5A);
        ClearBuffer buffer(n, fill.data());
        if (vc::test::serialize_to_bytes(buffer).size() == envelope_size)
            return buffer;
    }
    ADD_FAILURE() << "no buffer has an envelope of " << envelope_size << " bytes";
    return ClearBuffer();
}

// Pulls the stream the way a transforming stage does.
std::vector<Bytes> pull_chunks(InputStream& stream)
{
    std::vector<Bytes> chunks;
    // Whatever is not a chunk ends the loop, be it the end of the data or something else, so the
    // callers check what arrived.
    while (GetNextStreamChunk(&stream, true) == StreamChunkResult::chunk) {
        // The bytes are copied out before InvalidateChunk gives the chunk up.
        chunks.emplace_back(stream.GetChunk(), stream.GetChunk() + stream.GetChunkSize());
        stream.InvalidateChunk();
    }
    return chunks;
}

TEST(SerializedObjectStreams, TenByteObjectInChunksOfFour)
{
    ClearBuffer object = buffer_with_envelope_of(10);
    const Bytes envelope = vc::test::serialize_to_bytes(object);
    ASSERT_EQ(envelope.size(), 10u);
    SerializedObjectConstructorInputStream stream(4, 0, 7, 1, nullptr, object);
    EXPECT_EQ(stream.GetTotalSize(), 10u);
    EXPECT_EQ(stream.GetCostWeight(), 100u);
    const auto chunks = pull_chunks(stream);
    // Ten bytes in chunks of four come as 4, 4 and 2: the last chunk is short, not padded.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].size(), 4u);
    EXPECT_EQ(chunks[1].size(), 4u);
    EXPECT_EQ(chunks[2].size(), 2u);
    Bytes joined;
    for (const Bytes& chunk : chunks)
        joined.insert(joined.end(), chunk.begin(), chunk.end());
    EXPECT_EQ(joined, envelope);
    EXPECT_TRUE(stream.IsEndOfData());
    EXPECT_EQ(stream.GetProgress(), 1.0);
}

TEST(SerializedObjectStreams, ObjectTravelsThroughTheStreamsAndBack)
{
    const Bytes secret = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    ClearBuffer object(static_cast<std::uint32_t>(secret.size()), secret.data());
    // The 13 bytes of content do not fit into one chunk of 5, so the output stream has to join
    // several pieces.
    SerializedObjectConstructorInputStream input(5, 0, 0, 0, nullptr, object);
    std::unique_ptr<vellumcrest_serialized_object> result;
    SerializedObjectOutputStream output(&result, &vellumcrest_engine_serializer::object_builder,
                                        ClearBuffer::kClassTag);
    for (const Bytes& chunk : pull_chunks(input))
        ASSERT_TRUE(output.AppendData(chunk.data(), static_cast<std::uint32_t>(chunk.size()), false));
    ASSERT_TRUE(output.SetEndOfData());
    ASSERT_NE(result, nullptr);
    // The cast relies on the class tag given to the output stream, which refuses an object of
    // another class.
    EXPECT_TRUE(*static_cast<ClearBuffer*>(result.get()) == object);
}

TEST(SerializedObjectStreams, MalformedOrOversizedContentGivesFalseAndNoObject)
{
    ClearBuffer object(4, "abcd");
    const Bytes good = vc::test::serialize_to_bytes(object);
    Bytes corrupted = good;
    // One flipped bit keeps the length right, so the size cannot be what gives the damage away.
    corrupted.back() ^= 0x01;
    struct Case
    {
        const char* label;
        Bytes bytes;
        std::uint32_t expected_tag;
        std::uint32_t cap;
    };
    // The last two cases send undamaged bytes: one expects a different class tag, the other sets
    // the cap one byte below their size.
    const Case cases[] = {
        {"nothing", {}, ClearBuffer::kClassTag, 1024},
        {"garbage", {0xFF, 0x00, 0x13, 0x37}, ClearBuffer::kClassTag, 1024},
        {"checksum mismatch", corrupted, ClearBuffer::kClassTag, 1024},
        {"cut off", Bytes(good.begin(), good.end() - 1), ClearBuffer::kClassTag, 1024},
        {"another class", good, 19, 1024},
        {"beyond the cap", good, ClearBuffer::kClassTag, static_cast<std::uint32_t>(good.size() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        vc::test::LogCapture log;
        auto result = std::make_unique<ClearBuffer>();
        // The pointer starts out holding an object, so finding it null below shows that the
        // constructor of the output stream emptied it.
        std::unique_ptr<vellumcrest_serialized_object> out = std::move(result);
        SerializedObjectOutputStream output(&out, &vellumcrest_engine_serializer::object_builder,
                                            c.expected_tag, c.cap);
        EXPECT_EQ(out, nullptr);
        // Pieces of three, the last one with what remains: four bytes go as 3 and 1, and the empty
        // case appends nothing. The result of an append is ignored, since the verdict checked here
        // is that of SetEndOfData.
        for (std::size_t at = 0; at < c.bytes.size(); at += 3)
            output.AppendData(c.bytes.data() + at,
                              static_cast<std::uint32_t>(std::min<std::size_t>(3, c.bytes.size() - at)),
                              false);
        EXPECT_FALSE(output.SetEndOfData());
        EXPECT_EQ(out, nullptr);
        EXPECT_FALSE(output.failure().is_ok());
        EXPECT_FALSE(log.messages().empty());
    }
}

} // namespace
