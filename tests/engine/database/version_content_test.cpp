// The stored bytes of versions: where rebuilding starts, chunks downloaded
// from the server (and what of them is refused before anything is written),
// the answer to an uploaded chunk, checks of stored ranges, forgetting the
// bytes, and cached rebuilt versions filled in order.
#include "datastream_test_support.h"

#include "support/fatal_cases.h"
#include "support/fault_file_system.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

using vc::test::Bytes;
using vc::test::file_bytes;
using vc::test::pattern;
using symmetric_key = vellumcrest_database::symmetric_key;

// GoogleTest builds a new fixture for each test, so keys and database are not shared between
// tests. The tests put object records in the database directly, call the database's datastream
// methods, then check three things against each other: the method's return value, the sizes in the
// record read back, and the bytes in the version file on disk. Version offsets passed to those
// methods count from the start of the version, while the versions of one object lie one after
// another in a single file.
class VersionContent : public ::testing::Test
{
protected:
    // Three versions of 100, 40 and 30 bytes: a full one and two deltas on it.
    std::unique_ptr<vellumcrest_object> chain_object(std::uint64_t id, std::int64_t synchronized = 0)
    {
        // Each row ends with the version's place in the file, its size and how much of it counts
        // as stored. The minimum caps that last value at the version's own size, so one argument
        // serves all three: 1000 gives 100, 40 and 30, a fully stored chain, and the default 0
        // gives a chain with nothing stored.
        return vc::test::stored_object(id, {{1, 0, 0, 100, std::min<std::int64_t>(synchronized, 100)},
                                            {2, 1, 100, 40, std::min<std::int64_t>(synchronized, 40)},
                                            {3, 2, 140, 30, std::min<std::int64_t>(synchronized, 30)}});
    }
    // Writes only the record of a cached version, in a transaction of its own; no cache file is
    // created, so this suits tests that look at records and not at cached bytes.
    void cache(std::uint64_t object_id, std::uint32_t version_id, bool complete)
    {
        vellumcrest_cached_reconstructed_version record;
        record.object_id = object_id;
        record.version_id = version_id;
        record.stored_size = 10;
        record.complete = complete;
        database->begin_transaction();
        database->write_cached_reconstructed_version(record);
        database->commit_transaction();
    }
    // Reads the size through the database and not from the test's own object, so it shows what an
    // operation really recorded. The object and the version must exist, since neither result is
    // checked before use.
    std::int64_t synchronized(std::uint64_t object_id, std::uint32_t version_id)
    {
        return database->fetch_object(object_id)
            ->fetch_version(version_id, nullptr, false)
            ->get_synchronized_datastream_size();
    }

    // Declared before the database, which is constructed from it; members are destroyed in reverse
    // order, so the keys also outlive the database.
    vc::test::DatastreamKeys keys;
    vc::test::DatastreamDatabase database{keys};
};

TEST_F(VersionContent, RebuildingStartsAtTheNewestCompleteCacheOfTheChain)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::uint32_t, bool>> caches;
        // An index into the chain 1, 2, 3 and not a version id: a complete cache of version 2
        // gives 1, and 0 means rebuilding from the full first version.
        int start_index;
    };
    const Case cases[] = {
        {"no cache", {}, 0},
        {"complete caches of the first and second", {{1, true}, {2, true}}, 1},
        {"only an incomplete cache of the third", {{3, false}}, 0},
        {"a complete cache of the third", {{1, true}, {3, true}}, 2},
    };
    std::uint64_t object_id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The id goes up before use, so the cases get objects 101 to 104 and no case sees the
        // caches of an earlier one. With 1000 the whole chain is stored, which is why the chain
        // must not be reported as incomplete.
        auto object = chain_object(++object_id, 1000);
        database.write(*object);
        for (const auto& [version, complete] : c.caches)
            cache(object_id, version, complete);
        std::vector<std::uint32_t> chain;
        // Both results start with values no case expects, so the call has to set them for the
        // checks to pass.
        bool incomplete = true;
        int start_index = -1;
        ASSERT_TRUE(database->get_version_reconstruction_chain(object_id, 3, chain, incomplete, start_index));
        EXPECT_EQ(chain, (std::vector<std::uint32_t>{1, 2, 3}));
        EXPECT_FALSE(incomplete);
        EXPECT_EQ(start_index, c.start_index);
    }
    std::vector<std::uint32_t> chain;
    bool incomplete = false;
    int start_index = 0;
    // Object 104, left by the last case, has versions 1 to 3 only, and object 999 was never
    // written: an unknown version and an unknown object both return false.
    EXPECT_FALSE(database->get_version_reconstruction_chain(object_id, 4, chain, incomplete, start_index));
    EXPECT_FALSE(database->get_version_reconstruction_chain(999, 1, chain, incomplete, start_index));
}

TEST_F(VersionContent, DownloadedChunksAppendInOrderAndCountOnlyOnceStored)
{
    auto object = chain_object(5);
    database.write(*object);
    const Bytes data = pattern(130, 3);
    double fraction = 0;
    // Two chunks of version 1 in one call: the second starts at 60, where the first ends. The
    // fraction covers the whole object, so 100 bytes of 100 + 40 + 30 give 100/170.
    ASSERT_TRUE(database->store_local_object_version_download_chunks(5, {1, 1}, {0, 60}, {60, 40},
                                                                     data.data(), 100, fraction));
    EXPECT_EQ(synchronized(5, 1), 100);
    EXPECT_DOUBLE_EQ(fraction, 100.0 / 170);
    // One call may fill several versions, and each offset starts again at 0 for its version. The
    // 70 bytes from data + 60 split into 40 for version 2 and 30 for version 3, which completes
    // the object.
    ASSERT_TRUE(database->store_local_object_version_download_chunks(5, {2, 3}, {0, 0}, {40, 30},
                                                                     data.data() + 60, 70, fraction));
    EXPECT_DOUBLE_EQ(fraction, 1.0);
    // Version 2 belongs at file offset 100 and version 3 at 140, so the file is the first 100
    // bytes followed by data bytes 60 to 129; bytes 60 to 99 occur twice.
    Bytes expected(data.begin(), data.begin() + 100);
    expected.insert(expected.end(), data.begin() + 60, data.begin() + 130);
    EXPECT_EQ(file_bytes(database.version_file(5)), expected);

    Bytes read(40);
    ASSERT_TRUE(database->get_local_object_version_chunk(5, 2, 0, 40, read.data()));
    EXPECT_EQ(read, Bytes(data.begin() + 60, data.begin() + 100));
    bool differs = true;
    ASSERT_TRUE(database->verify_local_version_chunk(5, 2, 0, 40, read.data(), differs));
    EXPECT_FALSE(differs);
    // Changes the last byte compared, so a comparison that stopped early would miss it. A mismatch
    // is an answer and not a failure: the call still returns true and reports it through the flag.
    read[39] ^= 1;
    ASSERT_TRUE(database->verify_local_version_chunk(5, 2, 0, 40, read.data(), differs));
    EXPECT_TRUE(differs);
    // For an unknown version the call fails, and it also clears the flag, which was still true
    // from the check before.
    EXPECT_FALSE(database->verify_local_version_chunk(5, 9, 0, 40, read.data(), differs));
    EXPECT_FALSE(differs);
    // Version 3 has 30 bytes, so 30 bytes from offset 1 would end at 31, one past its end.
    EXPECT_FALSE(database->get_local_object_version_chunk(5, 3, 1, 30, read.data()));
}

TEST_F(VersionContent, ServerChunksThatDoNotFitAreRefusedBeforeAnythingIsWritten)
{
    const Bytes data = pattern(200, 3);
    struct Case
    {
        const char* name;
        std::vector<std::uint32_t> ids;
        std::vector<std::int64_t> offsets;
        std::vector<std::int64_t> counts;
        std::size_t size;
    };
    // Version 1 has 10 of its 100 bytes stored, so a chunk for it fits only at offset 10. The
    // negative count is paired so that -5 + 5 matches the data size 0, and a check of the sum
    // alone would let it pass. The 91 bytes at offset 10 would end at 101. In the unknown version
    // case the first chunk is valid, so the whole list has to be checked before any of it is
    // written.
    const Case cases[] = {
        {"arrays of unequal length", {1, 1}, {10}, {10, 10}, 20},
        {"counts one byte short of the data", {1}, {10}, {19}, 20},
        {"counts beyond the data", {1, 2}, {10, 0}, {10, 11}, 20},
        {"a negative count", {1, 1}, {10, 0}, {-5, 5}, 0},
        {"an offset before the stored size", {1}, {5}, {10}, 10},
        {"an offset after the stored size", {1}, {11}, {10}, 10},
        {"a second chunk not continuing the first", {1, 1}, {10, 10}, {10, 10}, 20},
        {"bytes beyond the datastream size", {1}, {10}, {91}, 91},
        {"an unknown version", {1, 7}, {10, 0}, {10, 10}, 20},
    };
    auto object = chain_object(6);
    // The record and the file written below must agree on 10 stored bytes. All cases share this
    // object, which works because a refusal leaves both as they were.
    object->versions()[0]->set_synchronized_datastream_size(10);
    database.write(*object);
    const std::string path = database.version_file(6);
    vc::test::write_file_bytes(path, pattern(10, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double fraction = -1;
        EXPECT_FALSE(database->store_local_object_version_download_chunks(6, c.ids, c.offsets, c.counts,
                                                                          data.data(), c.size, fraction));
        // A refused call leaves the caller's fraction untouched, so it still holds the -1 set
        // above.
        EXPECT_EQ(fraction, -1);
        EXPECT_EQ(file_bytes(path), pattern(10, 1));
        EXPECT_EQ(synchronized(6, 1), 10);
    }
    double fraction = 0;
    EXPECT_FALSE(
        database->store_local_object_version_download_chunks(99, {1}, {0}, {1}, data.data(), 1, fraction));
}

TEST_F(VersionContent, AnUploadedChunkIsStoredWithTheServersAnswer)
{
    // The version starts with no bytes and is not complete, so the first chunk accounts for its
    // whole size.
    auto object = vc::test::stored_object(8, {{1, 0, 0, 0, 0, false}});
    vc::test::add_audits(*object, {{vellumcrest_audit_action::create_version, "alice", 1}});
    database.write(*object);

    // The answer: the version grown by the chunk, as the uploader's action
    // left it, with its Upload Version audit.
    auto answer = database->fetch_object(8)->clone();
    // The edits go to a clone, so the new timestamp and sizes can reach the database only through
    // the call under test.
    answer->set_timestamp(77);
    auto& version = *answer->versions()[0];
    version.set_datastream_size(25);
    version.set_synchronized_datastream_size(25);
    vc::test::add_audits(*answer, {{vellumcrest_audit_action::upload_version, "alice", 1}});
    const Bytes chunk = pattern(25, 4);
    std::uint32_t version_id = 0;
    double create_time = 0;
    bool complete = true;
    ASSERT_TRUE(database->store_local_object_version_upload_chunk(*answer, keys.crypto, chunk.data(), 25,
                                                                  version_id, create_time, complete));
    // The id and the completeness come from the answer: they replace the 0 and true set before the
    // call.
    EXPECT_EQ(version_id, 1u);
    EXPECT_FALSE(complete);
    EXPECT_EQ(file_bytes(database.version_file(8)), chunk);
    EXPECT_EQ(synchronized(8, 1), 25);
    EXPECT_EQ(database->fetch_object(8)->get_timestamp(), 77u);
    EXPECT_EQ(database->fetch_last_known_object_timestamp(), 77u);

    // An answer that rolls the version back removes it: refused, nothing written.
    auto rollback = database->fetch_object(8)->clone();
    rollback->set_timestamp(78);
    vc::test::add_audits(*rollback, {{vellumcrest_audit_action::rollback_version, "alice", 1}});
    // 50 is the 25 stored bytes plus another chunk of 25, so the size alone would fit a normal
    // upload and the rollback audit is what makes the difference. The log check below confirms
    // that this was the reason for the refusal.
    rollback->versions()[0]->set_datastream_size(50);
    vc::test::LogCapture log;
    EXPECT_FALSE(database->store_local_object_version_upload_chunk(*rollback, keys.crypto, chunk.data(), 25,
                                                                   version_id, create_time, complete));
    EXPECT_TRUE(log.contains(
        "vellumcrest_database::store_local_object_version_upload_chunk: the answer removes versions"));
    EXPECT_EQ(file_bytes(database.version_file(8)), chunk);
    EXPECT_EQ(database->fetch_object(8)->get_timestamp(), 77u);
    EXPECT_EQ(database->fetch_object(8)->versions().size(), 1u);
}

TEST_F(VersionContent, ForgettingTheStoredBytesZeroesTheRecordThenDeletesTheFile)
{
    // The record claims all 170 bytes as stored and the file below holds as many; afterwards all
    // 170 must count as missing again.
    auto object = chain_object(9, 1000);
    database.write(*object);
    vc::test::write_file_bytes(database.version_file(9), pattern(170, 1));
    ASSERT_TRUE(database->rollback_local_version_datastream(9));
    std::uint64_t missing = 0;
    ASSERT_TRUE(database->get_unsynchronized_size(9, missing));
    EXPECT_EQ(missing, 170u);
    EXPECT_FALSE(std::filesystem::exists(database.version_file(9)));
    EXPECT_FALSE(database->rollback_local_version_datastream(10));
}

TEST_F(VersionContent, CachedVersionsFillInOrderAndAreDiscardedWithTheirFiles)
{
    for (const std::uint32_t version : {1u, 2u, 3u}) {
        symmetric_key key;
        ClearBuffer iv;
        // The key and the initialisation vector are results: both go in empty, and the vector
        // comes back with 16 bytes. This call has to come before the chunks, which fill the cache
        // it opens.
        ASSERT_TRUE(database->store_cached_reconstructed_version(4, version, keys.crypto, key, iv));
        EXPECT_EQ(iv.GetSize(), 16u);
        const Bytes bytes = pattern(50, static_cast<std::uint8_t>(version));
        const Bytes closing{9, 8, 7};
        ASSERT_TRUE(database->store_cached_reconstructed_version_chunk(4, version, 0, bytes.data(), 30, false,
                                                                       nullptr, 0));
        // The second chunk starts at 30, the size stored so far, and is marked as the last, so it
        // must bring the closing value. Those 3 bytes are kept apart from the content: the size
        // below is 50 and not 53.
        ASSERT_TRUE(database->store_cached_reconstructed_version_chunk(4, version, 30, bytes.data() + 30, 20,
                                                                       true, closing.data(), 3));
        std::uint64_t size = 0;
        ASSERT_TRUE(database->get_cached_reconstructed_version_size(4, version, size));
        EXPECT_EQ(size, 50u);
        Bytes read(50);
        ASSERT_TRUE(database->get_cached_reconstructed_version_chunk(4, version, 0, 50, read.data()));
        EXPECT_EQ(read, bytes);
        ClearBuffer closing_value;
        ClearBuffer stored_iv;
        symmetric_key stored_key;
        ASSERT_TRUE(database->get_cached_reconstructed_version_datastream_key(
            4, version, keys.crypto, closing_value, stored_key, stored_iv));
        EXPECT_EQ(closing_value, ClearBuffer(3, closing.data()));
        EXPECT_EQ(stored_iv, iv);
    }
    std::string path;
    ASSERT_TRUE(database->make_cached_reconstructed_version_file_path(4, 2, path));
    // The version named here is the one that stays: 1 and 3 go, and 2 keeps its record and file
    // until the singular call below discards it.
    ASSERT_TRUE(database->discard_cached_reconstructed_versions(4, 2));
    EXPECT_FALSE(database->fetch_cached_reconstructed_version(4, 1));
    EXPECT_FALSE(database->fetch_cached_reconstructed_version(4, 3));
    EXPECT_TRUE(std::filesystem::exists(path));
    ASSERT_TRUE(database->discard_cached_reconstructed_version(4, 2));
    EXPECT_FALSE(std::filesystem::exists(path));
    // Shows that the files of versions 1 and 3 are gone too, not just their records. The folder
    // itself must remain, because is_empty throws for a path that does not exist.
    EXPECT_TRUE(std::filesystem::is_empty(database.datastreams() / "00" / "00"));
    std::uint64_t size = 0;
    EXPECT_FALSE(database->get_cached_reconstructed_version_size(4, 2, size));
}

TEST_F(VersionContent, DiscardingOtherCachedVersionsTouchesTheDiskOnlyWhenThereIsOne)
{
    // Every rebuild ends with this discard; a content search rebuilds each
    // document once, so an empty discard must not cost a transaction.
    cache(4, 2, true);
    vc::test::FaultFileSystem fs(database.folder());
    database.reopen(keys, fs);
    // Reset after reopening, so that whatever opening the database writes is not counted against
    // the discards.
    fs.reset_counts();
    // Neither call has anything to remove: object 4 has a cache only of the version to keep, and
    // object 5 has none at all. Both still succeed.
    ASSERT_TRUE(database->discard_cached_reconstructed_versions(4, 2));
    ASSERT_TRUE(database->discard_cached_reconstructed_versions(5, 1));
    EXPECT_EQ(fs.count(vc::test::kOpMutating), 0u);
    EXPECT_TRUE(database->fetch_cached_reconstructed_version(4, 2));

    cache(4, 1, true);
    // The helper's own transaction has just written to disk; without this reset its syncs would
    // satisfy the check below even if the discard did nothing.
    fs.reset_counts();
    ASSERT_TRUE(database->discard_cached_reconstructed_versions(4, 2));
    EXPECT_GT(fs.count(vc::test::kOpSync), 0u);
    EXPECT_FALSE(database->fetch_cached_reconstructed_version(4, 1));
    EXPECT_TRUE(database->fetch_cached_reconstructed_version(4, 2));
    // The fixture's database outlives the counting file system.
    database.reopen(keys);
}

// Misuse by the program's own streams.

void with_open_cache(void (*misuse)(vellumcrest_database&))
{
    vc::test::DatastreamKeys keys;
    vc::test::DatastreamDatabase database(keys);
    symmetric_key key;
    ClearBuffer iv;
    database->store_cached_reconstructed_version(1, 1, keys.crypto, key, iv);
    const std::uint8_t byte = 0;
    database->store_cached_reconstructed_version_chunk(1, 1, 0, &byte, 1, false, nullptr, 0);
    misuse(*database);
}

// Chunks from the server that do not fit are refused with false, but the cache is filled by the
// program itself, so breaking its order is a fatal error. Each case breaks one rule and names the
// function expected to report it.
TEST(VersionContentMisuse, CachedChunksOutOfOrderOrWithoutTheirClosingValueAreFatal)
{
    static constexpr const char* kFunction = "vellumcrest_database::store_cached_reconstructed_version_chunk";
    const vc::test::FatalCase cases[] = {
        {"an offset other than the stored size",
         [] {
             with_open_cache([](vellumcrest_database& database) {
                 const std::uint8_t byte = 0;
                 // One byte is stored, so offset 2 would leave a gap at 1.
                 database.store_cached_reconstructed_version_chunk(1, 1, 2, &byte, 1, false, nullptr, 0);
             });
         },
         kFunction},
        {"a last chunk without a closing value",
         [] {
             with_open_cache([](vellumcrest_database& database) {
                 const std::uint8_t byte = 0;
                 // Offset 1 is correct here and in the next case, so only the closing value can be
                 // at fault.
                 database.store_cached_reconstructed_version_chunk(1, 1, 1, &byte, 1, true, nullptr, 0);
             });
         },
         kFunction},
        {"a closing value before the last chunk",
         [] {
             with_open_cache([](vellumcrest_database& database) {
                 const std::uint8_t byte = 0;
                 database.store_cached_reconstructed_version_chunk(1, 1, 1, &byte, 1, false, &byte, 1);
             });
         },
         kFunction},
        {"reading an incomplete cache",
         [] {
             with_open_cache([](vellumcrest_database& database) {
                 std::uint8_t byte = 0;
                 // The byte asked for is already stored; the read is fatal only because the cache
                 // was never completed.
                 database.get_cached_reconstructed_version_chunk(1, 1, 0, 1, &byte);
             });
         },
         "vellumcrest_database::get_cached_reconstructed_version_chunk"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
