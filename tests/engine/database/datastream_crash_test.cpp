// Crash safety of the datastream files: every file operation of storing
// downloaded chunks, filling a cached rebuild and committing a state stream
// is made to stop the process or to lose power, one at a time. Afterwards no
// record counts a byte the disk lacks, and the state file is the old or the
// new one, whole.
#include "datastream_test_support.h"

#include "support/fault_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using vc::test::Bytes;
using vc::test::FaultAction;
using vc::test::file_bytes;
using vc::test::pattern;

// The id needs more than 32 bits, so a path or record that cut it short would not go unnoticed.
constexpr std::uint64_t kObjectId = 0x123456789;

// The parameter is the kind of fault, so each test below repeats its whole sweep once per kind
// listed at the instantiation.
class DatastreamCrashSweep : public ::testing::TestWithParam<FaultAction>
{
protected:
    // Runs `prepare` on a fresh database over the real file system, then
    // `step` over a file system that fails at the n-th operation, for n = 1,
    // 2, ... until the step runs through; `check` sees the database reopened
    // after each fault. Returns how many faults were injected.
    template <typename Prepare, typename Step, typename Check>
    int sweep(Prepare prepare, Step step, Check check)
    {
        // The loop has no bound of its own. It ends at the first n larger than the number of
        // operations in the step, when the fault is no longer reached.
        for (std::uint64_t n = 1;; ++n) {
            SCOPED_TRACE("fault at " + std::to_string(n));
            // Each round gets a new database, so damage from one fault cannot mix with the next.
            vc::test::DatastreamDatabase database(keys);
            prepare(*database);
            database->close();
            vc::test::FaultFileSystem fs(database.folder());
            database.reopen(keys, fs);
            // The fault is armed after the reopen, so the count starts with the step and not with
            // opening the database.
            fs.fail_at(n, vc::test::kOpAll, GetParam());
            try {
                step(*database);
                // Closing belongs to the step: its file operations are counted and can be hit too.
                database->close();
            } catch (const vc::test::SimulatedStop&) {
                // After a simulated stop the database is abandoned, not closed, because an orderly
                // close could still write what a dead process would have lost.
                database->abandon();
            } catch (const vc::test::SimulatedCrash&) {
                database->abandon();
            }
            // The reopen goes without the fault file system, as the next start of the program
            // would.
            database.reopen(keys);
            check(database);
            // This is asked after the check, so the last round, which ran without a fault, is
            // checked as well. With 12 operations, n = 13 is the first not to trigger and the
            // sweep returns 12.
            if (!fs.triggered())
                return static_cast<int>(n - 1);
            if (n > 400) {
                // ADD_FAILURE is used because the ASSERT macros return without a value, which a
                // function returning int does not allow.
                ADD_FAILURE() << "the step never ends";
                return 0;
            }
        }
    }

    // The same keys serve every reopening, since what one instance wrote has to be readable by the
    // next.
    vc::test::DatastreamKeys keys;
};

TEST_P(DatastreamCrashSweep, DownloadedChunksAreOnDiskBeforeTheRecordCountsThem)
{
    const Bytes server = pattern(300, 11);
    std::set<std::int64_t> seen;
    const int faults = sweep(
        [&](vellumcrest_database& database) {
            // A new object: neither its file nor its folders exist yet.
            auto object = vc::test::stored_object(kObjectId, {{1, 0, 0, 300, 0}});
            database.begin_transaction();
            database.write_object(*object);
            database.commit_transaction();
        },
        [&](vellumcrest_database& database) {
            double fraction = 0;
            // The first call brings two chunks of 120 and 80 bytes, 200 together; the second adds
            // 100 at offset 200, which completes the 300.
            database.store_local_object_version_download_chunks(kObjectId, {1, 1}, {0, 120}, {120, 80},
                                                                server.data(), 200, fraction);
            database.store_local_object_version_download_chunks(kObjectId, {1}, {200}, {100},
                                                                server.data() + 200, 100, fraction);
        },
        [&](vc::test::DatastreamDatabase& database) {
            const std::int64_t counted =
                database->fetch_object(kObjectId)->versions()[0]->get_synchronized_datastream_size();
            seen.insert(counted);
            const Bytes on_disk = file_bytes(database.version_file(kObjectId));
            // The file may be longer than the record says, when the fault fell between the data
            // and the record, but not shorter. The ASSERT also keeps the comparison below from
            // reading past the buffer.
            ASSERT_GE(static_cast<std::int64_t>(on_disk.size()), counted);
            EXPECT_TRUE(std::equal(on_disk.begin(), on_disk.begin() + counted, server.begin()));
        });
    EXPECT_GT(faults, 10);
    // The counts move once per call, not once per chunk: 120 would mean that the first chunk of a
    // call had been recorded alone. Seeing all three values shows that faults fell before, between
    // and after the records.
    EXPECT_EQ(seen, (std::set<std::int64_t>{0, 200, 300}));
}

TEST_P(DatastreamCrashSweep, ACachedRebuildCountsOnlyBytesOnDisk)
{
    const Bytes rebuilt = pattern(90, 5);
    const std::uint8_t closing[] = {1, 2, 3};
    std::set<std::int64_t> seen;
    sweep([](vellumcrest_database&) {},
          [&](vellumcrest_database& database) {
              vellumcrest_database::symmetric_key key;
              ClearBuffer iv;
              if (!database.store_cached_reconstructed_version(kObjectId, 4, keys.crypto, key, iv))
                  return;
              // The rebuild arrives as 50 bytes and then 40. The second chunk is marked as the
              // last and brings the closing value, and it is sent only if the first was stored.
              if (database.store_cached_reconstructed_version_chunk(kObjectId, 4, 0, rebuilt.data(), 50,
                                                                    false, nullptr, 0))
                  database.store_cached_reconstructed_version_chunk(kObjectId, 4, 50, rebuilt.data() + 50, 40,
                                                                    true, closing, 3);
          },
          [&](vc::test::DatastreamDatabase& database) {
              const auto record = database->fetch_cached_reconstructed_version(kObjectId, 4);
              // The value -1 stands for no record at all, which differs from 0, a record that
              // counts no bytes yet.
              const std::int64_t counted = record ? record->stored_size : -1;
              seen.insert(counted);
              if (counted <= 0)
                  return;
              std::string path;
              ASSERT_TRUE(database->make_cached_reconstructed_version_file_path(kObjectId, 4, path));
              const Bytes on_disk = file_bytes(path);
              ASSERT_GE(static_cast<std::int64_t>(on_disk.size()), counted);
              EXPECT_TRUE(std::equal(on_disk.begin(), on_disk.begin() + counted, rebuilt.begin()));
              // The complete mark must go with the full 90 bytes. A record that says complete at
              // 50, or counts 90 without the mark, fails here.
              EXPECT_EQ(record->complete, counted == 90);
          });
    EXPECT_EQ(seen, (std::set<std::int64_t>{-1, 0, 50, 90}));
}

TEST_P(DatastreamCrashSweep, AStateCommitLeavesTheOldOrTheNewStateWhole)
{
    // The two states differ in length as well as content, so a mixed or cut file equals neither of
    // them.
    const Bytes old_state = pattern(50, 1);
    const Bytes new_state = pattern(80, 2);
    int olds = 0;
    int news = 0;
    sweep(
        [&](vellumcrest_database& database) {
            ASSERT_TRUE(database.append_local_persistent_state_stream_chunk(5, 0, old_state.data(), 50));
            ASSERT_TRUE(database.commit_local_persistent_state_stream(5));
        },
        [&](vellumcrest_database& database) {
            // The new state is written to the pending file in parts of 30 and 50 bytes and
            // committed only if both were taken, so a partial state is not committed.
            if (database.append_local_persistent_state_stream_chunk(5, 0, new_state.data(), 30) &&
                database.append_local_persistent_state_stream_chunk(5, 30, new_state.data() + 30, 50))
                database.commit_local_persistent_state_stream(5);
        },
        [&](vc::test::DatastreamDatabase& database) {
            const Bytes state = file_bytes((database.datastreams() / "00000005.state").string());
            EXPECT_TRUE(state == old_state || state == new_state) << state.size() << " bytes";
            (state == old_state ? olds : news)++;
        });
    // Several faults must fall before the new state takes over, or the sweep has tested little.
    // The round without a fault accounts for at least one new state by itself.
    EXPECT_GT(olds, 3);
    EXPECT_GT(news, 0);
}

// A state stream is read once and then deleted; a power loss after the
// deletion returned must not bring it back to be read again.
TEST(StateStreamDeletion, AnAcknowledgedDeletionSurvivesAPowerLoss)
{
    using Delete = bool (*)(vellumcrest_database&, std::uint32_t);
    const struct
    {
        const char* label;
        Delete remove;
        bool pending_too;
    } deletions[] = {
        {"locked", [](vellumcrest_database& d, std::uint32_t id) { return d.delete_persistent_state(id); },
         false},
        {"unlocked",
         [](vellumcrest_database& d, std::uint32_t id) { return d.delete_persistent_state_stream(id); },
         false},
        {"locked, with a durable pending file",
         [](vellumcrest_database& d, std::uint32_t id) { return d.delete_persistent_state(id); }, true},
    };
    const Bytes state = pattern(60, 3);
    vc::test::DatastreamKeys keys;
    for (const auto& deletion : deletions) {
        // A power loss is tried with the file data still unwritten and with it written back,
        // because the deletion must hold whichever of the two the disk got to first.
        for (const bool written_back : {false, true}) {
            SCOPED_TRACE(std::string(deletion.label) + (written_back ? ", data written back" : ""));
            vc::test::DatastreamDatabase database(keys);
            ASSERT_TRUE(database->append_local_persistent_state_stream_chunk(5, 0, state.data(), 60));
            ASSERT_TRUE(database->commit_local_persistent_state_stream(5));
            if (deletion.pending_too) {
                // This leaves a pending file of 20 bytes beside the committed one, so the deletion
                // has two names to remove.
                ASSERT_TRUE(database->append_local_persistent_state_stream_chunk(5, 0, state.data(), 20));
                // Flushes the pending file and its name.
                ASSERT_TRUE(
                    database->begin_persistent_state_stream_replace(5, ClearBuffer(16, state.data())));
                ASSERT_TRUE(database->end_persistent_state_stream_replace(5));
            }
            // The streams are prepared on the real file system; the deletion is then the one
            // change made under the simulated one.
            database->close();
            vc::test::FaultFileSystem fs(database.folder());
            database.reopen(keys, fs);

            ASSERT_TRUE(deletion.remove(*database, 5));
            // Abandoning instead of closing means that the deletion has to be durable by the time
            // the call returned.
            database->abandon();
            if (written_back)
                fs.write_back_file_data();
            fs.power_loss();

            database.reopen(keys);
            EXPECT_FALSE(database->persistent_state_stream_exists(5));
            // The existence question speaks of the committed stream; the empty folder shows that
            // the pending file did not come back either.
            EXPECT_TRUE(std::filesystem::is_empty(database.datastreams()));
        }
    }
}

TEST(StateStreamDeletion, ADeletionWhoseFlushFailedIsMadeDurableByTheNextOne)
{
    const Bytes state = pattern(40, 9);
    vc::test::DatastreamKeys keys;
    vc::test::DatastreamDatabase database(keys);
    ASSERT_TRUE(database->append_local_persistent_state_stream_chunk(5, 0, state.data(), 40));
    ASSERT_TRUE(database->commit_local_persistent_state_stream(5));
    database->close();
    vc::test::FaultFileSystem fs(database.folder());
    database.reopen(keys, fs);

    // The first directory flush returns EIO to the caller and the process goes on, unlike the stop
    // and crash faults of the sweep.
    fs.fail_at(1, vc::test::kOpSyncDirectory, FaultAction::error, EIO);
    // The call reports failure though the file is already removed, so the caller knows to ask
    // again. The second call finds no file and must still flush the folder, or the power loss
    // could bring the name back.
    EXPECT_FALSE(database->delete_persistent_state(5));
    ASSERT_TRUE(fs.triggered());
    // The file is gone already; the deletion is not on the disk yet.
    ASSERT_TRUE(database->delete_persistent_state(5));
    database->abandon();
    fs.power_loss();

    database.reopen(keys);
    EXPECT_FALSE(database->persistent_state_stream_exists(5));
}

// These three actions are swept; the plain error is used by the deletion test above.
INSTANTIATE_TEST_SUITE_P(StopOrPowerLoss, DatastreamCrashSweep,
                         ::testing::Values(FaultAction::stop, FaultAction::crash,
                                           FaultAction::crash_after_writeback));

} // namespace
