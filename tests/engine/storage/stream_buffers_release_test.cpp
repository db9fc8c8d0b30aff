// The buffers of a stream chain hold document content in clear: every one of
// them must go through the secure release, whole and zeroed.
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"

#include "recording_output_stream.h"
#include "support/secure_release_recorder.h"
#include "support/test_crypto_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A buffer is recognized by its length alone, so a test has to choose lengths that tell its
// buffers apart.
bool released_a_block_of(const vc::test::SecureReleaseRecorder& recorder, std::size_t length)
{
    return std::any_of(recorder.seen().begin(), recorder.seen().end(),
                       [length](const vc::test::SecureRelease& release) { return release.length == length; });
}

} // namespace

TEST(StreamBuffers, AnAesChainReleasesItsContentCopyAndItsChunkBufferZeroed)
{
    vc::test::CryptoSession session;
    const auto key = session.symmetric_key(0);
    ClearBuffer iv;
    session.crypto().make_iv(iv);
    constexpr std::uint32_t kChunkSize = 4096;
    constexpr std::uint32_t kContentSize = 10007; // a length no other buffer here has
    const std::vector<std::uint8_t> content(kContentSize, 0x5A);

    // The recorder starts after the key and the vector are made, so what that set-up released is
    // not in its list. It outlives the block below, so it also sees what the streams release in
    // their destructors.
    vc::test::SecureReleaseRecorder recorder;
    {
        // Declared before the stream and so destroyed after it: the outputs are built on a pointer
        // to this record.
        vc::test::OutputRecord record;
        // The source has no outputs of its own; the AES stream takes ownership of it and draws the
        // content from it.
        auto source = std::make_unique<MemoryConstructorInputStream>(kChunkSize, 0, 1, 1, nullptr,
                                                                     content.data(), kContentSize);
        AesConstructorInputStream stream(kChunkSize, 0, 1, 1, vc::test::recording_outputs(&record),
                                         std::move(source), &session.crypto(), key, iv);
        ASSERT_TRUE(vc::test::drive(stream));
        EXPECT_EQ(record.end_calls, 1);
    }
    EXPECT_TRUE(released_a_block_of(recorder, kContentSize));
    // 10007 bytes make two full chunks of 4096 and a rest of 1815, so a buffer of the full chunk
    // size is expected here.
    EXPECT_TRUE(released_a_block_of(recorder, kChunkSize));
    EXPECT_TRUE(recorder.all_zeroed());
}

TEST(StreamBuffers, ASmallSourceTakesAndZeroesNoFullChunkBlock)
{
    vc::test::CryptoSession session;
    const auto key = session.symmetric_key(0);
    ClearBuffer iv;
    session.crypto().make_iv(iv);
    // 64 times the content below, so a block of the chunk size would be mostly unused.
    constexpr std::uint32_t kChunkSize = 256 * 1024; // as an upload's chunk
    const std::vector<std::uint8_t> content(4096, 0x5A);

    vc::test::SecureReleaseRecorder recorder;
    {
        vc::test::OutputRecord record;
        auto source = std::make_unique<MemoryConstructorInputStream>(kChunkSize, 0, 1, 1, nullptr,
                                                                     content.data(), 4096);
        AesConstructorInputStream stream(kChunkSize, 0, 1, 1, vc::test::recording_outputs(&record),
                                         std::move(source), &session.crypto(), key, iv);
        ASSERT_TRUE(vc::test::drive(stream));
        EXPECT_EQ(record.end_calls, 1);
    }
    // With nothing recorded, the loop below would pass without having checked anything.
    ASSERT_FALSE(recorder.seen().empty());
    // The limit of 64 KiB lies well above the 4096 bytes of content and well below the chunk size
    // of 256 KiB, so buffers somewhat larger than the content pass and a full chunk block does
    // not.
    for (const vc::test::SecureRelease& release : recorder.seen())
        EXPECT_LT(release.length, std::size_t{64 * 1024});
    EXPECT_TRUE(recorder.all_zeroed());
}
