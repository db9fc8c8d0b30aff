/*
 * Pins down where records land in the data file, how freed space is reused and merged, and what
 * reads return while a transaction is open. Most tests write and delete in one or more
 * transactions, commit, and then compare offsets, free blocks and contents with figures worked out
 * by hand. Those figures rest on one layout: a four-byte header in front of each payload, with
 * block sizes counting the payload alone. Further tests drive the index without a store, and check
 * a data file that another store holds. Misuse that ends the process is run as a death test, in a
 * child process.
 */
#include "datastore_test_support.h"

#include "support/fault_file_system.h"
#include "support/log_to_stderr.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using vc::test::all_records;
using vc::test::free_blocks;
using vc::test::write;
using vc::test::write_size;

std::string read(vellumcrest_datastore& store, std::uint32_t number)
{
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    store.read_record(number, &data, &size);
    // Copies the bytes out at once, so no test depends on how long the store keeps the pointer
    // good.
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::map<std::uint32_t, std::string> read_together(vellumcrest_datastore& store,
                                                   const std::vector<std::uint32_t>& numbers)
{
    std::map<std::uint32_t, std::string> seen;
    store.read_records(numbers, [&](std::uint32_t number, const std::uint8_t* data, std::uint32_t size) {
        // emplace() refuses a number already in the map, which turns a second callback for the
        // same record into a failure even when the caller asked for it twice.
        EXPECT_TRUE(seen.emplace(number, std::string(reinterpret_cast<const char*>(data), size)).second)
            << "record " << number << " seen twice";
    });
    return seen;
}

class DatastoreRecords : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(store_.create(folder_.data_path())); }
    void commit()
    {
        // Starts as true so that the store has to write false; a commit that left the flag alone
        // would fail the check.
        bool compacted = true;
        store_.commit_transaction(&compacted);
        EXPECT_FALSE(compacted);
    }
    vc::test::StoreFolder folder_;
    vc::test::UnflushedFileSystem fs_;
    // Declared last, so the store is destroyed before the file system and the folder it works on.
    vellumcrest_datastore store_{fs_};
};

TEST_F(DatastoreRecords, FirstRecordIsNumberTwoAtOffsetZero)
{
    store_.begin_transaction();
    EXPECT_EQ(write(store_, "hello"), 2u);
    EXPECT_EQ(write(store_, "world!"), 3u);
    commit();
    EXPECT_EQ(store_.get_index()->lookup_record_data(2).offset, 0u);
    // The first record takes a four-byte header and five bytes of payload, so the second starts at
    // 9 and ends at 9 + 4 + 6 = 19.
    EXPECT_EQ(store_.get_index()->lookup_record_data(3).offset, 9u);
    EXPECT_EQ(store_.get_index()->end_of_data(), 19u);
    // Each header holds the payload length, low byte first. The explicit length of 19 is needed
    // because the literal contains zero bytes, at which a plain conversion would stop.
    EXPECT_EQ(vc::test::read_file(folder_.data_path()), std::string("\x05\0\0\0hello\x06\0\0\0world!", 19));
    EXPECT_EQ(all_records(store_), (std::map<std::uint32_t, std::string>{{2, "hello"}, {3, "world!"}}));
}

// One free block of payload size 100 between two records, then a new record.
TEST_F(DatastoreRecords, BestFitTakesExactSplitsOnlyWithRoomForAHeaderElseAppends)
{
    struct Case
    {
        std::uint32_t size;
        bool appended;
        std::uint32_t remainder; // payload of the free block left behind, 0 = none
    };
    // A block of 100 is taken whole by 100 bytes. For 99 and 96 the rest is 1 and 4 bytes, too
    // little for a header with payload behind it, so the record is appended and the block stays.
    // For 95 the rest is 5, a header and one byte; for 10 it is 90, a header and 86.
    const Case cases[] = {{100, false, 0}, {99, true, 100}, {96, true, 100}, {95, false, 1}, {10, false, 86}};
    for (const auto& c : cases) {
        vc::test::StoreFolder folder;
        vellumcrest_datastore store;
        ASSERT_TRUE(store.create(folder.data_path()));
        store.begin_transaction();
        write_size(store, 8);
        const std::uint32_t victim = write_size(store, 100);
        write_size(store, 8);
        store.commit_transaction(nullptr);
        store.begin_transaction();
        store.delete_record(victim);
        store.commit_transaction(nullptr);
        // The first record fills 4 + 8 = 12 bytes, so the freed block starts at 12. The live
        // records on both sides keep it from growing beyond 100.
        ASSERT_EQ(free_blocks(store), (std::map<std::uint64_t, std::uint32_t>{{12, 100}}));

        store.begin_transaction();
        const std::uint32_t number = write_size(store, c.size, 'n');
        store.commit_transaction(nullptr);
        const auto where = store.get_index()->lookup_record_data(number);
        // The end of the data is 12 + 104 + 12 = 128, which is where an appended record must
        // start.
        EXPECT_EQ(where.offset, c.appended ? 128u : 12u) << c.size;
        std::map<std::uint64_t, std::uint32_t> expected_free;
        // The remainder begins behind the new record: for 95 bytes at 12 + 4 + 95 = 111, for 10
        // bytes at 26. An appended record leaves the old block at 12, and a remainder of 0 leaves
        // the expected map empty.
        if (c.remainder)
            expected_free[c.appended ? 12 : 12 + 4 + c.size] = c.remainder;
        EXPECT_EQ(free_blocks(store), expected_free) << c.size;
        EXPECT_EQ(all_records(store).at(number), std::string(c.size, 'n'));
    }
}

TEST_F(DatastoreRecords, OnlyTheSmallestFittingBlockIsConsidered)
{
    store_.begin_transaction();
    const std::uint32_t small = write_size(store_, 102);
    // A live record between the two keeps their free blocks from merging into one.
    write_size(store_, 1);
    const std::uint32_t large = write_size(store_, 1000);
    write_size(store_, 1);
    store_.delete_record(small);
    store_.delete_record(large);
    commit();
    const std::uint64_t end = store_.get_index()->end_of_data();
    store_.begin_transaction();
    // The block of 102 is the best fit but would leave 2 bytes, too few for a header. The block of
    // 1000 could be split, yet is not tried, so the record goes to the end and both blocks remain.
    const std::uint32_t number = write_size(store_, 100);
    commit();
    EXPECT_EQ(store_.get_index()->lookup_record_data(number).offset, end);
    EXPECT_EQ(free_blocks(store_).size(), 2u);
}

TEST_F(DatastoreRecords, DeletingNeighboursInEitherOrderLeavesOneMergedBlock)
{
    for (const bool first_then_second : {true, false}) {
        vc::test::StoreFolder folder;
        vellumcrest_datastore store;
        ASSERT_TRUE(store.create(folder.data_path()));
        store.begin_transaction();
        const std::uint32_t ten = write_size(store, 10);
        const std::uint32_t twenty = write_size(store, 20);
        const std::uint32_t keep = write_size(store, 5);
        store.commit_transaction(nullptr);
        ASSERT_EQ(store.get_index()->lookup_record_data(twenty).offset, 14u);
        store.begin_transaction();
        // Each delete has its own transaction, so the second one meets a neighbour whose freeing
        // is already committed.
        store.delete_record(first_then_second ? ten : twenty);
        store.commit_transaction(nullptr);
        store.begin_transaction();
        store.delete_record(first_then_second ? twenty : ten);
        store.commit_transaction(nullptr);
        // The header between the two becomes payload of the merged block: 10 + 4 + 20 = 34.
        EXPECT_EQ(free_blocks(store), (std::map<std::uint64_t, std::uint32_t>{{0, 34}}));
        EXPECT_EQ(store.get_index()->free_bytes(), 34u);
        // The data file says the same: one free header of 34, then the survivor.
        const std::string file = vc::test::read_file(folder.data_path());
        // 0x22 is 34, and the top bit of the last header byte marks the block as free.
        EXPECT_EQ(file.substr(0, 4), std::string("\x22\0\0\x80", 4));
        EXPECT_EQ(all_records(store), (std::map<std::uint32_t, std::string>{{keep, std::string(5, 'r')}}));
    }
}

TEST_F(DatastoreRecords, DeleteMergesWithBothNeighboursAtOnce)
{
    store_.begin_transaction();
    const std::uint32_t a = write_size(store_, 10);
    const std::uint32_t b = write_size(store_, 20);
    const std::uint32_t c = write_size(store_, 30);
    write_size(store_, 1);
    store_.delete_record(a);
    store_.delete_record(c);
    // The middle record goes last, when both neighbours are already free, so one delete has to
    // join three blocks. Two inner headers are absorbed, giving 60 + 8 = 68.
    store_.delete_record(b);
    commit();
    EXPECT_EQ(free_blocks(store_), (std::map<std::uint64_t, std::uint32_t>{{0, 10 + 20 + 30 + 8}}));
}

TEST_F(DatastoreRecords, RewritesKeepTheirNumberAndSameSizeKeepsTheOffset)
{
    store_.begin_transaction();
    const std::uint32_t number = write(store_, "first");
    write(store_, "tail");
    commit();
    store_.begin_transaction();
    EXPECT_EQ(write(store_, "FIRST", number), number);
    commit();
    // Five bytes replace five, so the record is overwritten in place and no free block arises.
    EXPECT_EQ(store_.get_index()->lookup_record_data(number).offset, 0u);
    store_.begin_transaction();
    EXPECT_EQ(write(store_, "a longer text", number), number);
    commit();
    // "first" takes 9 bytes and "tail" 8, so the end is at 17. Thirteen bytes do not fit the old
    // place, which becomes a free block of 5.
    EXPECT_EQ(store_.get_index()->lookup_record_data(number).offset, 17u);
    EXPECT_EQ(all_records(store_).at(number), "a longer text");
    EXPECT_EQ(free_blocks(store_), (std::map<std::uint64_t, std::uint32_t>{{0, 5}}));
}

TEST_F(DatastoreRecords, SizeLimitAndReadsInsideATransaction)
{
    store_.begin_transaction();
    const std::uint32_t untouched = write(store_, "untouched");
    const std::uint32_t changed = write(store_, "changed");
    commit();
    store_.begin_transaction();
    write(store_, "CHANGED", changed);
    EXPECT_EQ(read(store_, changed), "CHANGED");
    EXPECT_EQ(read(store_, untouched), "untouched");
    // The oversized write runs in a child process, so the transaction opened above stays usable
    // here. The log is sent to stderr because that is where the death test looks for the message.
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            write_size(store_, vellumcrest_datastore::kMaxRecordSize + 1);
        },
        ::testing::ExitedWithCode(255), "invalid size");
    // The largest record is accepted (the log takes it; committing large
    // records is covered where they are smaller and quicker).
    write_size(store_, vellumcrest_datastore::kMaxRecordSize, 'L');
    // The abort drops both the large record and the rewrite of changed, leaving the two committed
    // records.
    store_.abort_transaction();
    EXPECT_EQ(all_records(store_).size(), 2u);
}

// Records the open transaction wrote, rewrote at the same size or another,
// or wrote larger than a read block, read back one by one and together with
// one it left alone: each as the transaction last wrote it, whether its
// bytes still wait in the log buffer or went to the log file already. The
// commit keeps those bytes; the abort brings back what was committed.
TEST(DatastoreTransactionReads, ARecordTheTransactionWroteReadsAsItLastWroteIt)
{
    // The limit decides how much of the transaction stays in memory, and so which source a read
    // has to draw on: buffer, log file, or a mix of both.
    const struct
    {
        const char* what;
        std::size_t log_buffer_limit;
    } buffers[] = {
        {"every byte still in the log buffer", std::size_t{4} << 20},
        {"every byte written to the log file at once", 1},
        {"some bytes in the log file, some buffered", 40},
    };
    // Five bytes more than a read block, so the record cannot be returned from a single block.
    const std::string large(vellumcrest_datastore::kReadBufferSize + 5, 'L');
    for (const auto& buffer : buffers) {
        for (const bool commit : {true, false}) {
            SCOPED_TRACE(std::string(buffer.what) + (commit ? ", committed" : ", aborted"));
            vc::test::StoreFolder folder;
            vc::test::UnflushedFileSystem fs;
            vellumcrest_datastore store{fs};
            ASSERT_TRUE(store.create(folder.data_path()));
            store.set_log_buffer_limit(buffer.log_buffer_limit);
            store.begin_transaction();
            const std::uint32_t untouched = write(store, "untouched");
            const std::uint32_t same_size = write(store, "same size");
            const std::uint32_t resized = write(store, "resized");
            const std::uint32_t gone = write(store, "deleted");
            store.commit_transaction(nullptr);
            // Taken before the second transaction, as the state an abort has to restore.
            const std::map<std::uint32_t, std::string> committed = all_records(store);

            store.begin_transaction();
            write(store, "SAME SIZE", same_size);
            EXPECT_EQ(read(store, same_size), "SAME SIZE");
            write(store, "resized to a longer text", resized);
            // The second rewrite has yet another size, so a read that found the first log entry
            // instead of the latest would show up.
            write(store, "resized again", resized);
            const std::uint32_t added = write(store, "added");
            // Rewrites a record that exists only in this transaction and has no committed version
            // behind it.
            write(store, "ADDED", added);
            const std::uint32_t big = write(store, large);
            store.delete_record(gone);
            const std::map<std::uint32_t, std::string> last{{untouched, "untouched"},
                                                            {same_size, "SAME SIZE"},
                                                            {resized, "resized again"},
                                                            {added, "ADDED"},
                                                            {big, large}};
            for (const auto& [number, bytes] : last)
                EXPECT_EQ(read(store, number), bytes) << "record " << number;
            // The numbers are out of order and resized is asked for twice, yet each record may be
            // handed over once only. The mix includes a committed record the transaction left
            // alone.
            EXPECT_EQ(read_together(store, {big, resized, untouched, added, same_size, resized}), last);

            if (commit) {
                store.commit_transaction(nullptr);
                EXPECT_EQ(all_records(store), last);
            } else {
                store.abort_transaction();
                // An abort may hand out new record numbers, so only the contents are compared;
                // after a commit the numbers must match as well.
                EXPECT_EQ(vc::test::contents(all_records(store)), vc::test::contents(committed));
            }
        }
    }
}

TEST(DatastoreOpen, ADataFileHeldElsewhereIsReportedNotFatal)
{
    vc::test::StoreFolder folder;
    vellumcrest_datastore first;
    ASSERT_TRUE(first.create(folder.data_path()));
    vellumcrest_datastore second;
    std::unique_ptr<vellumcrest_serialized_object> caller;
    // Both stores live in this one process, and the second is still refused with the same reason
    // as for a foreign holder.
    const vc::Status opened = second.open(folder.data_path(), true, caller);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.reason(),
              "vellumcrest_datastore::open: held by another process (" + folder.data_path() + ")");
    EXPECT_EQ(second.last_open_failure(), vellumcrest_datastore::open_failure::held_by_another_process);
    // A refused open leaves the store closed and without a file name, so the same object can try
    // again below.
    EXPECT_FALSE(second.is_open());
    EXPECT_EQ(second.data_file_name(), "");
    const vc::Status created = second.create(folder.data_path());
    EXPECT_FALSE(created);
    EXPECT_EQ(created.reason(),
              "vellumcrest_datastore::create: held by another process (" + folder.data_path() + ")");
    EXPECT_EQ(second.last_open_failure(), vellumcrest_datastore::open_failure::held_by_another_process);
    // The refused create must not have removed the file that the first store is using.
    EXPECT_TRUE(std::filesystem::exists(folder.data_path()));
    auto marker = vc::test::caller_marker();
    first.close(&marker);
    // Once the holder has closed, the store that was refused twice opens the file.
    EXPECT_TRUE(second.open(folder.data_path(), true, caller));
}

TEST(DatastoreIndex, TheCounterSkipsTheNoRecordValueAndStopsBeforeTheEnd)
{
    vellumcrest_datastore::index index;
    index.set_counter(0x7FFFFFFEu);
    // The counter holds the last number given out, so the next is one higher. The step after that
    // passes over 0x80000000 and yields 0x80000001.
    EXPECT_EQ(index.get_next_record_number(), 0x7FFFFFFFu);
    EXPECT_EQ(index.get_next_record_number(), 0x80000001u);
    index.set_counter(0xFFFFFFFDu);
    EXPECT_EQ(index.get_next_record_number(), 0xFFFFFFFEu);
    // 0xFFFFFFFE is the last number available; asking once more ends the process instead of giving
    // out 0xFFFFFFFF.
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            index.get_next_record_number();
        },
        ::testing::ExitedWithCode(255), "get_next_record_number");
}

TEST(DatastoreIndex, EqualSizesAreFoundNewestFirstAndViewsStayTogether)
{
    vellumcrest_datastore::index index;
    index.add_freespace_data(100, 8);
    index.add_freespace_data(200, 8);
    index.add_freespace_data(0, 20);
    // Of the two blocks of 8 the one added last wins. A request for 9 passes both by and gets the
    // block of 20, and 21 fits nowhere.
    EXPECT_EQ(index.get_best_fit_freespace_data(8)->offset, 200u);
    EXPECT_EQ(index.get_best_fit_freespace_data(9)->offset, 0u);
    EXPECT_FALSE(index.get_best_fit_freespace_data(21));
    // A block ends at its offset plus header plus size, here 100 + 4 + 8 = 112. This lookup finds
    // the free block lying directly before a given offset.
    EXPECT_EQ(index.get_end_adjacent_freespace_data(112)->offset, 100u);
    index.remove_freespace_data(200, 8);
    // The removal must reach the lookups by size and by place as well as the totals; 8 + 20 leaves
    // 28 free bytes, headers not counted.
    EXPECT_EQ(index.get_best_fit_freespace_data(8)->offset, 100u);
    EXPECT_EQ(index.get_freespace_count(), 2u);
    EXPECT_EQ(index.free_bytes(), 28u);
    // Offset and size must both match a known block. The block at 100 has size 8, so naming 9 ends
    // the process.
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            index.remove_freespace_data(100, 9);
        },
        ::testing::ExitedWithCode(255), "remove_freespace_data");
    // An offset can hold one free block only, so adding a second at 100 is fatal whatever its
    // size.
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            index.add_freespace_data(100, 1);
        },
        ::testing::ExitedWithCode(255), "add_freespace_data");
}

TEST_F(DatastoreRecords, StatisticsCountWastedBlocksAndBytes)
{
    // Starting values that no correct answer matches show that the call really fills in its
    // results.
    std::uint32_t records = 9, free = 9;
    double wasted_records = -1, wasted_space = -1;
    store_.get_compaction_statistics(&records, &free, &wasted_records, &wasted_space);
    EXPECT_EQ(records, 0u);
    // An empty store has no blocks and no bytes to divide by, and must report 0 for both shares.
    EXPECT_EQ(wasted_records, 0.0);
    EXPECT_EQ(wasted_space, 0.0);
    store_.begin_transaction();
    const std::uint32_t a = write_size(store_, 30);
    write_size(store_, 10);
    write_size(store_, 60);
    store_.delete_record(a);
    commit();
    store_.get_compaction_statistics(&records, &free, &wasted_records, &wasted_space);
    EXPECT_EQ(records, 2u);
    EXPECT_EQ(free, 1u);
    // One of three blocks is free. By bytes it is 30 of 30 + 10 + 60, which is 30 percent because
    // only payloads count; with headers it would be 34 of 112.
    EXPECT_DOUBLE_EQ(wasted_records, 100.0 / 3);
    EXPECT_DOUBLE_EQ(wasted_space, 30.0);
}

} // namespace
