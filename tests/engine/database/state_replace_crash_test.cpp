// Crash safety of replacing a stored state stream: every file operation of
// writing the new stream, noting the replace, writing the record naming the
// new stream and committing it is made to stop the process or to lose
// power, one at a time. After recovery the record always matches the stream
// file: the old record with the old stream, or the new with the new. A store
// whose recovery of an earlier replace fails writes nothing.
#include "datastream_test_support.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "support/fault_file_system.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using vc::test::Bytes;
using vc::test::FaultAction;
using vc::test::file_bytes;
using vc::test::pattern;

constexpr std::uint32_t kState = 5;

struct StoredStream
{
    Bytes bytes;
    ClearBuffer iv;
};

class StateReplace : public ::testing::Test
{
protected:
    // The facade's steps: the recovery of an earlier replace (the store is
    // refused when it fails), the stream into the pending file, then the
    // note, the record, the commit and the note's removal; a commit that
    // fails leaves the record alone without a stream. False when refused.
    bool store(vellumcrest_database& database, const StoredStream& stream)
    {
        vellumcrest_user_activity state;
        state.status_text = "layout";
        if (!database.recover_persistent_state_stream(kState, true))
            return false;
        if (!database.append_local_persistent_state_stream_chunk(kState, 0, stream.bytes.data(), 30) ||
            !database.append_local_persistent_state_stream_chunk(
                kState, 30, stream.bytes.data() + 30, static_cast<std::uint32_t>(stream.bytes.size() - 30)) ||
            !database.begin_persistent_state_stream_replace(kState, stream.iv)) {
            static_cast<void>(database.abort_local_persistent_state_stream(kState));
            return true;
        }
        vellumcrest_database::symmetric_key key;
        keys.crypto.make_symmetric_key(keys.user->get_local_database_symmetric_key(keys.crypto), key);
        const bool recorded = database.set_local_persistent_state(
            ClearBuffer("check"), keys.crypto, kState, &state, key, stream.iv, stream.bytes.size());
        EXPECT_TRUE(recorded);
        if (!recorded)
            return true;
        const bool committed = database.commit_local_persistent_state_stream(kState);
        static_cast<void>(database.end_persistent_state_stream_replace(kState));
        if (!committed) {
            static_cast<void>(database.delete_persistent_state(kState));
            database.store_persistent_state_record(keys.crypto, kState, &state);
        }
        return true;
    }

    // The IV the record names after recovery ("none" for a record without a
    // stream, empty for one no stream ever had), and whether the stream file
    // matches it.
    std::string settle(vc::test::DatastreamDatabase& database, const std::vector<StoredStream>& streams)
    {
        EXPECT_TRUE(database->recover_persistent_state_stream(kState, false));
        return stored(database, streams);
    }

    // The same, as the files are now, without a recovery.
    std::string stored(vc::test::DatastreamDatabase& database, const std::vector<StoredStream>& streams)
    {
        std::unique_ptr<vellumcrest_serialized_object> state;
        ClearBuffer check;
        vellumcrest_database::symmetric_key key;
        ClearBuffer iv;
        std::uint64_t size = 0;
        EXPECT_TRUE(database->get_local_persistent_state_object(
            keys.crypto, kState, &vellumcrest_engine_serializer::object_builder,
            vellumcrest_user_activity::kClassTag, state, check, key, iv, size));
        const Bytes on_disk = file_bytes((database.datastreams() / "00000005.state").string());
        if (size == vellumcrest_persistent_state::kNoStream) {
            EXPECT_TRUE(on_disk.empty()) << "a stream file beside a record without one";
            return "none";
        }
        for (const StoredStream& stream : streams) {
            if (stream.iv == iv) {
                EXPECT_EQ(on_disk, stream.bytes) << "the record names another stream than the file holds";
                return std::string(reinterpret_cast<const char*>(iv.GetData()), iv.GetSize());
            }
        }
        ADD_FAILURE() << "the record names no stream ever stored";
        return "";
    }

    vc::test::DatastreamKeys keys;
};

class StateReplaceCrash : public StateReplace, public ::testing::WithParamInterface<FaultAction>
{
};

TEST_P(StateReplaceCrash, TheRecordAlwaysNamesTheStreamFileItFinds)
{
    const std::vector<StoredStream> streams = {{pattern(50, 1), ClearBuffer("old-iv-0123456789")},
                                               {pattern(80, 2), ClearBuffer("new-iv-0123456789")}};
    std::set<std::string> outcomes;
    for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE("fault at " + std::to_string(n));
        vc::test::DatastreamDatabase database(keys);
        ASSERT_TRUE(store(*database, streams[0]));
        database->close();
        vc::test::FaultFileSystem fs(database.folder());
        database.reopen(keys, fs);
        fs.fail_at(n, vc::test::kOpAll, GetParam());
        try {
            static_cast<void>(store(*database, streams[1]));
            database->close();
        } catch (const vc::test::SimulatedStop&) {
            database->abandon();
        } catch (const vc::test::SimulatedCrash&) {
            database->abandon();
        }
        // Power is lost after a store that returned, too: it must be on the disk.
        const bool returned = !fs.triggered();
        if (returned)
            fs.power_loss();
        database.reopen(keys);
        const std::string outcome = settle(database, streams);
        outcomes.insert(outcome);
        if (returned)
            EXPECT_EQ(outcome, "new-iv-0123456789");
        // A store after recovery replaces whatever is there.
        EXPECT_TRUE(store(*database, streams[0]));
        EXPECT_EQ(settle(database, streams), "old-iv-0123456789");
        if (!fs.triggered())
            break;
        ASSERT_LT(n, 400u) << "the store never ends";
    }
    EXPECT_TRUE(outcomes.count("old-iv-0123456789") == 1 && outcomes.count("new-iv-0123456789") == 1);
}

// A replace whose note could not be removed leaves a note holding the IV of
// the record it stored. Were the next store to go on when its recovery cannot
// remove that note either, a crash before its own note would let the
// recovery take its partial pending stream for the record's: it must write
// nothing, and the stored state stays whole through a power loss.
TEST_F(StateReplace, AStoreWhoseRecoveryFailsWritesNothing)
{
    const std::vector<StoredStream> streams = {{pattern(50, 1), ClearBuffer("old-iv-0123456789")},
                                               {pattern(80, 2), ClearBuffer("new-iv-0123456789")},
                                               {pattern(120, 3), ClearBuffer("next-iv-012345678")}};
    vc::test::DatastreamDatabase database(keys);
    ASSERT_TRUE(store(*database, streams[0]));
    database->close();
    vc::test::FaultFileSystem fs(database.folder());

    // The removals of a whole store, the last of them the note's.
    std::uint64_t removals = 0;
    {
        vc::test::DatastreamDatabase counted(keys);
        ASSERT_TRUE(store(*counted, streams[0]));
        counted->close();
        vc::test::FaultFileSystem counting(counted.folder());
        counted.reopen(keys, counting);
        counting.reset_counts();
        ASSERT_TRUE(store(*counted, streams[1]));
        removals = counting.count(vc::test::kOpRemove);
        counted->close();
    }
    ASSERT_GT(removals, 0u);

    database.reopen(keys, fs);
    fs.fail_at(removals, vc::test::kOpRemove, FaultAction::error);
    ASSERT_TRUE(store(*database, streams[1]));
    ASSERT_TRUE(fs.triggered());
    const std::filesystem::path note = database.datastreams() / "00000005.state_replace";
    ASSERT_TRUE(std::filesystem::exists(note)) << "the note's removal was not the one made to fail";
    const std::string current(reinterpret_cast<const char*>(streams[1].iv.GetData()),
                              streams[1].iv.GetSize());
    ASSERT_EQ(stored(database, streams), current);

    // The next store's recovery fails to remove the note in its turn.
    fs.fail_at(1, vc::test::kOpRemove, FaultAction::error);
    EXPECT_FALSE(store(*database, streams[2]));
    EXPECT_TRUE(fs.triggered());
    EXPECT_FALSE(std::filesystem::exists(database.datastreams() / "00000005.state_transaction"));
    EXPECT_EQ(stored(database, streams), current);

    database->abandon();
    fs.power_loss();
    database.reopen(keys);
    EXPECT_EQ(settle(database, streams), current);
    EXPECT_FALSE(std::filesystem::exists(note));
    // Settled, the state takes a new stream again.
    EXPECT_TRUE(store(*database, streams[2]));
    EXPECT_EQ(settle(database, streams), std::string("next-iv-012345678"));
}

INSTANTIATE_TEST_SUITE_P(StopOrPowerLoss, StateReplaceCrash,
                         ::testing::Values(FaultAction::stop, FaultAction::crash,
                                           FaultAction::crash_after_writeback));

} // namespace
