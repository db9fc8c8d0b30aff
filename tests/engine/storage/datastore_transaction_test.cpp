/*
 * Checks how a datastore commits, replays, refuses and discards its transaction log, mostly by
 * comparing the files on disk byte for byte. The fixture leaves a 26-byte data file; a test then
 * stops a commit half way or plants a log in the folder with LogBuilder, and calls reopen() to run
 * the open that has to deal with it. The log's file name decides what happens: under
 * .dat_commit_transaction it is applied or, if damaged, refused, while under .dat_transaction it
 * is thrown away. After SetUp store_ is not open, so a test must call reopen() before it uses
 * store_.
 */
#include "datastore_test_support.h"

#include "engine/storage/datastore/vellumcrest_datastore_log_format.h"
#include "support/fault_file_system.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace datastore_transaction_test {

namespace {

namespace log_format = vc::storage::log_format;
using vc::test::all_records;
using vc::test::read_file;
using vc::test::write;
using vc::test::write_file;

// A committed log as the datastore writes it.
struct LogBuilder
{
    std::uint32_t version = log_format::kVersion;
    // bytes() puts this under the checksum, so a log with a wrong size still has a matching
    // checksum and gets as far as the size check.
    std::uint64_t recorded_size = 0;
    std::string entries;

    // Appends a 12-byte entry header, offset then block word, and the payload behind it. The word
    // is taken as given and not compared with the payload, so a test can claim a size that the
    // bytes do not have; live() derives the word from the payload instead.
    LogBuilder& entry(std::uint64_t offset, std::uint32_t word, const std::string& payload = {})
    {
        std::uint8_t header[log_format::kEntryHeaderSize];
        log_format::encode_entry_header(header, log_format::EntryHeader{offset, word});
        entries.append(reinterpret_cast<const char*>(header), sizeof header);
        entries += payload;
        return *this;
    }
    LogBuilder& live(std::uint64_t offset, const std::string& payload)
    {
        return entry(offset, log_format::block_word(false, static_cast<std::uint32_t>(payload.size())),
                     payload);
    }
    // The size sits in the word alone and no payload follows, so a log that must also clear the
    // bytes of a block needs a live entry of zeros before this one.
    LogBuilder& free_block(std::uint64_t offset, std::uint32_t size)
    {
        return entry(offset, log_format::block_word(true, size));
    }
    std::string bytes() const
    {
        std::uint8_t header[log_format::kHeaderSize];
        // The header is encoded twice because the checksum covers part of it: the first pass puts
        // recorded_size in place for header_checksum(), the second stores the finished sum. The
        // version lies before the covered bytes and does not change the sum.
        log_format::Header fields{version, log_format::kEmptyChecksum, recorded_size};
        log_format::encode_header(header, fields);
        fields.checksum =
            log_format::extend_checksum(log_format::header_checksum(header), entries.data(), entries.size());
        log_format::encode_header(header, fields);
        return std::string(reinterpret_cast<const char*>(header), sizeof header) + entries;
    }
};

class DatastoreTransactions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store_.create(folder_.data_path()));
        store_.begin_transaction();
        // A block is a 4-byte word and its payload: 4 + 12 bytes at offset 0 for this record, then
        // 4 + 6 at offset 16 for "second", 26 in all. Literal offsets and sizes in the tests
        // depend on these two lengths.
        first_ = write(store_, "first record");
        write(store_, "second");
        store_.commit_transaction(nullptr);
        store_.~vellumcrest_datastore(); // a stop: no index saved
        // The fixture destroys store_ once more at the end of the test, so a constructed object
        // has to be put back here.
        new (&store_) vellumcrest_datastore();
        data_before_ = read_file(folder_.data_path());
    }
    // Opens the data file with a newly constructed store, so nothing held in memory carries over
    // and the outcome depends on the files alone.
    vc::Status reopen()
    {
        store_.~vellumcrest_datastore();
        new (&store_) vellumcrest_datastore();
        std::unique_ptr<vellumcrest_serialized_object> caller;
        return store_.open(folder_.data_path(), true, caller);
    }
    // Declared before store_, so it is destroyed after it.
    vc::test::StoreFolder folder_;
    vellumcrest_datastore store_;
    std::uint32_t first_ = 0;
    std::string data_before_;
};

TEST_F(DatastoreTransactions, AnEmptyTransactionWritesASixteenByteLogAndChangesNothing)
{
    vc::test::FaultFileSystem fs(folder_.path());
    {
        vellumcrest_datastore store(fs);
        std::unique_ptr<vellumcrest_serialized_object> caller;
        ASSERT_TRUE(store.open(folder_.data_path(), true, caller));
        store.begin_transaction();
        // Stopping at the rename leaves the finished log under its uncommitted name, where it can
        // be read below; the later reopen() then has to discard it.
        fs.fail_at(1, vc::test::kOpRename, vc::test::FaultAction::stop);
        EXPECT_THROW(store.commit_transaction(nullptr), vc::test::SimulatedStop);
    }
    LogBuilder empty;
    empty.recorded_size = data_before_.size();
    EXPECT_EQ(read_file(folder_.companion(".dat_transaction")), empty.bytes());
    EXPECT_EQ(empty.bytes().size(), log_format::kHeaderSize);
    ASSERT_TRUE(reopen());
    EXPECT_FALSE(std::filesystem::exists(folder_.companion(".dat_transaction")));
    store_.begin_transaction();
    // Starts as true so that the false below proves that the commit wrote to it.
    bool compacted = true;
    store_.commit_transaction(&compacted);
    EXPECT_FALSE(compacted);
    EXPECT_EQ(read_file(folder_.data_path()), data_before_);
    EXPECT_EQ(vc::test::folder_names(folder_.path()), std::vector<std::string>{"vellumcrest.dat"});
}

TEST_F(DatastoreTransactions, ALogHasThePinnedLayout)
{
    vc::test::FaultFileSystem fs(folder_.path());
    {
        vellumcrest_datastore store(fs);
        std::unique_ptr<vellumcrest_serialized_object> caller;
        ASSERT_TRUE(store.open(folder_.data_path(), true, caller));
        store.begin_transaction();
        write(store, "abc");         // appended behind the 26 bytes of the data file
        store.delete_record(first_); // the 12 bytes at 0 are wiped, then free
        fs.fail_at(1, vc::test::kOpRename, vc::test::FaultAction::stop);
        EXPECT_THROW(store.commit_transaction(nullptr), vc::test::SimulatedStop);
    }
    // The length is passed explicitly because the literal contains zero bytes: 16 for the header,
    // then 12 + 3, 12 + 12 and 12 for the three entries, 67 in all. Entries stand in the order of
    // the calls, the write before the delete.
    const std::string pinned("\x02\x00\x00\x00"                 // version 2
                             "\xf6\x01\x8a\x39"                 // Adler-32 from offset 8 on
                             "\x1a\x00\x00\x00\x00\x00\x00\x00" // data file size 26
                             "\x1a\x00\x00\x00\x00\x00\x00\x00" // entry: offset 26,
                             "\x03\x00\x00\x00"                 //   live block of 3 bytes,
                             "abc"                              //   its payload
                             "\x00\x00\x00\x00\x00\x00\x00\x00" // entry: offset 0,
                             "\x0c\x00\x00\x00"                 //   live block of 12 bytes,
                             "\x00\x00\x00\x00\x00\x00\x00\x00" //   zeros over the
                             "\x00\x00\x00\x00"                 //   deleted record
                             "\x00\x00\x00\x00\x00\x00\x00\x00" // entry: offset 0,
                             "\x0c\x00\x00\x80",                //   free block of 12 bytes
                             67);
    EXPECT_EQ(read_file(folder_.companion(".dat_transaction")), pinned);
    LogBuilder log;
    log.recorded_size = 26;
    // The builder has to reproduce the literal, since other tests plant its logs as if the
    // datastore had written them.
    log.live(26, "abc").live(0, std::string(12, '\0')).free_block(0, 12);
    EXPECT_EQ(log.bytes(), pinned);
}

TEST_F(DatastoreTransactions, ACommittedLogIsAppliedAtOpenAndDeleted)
{
    LogBuilder log;
    log.recorded_size = data_before_.size();
    // Overwrites "second" in place at offset 16, appends at the end of the file (26) and frees the
    // first block. The free block gets no number, so the two live records are numbered 2 and 3.
    log.live(16, "SECOND").live(data_before_.size(), "third").free_block(0, 12);
    write_file(folder_.companion(".dat_commit_transaction"), log.bytes());
    ASSERT_TRUE(reopen());
    EXPECT_EQ(all_records(store_), (std::map<std::uint32_t, std::string>{{2, "SECOND"}, {3, "third"}}));
    EXPECT_EQ(vc::test::folder_names(folder_.path()), std::vector<std::string>{"vellumcrest.dat"});
}

TEST_F(DatastoreTransactions, DamagedCommittedLogsAreRefusedBeforeTheDataFileIsTouched)
{
    // A valid log with one appended record; most cases below spoil exactly one thing in it.
    const auto base = [&] {
        LogBuilder log;
        log.recorded_size = data_before_.size();
        log.live(data_before_.size(), "appended");
        return log;
    };
    struct Case
    {
        const char* name;
        std::string log;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"eight bytes", base().bytes().substr(0, 8), "invalid transaction"});
    {
        LogBuilder log = base();
        // bytes() still computes a matching checksum, so the version is the only thing wrong.
        log.version = 3;
        cases.push_back({"version 3", log.bytes(), "unexpected version number"});
    }
    {
        std::string bytes = base().bytes();
        // Changed after bytes() has stored the checksum, so the sum no longer matches.
        bytes.back() ^= 0x01;
        cases.push_back({"flipped payload byte", bytes, "invalid transaction checksum"});
    }
    {
        LogBuilder log = base();
        log.recorded_size = data_before_.size() + 1;
        cases.push_back({"recorded size larger", log.bytes(), "unexpected file size"});
    }
    {
        LogBuilder log;
        log.recorded_size = data_before_.size();
        // Calls entry() directly because live() would take the size from the one-byte payload.
        // 0x4000001 is one more than 64 MiB.
        log.entry(0, 0x4000001, "x");
        cases.push_back({"live entry of 0x4000001 bytes", log.bytes(), "invalid transaction size"});
    }
    {
        LogBuilder log;
        log.recorded_size = data_before_.size();
        log.live(1'000'000'000, "far away");
        cases.push_back({"entry beyond the data", log.bytes(), "invalid transaction file format"});
    }
    {
        std::string bytes = base().bytes();
        // The checksum is wrong here as well, but the expected reason is the short read: the last
        // entry promises 8 bytes and only 7 are left.
        bytes.pop_back();
        cases.push_back({"entry cut short", bytes, "read file failed - unexpected end of file"});
    }
    // A refused log stays in the folder, so each round overwrites the one before it.
    for (const auto& c : cases) {
        vc::test::LogCapture capture;
        write_file(folder_.companion(".dat_commit_transaction"), c.log);
        const vc::Status opened = reopen();
        EXPECT_FALSE(opened) << c.name;
        EXPECT_EQ(store_.last_open_failure(), vellumcrest_datastore::open_failure::unusable) << c.name;
        EXPECT_EQ(opened.reason(), std::string("vellumcrest_datastore::apply_transaction: ") + c.reason +
                                       " (" + folder_.data_path() + ")")
            << c.name;
        EXPECT_FALSE(store_.is_open());
        EXPECT_EQ(read_file(folder_.data_path()), data_before_) << c.name;
        EXPECT_EQ(read_file(folder_.companion(".dat_commit_transaction")), c.log) << c.name;
        // The failure is logged once, and the caller gets the same text as the log.
        ASSERT_EQ(capture.messages().size(), 1u) << c.name;
        EXPECT_NE(
            capture.messages()[0].find(std::string("vellumcrest_datastore::apply_transaction: ") + c.reason),
            std::string::npos)
            << capture.messages()[0];
        EXPECT_EQ(opened.reason(), capture.messages()[0]) << c.name;
    }
    // A smaller recorded size is fine: an earlier apply may have appended.
    LogBuilder log = base();
    // 4 is less than the 26 bytes present, while the entry itself still starts at 26, the real end
    // of the file.
    log.recorded_size = 4;
    write_file(folder_.companion(".dat_commit_transaction"), log.bytes());
    EXPECT_TRUE(reopen());
}

TEST_F(DatastoreTransactions, ALogTornAtAnyByteIsNeverApplied)
{
    LogBuilder log;
    log.recorded_size = data_before_.size();
    log.live(0, "FIRST RECORD").live(data_before_.size(), "new").free_block(data_before_.size(), 3);
    const std::string full = log.bytes();
    // Cuts the log at each length from 0, an empty file, to one byte short of complete, and tries
    // each piece under both names.
    for (std::size_t length = 0; length < full.size(); ++length) {
        // Committed but torn: refused, nothing changes, nothing is deleted.
        write_file(folder_.companion(".dat_commit_transaction"), full.substr(0, length));
        EXPECT_FALSE(reopen()) << length;
        EXPECT_EQ(read_file(folder_.data_path()), data_before_) << length;
        ASSERT_TRUE(std::filesystem::exists(folder_.companion(".dat_commit_transaction")));
        // The refused log is still there and would make the next reopen() fail too, before the
        // uncommitted case is tested.
        std::filesystem::remove(folder_.companion(".dat_commit_transaction"));
        // Never committed: discarded.
        write_file(folder_.companion(".dat_transaction"), full.substr(0, length));
        const vc::Status discarded = reopen();
        ASSERT_TRUE(discarded) << length << discarded.reason();
        EXPECT_EQ(read_file(folder_.data_path()), data_before_) << length;
        EXPECT_FALSE(std::filesystem::exists(folder_.companion(".dat_transaction")));
    }
    // The uncut log is applied, which shows that the refusals above came from the cut and not from
    // a fault in the log.
    write_file(folder_.companion(".dat_commit_transaction"), full);
    ASSERT_TRUE(reopen());
    EXPECT_EQ(all_records(store_).at(2), "FIRST RECORD");
}

TEST_F(DatastoreTransactions, AbortDiscardsTheLogAndRenumbersInFileOrder)
{
    ASSERT_TRUE(reopen());
    store_.begin_transaction();
    // Written before the delete, while the first block is still in use, so "extra" lands behind
    // "second"; the file order expected below rests on that.
    const std::uint32_t extra = write(store_, "extra");
    store_.delete_record(first_);
    store_.commit_transaction(nullptr);
    store_.begin_transaction();
    write(store_, "ex", first_ + 100 > extra ? extra : extra); // shrink: moves
    write(store_, "never stored");
    // Numbers handed out before an abort may no longer fit afterwards, so first_ and extra are not
    // used again below.
    store_.abort_transaction();
    EXPECT_FALSE(std::filesystem::exists(folder_.companion(".dat_transaction")));
    // "second" and "extra" remain, renumbered 2 and 3 in file order.
    EXPECT_EQ(all_records(store_), (std::map<std::uint32_t, std::string>{{2, "second"}, {3, "extra"}}));
    store_.begin_transaction();
    // Numbering continues after the two remaining records, 2 and 3; the aborted writes use up no
    // number.
    EXPECT_EQ(write(store_, "next"), 4u);
    store_.commit_transaction(nullptr);
}

TEST_F(DatastoreTransactions, LargeRecordsGoThroughTheLogWhole)
{
    ASSERT_TRUE(reopen());
    std::string big(3 << 20, '\0');
    // Without the i / 1000 term the bytes would repeat every 256, and a piece of the record copied
    // to the wrong place could go unnoticed.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 1000);
    store_.begin_transaction();
    const std::uint32_t number = write(store_, big);
    write(store_, "small after big");
    store_.commit_transaction(nullptr);
    EXPECT_EQ(all_records(store_).at(number), big);
    ASSERT_TRUE(reopen());
    // Searched by content, so the check does not depend on the number the record has after the
    // reopen.
    EXPECT_EQ(vc::test::contents(all_records(store_)).count(big), 1u);
}

TEST_F(DatastoreTransactions, ADamagedDataFileMakesOpenFailWithoutChangingIt)
{
    // Lengths are explicit because the literals contain zero bytes. The first block claims 5 bytes
    // and has 3; the second has the word 0x4000001, one above 64 MiB; the third is a complete
    // empty block followed by one byte of the next word.
    const std::string damaged[] = {
        std::string("\x05\0\0\0abc", 7),      // block runs past the end
        std::string("\x01\0\0\x04", 4) + "x", // live block above the record limit
        std::string("\x00\0\0\0\x01", 5),     // header cut short
    };
    for (const auto& bytes : damaged) {
        write_file(folder_.data_path(), bytes);
        const vc::Status opened = reopen();
        EXPECT_FALSE(opened);
        EXPECT_EQ(store_.last_open_failure(), vellumcrest_datastore::open_failure::unusable);
        EXPECT_EQ(opened.reason(),
                  "vellumcrest_datastore::build_index: invalid data (" + folder_.data_path() + ")");
        EXPECT_EQ(read_file(folder_.data_path()), bytes);
    }
}

} // namespace

} // namespace datastore_transaction_test
