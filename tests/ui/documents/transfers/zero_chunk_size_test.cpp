// A chunk size of nothing in the user's options: the uploads a creation and
// a resume queue and the work files packed at the session end all go out in
// chunks of 1 KiB instead.
#include "transfers_fixture.h"

#include "ui/documents/transfers/chunk_bytes.h"
#include "ui/shell/options/user_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vc::test::zero_chunk_size_test {
namespace {

using transfers_fixture::TransfersFixture;

constexpr std::uint32_t kClampedChunk = 1024;

// Several chunks of the clamped size.
const QByteArray kContent(3 * 1024 + 17, 'z');

// The upload at the head of the queue: its chunk size, after its whole
// source ran through.
std::uint32_t RunHeadUpload(TransfersFixture& f)
{
    std::unique_ptr<Action> upload = f.TakeHead();
    if (upload == nullptr || upload->source_stream == nullptr) {
        ADD_FAILURE() << "no upload queued";
        return 0;
    }
    const std::uint32_t chunk = upload->source_stream->chunk_size();
    // A chunk of nothing is refused by the stream as the program's own fault.
    if (chunk == 0)
        return 0;
    EXPECT_TRUE(TransfersFixture::RunUpload(*upload));
    return chunk;
}

std::uint32_t AfterCreation(TransfersFixture& f)
{
    const QString path = f.MakeFile(f.OutsidePath("created.txt"), kContent);
    std::unique_ptr<Action> created = TransfersFixture::CreatedRequest({11}, {path});
    f.doc.ServerResponseCreateSuccess(*created);
    return RunHeadUpload(f);
}

std::uint32_t AfterResume(TransfersFixture& f)
{
    const QString path = f.MakeFile(f.OutsidePath("resumed.txt"), kContent);
    f.Document(71).recorded_size = static_cast<std::uint64_t>(kContent.size());
    CDocState& state = f.doc.GetStateObject();
    state.AddUpload(71, 2, path.toStdString(), true, false, false, 0, 0, 0);
    state.SetUploadActive(71, false);
    bool cancelled = true;
    EXPECT_TRUE(f.doc.ResumeTransfers({71}, cancelled, 0));
    EXPECT_FALSE(cancelled);
    return RunHeadUpload(f);
}

std::uint32_t AtSessionEnd(TransfersFixture& f)
{
    const QString path = f.WorkFolder() + "edited.doc";
    doc_session_fixture::WriteBytes(path, kContent);
    f.KnowDocument(1, "edited.doc", true);
    f.doc.GetStateObject().AddWork(1, 4, true, path.toStdString(), {});
    f.doc.SessionStateInit(false);
    EXPECT_TRUE(f.local_state.has_stream);
    return f.local_state.stream_chunk_size;
}

TEST(ZeroChunkSize, EveryStreamTheOptionsSizeGoesOutInChunksOfOneKiB)
{
    const struct
    {
        const char* path;
        std::uint32_t COptions::StoredItems::*option;
        std::function<std::uint32_t(TransfersFixture&)> run;
    } cases[] = {
        {"upload after a creation", &COptions::StoredItems::upload_chunk_kb, AfterCreation},
        {"resumed upload", &COptions::StoredItems::upload_chunk_kb, AfterResume},
        {"work files at the session end", &COptions::StoredItems::reconstruction_chunk_kb, AtSessionEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TransfersFixture f;
        ASSERT_TRUE(f.Begin());
        COptions& options = f.harness.frame.GetUserOptions();
        options.SetItem(c.option, std::uint32_t{0});
        EXPECT_EQ(c.run(f), kClampedChunk);
    }
}

TEST(ZeroChunkSize, TheOptionsKiBBecomeBytesWithinThirtyTwoBits)
{
    const struct
    {
        std::uint32_t kib;
        std::uint32_t bytes;
    } cases[] = {{0, 1024},
                 {1, 1024},
                 {256, 256 * 1024},
                 {4194303, 4194303u * 1024},
                 {4194304, 4194303u * 1024},
                 {std::numeric_limits<std::uint32_t>::max(), 4194303u * 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kib);
        EXPECT_EQ(vc::documents::ChunkBytesOfKiB(c.kib), c.bytes);
    }
}

} // namespace
} // namespace vc::test::zero_chunk_size_test
