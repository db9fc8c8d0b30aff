/*
 * Sends targets through DeltaConstructorInputStream and back through
 * DeltaReconstructorInputStream, checking that the target returns and that damaged input is
 * refused with an exact reason. construct drives the encoder and packs stream bytes, metadata and
 * window count into a Delta; reconstruct feeds the first two to the decoder and returns the target
 * or nullopt. The refusal tests start from a valid Delta, change one part of it and compare the
 * failure text with the captured log. Bad input data comes back as a vc::Status, while misuse by
 * calling code ends the process, as the death tests check.
 */
#include "engine/storage/delta/vellumcrest_delta_constructor_stream.h"
#include "engine/storage/delta/vellumcrest_delta_reconstructor_stream.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "engine/storage/streams/vellumcrest_data_streams_varint.h"

#include "delta_test_data.h"
#include "recording_output_stream.h"
#include "stderr_log.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using vc::test::Bytes;
using vc::test::OutputRecord;

struct Delta
{
    Bytes stream;
    Bytes metadata;
    std::uint64_t windows = 0;
};

std::unique_ptr<MemoryConstructorInputStream> memory(const Bytes& bytes, std::uint32_t chunk_size = 64)
{
    return std::make_unique<MemoryConstructorInputStream>(chunk_size, 0, 0, 0, nullptr, bytes.data(),
                                                          static_cast<std::uint32_t>(bytes.size()));
}

Delta construct(const Bytes& reference, const Bytes& target, std::uint32_t block, std::uint8_t factor,
                std::uint32_t chunk_size = 100)
{
    DeltaComputor computor;
    OutputRecord record;
    DeltaConstructorInputStream stream(chunk_size, 0, 0, 0, vc::test::recording_outputs(&record), block,
                                       memory(reference), memory(target), &computor, factor, 4);
    EXPECT_TRUE(vc::test::drive(stream));
    EXPECT_EQ(record.end_calls, 1);
    // A run without output has no flags to look at. Otherwise the two checks together say that the
    // final output call carries the flag and no earlier one does.
    if (!record.last_flags.empty()) {
        EXPECT_TRUE(record.last_flags.back());
        EXPECT_EQ(std::count(record.last_flags.begin(), record.last_flags.end(), true), 1);
    }
    Delta delta{record.bytes, Bytes(stream.GetMetadata(), stream.GetMetadata() + stream.GetMetadataSize()),
                stream.window_count()};
    return delta;
}

// Rebuilds the target, pulled as a stage would; nullopt when the
// reconstructor fails, with its refusal in `failure`.
std::optional<Bytes> reconstruct(const Bytes& reference, const Delta& delta, std::uint32_t chunk_size = 77,
                                 vc::Status* failure = nullptr)
{
    DeltaReconstructor reconstructor;
    OutputRecord record;
    DeltaReconstructorInputStream stream(chunk_size, 0, 0, 0, vc::test::recording_outputs(&record),
                                         delta.metadata.data(),
                                         static_cast<std::uint32_t>(delta.metadata.size()),
                                         memory(delta.stream), memory(reference), &reconstructor);
    const StreamChunkResult result = vc::test::pull_to_end(stream);
    if (failure)
        *failure = stream.failure();
    // A vc::Status tests true when all is well, hence EXPECT_FALSE for a failure. Returning
    // nullopt keeps a refusal apart from an empty target, which comes back as empty Bytes.
    if (result == StreamChunkResult::failed) {
        EXPECT_FALSE(stream.failure());
        return std::nullopt;
    }
    EXPECT_EQ(result, StreamChunkResult::end_of_data);
    EXPECT_TRUE(stream.failure());
    EXPECT_EQ(record.end_calls, 1);
    if (!record.bytes.empty()) {
        EXPECT_TRUE(record.last_flags.back());
        EXPECT_EQ(stream.GetProgress(), 1.0);
    }
    return record.bytes;
}

TEST(DeltaStreams, RoundTripAcrossBlockAndWindowBoundaries)
{
    std::mt19937 rng(77);
    std::vector<vc::test::DeltaPair> pairs = vc::test::delta_pairs();
    const Bytes base = vc::test::random_bytes(rng, 1000);
    // Sizes at, one below and one above 64 and 128: with blocks of 64 these are the ends of the
    // first and second window, and 128 is also the first reference read when M = 2. 320 is five
    // whole blocks.
    for (const std::size_t size : {63u, 64u, 65u, 127u, 128u, 129u, 320u}) {
        const Bytes cut(base.begin(), base.begin() + size);
        pairs.push_back({"reference of " + std::to_string(size), cut, base});
        pairs.push_back({"target of " + std::to_string(size), base, cut});
    }
    pairs.push_back({"appended after the reference ends", base, vc::test::edited(rng, base, 0, 0, 0, 1)});
    pairs.back().target.insert(pairs.back().target.end(), base.begin(), base.end());
    for (const auto& pair : pairs) {
        for (const std::uint32_t block : {64u, 256u}) {
            for (const std::uint8_t factor : {1, 2, 3}) {
                SCOPED_TRACE(pair.name + " B=" + std::to_string(block) + " M=" + std::to_string(factor));
                const Delta delta = construct(pair.reference, pair.target, block, factor);
                // Rounds up: 129 bytes in blocks of 64 give (129 + 63) / 64 = 3 windows, and an
                // empty target gives 63 / 64 = 0.
                EXPECT_EQ(delta.windows, (pair.target.size() + block - 1) / block);
                EXPECT_EQ(reconstruct(pair.reference, delta), pair.target);
            }
        }
    }
}

TEST(DeltaStreams, IdenticalVersionIsOneCopyPerWindowAndEmptyVersionHasNoWindow)
{
    std::mt19937 rng(3);
    // Exactly 20 blocks, so no window is short. With B = 64 and M = 2 the reference held is 128
    // bytes, the smallest value that needs two varint bytes, hence the 2 for R in the sum below;
    // the 1280 bytes shrink to 280.
    const Bytes version = vc::test::random_bytes(rng, 64 * 20);
    const Delta same = construct(version, version, 64, 2, 4096);
    ASSERT_EQ(same.windows, 20u);
    // Each window: length (4), R (2), T, W, three lengths, a code, its size and an address.
    EXPECT_EQ(same.stream.size(), 20u * 14);
    EXPECT_EQ(reconstruct(version, same), version);

    const Delta empty = construct(version, {}, 64, 2);
    EXPECT_TRUE(empty.stream.empty());
    EXPECT_EQ(empty.windows, 0u);
    // Type, version and window factor, then target size, block size and window count as varints,
    // here one byte each. With zero windows declared, the empty stream counts as complete and not
    // as cut short.
    EXPECT_EQ(empty.metadata, (Bytes{1, 0, 2, 0, 64, 0}));
    EXPECT_EQ(reconstruct(version, empty), Bytes{});
}

TEST(DeltaStreams, MetadataCarriesTheTargetsOwnMetadata)
{
    const Bytes target(300, 9);
    Bytes metadata{1, 0, 1};
    std::uint8_t varint[10];
    // Target size, block size and window count, 3 because 300 / 128 rounds up. They must agree
    // with the stream built below, which is decoded under this handmade header. Ten bytes hold any
    // 64-bit value at seven bits a byte.
    for (const std::uint64_t value : {300u, 128u, 3u})
        metadata.insert(metadata.end(), varint, varint + EncodeStreamVarint(value, varint));
    metadata.insert(metadata.end(), {0xAA, 0xBB});
    const Delta delta = construct({}, target, 128, 1);
    Delta with_target_metadata = delta;
    with_target_metadata.metadata = metadata;
    DeltaReconstructor reconstructor;
    DeltaReconstructorInputStream stream(64, 0, 0, 0, nullptr, metadata.data(),
                                         static_cast<std::uint32_t>(metadata.size()), memory(delta.stream),
                                         memory({}), &reconstructor);
    const vc::platform::SecureBytes slave = stream.GetSlaveMetadata();
    EXPECT_EQ(Bytes(slave.data(), slave.data() + slave.size()), (Bytes{0xAA, 0xBB}));
    EXPECT_EQ(reconstruct({}, with_target_metadata), target);
}

TEST(DeltaStreams, RefusesMalformedMetadata)
{
    const Delta valid = construct(Bytes(100, 1), Bytes(100, 2), 64, 1);
    // The cases below repeat these bytes by hand with one part altered, so they depend on this
    // exact form. 100 bytes in blocks of 64 need 2 windows, which is why a count of 1 contradicts
    // the size.
    ASSERT_EQ(valid.metadata, (Bytes{1, 0, 1, 100, 64, 2}));
    struct Case
    {
        const char* name;
        Bytes metadata;
        const char* reason;
    };
    // In the unfinished varint, 0x82 has the continuation bit set and no byte follows it.
    const Case cases[] = {
        {"none", {}, "metadata is required"},
        {"type 2", {2, 0, 1, 100, 64, 2}, "invalid metadata type"},
        {"version 1", {1, 1, 1, 100, 64, 2}, "invalid metadata version"},
        {"no varints", {1, 0, 1}, "metadata is incomplete"},
        {"unfinished varint", {1, 0, 1, 100, 64, 0x82}, "metadata is incomplete"},
        {"odd block", {1, 0, 1, 100, 63, 2}, "illegal block size"},
        {"zero block", {1, 0, 1, 0, 0, 0}, "illegal block size"},
        {"huge block", {1, 0, 1, 100, 0x83, 0x80, 0x80, 0x00, 1}, "illegal block size"},
        {"zero window factor", {1, 0, 0, 100, 64, 2}, "illegal window factor"},
        {"window factor 17", {1, 0, 17, 100, 64, 2}, "illegal window factor"},
        {"too few windows", {1, 0, 1, 100, 64, 1}, "window count does not match the target size"},
        {"too many windows",
         {1, 0, 1, 100, 64, 0x80, 0x80, 0x80, 0x80, 0x8F, 0x7F},
         "window count does not match the target size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vc::test::LogCapture log;
        // The delta stream stays valid, so a refusal can only come from the metadata.
        Delta delta = valid;
        delta.metadata = c.metadata;
        vc::Status failure;
        EXPECT_EQ(reconstruct(Bytes(100, 1), delta, 77, &failure), std::nullopt);
        // An odd block size in metadata is reported through the Status, unlike the same value
        // given to DeltaConstructorInputStream, which ends the process.
        EXPECT_EQ(failure.reason(),
                  std::string("DeltaReconstructorInputStream::DRISInitialize: ") + c.reason);
        EXPECT_TRUE(log.contains(failure.reason()));
    }
}

TEST(DeltaStreams, RefusesMalformedDeltaStreams)
{
    std::mt19937 rng(11);
    const Bytes reference = vc::test::random_bytes(rng, 300);
    Bytes target = reference;
    target[10] ^= 1;
    const Delta valid = construct(reference, target, 128, 1);
    // The windows hold 128, 128 and 44 target bytes. Both asserts must pass first, since refusing
    // a mutated copy proves little if the original is refused too.
    ASSERT_EQ(valid.windows, 3u);
    ASSERT_EQ(reconstruct(reference, valid), target);

    const auto mutated = [&](auto change) {
        Delta delta = valid;
        change(delta.stream);
        return delta;
    };
    struct Case
    {
        const char* name;
        Delta delta;
        const char* reason;
    };
    // Offsets follow the window layout: bytes 0 to 3 hold the length, low byte first, and bytes 4
    // and 5 the reference size, as 128 needs two varint bytes. 0x7F in byte 3 therefore claims
    // over two billion bytes. While the first window's length fits in s[0], s[0] + 3 is its last
    // byte: a length of 20 occupies indexes 4 to 23.
    const Case cases[] = {
        {"cut inside a window", mutated([](Bytes& s) { s.resize(s.size() - 3); }),
         "delta stream ends inside a window"},
        {"cut inside a length field", mutated([](Bytes& s) { s.resize(2); }),
         "delta stream ends inside a window"},
        {"no windows", mutated([](Bytes& s) { s.clear(); }),
         "delta stream ends before the target is complete"},
        {"huge window length", mutated([](Bytes& s) { s[3] = 0x7F; }), "window longer than a block can need"},
        {"reference size differs", mutated([](Bytes& s) { s[5] ^= 0x01; }),
         "window reference size does not match the reference held"},
        {"window content broken", mutated([](Bytes& s) { s[s[0] + 3] ^= 0xFF; }), "window does not decode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vc::test::LogCapture log;
        vc::Status failure;
        EXPECT_EQ(reconstruct(reference, c.delta, 77, &failure), std::nullopt);
        EXPECT_EQ(failure.reason(),
                  std::string("DeltaReconstructorInputStream::ProcessNextChunk: ") + c.reason);
        // Only the last message has to be the refusal; others may come before it. The assert
        // guards the call to back().
        ASSERT_FALSE(log.messages().empty());
        EXPECT_EQ(log.messages().back(), failure.reason());
    }
}

TEST(DeltaStreams, ASourceFailureReachesTheDriverWithItsReason)
{
    const Bytes data(300, 7);
    const Delta valid = construct(data, data, 64, 1);
    vc::test::TempDir dir;
    const std::string missing = (dir / "missing").string();
    const auto unreadable = [&] {
        // Nothing exists at this path, so opening fails and the error starts in a source rather
        // than in the delta code.
        return std::make_unique<FileConstructorInputStream>(64, 0, 0, 0, nullptr, missing,
                                                            vc::platform::File(), false);
    };
    DeltaComputor computor;
    DeltaReconstructor reconstructor;
    struct Case
    {
        const char* name;
        // A factory rather than a finished stream: each one is made inside the loop, after
        // LogCapture starts, so messages logged during construction are counted as well.
        std::function<std::unique_ptr<InputStream>()> make;
    };
    const Case cases[] = {
        {"constructor's reference",
         [&] {
             return std::make_unique<DeltaConstructorInputStream>(100, 0, 0, 0, nullptr, 64, unreadable(),
                                                                  memory(data), &computor, 1, 4);
         }},
        {"constructor's target",
         [&] {
             return std::make_unique<DeltaConstructorInputStream>(100, 0, 0, 0, nullptr, 64, memory(data),
                                                                  unreadable(), &computor, 1, 4);
         }},
        {"reconstructor's delta stream",
         [&] {
             return std::make_unique<DeltaReconstructorInputStream>(
                 77, 0, 0, 0, nullptr, valid.metadata.data(),
                 static_cast<std::uint32_t>(valid.metadata.size()), unreadable(), memory(data),
                 &reconstructor);
         }},
        {"reconstructor's base",
         [&] {
             return std::make_unique<DeltaReconstructorInputStream>(
                 77, 0, 0, 0, nullptr, valid.metadata.data(),
                 static_cast<std::uint32_t>(valid.metadata.size()), memory(valid.stream), unreadable(),
                 &reconstructor);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vc::test::LogCapture log;
        const std::unique_ptr<InputStream> stream = c.make();
        EXPECT_EQ(vc::test::pull_to_end(*stream), StreamChunkResult::failed);
        // Exactly one message: the stream wrapped around the source passes its failure on without
        // logging it again.
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_EQ(stream->failure().reason(), log.messages()[0]);
        // rfind with position 0 can match at the start only, so this checks a prefix and leaves
        // the rest of the message open.
        EXPECT_EQ(stream->failure().reason().rfind(
                      "FileConstructorInputStream::FCISInitialize: open file failed - ", 0),
                  0u);
    }
}

} // namespace

namespace {

TEST(DeltaStreamsDeathTest, OddBlockSizeAndEarlyChunkAccessAreBrokenInvariants)
{
    const Bytes data(10, 1);
    // EXPECT_EXIT runs the block in a child process and matches the pattern against its stderr.
    // The hook therefore has to be set inside the block, where it cannot affect the other tests.
    EXPECT_EXIT(
        {
            SetLogHook(vc::test::stderr_log_hook);
            DeltaComputor computor;
            DeltaConstructorInputStream stream(64, 0, 0, 0, nullptr, 63, memory(data), memory(data),
                                               &computor, 1, 4);
        },
        ::testing::ExitedWithCode(255), "DeltaConstructorInputStream::DCISInitialize");
    // The block size is legal here, so construction succeeds and the exit comes from asking for a
    // chunk before ProcessNextChunk has produced one.
    EXPECT_EXIT(
        {
            SetLogHook(vc::test::stderr_log_hook);
            DeltaComputor computor;
            DeltaConstructorInputStream stream(64, 0, 0, 0, nullptr, 64, memory(data), memory(data),
                                               &computor, 1, 4);
            stream.GetChunk();
        },
        ::testing::ExitedWithCode(255), "output buffer not yet initialized");
}

} // namespace
