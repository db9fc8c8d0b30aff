/*
 * Drives in-memory input streams into recording outputs and compares what arrived: chunk sizes,
 * last flags, bytes, end and abort calls. A chunk goes from the source buffer through
 * ProcessNextChunk to the outputs in the order they were added, while GetUnbufferedStreamData
 * pulls from a stream that has no outputs. The other tests cover the checksum output, progress and
 * path helpers. Calls made out of order end the process, so they run as death tests.
 */
#include "engine/storage/streams/vellumcrest_data_streams.h"
#include "engine/storage/streams/vellumcrest_data_streams_checksum.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"

#include "recording_output_stream.h"
#include "stderr_log.h"

#include <gtest/gtest.h>

#include <numeric>
#include <zlib.h>

namespace data_streams_test {

namespace {

using vc::test::OutputRecord;

// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256 is
// 1792 + 1, which the cast cuts to 1. Misplaced data is then easier to notice.
std::vector<std::uint8_t> counting_bytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

TEST(MemoryConstructorInputStream, PresentsChunksFlagsTheLastAndEndsItsOutputs)
{
    struct Case
    {
        std::uint32_t size;
        std::uint32_t chunk_size;
        std::vector<std::uint32_t> chunks;
        std::vector<bool> last;
    };
    // With 8 bytes in chunks of 4 the second, full chunk carries the last flag, and no empty chunk
    // follows. Zero bytes give no chunk at all, yet the outputs still get one end call.
    const Case cases[] = {
        {10, 4, {4, 4, 2}, {false, false, true}},
        {8, 4, {4, 4}, {false, true}},
        {3, 16, {3}, {true}},
        {0, 4, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const auto data = counting_bytes(c.size);
        OutputRecord record;
        MemoryConstructorInputStream stream(c.chunk_size, 0, 1, 2, vc::test::recording_outputs(&record),
                                            data.data(), c.size);
        EXPECT_EQ(stream.GetProgress(), 1.0 * (c.size == 0) + 0.0);
        ASSERT_TRUE(vc::test::drive(stream));
        EXPECT_EQ(record.chunk_sizes, c.chunks);
        EXPECT_EQ(record.last_flags, c.last);
        EXPECT_EQ(record.bytes, data);
        EXPECT_EQ(record.end_calls, 1);
        EXPECT_EQ(stream.total(), c.size);
        EXPECT_EQ(stream.GetProgress(), 1.0);
    }
}

TEST(InputStream, PushStopsAtTheFirstFailingOutputAndKeepsItsReason)
{
    const auto data = counting_bytes(20);
    OutputRecord first, failing, after;
    auto outputs = std::make_unique<OutputStreamArray>();
    outputs->push_back(std::make_unique<vc::test::RecordingOutputStream>(&first));
    // This output takes one chunk and refuses the next. The push ends at the refusal, so the
    // output before it has two chunks by then and the one after it still has one.
    outputs->push_back(std::make_unique<vc::test::RecordingOutputStream>(&failing, 1));
    outputs->push_back(std::make_unique<vc::test::RecordingOutputStream>(&after));
    MemoryConstructorInputStream stream(8, 0, 0, 0, std::move(outputs), data.data(), 20);
    EXPECT_TRUE(stream.ProcessNextChunk());
    EXPECT_FALSE(stream.ProcessNextChunk());
    EXPECT_EQ(stream.failure().reason(), "disk full");
    EXPECT_EQ(first.chunk_sizes.size(), 2u);
    EXPECT_EQ(after.chunk_sizes.size(), 1u);
    stream.Abort();
    EXPECT_EQ(first.abort_calls + failing.abort_calls + after.abort_calls, 3);
}

TEST(InputStream, WorksWithoutOutputsAndHandsEachOutputItsOwnMetadata)
{
    const auto data = counting_bytes(9);
    MemoryConstructorInputStream alone(4, 0, 0, 0, nullptr, data.data(), 9);
    EXPECT_TRUE(vc::test::drive(alone));
    EXPECT_EQ(alone.total(), 9u);

    OutputRecord a, b;
    MemoryConstructorInputStream stream(4, 0, 0, 0, nullptr, data.data(), 9);
    auto outputs = std::make_unique<OutputStreamArray>();
    outputs->push_back(std::make_unique<vc::test::RecordingOutputStream>(&a));
    outputs->push_back(std::make_unique<vc::test::RecordingOutputStream>(&b));
    stream.SetOutputStreams(std::move(outputs));
    const std::uint8_t metadata[] = {1, 2, 3};
    // Metadata reaches both outputs before a chunk is read, so the outputs have to be attached
    // first.
    stream.SetOutputStreamsMetadata(vc::platform::SecureBytes(metadata, 3));
    EXPECT_EQ(a.metadata, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(b.metadata, a.metadata);
    ASSERT_TRUE(stream.ProcessNextChunk());
    // The offset is that of the current chunk's first byte, not the read position: still 0 once
    // four bytes have been read.
    EXPECT_EQ(stream.GetChunkOffset(), 0u);
    stream.InvalidateChunk();
    ASSERT_TRUE(stream.ProcessNextChunk());
    EXPECT_EQ(stream.GetChunkOffset(), 4u);
}

TEST(StreamProgress, NeverReportsOneWhileBytesRemain)
{
    EXPECT_EQ(StreamProgress(0, 0), 1.0);
    EXPECT_EQ(StreamProgress(5, 10), 0.5);
    EXPECT_EQ(StreamProgress(10, 10), 1.0);
    // The quotient of 2^60 - 1 and 2^60 rounds to exactly 1.0 in a double, so the result has to be
    // capped for callers that take 1.0 as finished.
    EXPECT_EQ(StreamProgress((std::uint64_t{1} << 60) - 1, std::uint64_t{1} << 60), 0.9999999);
}

TEST(GetUnbufferedStreamData, FillsWholeRequestsAndReportsTheEnd)
{
    const auto data = counting_bytes(25);
    MemoryConstructorInputStream stream(5, 0, 0, 0, nullptr, data.data(), 25);
    std::uint8_t buffer[40] = {};
    std::uint64_t count = 0;
    // Requests here are multiples of the 5-byte chunk, so 15 bytes take three chunks. Asking for
    // 20 with 10 left returns end_of_data with a count of 10: that result can still come with
    // data.
    EXPECT_EQ(GetUnbufferedStreamData(&stream, buffer, 15, &count), StreamFillResult::filled);
    EXPECT_EQ(count, 15u);
    EXPECT_EQ(GetUnbufferedStreamData(&stream, buffer + 15, 20, &count), StreamFillResult::end_of_data);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 25), data);
    EXPECT_EQ(GetUnbufferedStreamData(&stream, buffer, 5, &count), StreamFillResult::end_of_data);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(GetNextStreamChunk(&stream, true), StreamChunkResult::end_of_data);
}

TEST(GetParentDirectory, CutsAtTheLastBackslash)
{
    EXPECT_EQ(GetParentDirectory("C:\\data\\office\\file.dat"), "C:\\data\\office");
    EXPECT_EQ(GetParentDirectory("\\file"), "");
    EXPECT_EQ(GetParentDirectory("file.dat"), "");
    EXPECT_EQ(GetParentDirectory("d\xC3\xA9j\xC3\xA0\\x"), "d\xC3\xA9j\xC3\xA0");
}

TEST(StreamsDeathTest, ProtocolMisuseIsFatal)
{
    const auto data = counting_bytes(8);
    // EXPECT_EXIT runs the body in a child process, so the log hook is set there and this process
    // keeps its own. The pattern is matched against what the child writes to stderr.
    auto fatal = [&](auto body, const char* function) {
        EXPECT_EXIT(
            {
                SetLogHook(vc::test::stderr_log_hook);
                body();
            },
            ::testing::ExitedWithCode(255), function);
    };
    fatal(
        [&] {
            // An empty array already counts as outputs given, so setting them again is refused.
            MemoryConstructorInputStream stream(4, 0, 0, 0, std::make_unique<OutputStreamArray>(),
                                                data.data(), 8);
            stream.SetOutputStreams(std::make_unique<OutputStreamArray>());
        },
        "InputStream::SetOutputStreams");
    fatal(
        [&] {
            MemoryConstructorInputStream stream(4, 0, 0, 0, nullptr, data.data(), 8);
            stream.InvalidateChunk();
        },
        "InputStream::InvalidateChunk");
    fatal(
        [&] {
            MemoryConstructorInputStream stream(4, 0, 0, 0, nullptr, data.data(), 8);
            std::uint8_t buffer[8];
            std::uint64_t count = 0;
            GetUnbufferedStreamData(&stream, buffer, 6, &count);
        },
        "illegal use of function");
    fatal(
        [&] {
            // With no data the first call already meets the end; the call after it is the misuse.
            MemoryConstructorInputStream stream(4, 0, 0, 0, nullptr, nullptr, 0);
            stream.ProcessNextChunk();
            stream.ProcessNextChunk();
        },
        "illegal state");
}

// Empty data makes no AppendData call, so SetEndOfData alone has to complete the record. The same
// holds for the final checksum when flag_last is false.
std::vector<std::uint32_t> checksums_of(const std::vector<std::uint8_t>& data, std::size_t chunk,
                                        bool flag_last)
{
    std::vector<std::uint32_t> checksums;
    ChecksumOutputStream stream(&checksums);
    for (std::size_t at = 0; at < data.size(); at += chunk) {
        const std::size_t size = std::min(chunk, data.size() - at);
        EXPECT_TRUE(stream.AppendData(data.data() + at, static_cast<std::uint32_t>(size),
                                      flag_last && at + size == data.size()));
    }
    EXPECT_TRUE(stream.SetEndOfData());
    return checksums;
}

TEST(ChecksumOutputStream, RecordsSizeAndRunningAdlerAtEveryMebibyte)
{
    constexpr std::uint32_t mib = 0x100000;
    const auto data = counting_bytes(mib + mib / 2);
    const auto adler = [&](std::size_t size) {
        // Seeded with 1, Adler-32's initial value, and run from the first byte: the entries are
        // checksums of growing prefixes, not of separate blocks.
        return static_cast<std::uint32_t>(adler32(1, data.data(), static_cast<uInt>(size)));
    };
    EXPECT_EQ(checksums_of({}, 1, true), (std::vector<std::uint32_t>{0, 0, 1}));
    const std::vector<std::uint32_t> one_and_a_half{0, mib + mib / 2, adler(mib), adler(mib + mib / 2)};
    EXPECT_EQ(checksums_of(data, data.size(), true), one_and_a_half);
    // Chunks that straddle the boundary, and no chunk flagged last: the record
    // still ends with the checksum of all the data.
    EXPECT_EQ(checksums_of(data, 300007, true), one_and_a_half);
    // The fourth chunk starts at byte 900021 and crosses 1048576, so the checksum due there covers
    // just its first 148555 bytes.
    EXPECT_EQ(checksums_of(data, 300007, false), one_and_a_half);
    // Data that ends on the boundary gets one checksum, not a second equal one for the end.
    const std::vector<std::uint8_t> exact(data.begin(), data.begin() + mib);
    EXPECT_EQ(checksums_of(exact, 4096, true), (std::vector<std::uint32_t>{0, mib, adler(mib)}));

    std::vector<std::uint32_t> aborted{7, 7, 7};
    ChecksumOutputStream stream(&aborted);
    stream.Abort();
    EXPECT_TRUE(aborted.empty());
}

} // namespace

} // namespace data_streams_test
