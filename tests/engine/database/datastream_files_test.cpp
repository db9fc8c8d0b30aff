// The files below datastreams/: their names, and the read, append, rollback
// and state-stream operations on them, with the log line of each refusal.
#include "datastream_test_support.h"

#include "engine/database/datastreams/vellumcrest_database_streams.h"
#include "engine/database/datastreams/vellumcrest_datastream_names.h"
#include "support/fault_file_system.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using vc::test::Bytes;
using vc::test::file_bytes;
using vc::test::pattern;
using vc::test::write_file_bytes;

// The tests call the database's file methods directly and compare with the files found on disk.
class DatastreamFiles : public ::testing::Test
{
protected:
    vc::test::DatastreamKeys keys;
    // Members are initialised in order of declaration, so the keys must stay above the database
    // that is built from them.
    vc::test::DatastreamDatabase database{keys};
};

// The two folder names come from the third-lowest and second-lowest bytes of the object id. The
// lowest byte does not take part, so 256 neighbouring ids share a folder.
TEST_F(DatastreamFiles, PathsSpreadObjectsOverTwoFolderLevels)
{
    const auto datastreams = database.datastreams().string();
    std::string path;
    // For 0x123456789 the bytes from the end are 89, 67 and 45, which gives 45/67. The file name
    // is the whole id in upper-case hex.
    ASSERT_TRUE(database->make_version_datastream_file_path(0x123456789, path));
    EXPECT_EQ(path, datastreams + "/45/67/123456789.dat");
    // The version follows the id as eight hex digits, so version 3 adds 00000003. The folder still
    // depends on the object id alone.
    ASSERT_TRUE(database->make_cached_reconstructed_version_file_path(0x123456789, 3, path));
    EXPECT_EQ(path, datastreams + "/45/67/12345678900000003.dat");
    // Short ids are padded with zeros to eight digits, and the missing upper bytes give the
    // folders 00/00.
    ASSERT_TRUE(database->make_version_datastream_file_path(0xAB, path));
    EXPECT_EQ(path, datastreams + "/00/00/000000AB.dat");
    // The highest bit is set here, so the id must be formatted as an unsigned number.
    ASSERT_TRUE(database->make_version_datastream_file_path(0xFEDCBA9876543210, path));
    EXPECT_EQ(path, datastreams + "/54/32/FEDCBA9876543210.dat");
    ASSERT_TRUE(database->make_cached_reconstructed_version_file_path(0x1000000000000000, 0xA0, path));
    EXPECT_EQ(path, datastreams + "/00/00/1000000000000000000000A0.dat");
    EXPECT_EQ(vc::database::object_file_relative_path(0x123456789, "a.dat"), "45/67/a.dat");
    // State streams lie directly in the datastream folder. The flag chooses between the committed
    // file and the pending one, which becomes the committed one at the commit.
    ASSERT_TRUE(database->make_persistent_state_stream_file_path(5, false, path));
    EXPECT_EQ(path, datastreams + "/00000005.state");
    ASSERT_TRUE(database->make_persistent_state_stream_file_path(0xFFFFFFFF, true, path));
    EXPECT_EQ(path, datastreams + "/FFFFFFFF.state_transaction");
    // Asking for a path has a side effect: it creates the folders, so a writer can open the file
    // straight away.
    EXPECT_TRUE(std::filesystem::is_directory(database.datastreams() / "45" / "67"));
}

TEST_F(DatastreamFiles, APathWhoseFolderCannotBeMadeIsRefused)
{
    // A plain file takes the name of the first folder level, so 45/67 cannot be created below it.
    write_file_bytes((database.datastreams() / "45").string(), {1});
    vc::test::LogCapture log;
    std::string path;
    EXPECT_FALSE(database->make_version_datastream_file_path(0x123456789, path));
    EXPECT_TRUE(log.contains_prefix(
        "vellumcrest_database::make_version_datastream_file_path: create directory failed - "));
}

TEST_F(DatastreamFiles, AppendWritesAtTheOffsetAndCutsBehind)
{
    const std::string path = database.version_file(7);
    const Bytes hundred = pattern(100, 1);
    const Bytes fresh = pattern(10, 50);
    struct Case
    {
        const char* name;
        Bytes before;
        std::uint64_t offset;
        Bytes after;
    };
    // An append at 40 keeps the first 40 bytes, writes the 10 new ones and drops the rest, so the
    // file shrinks from 100 to 50 bytes. Old data behind a rewritten chunk must not survive.
    Bytes tail = hundred;
    tail.resize(40);
    tail.insert(tail.end(), fresh.begin(), fresh.end());
    Bytes appended = hundred;
    appended.insert(appended.end(), fresh.begin(), fresh.end());
    // The offset decides the result: 0 replaces the file, 100 extends it to 110 bytes, and 0
    // without a file creates one.
    const Case cases[] = {
        {"at 0 of a 100-byte file", hundred, 0, fresh},
        {"inside the file", hundred, 40, tail},
        {"at the end", hundred, 100, appended},
        {"at 0 of no file", {}, 0, fresh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a file that is not there is no error, so this also serves the first round and
        // the case that starts without a file.
        std::filesystem::remove(path);
        if (!c.before.empty())
            write_file_bytes(path, c.before);
        EXPECT_TRUE(database->append_version_datastream_chunk(7, c.offset, fresh.data(), 10));
        EXPECT_EQ(file_bytes(path), c.after);
    }
}

TEST_F(DatastreamFiles, AppendBeyondTheEndIsRefusedAndLeavesTheFile)
{
    const std::string path = database.version_file(7);
    const Bytes hundred = pattern(100, 1);
    write_file_bytes(path, hundred);
    vc::test::LogCapture log;
    // The file ends at 100, so writing at 101 would leave a gap of one byte that nobody supplied.
    EXPECT_FALSE(database->append_version_datastream_chunk(7, 101, hundred.data(), 5));
    EXPECT_TRUE(
        log.contains_prefix("vellumcrest_database::append_version_datastream_chunk: invalid file length - "));
    EXPECT_EQ(file_bytes(path), hundred);
}

TEST_F(DatastreamFiles, ReadsExactRangesOnly)
{
    const std::string path = database.version_file(7);
    const Bytes hundred = pattern(100, 1);
    write_file_bytes(path, hundred);
    Bytes out(30);
    // From 70, 30 bytes end exactly at the length of 100, which is still allowed.
    ASSERT_TRUE(database->fetch_version_datastream_chunk(7, 70, 30, out.data()));
    EXPECT_EQ(out, Bytes(hundred.begin() + 70, hundred.end()));

    vc::test::LogCapture log;
    // The filler 0xEE reveals any byte that a refused read has written. One byte more than above,
    // 70 + 31 = 101, is past the end, and no partial result may reach the caller.
    Bytes untouched(31, 0xEE);
    EXPECT_FALSE(database->fetch_version_datastream_chunk(7, 70, 31, untouched.data()));
    EXPECT_TRUE(
        log.contains_prefix("vellumcrest_database::fetch_version_datastream_chunk: invalid file length - "));
    EXPECT_EQ(untouched, Bytes(31, 0xEE));
    // Object 8 has no file, and the log tells this apart from a file that is too short.
    EXPECT_FALSE(database->fetch_version_datastream_chunk(8, 0, 1, out.data()));
    EXPECT_TRUE(
        log.contains_prefix("vellumcrest_database::fetch_version_datastream_chunk: open file failed - "));
    EXPECT_FALSE(database->fetch_persistent_state_stream_chunk(8, 0, 1, out.data()));
    EXPECT_TRUE(log.contains_prefix(
        "vellumcrest_database::fetch_persistent_state_stream_chunk: open file failed - "));
}

TEST_F(DatastreamFiles, RangesOfEverySizeAreReadWholeOrLeaveTheBufferAsItWas)
{
    // Small ranges are read without asking for the file's length first, large
    // ones after: a file too short is refused the same way for both.
    const std::string path = database.version_file(7);
    // The sizes include the neighbours 16384 and 16385, so a change of read method between those
    // two is tested from both sides.
    const std::size_t sizes[] = {100, 16 * 1024, 16 * 1024 + 1, 100000};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        // Eight extra bytes let the good read start at 8 and end exactly at the end of the file.
        // The bad one starts at 9 and so lacks a single byte.
        const Bytes stored = pattern(size + 8, 3);
        write_file_bytes(path, stored);
        Bytes out(size);
        ASSERT_TRUE(database->fetch_version_datastream_chunk(7, 8, size, out.data()));
        EXPECT_EQ(out, Bytes(stored.begin() + 8, stored.end()));

        // A new capture for each size keeps an earlier refusal from satisfying the check for a
        // later one.
        vc::test::LogCapture log;
        Bytes untouched(size, 0xEE);
        EXPECT_FALSE(database->fetch_version_datastream_chunk(7, 9, size, untouched.data()));
        EXPECT_TRUE(log.contains_prefix(
            "vellumcrest_database::fetch_version_datastream_chunk: invalid file length - "));
        EXPECT_EQ(untouched, Bytes(size, 0xEE));
    }
}

TEST_F(DatastreamFiles, ASmallChunkIsReadWithoutAskingForTheFileLength)
{
    // A content search reads one small chunk per document: each system call
    // beyond the open and the read is a cost per document.
    vc::test::FaultFileSystem fs(database.folder());
    database.reopen(keys, fs);
    const Bytes hundred = pattern(100, 1);
    write_file_bytes(database.version_file(7), hundred);
    // Reopening and looking up the path may have used the file system, so the counters are cleared
    // right before the read under test.
    fs.reset_counts();
    Bytes out(30);
    ASSERT_TRUE(database->fetch_version_datastream_chunk(7, 70, 30, out.data()));
    EXPECT_EQ(out, Bytes(hundred.begin() + 70, hundred.end()));
    // No length query and a single read are the contract here; a check of the length added in
    // front of the read would break it.
    EXPECT_EQ(fs.count(vc::test::kOpSize), 0u);
    EXPECT_EQ(fs.count(vc::test::kOpRead), 1u);
    // The fixture's database outlives the counting file system.
    database.reopen(keys);
}

TEST_F(DatastreamFiles, ReadsGoOnWhileTheFileIsLockedElsewhere)
{
    // The database's own lock keeps its reads and writes apart; a lock taken
    // by a read as well would only make reads that overlap fail.
    const Bytes hundred = pattern(100, 1);
    // The cached version of object 7 has a file of its own, so both files are filled and each is
    // locked in its own case.
    std::string cached;
    ASSERT_TRUE(database->make_cached_reconstructed_version_file_path(7, 2, cached));
    write_file_bytes(database.version_file(7), hundred);
    write_file_bytes(cached, hundred);
    struct Case
    {
        const char* name;
        std::string path;
        std::function<bool(std::uint8_t*)> read;
    };
    const Case cases[] = {
        {"a version chunk", database.version_file(7),
         [&](std::uint8_t* out) { return database->fetch_version_datastream_chunk(7, 10, 20, out); }},
        {"a cached version chunk", cached,
         [&](std::uint8_t* out) {
             return database->fetch_cached_reconstructed_version_chunk(7, 2, 10, 20, out);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vc::platform::OpenOptions locking;
        locking.exclusive_lock = true;
        // The handle lives to the end of the loop body, so the lock is held while the read below
        // runs.
        vc::platform::File held;
        ASSERT_EQ(vc::platform::real_file_system().open(c.path, locking, held), 0);
        Bytes out(20);
        ASSERT_TRUE(c.read(out.data()));
        // Offset 10 and length 20 give the bytes 10 to 29.
        EXPECT_EQ(out, Bytes(hundred.begin() + 10, hundred.begin() + 30));
    }
}

TEST_F(DatastreamFiles, ReadsOfMissingFilesMakeNoFolders)
{
    constexpr std::uint64_t kObject = 0x123456789;
    vc::test::LogCapture log;
    Bytes out(4);
    // Both results start with the wrong value, so the cases below pass only if the calls really
    // write 0 and false.
    std::uint64_t size = 1;
    bool exists = true;
    struct Case
    {
        const char* name;
        std::function<bool()> read;
        bool result;
    };
    // Reading bytes of a missing file fails, while asking for its size or presence succeeds with 0
    // or false. Callers can therefore ask first without treating absence as an error.
    const Case cases[] = {
        {"a version chunk",
         [&] { return database->fetch_version_datastream_chunk(kObject, 0, 4, out.data()); }, false},
        {"a version's size",
         [&] { return database->get_version_datastream_file_size(kObject, size) && size == 0; }, true},
        {"a cached version chunk",
         [&] { return database->fetch_cached_reconstructed_version_chunk(kObject, 2, 0, 4, out.data()); },
         false},
        {"a state stream chunk",
         [&] { return database->fetch_persistent_state_stream_chunk(5, 0, 4, out.data()); }, false},
        {"a state stream's presence",
         [&] { return database->persistent_state_stream_file_exists(5, exists) && !exists; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole datastream folder goes before each case, so a read that created even the top
        // folder shows up.
        std::filesystem::remove_all(database.datastreams());
        EXPECT_EQ(c.read(), c.result);
        EXPECT_FALSE(std::filesystem::exists(database.datastreams()));
    }
    // Writing still makes the folders, the datastream folder too.
    const Bytes bytes = pattern(4, 1);
    // The append must rebuild the datastream folder and both levels below it, since the last case
    // left none of them.
    ASSERT_TRUE(database->append_version_datastream_chunk(kObject, 0, bytes.data(), 4));
    ASSERT_TRUE(database->fetch_version_datastream_chunk(kObject, 0, 4, out.data()));
    EXPECT_EQ(out, bytes);
}

TEST_F(DatastreamFiles, RollbackCutsOnlyALongerFileAndZeroDeletes)
{
    const std::string path = database.version_file(7);
    const Bytes hundred = pattern(100, 1);
    struct Case
    {
        const char* name;
        bool exists;
        std::uint64_t length;
        bool result;
        bool exists_after;
        std::size_t size_after;
    };
    // A rollback cuts but does not extend: 500 leaves the 100 bytes alone and still succeeds.
    // Length 0 removes the file instead of leaving an empty one. For a missing file, 0 is already
    // reached, but 5 fails because those bytes do not exist.
    const Case cases[] = {
        {"to a shorter length", true, 60, true, true, 60},
        {"to a larger length", true, 500, true, true, 100},
        {"to 0", true, 0, true, false, 0},
        {"a missing file to 0", false, 0, true, false, 0},
        {"a missing file to a length", false, 5, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        if (c.exists)
            write_file_bytes(path, hundred);
        EXPECT_EQ(database->rollback_version_datastream(7, c.length), c.result);
        EXPECT_EQ(std::filesystem::exists(path), c.exists_after);
        // The content is compared where a file remains; what is left must be the beginning of the
        // old data.
        if (c.exists_after) {
            EXPECT_EQ(file_bytes(path),
                      Bytes(hundred.begin(), hundred.begin() + static_cast<long>(c.size_after)));
        }
    }
}

TEST_F(DatastreamFiles, AStateCommitReplacesTheCommittedStream)
{
    const Bytes first = pattern(20, 1);
    const Bytes second = pattern(7, 9);
    // The second stream is shorter, 7 bytes after 20, so leftovers of the first would show in the
    // file.
    for (const Bytes* stream : {&first, &second}) {
        // Each stream goes in as 4 bytes and then the rest, 16 or 3, to the pending file.
        // Appending at 0 starts that file anew and leaves the committed one alone until the
        // commit.
        ASSERT_TRUE(database->append_local_persistent_state_stream_chunk(5, 0, stream->data(), 4));
        ASSERT_TRUE(database->append_local_persistent_state_stream_chunk(
            5, 4, stream->data() + 4, static_cast<std::uint32_t>(stream->size() - 4)));
        ASSERT_TRUE(database->commit_local_persistent_state_stream(5));
        EXPECT_TRUE(database->persistent_state_stream_exists(5));
        Bytes read(stream->size());
        ASSERT_TRUE(database->fetch_local_persistent_state_stream_chunk(
            5, 0, static_cast<std::uint32_t>(read.size()), read.data()));
        EXPECT_EQ(read, *stream);
    }
    EXPECT_EQ(file_bytes((database.datastreams() / "00000005.state").string()), second);
    // The commit moves the pending file over the old one, so no copy of it stays behind.
    EXPECT_FALSE(std::filesystem::exists(database.datastreams() / "00000005.state_transaction"));
}

TEST_F(DatastreamFiles, StateStreamsAbortAndDeleteAndMissingFilesAreSuccess)
{
    vc::test::LogCapture log;
    // Without a pending file there is nothing to move, and the commit fails. Abort and delete have
    // already reached their goal in that case and report success.
    EXPECT_FALSE(database->commit_local_persistent_state_stream(6));
    EXPECT_TRUE(
        log.contains_prefix("vellumcrest_database::commit_persistent_state_stream: move file failed - "));
    EXPECT_TRUE(database->abort_local_persistent_state_stream(6));
    EXPECT_TRUE(database->delete_persistent_state(6));
    EXPECT_FALSE(database->persistent_state_stream_exists(6));

    const Bytes bytes = pattern(9, 3);
    ASSERT_TRUE(database->append_local_persistent_state_stream_chunk(6, 0, bytes.data(), 9));
    ASSERT_TRUE(database->commit_local_persistent_state_stream(6));
    // A committed and a pending file now exist side by side. The abort must drop the pending one
    // and keep the committed stream readable.
    ASSERT_TRUE(database->append_local_persistent_state_stream_chunk(6, 0, bytes.data(), 3));
    EXPECT_TRUE(database->abort_local_persistent_state_stream(6));
    EXPECT_FALSE(std::filesystem::exists(database.datastreams() / "00000006.state_transaction"));
    EXPECT_TRUE(database->persistent_state_stream_exists(6));
    // The pending file is written again so that the deletion has both to remove; the empty folder
    // at the end shows that it took both.
    ASSERT_TRUE(database->append_local_persistent_state_stream_chunk(6, 0, bytes.data(), 3));
    EXPECT_TRUE(database->delete_persistent_state(6));
    EXPECT_FALSE(database->persistent_state_stream_exists(6));
    EXPECT_TRUE(std::filesystem::is_empty(database.datastreams()));
}

TEST_F(DatastreamFiles, EmptyOutputStreamsStillCreateTheirFiles)
{
    {
        // No data is appended, so ending the stream has to create the pending file itself.
        // Otherwise the commit would find nothing to move and fail.
        DatabaseOutputStream state(5, 0, *database, DatabaseStreamKind::state_stream);
        EXPECT_TRUE(state.SetEndOfData());
        EXPECT_TRUE(std::filesystem::exists(database.datastreams() / "00000005.state_transaction"));
        EXPECT_TRUE(database->commit_local_persistent_state_stream(5));
        EXPECT_TRUE(database->persistent_state_stream_exists(5));
    }
    vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data> key;
    ClearBuffer iv;
    // The record comes first: the output stream then adds to it and marks it complete.
    ASSERT_TRUE(database->store_cached_reconstructed_version(9, 2, keys.crypto, key, iv));
    DatabaseOutputStream cached(9, 2, *database, DatabaseStreamKind::cached_reconstructed_version);
    // The metadata must be set before the end of data, since it is stored as the closing value
    // checked at the bottom.
    cached.SetMetadata(vc::platform::SecureBytes("closing", 7));
    EXPECT_TRUE(cached.SetEndOfData());
    std::string path;
    ASSERT_TRUE(database->make_cached_reconstructed_version_file_path(9, 2, path));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    const auto record = database->fetch_cached_reconstructed_version(9, 2);
    ASSERT_TRUE(record);
    // Complete and a size of 0 belong together here: an empty version is finished, not one that is
    // still waiting for data.
    EXPECT_TRUE(record->complete);
    EXPECT_EQ(record->stored_size, 0);
    EXPECT_EQ(record->get_closing_value(), ClearBuffer("closing"));
}

TEST_F(DatastreamFiles, StateStreamsRoundTripThroughTheDatabaseStreams)
{
    const Bytes content = pattern(10000, 5);
    {
        DatabaseOutputStream out(12, 0, *database, DatabaseStreamKind::state_stream);
        // The steps give chunks of 3000, 3000, 3000 and 1000 bytes, and the last is flagged as
        // final because 9000 + 1000 reaches the full size.
        for (std::size_t at = 0; at < content.size(); at += 3000) {
            const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(3000, content.size() - at));
            ASSERT_TRUE(out.AppendData(content.data() + at, size, at + size == content.size()));
        }
        ASSERT_TRUE(out.SetEndOfData());
    }
    ASSERT_TRUE(database->commit_local_persistent_state_stream(12));
    DatabaseReconstructorInputStream in(4096, 0, 12, 0, nullptr, nullptr, 0, nullptr, *database,
                                        DatabaseStreamKind::state_stream, content.size());
    Bytes read;
    std::vector<double> progress;
    // The reader needs four rounds for three chunks of 4096, 4096 and 1808 bytes. The last round
    // adds no bytes and notices the end, which is why the chunk is tested for validity and why
    // progress shows 1.0 twice.
    while (!in.IsEndOfData()) {
        ASSERT_TRUE(in.ProcessNextChunk());
        if (in.IsChunkValid())
            read.insert(read.end(), in.GetChunk(), in.GetChunk() + in.GetChunkSize());
        progress.push_back(in.GetProgress());
    }
    EXPECT_EQ(read, content);
    EXPECT_EQ(in.GetCostWeight(), 120u);
    EXPECT_EQ(progress, (std::vector<double>{4096.0 / 10000, 8192.0 / 10000, 1.0, 1.0}));

    // The announced size is one byte too large. Two chunks succeed, and the third asks for 10001 -
    // 8192 = 1809 bytes where 1808 are left, so it is refused.
    DatabaseReconstructorInputStream past_end(4096, 0, 12, 0, nullptr, nullptr, 0, nullptr, *database,
                                              DatabaseStreamKind::state_stream, content.size() + 1);
    EXPECT_TRUE(past_end.ProcessNextChunk());
    EXPECT_TRUE(past_end.ProcessNextChunk());
    EXPECT_FALSE(past_end.ProcessNextChunk());
    // A failed read is told by the return value alone; failure() stays empty, so a caller that
    // looks only there would miss it.
    EXPECT_FALSE(past_end.failure());
}

TEST_F(DatastreamFiles, AnInputStreamOfAnUnstoredVersionFailsAtItsFirstChunk)
{
    // The size is left for the database to supply, but version 1 of object 77 is not stored.
    // Construction still succeeds and the error appears at the first chunk.
    DatabaseReconstructorInputStream in(4096, 0, 77, 1, nullptr, nullptr, 0, nullptr, *database,
                                        DatabaseStreamKind::version_datastream,
                                        DatabaseReconstructorInputStream::kAskDatabase);
    EXPECT_FALSE(in.ProcessNextChunk());
    EXPECT_FALSE(in.failure());
}

TEST_F(DatastreamFiles, AnAbortedCachedVersionLeavesNeitherRecordNorFile)
{
    vellumcrest_database::symmetric_key key;
    ClearBuffer iv;
    ASSERT_TRUE(database->store_cached_reconstructed_version(9, 3, keys.crypto, key, iv));
    DatabaseOutputStream cached(9, 3, *database, DatabaseStreamKind::cached_reconstructed_version);
    const Bytes bytes = pattern(64, 1);
    // The chunk is not flagged as the last, so the version is still unfinished when it is aborted.
    ASSERT_TRUE(cached.AppendData(bytes.data(), 64, false));
    std::string path;
    ASSERT_TRUE(database->make_cached_reconstructed_version_file_path(9, 3, path));
    // The bytes are in the file before the abort, so its later absence is the work of the abort
    // and not of a delayed write.
    EXPECT_EQ(file_bytes(path), bytes);
    // Record and file must go together: a record left behind would promise bytes that no longer
    // exist, and a file left alone would belong to no record.
    cached.Abort();
    EXPECT_FALSE(database->fetch_cached_reconstructed_version(9, 3));
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
