// Three versions of one object (a full one and two deltas, each protected by
// the AES streams) uploaded chunk by chunk into one database, downloaded
// chunk by chunk into a second, and rebuilt there through the database's
// streams: from the stored chain, and from a cached rebuild of the middle
// version.
#include "datastream_test_support.h"

#include "engine/database/datastreams/vellumcrest_database_streams.h"
#include "engine/storage/delta/vellumcrest_delta_constructor_stream.h"
#include "engine/storage/delta/vellumcrest_delta_reconstructor_stream.h"
#include "engine/storage/recording_output_stream.h"
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "support/sample_content.h"

#include <gtest/gtest.h>

namespace datastream_round_trip_test {

namespace {

using vc::test::Bytes;
using symmetric_key = vellumcrest_database::symmetric_key;

// The id needs 33 bits, so code that cut it to 32 would look for 0x23456789 and miss the object.
constexpr std::uint64_t kObjectId = 0x123456789;
// Every stream here works in this buffer size. The tests upload in 3000 or 5000 bytes and download
// with budgets of 2500 or 7000, so transfer boundaries do not line up with stream chunks.
constexpr std::uint32_t kChunk = 4096;

// The stream is handed a bare pointer and a 32-bit length, not the vector. protect() passes
// elements of `texts`, which are not changed after the fixture's constructor, so the pointer stays
// good while the stream is driven.
std::unique_ptr<MemoryConstructorInputStream> memory(const Bytes& bytes)
{
    return std::make_unique<MemoryConstructorInputStream>(kChunk, 0, 0, 0, nullptr, bytes.data(),
                                                          static_cast<std::uint32_t>(bytes.size()));
}

// The next version's text: some bytes changed, some inserted, some cut.
Bytes edited(const Bytes& text, std::uint32_t seed)
{
    Bytes out = text;
    // Overwrites a run of 40 bytes every 9000 bytes. Seed 1 starts at 97 and seed 2 at 194, so
    // successive versions differ in different places. The bound keeps a whole run inside the text.
    for (std::size_t at = seed * 97 % 5000; at + 40 < out.size(); at += 9000)
        for (std::size_t i = 0; i < 40; ++i)
            out[at + i] = static_cast<std::uint8_t>('A' + (seed + i) % 26);
    const Bytes inserted = vc::test::text_like(700, seed);
    // Inserting at one third shifts everything behind it, so the delta has to match content at
    // moved offsets, not just compare byte by byte in place.
    out.insert(out.begin() + static_cast<long>(out.size() / 3), inserted.begin(), inserted.end());
    // Cuts 600 bytes and keeps the last 900. The text must be at least 1500 bytes long here, or
    // the iterators would point before its beginning.
    out.erase(out.end() - 1500, out.end() - 900);
    return out;
}

// What one run of the AES constructor yields: the output bytes, its metadata block (check_a) and
// its HMAC (check_b). upload() attaches both checks to the last chunk, and stored_version() later
// needs check_a to read the bytes back.
struct Protected
{
    Bytes bytes;
    ClearBuffer check_a;
    ClearBuffer check_b;
};

// Both databases are opened with the same keys, so a datastream key made while uploading can be
// recovered from the downloader's copy of the object. Version ids start at 1 and version `id` has
// its plain text in texts[id - 1].
class DatastreamRoundTrip : public ::testing::Test
{
protected:
    DatastreamRoundTrip()
    {
        texts.push_back(vc::test::text_like(60000, 3));
        texts.push_back(edited(texts[0], 1));
        texts.push_back(edited(texts[1], 2));
        auto object = vc::test::stored_object(kObjectId, {});
        // The object gets its key before it is written, and the same key is kept in `object_key`
        // because upload() wraps each version's datastream key with it. Only the uploader receives
        // the object here; the downloader gets it in download().
        object_key = vc::test::give_local_object_key(crypto, *keys.user, *object, keys.user->get_key_index());
        uploader.write(*object);
    }

    // The protected form of version `id`: the text itself for the first, the
    // delta against the text before for the others.
    Protected protect(std::uint32_t id, const symmetric_key& key, const ClearBuffer& iv)
    {
        const Bytes& text = texts[id - 1];
        std::unique_ptr<ConstructorInputStream> content = memory(text);
        // The delta is taken between plain texts, not protected forms: version 3 compares texts[1]
        // with texts[2]. A rebuild therefore needs the decrypted content of the version before it.
        if (id > 1)
            content = std::make_unique<DeltaConstructorInputStream>(
                kChunk, 0, 0, 0, nullptr, 1024, memory(texts[id - 2]), memory(text), &computor, 2, 4);
        vc::test::OutputRecord record;
        AesConstructorInputStream stream(kChunk, 0, kObjectId, id, vc::test::recording_outputs(&record),
                                         std::move(content), &crypto, key, iv);
        EXPECT_TRUE(vc::test::drive(stream));
        // The metadata and HMAC are read only after the stream has been driven to its end, since
        // they depend on all of the content.
        return {record.bytes, ClearBuffer(stream.GetMetadataSize(), stream.GetMetadata()),
                ClearBuffer(stream.GetHmacSize(), stream.GetHmac())};
    }

    // Creates the version in the uploader's record, then uploads its
    // protected form in chunks, each stored with the server's answer.
    void upload(std::uint32_t id, std::uint32_t chunk_size)
    {
        auto created = uploader->fetch_object(kObjectId)->clone();
        auto version = std::make_unique<vellumcrest_object_version>();
        version->set_version_id(id);
        // Version 1 gets parent 0; each later one names the version before it, which is the order
        // protect() builds its deltas in.
        version->set_parent_version_id(id - 1);
        version->generate_datastream_key(crypto, object_key);
        ClearBuffer iv;
        crypto.make_iv(iv);
        version->set_datastream_iv(iv);
        const auto& versions = created->versions();
        // The versions lie end to end: a new one starts where the last one's size ends. That size
        // is final only after its last chunk, so versions must be uploaded in order and one must
        // be finished before the next is created.
        version->set_datastream_offset(versions.empty() ? 0
                                                        : versions.back()->get_datastream_offset() +
                                                              versions.back()->get_datastream_size());
        version->set_datastream_size(0);
        symmetric_key key;
        ASSERT_TRUE(version->get_datastream_key(crypto, object_key, key));
        created->versions().push_back(std::move(version));
        created->set_next_version_id(id + 1);
        vc::test::add_audits(
            *created, {{vellumcrest_audit_action::create_version, "alice", static_cast<std::int32_t>(id)}});
        // The version is written with size 0 before any bytes go up, because the loop below looks
        // it up in the stored object and adds to its size.
        uploader.write(*created);

        const Protected stored = protect(id, key, iv);
        // With 7000 bytes and chunks of 3000, the counts are 3000, 3000 and 1000, and `last` holds
        // only for the chunk at 6000.
        for (std::size_t at = 0; at < stored.bytes.size(); at += chunk_size) {
            const auto count =
                static_cast<std::uint32_t>(std::min<std::size_t>(chunk_size, stored.bytes.size() - at));
            const bool last = at + count == stored.bytes.size();
            // Each answer starts from the object as stored now, so the size includes the chunks
            // before this one and the timestamp is one later than the stored one.
            auto answer = uploader->fetch_object(kObjectId)->clone();
            answer->set_timestamp(answer->get_timestamp() + 1);
            auto& uploaded = *answer->fetch_version(id, nullptr, false);
            uploaded.set_datastream_size(uploaded.get_datastream_size() + count);
            uploaded.set_synchronized_datastream_size(uploaded.get_datastream_size());
            if (last) {
                uploaded.set_complete(true);
                uploaded.set_datastream_check_a(stored.check_a);
                uploaded.set_datastream_check_b(stored.check_b);
            }
            vc::test::add_audits(*answer, {{vellumcrest_audit_action::upload_version, "alice",
                                            static_cast<std::int32_t>(id)}});
            std::uint32_t version_id = 0;
            double create_time = 0;
            bool complete = false;
            ASSERT_TRUE(uploader->store_local_object_version_upload_chunk(
                *answer, crypto, stored.bytes.data() + at, count, version_id, create_time, complete));
            EXPECT_EQ(complete, last);
        }
    }

    // What the background download does: the next chunks within the budget,
    // their bytes as the server would send them (read from the uploader).
    void download(std::int64_t budget)
    {
        auto object = uploader->fetch_object(kObjectId)->clone();
        // The downloader starts with the uploader's record but with no bytes of its own, so the
        // synchronized sizes must be reset or the versions would count as already present.
        object->reset_synchronized_sizes();
        downloader.write(*object);
        // The limit on rounds turns a download that makes no progress into a failure instead of a
        // hang.
        for (int round = 0; round < 10000; ++round) {
            std::vector<std::uint32_t> ids;
            std::vector<std::int64_t> offsets;
            std::vector<std::int64_t> counts;
            bool all = false;
            ASSERT_TRUE(downloader->get_next_download_chunks(kObjectId, budget, ids, offsets, counts, all));
            if (all)
                return;
            Bytes data;
            // One round may name several chunks. Their bytes are joined in the order of `ids`, so
            // counts of 1500 and 1000 put the second chunk at position 1500 of `data`.
            for (std::size_t i = 0; i < ids.size(); ++i) {
                Bytes chunk(static_cast<std::size_t>(counts[i]));
                ASSERT_TRUE(uploader->get_local_object_version_chunk(
                    kObjectId, ids[i], static_cast<std::uint64_t>(offsets[i]),
                    static_cast<std::uint32_t>(counts[i]), chunk.data()));
                data.insert(data.end(), chunk.begin(), chunk.end());
            }
            double fraction = 0;
            ASSERT_TRUE(downloader->store_local_object_version_download_chunks(
                kObjectId, ids, offsets, counts, data.data(), data.size(), fraction));
        }
        FAIL() << "the download never ends";
    }

    // The stored version's content stream: its datastream through the AES
    // reconstructor, with check A as the stored metadata block.
    std::unique_ptr<InputStream> stored_version(vellumcrest_database& database, std::uint32_t id)
    {
        ClearBuffer check_a;
        ClearBuffer iv;
        symmetric_key key;
        // EXPECT is used in the helpers that return a value, because gtest's ASSERT macros work
        // only in functions returning void.
        EXPECT_TRUE(database.get_version_datastream_key(kObjectId, id, crypto, check_a, key, iv));
        auto raw = std::make_unique<DatabaseReconstructorInputStream>(
            kChunk, 0, kObjectId, id, nullptr, check_a.GetData(), check_a.GetSize(), nullptr, database,
            DatabaseStreamKind::version_datastream, DatabaseReconstructorInputStream::kAskDatabase);
        return std::make_unique<AesReconstructorInputStream>(kChunk, 0, kObjectId, id, nullptr, nullptr, 0,
                                                             std::move(raw), &crypto, key, iv);
    }

    // The cached rebuild's content stream.
    std::unique_ptr<InputStream> cached_version(vellumcrest_database& database, std::uint32_t id)
    {
        ClearBuffer closing;
        ClearBuffer iv;
        symmetric_key key;
        // A cached rebuild has its own key and IV, separate from those of the version's
        // datastream. Its closing block goes where stored_version() passes check A.
        EXPECT_TRUE(database.get_cached_reconstructed_version_datastream_key(kObjectId, id, crypto, closing,
                                                                             key, iv));
        auto raw = std::make_unique<DatabaseReconstructorInputStream>(
            kChunk, 0, kObjectId, id, nullptr, closing.GetData(), closing.GetSize(), nullptr, database,
            DatabaseStreamKind::cached_reconstructed_version, DatabaseReconstructorInputStream::kAskDatabase);
        return std::make_unique<AesReconstructorInputStream>(kChunk, 0, kObjectId, id, nullptr, nullptr, 0,
                                                             std::move(raw), &crypto, key, iv);
    }

    // Version `id` rebuilt from the chain, starting at the given stream.
    std::unique_ptr<InputStream> rebuilt(vellumcrest_database& database, std::uint32_t id,
                                         std::unique_ptr<InputStream> base, std::uint32_t base_id)
    {
        // Each pass wraps the stream so far as the base of the next delta. From base 1 to version
        // 3, delta 2 is laid over the base and delta 3 over that result; with `id` equal to
        // `base_id` the base comes back unchanged.
        for (std::uint32_t next = base_id + 1; next <= id; ++next) {
            // The stream takes a raw pointer, so the fixture owns the reconstructor. Holding it by
            // unique_ptr keeps its address fixed when the vector grows.
            reconstructors.push_back(std::make_unique<DeltaReconstructor>());
            base = std::make_unique<DeltaReconstructorInputStream>(
                kChunk, 0, kObjectId, next, nullptr, nullptr, 0, stored_version(database, next),
                std::move(base), reconstructors.back().get());
        }
        return base;
    }

    Bytes content_of(InputStream& stream)
    {
        vc::test::OutputRecord record;
        stream.SetOutputStreams(vc::test::recording_outputs(&record));
        EXPECT_TRUE(vc::test::drive(stream)) << stream.failure().reason();
        return record.bytes;
    }

    // `keys` must stay the first member: `crypto` refers into it and both databases are opened
    // with it during construction.
    vc::test::DatastreamKeys keys;
    vellumcrest_crypto_manager& crypto = keys.crypto;
    vc::test::DatastreamDatabase uploader{keys};
    vc::test::DatastreamDatabase downloader{keys};
    symmetric_key object_key;
    std::vector<Bytes> texts;
    DeltaComputor computor;
    std::vector<std::unique_ptr<DeltaReconstructor>> reconstructors;
};

TEST_F(DatastreamRoundTrip, VersionsUploadedByOneDatabaseRebuildFromAnother)
{
    for (std::uint32_t id = 1; id <= 3; ++id)
        upload(id, 3000);
    download(2500);
    std::uint64_t full_size = 0;
    std::uint64_t delta_size = 0;
    ASSERT_TRUE(downloader->get_version_datastream_size(kObjectId, 1, full_size));
    ASSERT_TRUE(downloader->get_version_datastream_size(kObjectId, 2, delta_size));
    EXPECT_LT(delta_size * 4, full_size) << "the second version is stored as a delta";
    // The comparison covers the protected bytes on disk, so it checks the transfer apart from
    // decryption and delta rebuilding.
    EXPECT_EQ(vc::test::file_bytes(downloader.version_file(kObjectId)),
              vc::test::file_bytes(uploader.version_file(kObjectId)));
    for (std::uint32_t id = 1; id <= 3; ++id) {
        SCOPED_TRACE("version " + std::to_string(id));
        std::vector<std::uint32_t> chain;
        // The starting values are the opposite of what is expected, so a call that left them
        // untouched would fail the checks.
        bool incomplete = true;
        int start_index = -1;
        ASSERT_TRUE(
            downloader->get_version_reconstruction_chain(kObjectId, id, chain, incomplete, start_index));
        EXPECT_FALSE(incomplete);
        // Nothing is cached in this test, so every chain starts at version 1 and holds `id`
        // entries.
        EXPECT_EQ(start_index, 0);
        EXPECT_EQ(chain.size(), id);
        const auto stream = rebuilt(*downloader, id, stored_version(*downloader, 1), 1);
        EXPECT_EQ(content_of(*stream), texts[id - 1]);
    }
}

TEST_F(DatastreamRoundTrip, ALaterVersionRebuildsFromACachedRebuild)
{
    for (std::uint32_t id = 1; id <= 3; ++id)
        upload(id, 5000);
    download(7000);

    symmetric_key cache_key;
    ClearBuffer cache_iv;
    // This registers the cached version and supplies the key and IV that the output stream below
    // encrypts with, so it has to come first.
    ASSERT_TRUE(downloader->store_cached_reconstructed_version(kObjectId, 2, crypto, cache_key, cache_iv));
    {
        // The rebuilt plain text of version 2 is encrypted again under the cache key and written
        // to the downloader as it is produced.
        auto outputs = std::make_unique<OutputStreamArray>();
        outputs->push_back(std::make_unique<AesConstructorOutputStream>(
            std::make_unique<DatabaseOutputStream>(kObjectId, 2, *downloader,
                                                   DatabaseStreamKind::cached_reconstructed_version),
            &crypto, cache_key, cache_iv));
        auto middle = rebuilt(*downloader, 2, stored_version(*downloader, 1), 1);
        middle->SetOutputStreams(std::move(outputs));
        ASSERT_TRUE(vc::test::drive(*middle));
    }
    EXPECT_TRUE(downloader->fetch_cached_reconstructed_version(kObjectId, 2)->complete);

    std::vector<std::uint32_t> chain;
    bool incomplete = true;
    int start_index = -1;
    ASSERT_TRUE(downloader->get_version_reconstruction_chain(kObjectId, 3, chain, incomplete, start_index));
    // Index 1 means the rebuild can start at the chain's second entry, the cached version 2, so
    // only delta 3 remains to be applied.
    ASSERT_EQ(start_index, 1);
    EXPECT_EQ(content_of(*cached_version(*downloader, 2)), texts[1]);
    const auto newest = rebuilt(*downloader, 3, cached_version(*downloader, chain[1]), chain[1]);
    EXPECT_EQ(content_of(*newest), texts[2]);
}

} // namespace

} // namespace datastream_round_trip_test
