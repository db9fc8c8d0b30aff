// Rebuilding versions from the local store after a download: a full version
// followed by ten deltas, rebuilt in passes bounded by the memory limit, each
// leaving a cached rebuild the next starts from; a second rebuild reading the
// cache; the full-version flag; a chain not yet downloaded; and passes that
// are cancelled or fail, which leave no cache record of their own.
#include "client_download_support.h"
#include "support/sample_content.h"

#include <filesystem>
#include <mutex>

namespace client_rebuild_test {

namespace vc::test {
namespace {

constexpr std::uint64_t kDocument = 7;
constexpr std::size_t kVersions = 11;

// The next version's text: some bytes changed, some inserted.
ByteVector edited(const ByteVector& text, std::uint32_t seed)
{
    ByteVector out = text;
    for (std::size_t at = seed * 97 % 5000; at + 40 < out.size(); at += 11000)
        for (std::size_t i = 0; i < 40; ++i)
            out[at + i] = static_cast<std::uint8_t>('A' + (seed + i) % 26);
    const ByteVector inserted = text_like(500, seed);
    out.insert(out.begin() + static_cast<long>(out.size() / 3), inserted.begin(), inserted.end());
    return out;
}

// What the rebuild reports through its callback; the data word points here.
struct rebuild_report
{
    std::mutex mutex;
    std::vector<std::pair<std::int32_t, std::int32_t>> calls; // step word, progress
    std::atomic<bool> cancel{false};
    std::int32_t cancel_at_position = -1;

    static void callback(std::int32_t code, std::uintptr_t data, std::int32_t step, std::int32_t progress)
    {
        auto* report = reinterpret_cast<rebuild_report*>(data);
        std::lock_guard<std::mutex> guard(report->mutex);
        EXPECT_EQ(code, 0x20);
        report->calls.emplace_back(step, progress);
        if (step != -1 && (step & 0xffff) == report->cancel_at_position)
            report->cancel = true;
    }
    // The positions of the passes, in order, each as (position, length).
    std::vector<std::pair<int, int>> passes()
    {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<std::pair<int, int>> out;
        for (const auto& [step, progress] : calls) {
            if (step == -1)
                continue;
            const std::pair<int, int> pass{step & 0xffff, (step >> 16) & 0xffff};
            if (out.empty() || out.back() != pass)
                out.push_back(pass);
        }
        return out;
    }
};

class ClientRebuild : public ClientDownloads
{
protected:
    void SetUp() override
    {
        ClientDownloads::SetUp();
        // Four delta layers of this format reach the limit, three do not.
        g_reconstruction_chunk = 32 * kKiB;
        g_reconstruction_memory = 2 * 1024 * kKiB;
        texts_.push_back(text_like(120000, 3));
        for (std::uint32_t i = 1; i < kVersions; ++i)
            texts_.push_back(edited(texts_.back(), i));
        office_version_format format;
        format.block_size = 64 * kKiB;
        auto object = make_office_object(keys_.crypto, *alice_, users_, {}, kDocument, 3000, "document");
        auto with_versions =
            with_office_versions(keys_.crypto, *alice_, users_, *object, texts_, true, protected_, format);
        for (const auto& version : with_versions->versions())
            version_ids_.push_back(version->get_version_id());
        std::vector<std::unique_ptr<vellumcrest_object>> objects;
        objects.push_back(std::move(with_versions));
        login_with(std::move(objects));
    }

    // Downloads every version; the bytes of the version at corrupt_index
    // (when given) arrive with one byte changed.
    void download_all(int corrupt_index = -1)
    {
        std::vector<ByteVector> served = protected_;
        if (corrupt_index >= 0)
            served[static_cast<std::size_t>(corrupt_index)][20] ^= 0x40;
        std::int32_t id = -1;
        ASSERT_TRUE(client_.request_download_object_versions(kDocument, id));
        for (std::size_t answered = 1; answered < 100; ++answered) {
            auto request = office_->receive<msg_cr_download_object_version_chunks>();
            ASSERT_NE(request, nullptr);
            const ByteVector bytes = download_pieces(served, version_ids_.front(), request->version_ids,
                                                     request->offsets, request->lengths);
            msg_sr_download_object_version_chunks answer;
            answer.success = true;
            answer.request_id = request->request_id;
            answer.pieces = ClearBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data());
            ASSERT_TRUE(office_->send(answer));
            // The answer is stored, then the next request goes out or the
            // download finishes, in one step of the client under its lock: the
            // progress event comes first, so a query (which takes the lock)
            // waits for the rest of that step before the end is looked for.
            ASSERT_TRUE(wait_for_count(0x1f, id, answered));
            (void)is_synchronizing(kDocument);
            for (const Event& e : download_events())
                if (e.code == 0x1d && e.a == id)
                    return;
        }
        FAIL() << "the download never finishes";
    }

    bool wait_for_count(std::int32_t code, std::int32_t request_id, std::size_t count)
    {
        for (int i = 0; i < 1000; ++i) {
            std::size_t seen = 0;
            for (const Event& e : download_events())
                seen += e.code == code && e.a == request_id ? 1 : 0;
            if (seen >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    struct outcome
    {
        bool result = false;
        bool download_needed = false;
        CollectingOutputStream::record output;
        std::vector<std::pair<int, int>> passes;
        std::pair<std::int32_t, std::int32_t> last_call{0, 0};
    };
    outcome rebuild(std::size_t index, bool as_full_version = false, std::int32_t cancel_at_position = -1)
    {
        outcome out;
        rebuild_report report;
        report.cancel_at_position = cancel_at_position;
        out.result = client_.reconstruct_version(kDocument, version_ids_[index], as_full_version,
                                                 collecting_outputs(&out.output), &rebuild_report::callback,
                                                 reinterpret_cast<std::uintptr_t>(&report), &report.cancel,
                                                 out.download_needed);
        out.passes = report.passes();
        if (!report.calls.empty())
            out.last_call = report.calls.back();
        return out;
    }

    // The cached rebuilds on disk: files named by the object's and the
    // version's ids, in eight hexadecimal digits each.
    std::size_t cache_files() const
    {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(base()))
            if (entry.is_regular_file() && entry.path().extension() == ".dat" &&
                entry.path().stem().string().size() == 16 &&
                entry.path().stem().string().rfind("00000007", 0) == 0)
                ++count;
        return count;
    }

    std::vector<ByteVector> texts_;
    std::vector<ByteVector> protected_;
    std::vector<std::uint32_t> version_ids_;
};

using Passes = std::vector<std::pair<int, int>>;
constexpr std::pair<std::int32_t, std::int32_t> kEnd{-1, -1};

TEST_F(ClientRebuild, ElevenEntriesRebuildInThreePassesAndASecondRebuildReadsTheCache)
{
    download_all();
    const outcome first = rebuild(kVersions - 1);
    ASSERT_TRUE(first.result);
    EXPECT_FALSE(first.download_needed);
    EXPECT_EQ(first.output.bytes, texts_.back());
    EXPECT_EQ(first.output.ends, 1);
    EXPECT_EQ(first.passes, (Passes{{5, 11}, {9, 11}, {11, 11}}));
    EXPECT_EQ(first.last_call, kEnd);
    EXPECT_EQ(cache_files(), 1u) << "only the newest version's cache stays";

    const outcome second = rebuild(kVersions - 1);
    ASSERT_TRUE(second.result);
    EXPECT_EQ(second.output.bytes, texts_.back());
    EXPECT_EQ(second.passes, (Passes{{1, 1}}));
    EXPECT_EQ(cache_files(), 1u);

    // A middle version starts from the full version again (the cache is of
    // a later one) and leaves its own cache in place of the newest's.
    const outcome middle = rebuild(6);
    ASSERT_TRUE(middle.result);
    EXPECT_EQ(middle.output.bytes, texts_[6]);
    EXPECT_EQ(middle.passes, (Passes{{5, 7}, {7, 7}}));
    EXPECT_EQ(cache_files(), 1u);
}

TEST_F(ClientRebuild, TheFullVersionFlagReadsOneDatastreamAndDropsTheCaches)
{
    download_all();
    ASSERT_TRUE(rebuild(kVersions - 1).result);
    const outcome full = rebuild(0, true);
    ASSERT_TRUE(full.result);
    EXPECT_EQ(full.output.bytes, texts_.front());
    EXPECT_EQ(full.passes, (Passes{{1, 1}}));
    EXPECT_EQ(cache_files(), 0u);
    EXPECT_EQ(rebuild(kVersions - 1).passes, (Passes{{5, 11}, {9, 11}, {11, 11}}));
}

TEST_F(ClientRebuild, AChainNotDownloadedAsksForTheDownloadAndWritesNothing)
{
    const outcome missing = rebuild(3);
    EXPECT_FALSE(missing.result);
    EXPECT_TRUE(missing.download_needed);
    EXPECT_TRUE(missing.output.bytes.empty());
    EXPECT_TRUE(missing.passes.empty());
    EXPECT_EQ(missing.last_call, kEnd);
    EXPECT_EQ(cache_files(), 0u);
}

TEST_F(ClientRebuild, APassThatIsCancelledOrFailsLeavesOnlyTheCacheOfTheLastFinishedPass)
{
    struct stop_case
    {
        const char* name;
        int corrupt_index;      // a version whose downloaded bytes are damaged
        std::int32_t cancel_at; // the pass position at which the caller cancels
    };
    const stop_case cases[] = {
        {"cancelled in the second pass", -1, 9},
        {"a damaged delta in the second pass", 6, -1},
    };
    for (const stop_case& c : cases) {
        SCOPED_TRACE(c.name);
        download_all(c.corrupt_index);
        const outcome stopped = rebuild(kVersions - 1, false, c.cancel_at);
        EXPECT_FALSE(stopped.result);
        EXPECT_FALSE(stopped.download_needed);
        EXPECT_EQ(stopped.last_call, kEnd);
        ASSERT_FALSE(stopped.passes.empty());
        EXPECT_EQ(stopped.passes.front(), (std::pair<int, int>{5, 11}));
        EXPECT_NE(stopped.passes.back(), (std::pair<int, int>{11, 11}));
        EXPECT_EQ(stopped.output.aborts, 1) << "the caller's output learns of the end";
        EXPECT_EQ(cache_files(), 1u) << "the first pass's cache alone";

        if (c.corrupt_index < 0) {
            // The next rebuild starts from the first pass's cache.
            const outcome resumed = rebuild(kVersions - 1);
            ASSERT_TRUE(resumed.result);
            EXPECT_EQ(resumed.output.bytes, texts_.back());
            EXPECT_EQ(resumed.passes, (Passes{{9, 11}, {11, 11}}));
        }
        // The next case starts with no caches and nothing downloaded.
        ASSERT_TRUE(rebuild(0, true).result);
        ASSERT_TRUE(client_.desynchronize_object_versions(kDocument));
        target_.clear();
    }
}

} // namespace
} // namespace vc::test

} // namespace client_rebuild_test
