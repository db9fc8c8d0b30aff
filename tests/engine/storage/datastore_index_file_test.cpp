/*
 * Exercises how a datastore keeps its index and its data file across close, open and compaction,
 * on real files in a temporary folder. The fixture tests close a store, reopen it in a new object
 * and compare record numbers, because numbers show whether the saved index was used or the index
 * was rebuilt from the data file. SavedIndex writes the index form by hand, so that broken
 * variants with a correct checksum can be fed to open. The compaction tests set small thresholds,
 * free records in a second transaction and look at the commit's flag, the log line and the file
 * bytes.
 */
#include "datastore_test_support.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace datastore_index_file_test {

namespace {

using vc::test::all_records;
using vc::test::read_file;
using vc::test::write;
using vc::test::write_file;
using vc::test::write_size;
using Records = std::map<std::uint32_t, std::string>;

class DatastoreIndexFile : public ::testing::Test
{
protected:
    // Records 2..5, then 3 deleted, so that a rebuild would number them otherwise.
    void SetUp() override
    {
        // The first record of a new store gets number 2. After record 3 is deleted, 2, 4 and 5
        // remain, while a rebuild counts 2, 3, 4, so the two outcomes can be told apart.
        ASSERT_TRUE(store_->create(folder_.data_path()));
        store_->begin_transaction();
        for (const char* text : {"alpha", "beta", "gamma", "delta"})
            write(*store_, text);
        store_->delete_record(3);
        store_->commit_transaction(nullptr);
        records_ = all_records(*store_);
        ASSERT_EQ(records_, (Records{{2, "alpha"}, {4, "gamma"}, {5, "delta"}}));
    }
    void close()
    {
        auto marker = vc::test::caller_marker();
        store_->close(&marker);
    }
    // Opens in a fresh object; the caller object comes back in caller_.
    vc::Status reopen(bool use_saved_index = true)
    {
        // Only the files can carry anything over, since the previous store object is destroyed
        // before open runs.
        store_ = std::make_unique<vellumcrest_datastore>();
        return store_->open(folder_.data_path(), use_saved_index, caller_);
    }
    bool caller_is_marker() const
    {
        // The cast gives null both for an empty caller_ and for an object of another class, so
        // either one counts as "not the marker".
        const auto* buffer = dynamic_cast<const ClearBuffer*>(caller_.get());
        return buffer && *buffer == vc::test::caller_marker();
    }

    // Declared before store_ and so destroyed after it: the folder outlives the store that works
    // in it.
    vc::test::StoreFolder folder_;
    std::unique_ptr<vellumcrest_datastore> store_ = std::make_unique<vellumcrest_datastore>();
    std::unique_ptr<vellumcrest_serialized_object> caller_;
    Records records_;
};

TEST_F(DatastoreIndexFile, CloseSavesTheIndexWithTheCallerObjectAndOpenConsumesIt)
{
    close();
    EXPECT_TRUE(std::filesystem::exists(folder_.companion(".dat_index")));
    ASSERT_TRUE(reopen());
    EXPECT_TRUE(caller_is_marker());
    EXPECT_EQ(all_records(*store_), records_); // numbers kept
    EXPECT_FALSE(std::filesystem::exists(folder_.companion(".dat_index")));
    store_->begin_transaction();
    // The rebuilt numbers would end at 4 and give 5 here, so 6 can only come from the saved
    // counter, which stood at 5.
    EXPECT_EQ(write(*store_, "epsilon"), 6u); // the counter came back too
    store_->commit_transaction(nullptr);
}

TEST_F(DatastoreIndexFile, WithoutASavedIndexRecordsAreRenumberedInFileOrder)
{
    store_.reset(); // stopped without close
    ASSERT_TRUE(reopen());
    EXPECT_EQ(caller_, nullptr);
    EXPECT_EQ(all_records(*store_), (Records{{2, "alpha"}, {3, "gamma"}, {4, "delta"}}));

    close();
    // This index was saved by a proper close and is sound, so only the argument keeps it from
    // being used. The null caller_ shows that its caller object is dropped with it.
    ASSERT_TRUE(reopen(false)); // told not to use it: deleted all the same
    EXPECT_EQ(caller_, nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder_.companion(".dat_index")));
}

TEST_F(DatastoreIndexFile, ClosingInsideATransactionSavesNoIndex)
{
    // Left open on purpose: close comes before any commit, so the deletion and the overwrite must
    // both be gone after the reopen.
    store_->begin_transaction();
    store_->delete_record(2);
    write(*store_, "GAMMA", 4); // same size: the end of data does not tell
    close();
    EXPECT_FALSE(std::filesystem::exists(folder_.companion(".dat_index")));
    ASSERT_TRUE(reopen());
    EXPECT_EQ(caller_, nullptr);
    // Compared by content because the rebuild renumbers: the same three texts return as 2, 3, 4
    // instead of 2, 4, 5.
    EXPECT_EQ(vc::test::contents(all_records(*store_)), vc::test::contents(records_));
    EXPECT_FALSE(std::filesystem::exists(folder_.companion(".dat_transaction")));
}

// The saved form written by hand: varints, then the caller object.
struct SavedIndex
{
    std::vector<std::array<std::uint64_t, 3>> records; // number, offset, size
    std::vector<std::array<std::uint64_t, 2>> free;    // offset, size
    std::uint64_t end = 0;
    // The highest number given out so far, not the next one: with 5 here the next new record gets
    // 6.
    std::uint32_t counter = 1;
    std::uint64_t record_bytes = 0;
    std::uint64_t free_bytes = 0;

    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
    // The loop tests at its end so that zero still writes one byte.
    static void varint(std::string& out, std::uint64_t value)
    {
        do {
            std::uint8_t byte = value & 0x7F;
            value >>= 7;
            out.push_back(static_cast<char>(value ? (byte | 0x80) : byte));
        } while (value);
    }
    // Builds the body first, because the checksum in front covers all of it. Each call computes
    // that checksum afresh, so a changed field still gives a file whose checksum is right.
    std::string bytes() const
    {
        std::string body;
        varint(body, vellumcrest_datastore::index::kClassTag);
        varint(body, 2);
        varint(body, records.size());
        for (const auto& r : records)
            for (const auto v : r)
                varint(body, v);
        // The free blocks are written three times, under different keys: start with size, end with
        // start, then size with start. The end counts the 4-byte head, so the block {9, 4} gives 9
        // 4, then 17 9 (9 + 4 + 4), then 4 9.
        varint(body, free.size());
        for (const auto& f : free)
            varint(body, f[0]), varint(body, f[1]);
        varint(body, free.size());
        for (const auto& f : free)
            varint(body, f[0] + 4 + f[1]), varint(body, f[0]);
        varint(body, free.size());
        for (const auto& f : free)
            varint(body, f[1]), varint(body, f[0]);
        varint(body, end);
        varint(body, counter);
        varint(body, record_bytes);
        varint(body, free_bytes);
        // The caller object as the serializer embeds it.
        vellumcrest_serialization_buffer buffer;
        auto marker = vc::test::caller_marker();
        vellumcrest_serializer serializer(&buffer);
        serializer.serialize(&marker);
        // The first five bytes of the serializer's output are left out: the finished file has a
        // single five-byte head, put on below.
        body.append(reinterpret_cast<const char*>(buffer.data()) + 5, buffer.used_length() - 5);
        const auto sum = static_cast<std::uint32_t>(
            adler32(1, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        // The head is one byte of value 1 and the Adler-32 of the body, low byte first: a sum of
        // 0x11223344 is stored as 44 33 22 11.
        std::string out(1, '\x01');
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(sum >> (8 * i)));
        return out + body;
    }
};

TEST_F(DatastoreIndexFile, AnUnsoundSavedIndexIsIgnoredAndTheIndexRebuilt)
{
    close();
    // Read before any reopen, since open deletes the file.
    const std::string saved = read_file(folder_.companion(".dat_index"));
    // The data file is 4+5 | 4+4 (free) | 4+5 | 4+5 = 35 bytes.
    SavedIndex good;
    // Offsets point at the 4-byte head and sizes leave it out: record 4 starts at 9 + 8 = 17 and
    // record 5 at 17 + 9 = 26. The total of 15 is likewise 5 + 5 + 5 without heads.
    good.records = {{2, 0, 5}, {4, 17, 5}, {5, 26, 5}};
    good.free = {{9, 4}};
    good.end = 35;
    good.counter = 5;
    good.record_bytes = 15;
    good.free_bytes = 4;
    // Without this match the variants below could be refused merely for a wrong layout, and would
    // prove nothing about the checks they aim at.
    ASSERT_EQ(good.bytes(), saved); // the hand-written form is the real one

    std::vector<std::pair<const char*, std::string>> cases;
    std::string flipped = saved;
    flipped[saved.size() / 2] ^= 0x20;
    cases.emplace_back("flipped byte", flipped);
    cases.emplace_back("cut short", saved.substr(0, saved.size() - 3));
    cases.emplace_back("empty", "");
    // From here on the checksum is right, because bytes() computes it again. Only a check of the
    // contents can refuse these, unlike the flipped and shortened copies above.
    SavedIndex unsound = good;
    unsound.end = 36;
    cases.emplace_back("other end of data", unsound.bytes());
    unsound = good;
    // Record 4 would then cover 13 to 22, while the free block covers 9 to 17.
    unsound.records[1][1] = 13; // overlaps the free block
    cases.emplace_back("overlapping blocks", unsound.bytes());
    unsound = good;
    unsound.counter = 4;
    cases.emplace_back("counter below a number", unsound.bytes());
    unsound = good;
    unsound.record_bytes = 16;
    cases.emplace_back("wrong totals", unsound.bytes());
    unsound = good;
    // One byte more than 64 MiB (0x4000000).
    unsound.records[0][2] = 0x4000001;
    cases.emplace_back("record above the limit", unsound.bytes());
    unsound = good;
    unsound.records[2][0] = 0x80000000;
    cases.emplace_back("the no-record number", unsound.bytes());

    for (const auto& [name, bytes] : cases) {
        // Made anew on each pass, so a message from an earlier case cannot satisfy the check
        // below.
        vc::test::LogCapture log;
        write_file(folder_.companion(".dat_index"), bytes);
        ASSERT_TRUE(reopen()) << name;
        EXPECT_EQ(caller_, nullptr) << name;
        EXPECT_EQ(all_records(*store_), (Records{{2, "alpha"}, {3, "gamma"}, {4, "delta"}})) << name;
        EXPECT_FALSE(std::filesystem::exists(folder_.companion(".dat_index")));
        const auto messages = log.messages();
        // Only the start of the message is compared; the reason after the dash differs from case
        // to case.
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
            return m.find("vellumcrest_datastore::open_index: saved index not used, rebuilding it - ") == 0;
        })) << name;
        // Dropped without close, so that no new index is saved and the next case finds just the
        // bytes written for it.
        store_.reset();
    }
    // The untouched index is still accepted after all the refusals, so the rebuilds left the data
    // file as it was.
    write_file(folder_.companion(".dat_index"), saved);
    ASSERT_TRUE(reopen());
    EXPECT_TRUE(caller_is_marker());
    EXPECT_EQ(all_records(*store_), records_);
}

TEST(DatastoreIndexClass, TheEngineBuilderMakesIt)
{
    const auto object = vellumcrest_engine_serializer::object_builder(97);
    EXPECT_NE(dynamic_cast<vellumcrest_datastore::index*>(object.get()), nullptr);
    EXPECT_EQ(object->get_class_version(), 2u);
    EXPECT_EQ(object->get_minimum_class_version(), 2u);
}

TEST(DatastoreCompaction, TheDefaultThresholdsAreFourMegabytesAndSixteenThousandBlocks)
{
    const vellumcrest_datastore::compaction_thresholds defaults;
    // 0x400000 is 4 * 1024 * 1024 bytes, and 0x4000 is 16384 blocks.
    EXPECT_EQ(defaults.free_bytes, 0x400000u);
    EXPECT_EQ(defaults.free_blocks, 0x4000u);
}

// Builds a store with the given live and dead record sizes, alternating so
// that no two dead records touch, and reports whether the commit compacted.
bool compacts(const std::vector<std::uint32_t>& live, const std::vector<std::uint32_t>& dead,
              const vellumcrest_datastore::compaction_thresholds& thresholds)
{
    vc::test::StoreFolder folder;
    vellumcrest_datastore store;
    EXPECT_TRUE(store.create(folder.data_path()));
    store.set_compaction_thresholds(thresholds);
    store.begin_transaction();
    std::vector<std::uint32_t> doomed;
    // Takes one size from each list in turn. When live runs out first, the remaining dead records
    // are written side by side.
    for (std::size_t i = 0; i < std::max(live.size(), dead.size()); ++i) {
        if (i < live.size())
            write_size(store, live[i]);
        if (i < dead.size())
            doomed.push_back(write_size(store, dead[i]));
    }
    // Starts as true so that the check after the commit proves the commit itself writes false;
    // nothing is free yet at that point.
    bool compacted = true;
    store.commit_transaction(&compacted);
    EXPECT_FALSE(compacted);
    store.begin_transaction();
    for (const auto number : doomed)
        store.delete_record(number);
    store.commit_transaction(&compacted);
    return compacted;
}

TEST(DatastoreCompaction, DueByFreeBytesOrByFreeBlocksEachWithTheHalfRule)
{
    // Scaled by 1/1000 (bytes) and 1/1024 (blocks) from the real thresholds.
    const vellumcrest_datastore::compaction_thresholds small{5000, 16};
    // 0xFFFF blocks keeps the block rule out of reach, so bytes decide. 5000 free passes 4194 and
    // is over half of the 4000 live; against 11000 live, half is 5500 and it falls short.
    EXPECT_TRUE(compacts({4000}, {5000}, {4194, 0xFFFF}));
    EXPECT_FALSE(compacts({11000}, {5000}, {4194, 0xFFFF}));
    EXPECT_FALSE(compacts({100}, {4193}, {4194, 0xFFFF})); // below the byte threshold
    const std::vector<std::uint32_t> ones(32, 1);
    std::vector<std::uint32_t> more = ones;
    more.push_back(1);
    more.push_back(1);
    // Here the 16 free bytes are far below 5000, so blocks decide. 16 free is exactly half of 32
    // live and is enough; with 34 live, half is 17 and it is not.
    EXPECT_TRUE(compacts(ones, std::vector<std::uint32_t>(16, 1), small));
    EXPECT_FALSE(compacts(more, std::vector<std::uint32_t>(16, 1), small));
    // One block below the threshold, so nothing happens although free blocks far outnumber the two
    // live ones.
    EXPECT_FALSE(compacts({1, 1}, std::vector<std::uint32_t>(15, 1), small));
}

TEST(DatastoreCompaction, TheCompactedFileHoldsOnlyLiveBlocksInTheirOrder)
{
    vc::test::StoreFolder folder;
    vellumcrest_datastore store;
    ASSERT_TRUE(store.create(folder.data_path()));
    // One free byte is enough for the threshold, which leaves the half rule: 306 free bytes
    // against half of 309 live ones.
    store.set_compaction_thresholds({1, 0xFFFF});
    vc::test::LogCapture log;
    store.begin_transaction();
    std::vector<std::uint32_t> numbers;
    // Each record has its own length and letter, 100 'a' up to 105 'f', so a lost or swapped block
    // shows in the file bytes.
    for (int i = 0; i < 6; ++i)
        numbers.push_back(write(store, std::string(100 + i, static_cast<char>('a' + i))));
    store.commit_transaction(nullptr);
    store.begin_transaction();
    store.delete_record(numbers[0]);
    store.delete_record(numbers[2]);
    store.delete_record(numbers[4]);
    bool compacted = false;
    store.commit_transaction(&compacted);
    EXPECT_TRUE(compacted);
    // Capturing began before the first commit, so a single message also shows that the commit
    // without free blocks logged nothing.
    ASSERT_EQ(log.messages().size(), 1u);
    // The shares are of live and deleted together: 3 of 6 records, and 306 of 615 bytes, which is
    // 49.76%.
    EXPECT_EQ(log.messages()[0],
              "Automatic database compaction: 3 records (309 bytes), 3 deleted records (306 "
              "bytes), 50.00% wasted records, 49.76% wasted space");
    const std::string b(101, 'b'), d(103, 'd'), f(105, 'f');
    // Compaction renumbers: the survivors were 3, 5 and 7 and are now 2, 3 and 4. Numbers held
    // from before the commit no longer fit.
    EXPECT_EQ(all_records(store), (Records{{2, b}, {3, d}, {4, f}}));
    EXPECT_TRUE(store.get_index()->free_by_start().empty());
    // Each head is the record's size in four bytes, low byte first: 0x65 is 101. The explicit
    // length 4 is needed because the zero bytes would otherwise end the string.
    EXPECT_EQ(read_file(folder.data_path()), std::string("\x65\0\0\0", 4) + b + std::string("\x67\0\0\0", 4) +
                                                 d + std::string("\x69\0\0\0", 4) + f);
    EXPECT_EQ(vc::test::folder_names(folder.path()), std::vector<std::string>{"vellumcrest.dat"});
    // The store goes on working on the new file.
    store.begin_transaction();
    EXPECT_EQ(write(store, "after"), 5u);
    store.commit_transaction(nullptr);
    auto marker = vc::test::caller_marker();
    store.close(&marker);
    vellumcrest_datastore again;
    std::unique_ptr<vellumcrest_serialized_object> caller;
    ASSERT_TRUE(again.open(folder.data_path(), true, caller));
    EXPECT_EQ(all_records(again).size(), 4u);
}

TEST(DatastoreCompaction, SizesInTheLogLineAreBytesBelowOneKilobyte)
{
    struct Case
    {
        std::uint32_t live;
        const char* text;
    };
    for (const Case& c : {Case{1023, "(1023 bytes)"}, Case{1024, "(1 KB)"}, Case{1535, "(1 KB)"}}) {
        vc::test::StoreFolder folder;
        vellumcrest_datastore store;
        ASSERT_TRUE(store.create(folder.data_path()));
        store.set_compaction_thresholds({1, 0xFFFF});
        vc::test::LogCapture log;
        store.begin_transaction();
        write_size(store, c.live);
        const std::uint32_t dead = write_size(store, 2000);
        // An empty record adds to the live count but not to the live bytes, so the line says 2
        // records with exactly c.live bytes. It also keeps the dead record from being the last
        // block.
        write_size(store, 0);
        store.commit_transaction(nullptr);
        store.begin_transaction();
        store.delete_record(dead);
        store.commit_transaction(nullptr);
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_EQ(log.messages()[0].find(std::string("Automatic database compaction: 2 records ") + c.text),
                  0u)
            << log.messages()[0];
    }
}

TEST(DatastoreCompaction, LeftoverCompactionFilesAreFinishedOrDiscardedAtOpen)
{
    vc::test::StoreFolder folder;
    {
        // Scoped so that the store is gone before its file is read, and never closed, so no saved
        // index is left beside it.
        vellumcrest_datastore store;
        ASSERT_TRUE(store.create(folder.data_path()));
        store.begin_transaction();
        write(store, "one");
        write(store, "two");
        store.commit_transaction(nullptr);
    }
    const std::string data = read_file(folder.data_path());
    // Holds only the second record, so the data file afterwards shows which of the two files open
    // kept.
    const std::string compacted = std::string("\x03\0\0\0two", 7);
    struct Case
    {
        const char* name;
        const char* suffix;
        std::string bytes;
        bool opens;
        std::string data_after;
    };
    // Only the committed name may replace the data file. The added head 00 00 00 80 marks a free
    // block of size zero, which a compacted file may not hold; the cut copy promises 3 bytes and
    // has 2.
    const Case cases[] = {
        {"uncommitted copy", ".dat_compact", compacted, true, data},
        {"committed copy", ".dat_commit_compact", compacted, true, compacted},
        {"committed copy with a free block", ".dat_commit_compact", compacted + std::string("\0\0\0\x80", 4),
         false, data},
        {"committed copy cut short", ".dat_commit_compact", compacted.substr(0, 6), false, data},
    };
    for (const auto& c : cases) {
        // Written again for each case, because an accepted copy replaces the data file.
        write_file(folder.data_path(), data);
        write_file(folder.companion(c.suffix), c.bytes);
        vellumcrest_datastore store;
        std::unique_ptr<vellumcrest_serialized_object> caller;
        const vc::Status opened = store.open(folder.data_path(), true, caller);
        EXPECT_EQ(opened.is_ok(), c.opens) << c.name;
        EXPECT_EQ(read_file(folder.data_path()), c.data_after) << c.name;
        // Open removes a leftover it has dealt with, but a refused one stays on disk next to the
        // unchanged data file.
        EXPECT_EQ(std::filesystem::exists(folder.companion(c.suffix)), !c.opens) << c.name;
        if (!c.opens) {
            EXPECT_EQ(opened.reason(),
                      "vellumcrest_datastore::open: invalid data (" + folder.data_path() + ")")
                << c.name;
        }
        // Clears a refused copy before the next case; where open already took the file away, this
        // does nothing.
        std::filesystem::remove(folder.companion(c.suffix));
    }
}

} // namespace

} // namespace datastore_index_file_test
