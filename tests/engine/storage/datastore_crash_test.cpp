// Crash safety: every operation of a full cycle (open, transaction, commit,
// compaction, index save) and of recovery is made to stop the process, to
// lose power, or to fail, one at a time; after reopening, the data file must
// hold exactly the state before or after the transaction, with no companion
// file left behind.
#include "datastore_test_support.h"

#include "support/fault_file_system.h"
#include "support/log_to_stderr.h"

#include <gtest/gtest.h>

namespace datastore_crash_test {

namespace {

using vc::test::FaultAction;
using vc::test::read_file;
using vc::test::write;
using vc::test::write_file;
using Contents = std::multiset<std::string>;
using Files = std::map<std::string, std::string>;

std::string text(char letter, std::size_t size)
{
    return std::string(size, letter);
}

// Larger than the log buffer the cycle sets: written to the log on its own.
const std::string kBig = text('G', 300);

Files snapshot(const std::filesystem::path& folder)
{
    Files files;
    for (const auto& name : vc::test::folder_names(folder))
        files[name] = read_file(folder / name);
    return files;
}

void restore(const std::filesystem::path& folder, const Files& files)
{
    for (const auto& [name, bytes] : files)
        write_file(folder / name, bytes);
}

class DatastoreCrash : public ::testing::Test
{
protected:
    // Records a..f (numbers 2..7), closed with a saved index.
    void SetUp() override
    {
        vc::test::StoreFolder folder;
        vellumcrest_datastore store;
        ASSERT_TRUE(store.create(folder.data_path()));
        store.begin_transaction();
        for (int i = 0; i < 6; ++i)
            write(store, text(static_cast<char>('a' + i), 20 + 10 * i));
        store.commit_transaction(nullptr);
        before_ = vc::test::contents(vc::test::all_records(store));
        auto marker = vc::test::caller_marker();
        store.close(&marker);
        base_ = snapshot(folder.path());
        after_ = {text('B', 30), text('d', 50), text('F', 90), "new", kBig};
    }

    // The transaction under test; compaction is due at its commit.
    // With a small log buffer the log is written while records are added
    // and read back at commit; with the default it is written and applied
    // from memory at commit.
    static void cycle(vellumcrest_datastore& store, const std::string& path, bool small_log_buffer = true)
    {
        std::unique_ptr<vellumcrest_serialized_object> caller;
        if (const vc::Status opened = store.open(path, true, caller); !opened)
            throw std::runtime_error("open failed: " + opened.reason());
        store.set_compaction_thresholds({~0ull, 1});
        if (small_log_buffer)
            store.set_log_buffer_limit(64);
        store.begin_transaction();
        write(store, "new");
        write(store, kBig);
        write(store, text('B', 30), 3); // same size: in place
        write(store, text('F', 90), 7); // larger: moves, its old place merges with e's
        store.delete_record(2);
        store.delete_record(4);
        store.delete_record(6);
        bool compacted = false;
        store.commit_transaction(&compacted);
        if (!compacted)
            throw std::runtime_error("expected a compaction");
        auto marker = vc::test::caller_marker();
        store.close(&marker);
    }

    // Reopens with the real file system: the records that survived, with
    // the data file alone left in the folder and a sound index.
    static Contents reopen(const vc::test::StoreFolder& folder, const std::string& context)
    {
        vc::test::UnflushedFileSystem fs;
        vellumcrest_datastore store(fs);
        std::unique_ptr<vellumcrest_serialized_object> caller;
        const vc::Status opened = store.open(folder.data_path(), true, caller);
        EXPECT_TRUE(opened) << context << ": " << opened.reason();
        if (!store.is_open())
            return {};
        EXPECT_EQ(vc::test::folder_names(folder.path()), std::vector<std::string>{"vellumcrest.dat"})
            << context;
        const vc::Status sound = store.get_index()->is_sound(read_file(folder.data_path()).size());
        EXPECT_TRUE(sound) << context << sound.reason();
        return vc::test::contents(vc::test::all_records(store));
    }

    // Reopens with the real file system and checks what survived.
    Contents reopen_and_check(const vc::test::StoreFolder& folder, const std::string& context)
    {
        const Contents found = reopen(folder, context);
        EXPECT_TRUE(found == before_ || found == after_) << context;
        return found;
    }

    Files base_;
    Contents before_;
    Contents after_;
};

// Stop or power loss (with or without the unflushed data written back); with a small log buffer (the log is
// written while records are added) or the default one (written and applied from memory).
class DatastoreCrashSweep : public DatastoreCrash,
                            public ::testing::WithParamInterface<std::pair<FaultAction, bool>>
{
};

TEST_P(DatastoreCrashSweep, EveryOperationOfACycleCanStopOrLosePower)
{
    const auto [action, small_log_buffer] = GetParam();
    int befores = 0;
    int afters = 0;
    for (std::uint64_t n = 1;; ++n) {
        vc::test::StoreFolder folder;
        restore(folder.path(), base_);
        vc::test::FaultFileSystem fs(folder.path());
        fs.fail_at(n, vc::test::kOpAll, action);
        try {
            vellumcrest_datastore store(fs);
            cycle(store, folder.data_path(), small_log_buffer);
        } catch (const vc::test::SimulatedStop&) {
        } catch (const vc::test::SimulatedCrash&) {
        }
        const std::string context =
            (action == FaultAction::stop ? "stop at " : "crash at ") + std::to_string(n);
        const Contents found = reopen_and_check(folder, context);
        (found == before_ ? befores : afters)++;
        if (!fs.triggered()) {
            EXPECT_EQ(found, after_);
            break;
        }
        ASSERT_LT(n, 500u) << "the cycle never ends";
    }
    EXPECT_GT(befores, 5);
    EXPECT_GT(afters, 5);
}

INSTANTIATE_TEST_SUITE_P(StopOrPowerLoss, DatastoreCrashSweep,
                         ::testing::Values(std::pair{FaultAction::stop, true},
                                           std::pair{FaultAction::crash, true},
                                           std::pair{FaultAction::stop, false},
                                           std::pair{FaultAction::crash, false},
                                           std::pair{FaultAction::crash_after_writeback, true},
                                           std::pair{FaultAction::crash_after_writeback, false}));

TEST_F(DatastoreCrash, RecoveryItselfCanStopLosePowerOrFail)
{
    // A cycle that stops just after the rename committed its log.
    Files committed;
    {
        vc::test::StoreFolder folder;
        restore(folder.path(), base_);
        vc::test::FaultFileSystem fs(folder.path());
        fs.fail_at(2, vc::test::kOpSyncDirectory, FaultAction::stop);
        EXPECT_THROW(
            {
                vellumcrest_datastore store(fs);
                cycle(store, folder.data_path());
            },
            vc::test::SimulatedStop);
        committed = snapshot(folder.path());
        ASSERT_EQ(committed.count("vellumcrest.dat.dat_commit_transaction"), 1u);
    }
    for (const FaultAction action : {FaultAction::stop, FaultAction::crash, FaultAction::error}) {
        for (std::uint64_t n = 1;; ++n) {
            vc::test::StoreFolder folder;
            restore(folder.path(), committed);
            vc::test::FaultFileSystem fs(folder.path());
            fs.fail_at(n, vc::test::kOpAll, action);
            bool opened = false;
            try {
                vellumcrest_datastore store(fs);
                std::unique_ptr<vellumcrest_serialized_object> caller;
                const vc::Status status = store.open(folder.data_path(), true, caller);
                opened = status.is_ok();
                if (!opened) {
                    EXPECT_EQ(action, FaultAction::error);
                    EXPECT_EQ(status.reason().rfind("vellumcrest_datastore::", 0), 0u) << status.reason();
                    EXPECT_NE(status.reason().find(" failed - "), std::string::npos) << status.reason();
                }
            } catch (const vc::test::SimulatedStop&) {
            } catch (const vc::test::SimulatedCrash&) {
            }
            const std::string context =
                "recovery fault " + std::to_string(static_cast<int>(action)) + " at " + std::to_string(n);
            const Contents found = reopen_and_check(folder, context);
            Contents applied = {text('B', 30), text('d', 50), text('F', 90), "new", kBig};
            EXPECT_EQ(found, applied) << context;
            if (!fs.triggered())
                break;
            ASSERT_LT(n, 200u);
        }
    }
}

TEST_F(DatastoreCrash, AFailedWriteOrRenameWhileOpenIsFatalAndTheNextOpenRecovers)
{
    struct Case
    {
        unsigned kind;
        std::uint64_t n;
        const char* message;
        bool committed;
    };
    // Renames: the commit's first. Syncs: the log's flush, then the data file's.
    const Case cases[] = {
        {vc::test::kOpRename, 1, "move file failed", false},
        {vc::test::kOpSync, 1, "flush file failed", false},
        // The fatal text keeps the failing step's function and reason apart.
        {vc::test::kOpSync, 2,
         "WARNING: INCOMPLETE TRANSACTION.*Function: vellumcrest_datastore::apply_transaction\n.*"
         "Error: flush file failed - ",
         true},
    };
    for (const auto& c : cases) {
        vc::test::StoreFolder folder;
        restore(folder.path(), base_);
        EXPECT_EXIT(
            {
                vc::test::log_to_stderr();
                vc::test::FaultFileSystem fs(folder.path());
                fs.fail_at(c.n, c.kind, FaultAction::error);
                vellumcrest_datastore store(fs);
                cycle(store, folder.data_path());
            },
            ::testing::ExitedWithCode(255), c.message);
        EXPECT_EQ(reopen_and_check(folder, c.message), c.committed ? after_ : before_) << c.message;
    }
}

// How a run of commits ends: closed with a saved index, closed without one,
// or not closed at all (the next open rebuilds the index).
enum class Ending { saved_index, no_saved_index, not_closed };

// Three commits in a row, none of them compacting. The first two rewrite one
// record in place, so that the first log applied again over the second's data
// would show; the third moves and deletes records.
class DatastoreCommitsCrash : public DatastoreCrash,
                              public ::testing::WithParamInterface<std::pair<FaultAction, Ending>>
{
protected:
    // Counts the commits that returned; `states` (when given) receives the
    // contents before the first commit and after each.
    static void commits(vellumcrest_datastore& store, const std::string& path, Ending ending, int& returned,
                        std::vector<Contents>* states = nullptr)
    {
        std::unique_ptr<vellumcrest_serialized_object> caller;
        if (const vc::Status opened = store.open(path, true, caller); !opened)
            throw std::runtime_error("open failed: " + opened.reason());
        const auto commit = [&] {
            bool compacted = false;
            store.commit_transaction(&compacted);
            if (compacted)
                throw std::runtime_error("unexpected compaction");
            ++returned;
            if (states)
                states->push_back(vc::test::contents(vc::test::all_records(store)));
        };
        if (states)
            states->push_back(vc::test::contents(vc::test::all_records(store)));
        store.begin_transaction();
        write(store, text('X', 30), 3);
        commit();
        store.begin_transaction();
        write(store, text('Y', 30), 3);
        write(store, "second");
        commit();
        store.begin_transaction();
        write(store, text('Z', 80), 7);
        store.delete_record(4);
        commit();
        auto marker = vc::test::caller_marker();
        if (ending == Ending::saved_index)
            store.close(&marker);
        else if (ending == Ending::no_saved_index)
            store.close(nullptr);
    }
};

TEST_P(DatastoreCommitsCrash, EveryOperationLeavesTheLastReturnedCommitOrTheNext)
{
    const auto [action, ending] = GetParam();
    std::vector<Contents> states;
    {
        vc::test::StoreFolder folder;
        restore(folder.path(), base_);
        vc::test::UnflushedFileSystem fs;
        vellumcrest_datastore store(fs);
        int returned = 0;
        commits(store, folder.data_path(), ending, returned, &states);
    }
    ASSERT_EQ(states.size(), 4u);
    ASSERT_EQ(std::set<Contents>(states.begin(), states.end()).size(), 4u);

    for (std::uint64_t n = 1;; ++n) {
        vc::test::StoreFolder folder;
        restore(folder.path(), base_);
        vc::test::FaultFileSystem fs(folder.path());
        fs.fail_at(n, vc::test::kOpAll, action);
        int returned = 0;
        try {
            vellumcrest_datastore store(fs);
            commits(store, folder.data_path(), ending, returned);
        } catch (const vc::test::SimulatedStop&) {
        } catch (const vc::test::SimulatedCrash&) {
        }
        const bool last = !fs.triggered();
        // Power is lost after the last run too: every commit that returned
        // must be on the disk.
        if (action == FaultAction::stop || last)
            fs.power_loss();
        const std::string context =
            (action == FaultAction::stop ? "stop, then power loss, at " : "crash at ") + std::to_string(n) +
            " after " + std::to_string(returned) + " commits";
        const Contents found = reopen(folder, context);
        const auto next = static_cast<std::size_t>(std::min(returned + 1, 3));
        EXPECT_TRUE(found == states[static_cast<std::size_t>(returned)] || found == states[next]) << context;
        if (last) {
            EXPECT_EQ(returned, 3);
            break;
        }
        ASSERT_LT(n, 500u) << "the commits never end";
    }
}

INSTANTIATE_TEST_SUITE_P(StopOrPowerLoss, DatastoreCommitsCrash,
                         ::testing::Values(std::pair{FaultAction::stop, Ending::saved_index},
                                           std::pair{FaultAction::crash, Ending::saved_index},
                                           std::pair{FaultAction::crash, Ending::no_saved_index},
                                           std::pair{FaultAction::crash, Ending::not_closed},
                                           std::pair{FaultAction::crash_after_writeback, Ending::saved_index},
                                           std::pair{FaultAction::crash_after_writeback,
                                                     Ending::not_closed}));

} // namespace

} // namespace datastore_crash_test
