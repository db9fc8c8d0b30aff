// Version contents travelling from the office to its readers: bob's document
// (a full version and deltas, its bytes in the office's chunk store)
// downloaded by alice and carol at once and rebuilt byte for byte, and a
// download the office cannot serve.
#include "end_to_end_support.h"
#include "server/store/office_version_chunks.h"
#include "support/office_versions.h"
#include "support/sample_content.h"

#include <thread>

namespace {

using namespace vc::test;

// The next version's text: a few bytes changed and some inserted.
ByteVector edited(const ByteVector& text, std::uint32_t seed)
{
    ByteVector out = text;
    // The first run starts at seed * 131 % 4000, so different small seeds touch different offsets,
    // and further runs follow every 7000 bytes. With seed 1 and 90000 bytes, 13 runs of 24 letters
    // land at 131, 7131 and so on up to 84131, each spelling b to y. The bound keeps a run from
    // passing the end, and a text too short for one gets none.
    for (std::size_t at = seed * 131 % 4000; at + 24 < out.size(); at += 7000)
        for (std::size_t i = 0; i < 24; ++i)
            out[at + i] = static_cast<std::uint8_t>('a' + (seed + i) % 26);
    const ByteVector inserted = text_like(300, seed);
    // Inserting in the middle shifts the whole second half, so a delta has to cope with moved
    // bytes as well as with bytes changed in place.
    out.insert(out.begin() + static_cast<long>(out.size() / 2), inserted.begin(), inserted.end());
    return out;
}

class VersionDownloads : public EndToEnd
{
protected:
    // Bob's document, shared with alice and carol, with one version per
    // text (deltas after the first), its bytes stored at the office unless
    // held_back names a version index whose bytes the office lacks. The
    // document's id.
    std::int64_t put_document(const std::vector<ByteVector>& texts, int held_back = -1)
    {
        auto object = make_office_object(keys_.crypto, *records_.at("bob"), users_, {"alice", "carol"}, 0,
                                         kOfficeKeyTimestamp + 1, "document");
        std::vector<ByteVector> stored;
        auto document =
            with_office_versions(keys_.crypto, *records_.at("bob"), users_, *object, texts, true, stored);
        // The id is cleared before the document is put and read back from it afterwards, so the
        // chunks can be appended only after put_object.
        document->set_object_id(0);
        EXPECT_TRUE(IsOk(server_->store().put_object(*document)));
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const std::uint32_t version_id = document->versions()[i]->get_version_id();
            // Recorded even for a held-back version, so that version_ids_[i] keeps matching
            // texts[i].
            version_ids_.push_back(version_id);
            // The default of -1 equals no index, so every version's bytes are then stored.
            if (static_cast<int>(i) == held_back)
                continue;
            EXPECT_TRUE(IsOk(server_->store().version_chunks().append(
                document->get_object_id(), version_id, 0, stored[i].data(), stored[i].size())));
        }
        return static_cast<std::int64_t>(document->get_object_id());
    }

    // Polls for about ten seconds at most. Each round scans the events from the start, so an end
    // that arrived before the call is found too. On a timeout it returns false and leaves code
    // untouched.
    static bool wait_for_download_end(Engine& engine, std::int32_t request_id, std::int32_t& code)
    {
        for (int i = 0; i < 1000; ++i) {
            // Matching the request id keeps another request's end from being taken for this one.
            for (const front::Event& e : engine.target.events())
                if ((e.code == 0x1d || e.code == 0x1e) && e.a == request_id) {
                    code = e.code;
                    return true;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static ByteVector rebuilt(Engine& engine, std::int64_t object_id, std::uint32_t version_id)
    {
        CollectingOutputStream::record output;
        // Starts as true so that the check below passes only if the call itself clears it.
        bool download_needed = true;
        EXPECT_TRUE(engine.client.reconstruct_version(
            object_id, version_id, false, collecting_outputs(&output), nullptr, 0, nullptr, download_needed));
        EXPECT_FALSE(download_needed);
        return output.bytes;
    }

    std::vector<std::uint32_t> version_ids_;
};

TEST_F(VersionDownloads, TwoReadersDownloadADeltaChainAtOnceAndRebuildItByteForByte)
{
    std::vector<ByteVector> texts{text_like(90000, 11)};
    for (std::uint32_t i = 1; i < 4; ++i)
        texts.push_back(edited(texts.back(), i));
    const std::int64_t document = put_document(texts);

    Engine& alice = engine();
    Engine& carol = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    ASSERT_TRUE(carol.login(port(), "carol"));
    std::vector<std::int32_t> request_ids;
    for (Engine* reader : {&alice, &carol}) {
        reader->client.unblock_notifications();
        // Starts as false, the opposite of the expected answer, so a call that leaves it alone
        // fails the check.
        bool download_needed = false;
        CollectingOutputStream::record nothing;
        EXPECT_FALSE(reader->client.reconstruct_version(document, version_ids_.back(), false,
                                                        collecting_outputs(&nothing), nullptr, 0, nullptr,
                                                        download_needed));
        EXPECT_TRUE(download_needed) << "nothing is downloaded yet";
        std::int32_t id = -1;
        // Both readers' requests go out before either end is awaited, which lets the two downloads
        // overlap.
        ASSERT_TRUE(reader->client.request_download_object_versions(document, id));
        request_ids.push_back(id);
    }
    for (std::size_t r = 0; r < 2; ++r) {
        Engine& reader = r == 0 ? alice : carol;
        SCOPED_TRACE(r == 0 ? "alice" : "carol");
        std::int32_t code = 0;
        ASSERT_TRUE(wait_for_download_end(reader, request_ids[r], code));
        EXPECT_EQ(code, 0x1d);
        EXPECT_EQ(rebuilt(reader, document, version_ids_.back()), texts.back());
        // An inner version must also come out right, not just the newest one.
        EXPECT_EQ(rebuilt(reader, document, version_ids_[1]), texts[1]);
    }
}

TEST_F(VersionDownloads, APieceTheOfficeCannotServeAbortsTheDownload)
{
    const std::vector<ByteVector> texts{text_like(20000, 4), edited(text_like(20000, 4), 1)};
    // Index 1 withholds the second version's bytes: the document still lists that version, while
    // the first version's bytes are stored.
    const std::int64_t document = put_document(texts, 1);
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.client.unblock_notifications();
    std::int32_t id = -1;
    ASSERT_TRUE(alice.client.request_download_object_versions(document, id));
    std::int32_t code = 0;
    ASSERT_TRUE(wait_for_download_end(alice, id, code));
    // 0x1e is the failing end; a download that is served in full ends with 0x1d, as in the test
    // above.
    EXPECT_EQ(code, 0x1e);
    EXPECT_TRUE(alice.client.is_session_ready()) << "a refusal ends the download, not the session";
    bool download_needed = false;
    CollectingOutputStream::record output;
    // The last id belongs to the withheld version, which must still count as not downloaded after
    // the abort.
    EXPECT_FALSE(alice.client.reconstruct_version(document, version_ids_.back(), false,
                                                  collecting_outputs(&output), nullptr, 0, nullptr,
                                                  download_needed));
    EXPECT_TRUE(download_needed);
}

} // namespace
