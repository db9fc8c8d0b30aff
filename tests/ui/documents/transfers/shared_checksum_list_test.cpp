// The checksum list an upload's stream shares with its upload record: the
// finished list matches one rebuilt directly, an abort leaves it empty, and
// the stream may outlive the record (and write while it is removed).
#include "engine/storage/streams/vellumcrest_data_streams_checksum.h"
#include "ui/documents/state/doc_state.h"
#include "ui/documents/transfers/shared_checksum_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vc::test::shared_checksum_list_test {
namespace {

using vc::documents::SharedChecksumList;

std::vector<std::uint8_t> SampleBytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return bytes;
}

// Feeds `bytes` in chunks of `chunk`, flagging the last one.
void Feed(OutputStream& stream, const std::vector<std::uint8_t>& bytes, std::size_t chunk)
{
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        const std::size_t size = std::min(chunk, bytes.size() - at);
        ASSERT_TRUE(stream.AppendData(bytes.data() + at, static_cast<std::uint32_t>(size),
                                      at + size == bytes.size()));
    }
}

TEST(SharedChecksumList, TheFinishedListIsTheOneAStreamBuildsDirectly)
{
    const std::size_t sizes[] = {0, 10, ChecksumOutputStream::kBlockSize,
                                 ChecksumOutputStream::kBlockSize * 2 + 5};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> bytes = SampleBytes(size);
        std::vector<std::uint32_t> expected;
        ChecksumOutputStream direct(&expected);
        Feed(direct, bytes, 300000);
        ASSERT_TRUE(direct.SetEndOfData());

        auto list = std::make_shared<SharedChecksumList>();
        std::unique_ptr<OutputStream> stream = SharedChecksumList::MakeStream(list);
        Feed(*stream, bytes, 300000);
        std::vector<std::uint32_t> copied = {99};
        // Nothing is handed over before the data is complete.
        EXPECT_FALSE(list->CopyFinished(copied));
        EXPECT_EQ(copied, std::vector<std::uint32_t>{99});
        ASSERT_TRUE(stream->SetEndOfData());
        ASSERT_TRUE(list->CopyFinished(copied));
        EXPECT_EQ(copied, expected);
    }
}

TEST(SharedChecksumList, AnAbortedStreamLeavesAnEmptyFinishedList)
{
    auto list = std::make_shared<SharedChecksumList>();
    std::unique_ptr<OutputStream> stream = SharedChecksumList::MakeStream(list);
    Feed(*stream, SampleBytes(ChecksumOutputStream::kBlockSize + 1), 65536);
    stream->Abort();
    std::vector<std::uint32_t> copied = {1, 2, 3};
    ASSERT_TRUE(list->CopyFinished(copied));
    EXPECT_TRUE(copied.empty());
}

TEST(SharedChecksumList, TheStreamOutlivesTheUploadRecordItSharesWith)
{
    CDocState state;
    state.SetStoreCoalescing(false);
    state.AddUpload(7, 1, "/elsewhere/a.doc", false, false, false, 0, 0, 0);
    auto list = std::make_shared<SharedChecksumList>();
    state.SetUploadChecksums(7, list);
    EXPECT_EQ(state.GetUploadChecksums(7), list);
    EXPECT_EQ(state.GetUploadChecksums(8), nullptr);
    std::unique_ptr<OutputStream> stream = SharedChecksumList::MakeStream(std::move(list));

    // The engine writes on its own thread while the record goes away (an
    // override or a deletion handled before the upload's completion).
    const std::vector<std::uint8_t> bytes = SampleBytes(ChecksumOutputStream::kBlockSize * 3);
    std::atomic<bool> writing{false};
    std::thread transport([&] {
        writing = true;
        Feed(*stream, bytes, 4096);
        EXPECT_TRUE(stream->SetEndOfData());
    });
    while (!writing)
        std::this_thread::yield();
    state.RemoveUpload(7);
    transport.join();
    EXPECT_EQ(state.GetUploadChecksums(7), nullptr);
    stream.reset();
}

} // namespace
} // namespace vc::test::shared_checksum_list_test
