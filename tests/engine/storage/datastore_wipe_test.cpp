// A record that is deleted or replaced leaves none of its bytes in any file
// of the folder once the transaction commits: the freed block is wiped on
// every path a commit takes (applied from memory, from a log larger than its
// buffer, or replayed from a committed log at the next open). A free block
// that an earlier version left with its old bytes is wiped at open. The
// files are read as bytes, not through the datastore.
#include "datastore_test_support.h"

#include "support/fault_file_system.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace datastore_wipe_test {

namespace {

using vc::test::all_records;
using vc::test::read_file;
using vc::test::write;

// Distinctive bytes that occur nowhere else: stands for an old key record.
std::string old_record()
{
    std::string bytes;
    for (int i = 0; i < 96; ++i)
        bytes.push_back(static_cast<char>(0xA5 ^ (i * 37 + 11)));
    return bytes;
}

// Any twelve bytes in a row of the old record, found in any file of the folder.
std::vector<std::string> files_holding_a_piece_of(const std::filesystem::path& folder,
                                                  const std::string& record)
{
    constexpr std::size_t kPiece = 12;
    std::vector<std::string> holders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const std::string bytes = read_file(entry.path());
        for (std::size_t at = 0; at + kPiece <= record.size(); ++at)
            if (bytes.find(record.substr(at, kPiece)) != std::string::npos) {
                holders.push_back(entry.path().filename().string() + " at record byte " + std::to_string(at));
                break;
            }
    }
    return holders;
}

enum class commit_path { from_memory, through_small_log_buffer, replayed_at_open };

struct Change
{
    const char* name;
    std::function<void(vellumcrest_datastore&, std::uint32_t)> apply;
    bool record_survives; // under its number, with new contents
};

const std::vector<Change>& changes()
{
    static const std::vector<Change> table = {
        {"deleted", [](vellumcrest_datastore& store, std::uint32_t n) { store.delete_record(n); }, false},
        {"replaced by a shorter record",
         [](vellumcrest_datastore& store, std::uint32_t n) { write(store, "new short", n); }, true},
        {"replaced by a longer record",
         [](vellumcrest_datastore& store, std::uint32_t n) { write(store, std::string(200, 'n'), n); }, true},
        {"replaced, then deleted",
         [](vellumcrest_datastore& store, std::uint32_t n) {
             write(store, std::string(150, 'm'), n);
             store.delete_record(n);
         },
         false},
    };
    return table;
}

// A data file with the old record between two neighbours.
struct StoreWithOldRecord
{
    explicit StoreWithOldRecord(vc::platform::FileSystem& fs, const std::string& path) : store(fs)
    {
        EXPECT_TRUE(store.create(path));
        store.begin_transaction();
        before = write(store, "neighbour before");
        target = write(store, old_record());
        write(store, "neighbour after");
        store.commit_transaction(nullptr);
    }
    vellumcrest_datastore store;
    std::uint32_t before = 0;
    std::uint32_t target = 0;
};

class DatastoreWipe : public ::testing::TestWithParam<commit_path>
{
protected:
    vc::test::StoreFolder folder_;
    vc::test::FaultFileSystem fs_{folder_.path()};
};

TEST_P(DatastoreWipe, NoFileKeepsTheOldRecordOnceTheChangeCommits)
{
    for (const Change& change : changes()) {
        SCOPED_TRACE(change.name);
        auto old = std::make_unique<StoreWithOldRecord>(fs_, folder_.data_path());
        ASSERT_FALSE(files_holding_a_piece_of(folder_.path(), old_record()).empty());
        vellumcrest_datastore& store = old->store;
        if (GetParam() == commit_path::through_small_log_buffer)
            store.set_log_buffer_limit(16);
        store.begin_transaction();
        // The freed block merges with free space before it.
        store.delete_record(old->before);
        change.apply(store, old->target);
        if (GetParam() != commit_path::replayed_at_open) {
            store.commit_transaction(nullptr);
        } else {
            // Stopped just after the log took its committed name: the next
            // open applies it.
            fs_.fail_at(1, vc::test::kOpSyncDirectory, vc::test::FaultAction::stop);
            EXPECT_THROW(store.commit_transaction(nullptr), vc::test::SimulatedStop);
            fs_.clear_fault();
            ASSERT_TRUE(std::filesystem::exists(folder_.companion(".dat_commit_transaction")));
            old.reset();
        }
        vellumcrest_datastore reopened(fs_);
        if (!old) {
            std::unique_ptr<vellumcrest_serialized_object> caller;
            ASSERT_TRUE(reopened.open(folder_.data_path(), false, caller));
        }
        vellumcrest_datastore& after = old ? store : reopened;

        EXPECT_EQ(files_holding_a_piece_of(folder_.path(), old_record()), std::vector<std::string>{});
        const auto records = all_records(after);
        EXPECT_EQ(vc::test::contents(records).count(old_record()), 0u);
        EXPECT_EQ(records.size(), change.record_survives ? 2u : 1u);
        after.close(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, DatastoreWipe,
                         ::testing::Values(commit_path::from_memory, commit_path::through_small_log_buffer,
                                           commit_path::replayed_at_open),
                         [](const ::testing::TestParamInfo<commit_path>& info) {
                             switch (info.param) {
                             case commit_path::from_memory:
                                 return "FromMemory";
                             case commit_path::through_small_log_buffer:
                                 return "ThroughASmallLogBuffer";
                             case commit_path::replayed_at_open:
                                 return "ReplayedAtOpen";
                             }
                             return "Unknown";
                         });

TEST(DatastoreWipeRollback, ARolledBackChangeKeepsTheOldRecord)
{
    vc::test::StoreFolder folder;
    StoreWithOldRecord old(vc::platform::real_file_system(), folder.data_path());
    old.store.begin_transaction();
    old.store.delete_record(old.target);
    write(old.store, "never stored");
    old.store.abort_transaction();
    old.store.begin_transaction();
    write(old.store, std::string(300, 'x'), old.target);
    old.store.abort_transaction();
    EXPECT_EQ(all_records(old.store).at(old.target), old_record());
    EXPECT_FALSE(files_holding_a_piece_of(folder.path(), old_record()).empty());
}

// What a program that did not wipe freed blocks left behind: the old
// record's block is free (in the data file and in the saved index) and still
// holds the old bytes.
struct EarlierProgramsStore
{
    EarlierProgramsStore(const vc::test::StoreFolder& folder, bool index_kept)
    {
        std::uint64_t payload = 0;
        {
            StoreWithOldRecord old(vc::platform::real_file_system(), folder.data_path());
            payload = old.store.get_index()->lookup_record_data(old.target).offset + 4;
            old.store.begin_transaction();
            old.store.delete_record(old.target);
            old.store.commit_transaction(nullptr);
            auto marker = vc::test::caller_marker();
            old.store.close(index_kept ? &marker : nullptr);
        }
        std::string bytes = read_file(folder.data_path());
        bytes.replace(static_cast<std::size_t>(payload), old_record().size(), old_record());
        vc::test::write_file(folder.data_path(), bytes);
        EXPECT_EQ(std::filesystem::exists(folder.companion(".dat_index")), index_kept);
    }
};

TEST(DatastoreWipeOfEarlierFreeBlocks, AFreeBlockThatKeepsOldBytesIsWipedWhenTheStoreIsOpened)
{
    for (const bool index_kept : {false, true}) {
        SCOPED_TRACE(index_kept ? "the saved index lists the block as free" : "the index is rebuilt");
        vc::test::StoreFolder folder;
        EarlierProgramsStore earlier(folder, index_kept);
        ASSERT_FALSE(files_holding_a_piece_of(folder.path(), old_record()).empty());

        const struct
        {
            const char* name;
            bool change;
        } steps[] = {{"opened and closed", false}, {"a later change reuses part of the free block", true}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            vellumcrest_datastore store;
            std::unique_ptr<vellumcrest_serialized_object> caller;
            ASSERT_TRUE(store.open(folder.data_path(), index_kept, caller));
            EXPECT_EQ(files_holding_a_piece_of(folder.path(), old_record()), std::vector<std::string>{});
            if (step.change) {
                store.begin_transaction();
                write(store, "small");
                store.commit_transaction(nullptr);
            }
            std::multiset<std::string> expected{"neighbour before", "neighbour after"};
            if (step.change)
                expected.insert("small");
            EXPECT_EQ(vc::test::contents(all_records(store)), expected);
            auto marker = vc::test::caller_marker();
            store.close(index_kept ? &marker : nullptr);
            EXPECT_EQ(files_holding_a_piece_of(folder.path(), old_record()), std::vector<std::string>{});
        }
    }
}

// A disk that fails the wipe refuses the open, as any damage found at open
// does, and changes no block: the next open wipes.
TEST(DatastoreWipeOfEarlierFreeBlocks, AWipeTheDiskFailsRefusesTheOpenAndTheNextOpenWipes)
{
    vc::test::StoreFolder folder;
    EarlierProgramsStore earlier(folder, false);
    vc::test::FaultFileSystem fs(folder.path());
    {
        vc::test::LogCapture log;
        fs.fail_at(1, vc::test::kOpWrite, vc::test::FaultAction::error, EIO);
        vellumcrest_datastore store(fs);
        std::unique_ptr<vellumcrest_serialized_object> caller;
        const vc::Status status = store.open(folder.data_path(), false, caller);
        EXPECT_TRUE(fs.triggered());
        ASSERT_FALSE(status);
        EXPECT_EQ(status.reason().rfind("vellumcrest_datastore::wipe_free_blocks: write file failed", 0), 0u)
            << status.reason();
        EXPECT_EQ(store.last_open_failure(), vellumcrest_datastore::open_failure::unusable);
        EXPECT_FALSE(store.is_open());
    }
    fs.clear_fault();
    vellumcrest_datastore store(fs);
    std::unique_ptr<vellumcrest_serialized_object> caller;
    ASSERT_TRUE(store.open(folder.data_path(), false, caller));
    EXPECT_EQ(vc::test::contents(all_records(store)),
              (std::multiset<std::string>{"neighbour before", "neighbour after"}));
    EXPECT_EQ(files_holding_a_piece_of(folder.path(), old_record()), std::vector<std::string>{});
    store.close(nullptr);
}

// Free blocks this program made are wiped already, merged ones included (the
// block words they absorbed): opening the store reads them but writes nothing.
TEST(DatastoreWipeOfEarlierFreeBlocks, OpeningAStoreWhoseFreeBlocksAreWipedWritesNothing)
{
    for (const bool index_kept : {false, true}) {
        SCOPED_TRACE(index_kept ? "saved index" : "index rebuilt");
        vc::test::StoreFolder folder;
        vc::test::FaultFileSystem fs(folder.path());
        {
            vellumcrest_datastore store(fs);
            ASSERT_TRUE(store.create(folder.data_path()));
            std::vector<std::uint32_t> numbers;
            store.begin_transaction();
            for (int i = 0; i < 6; ++i)
                numbers.push_back(vc::test::write_size(store, 40 + i, static_cast<char>('a' + i)));
            store.commit_transaction(nullptr);
            store.begin_transaction();
            store.delete_record(numbers[1]);
            store.delete_record(numbers[3]);
            store.commit_transaction(nullptr);
            store.begin_transaction();
            store.delete_record(numbers[2]); // merges with the free blocks on both sides
            write(store, "split");           // takes the front of the merged block
            store.commit_transaction(nullptr);
            ASSERT_EQ(vc::test::free_blocks(store).size(), 1u);
            auto marker = vc::test::caller_marker();
            store.close(index_kept ? &marker : nullptr);
        }
        fs.reset_counts();
        vellumcrest_datastore store(fs);
        std::unique_ptr<vellumcrest_serialized_object> caller;
        ASSERT_TRUE(store.open(folder.data_path(), index_kept, caller));
        EXPECT_EQ(fs.count(vc::test::kOpWrite | vc::test::kOpSync), 0u);
        store.close(nullptr);
    }
}

} // namespace

} // namespace datastore_wipe_test
