// A long random sequence of writes, deletes, reads inside transactions,
// commits, aborts, compactions and reopenings, checked step by step against a
// map in memory.
#include "datastore_test_support.h"

#include "support/fault_file_system.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Records = std::map<std::uint32_t, std::string>;

// Two maps shadow the store: the committed records, and a copy that the open transaction changes
// step by step. A commit without compaction and a clean close keep the record numbers, so the maps
// must match exactly. A compaction, an abort or a reopening without a close renumbers, so only
// contents are compared and the model adopts the numbers it finds.
class Model
{
public:
    Model() { open(false); }

    void run(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            // Outside a transaction 0 to 74 begins one. Inside, the bands are 30 new writes, 20
            // rewrites, 22 deletes, 6 for both reads, 17 commits and 5 aborts. Reopenings come
            // only between transactions, when the committed map describes the whole store.
            const unsigned r = rng_() % 100;
            if (!in_transaction_) {
                if (r < 75)
                    begin();
                else if (r < 85)
                    verify_exact();
                else if (r < 93)
                    reopen(true);
                else
                    reopen(false);
            } else {
                if (r < 30)
                    write_new();
                else if (r < 50)
                    rewrite();
                else if (r < 72)
                    erase();
                else if (r < 78) {
                    read_untouched();
                    read_written();
                } else if (r < 95)
                    commit();
                else
                    abort();
            }
            // A failed ASSERT returns only from the helper it stands in, so without this check the
            // loop would go on with a model that no longer fits the store.
            if (::testing::Test::HasFatalFailure())
                return;
        }
        if (in_transaction_)
            commit();
        reopen(true);
    }

    int compactions = 0;
    int aborts = 0;
    std::size_t largest = 0;

private:
    std::string payload()
    {
        // The running id makes payloads distinct, so comparing contents without numbers still
        // tells records apart. With id 7 and size 40, "#7:" gets 37 fill letters; with size 2 it
        // stays three bytes long, so no payload is empty.
        std::string text = "#" + std::to_string(next_id_++) + ":";
        const std::size_t size = rng_() % 90;
        const char fill = static_cast<char>('a' + rng_() % 26);
        if (text.size() < size)
            text.resize(size, fill);
        return text;
    }
    std::uint32_t pick(const Records& records)
    {
        auto it = records.begin();
        // Needs a non-empty map, or the modulo divides by zero; the callers check first.
        std::advance(it, rng_() % records.size());
        return it->first;
    }

    void open(bool existing)
    {
        store_ = std::make_unique<vellumcrest_datastore>(fs_);
        std::unique_ptr<vellumcrest_serialized_object> caller;
        if (existing)
            ASSERT_TRUE(store_->open(folder_.data_path(), true, caller));
        else
            ASSERT_TRUE(store_->create(folder_.data_path()));
        // Small thresholds so that compactions happen among small records.
        store_->set_compaction_thresholds({1500, 12});
        // Six payloads of 89 bytes already pass this limit, so longer transactions do not fit in
        // the buffer.
        store_->set_log_buffer_limit(512);
    }
    void begin()
    {
        store_->begin_transaction();
        in_transaction_ = true;
        pending_ = committed_;
        touched_.clear();
    }
    void write_new()
    {
        const std::string data = payload();
        const std::uint32_t number = vc::test::write(*store_, data);
        // A number deleted in this transaction has already left the pending map, so only a clash
        // with a live record fails here.
        ASSERT_EQ(pending_.count(number), 0u);
        ASSERT_GE(number, 2u);
        pending_[number] = data;
        touched_.insert(number);
    }
    void rewrite()
    {
        if (pending_.empty())
            return;
        const std::uint32_t number = pick(pending_);
        std::string data = payload();
        // Padding a shorter payload, say 25 bytes to 40, reaches the same-size rewrite that random
        // lengths would seldom hit.
        if (rng_() % 3 == 0 && data.size() <= pending_[number].size()) // sometimes the same size
            data.resize(pending_[number].size(), '=');
        ASSERT_EQ(vc::test::write(*store_, data, number), number);
        pending_[number] = data;
        touched_.insert(number);
    }
    void erase()
    {
        if (pending_.empty())
            return;
        const std::uint32_t number = pick(pending_);
        store_->delete_record(number);
        pending_.erase(number);
        // The number stays marked after the delete, which keeps read_untouched() from asking for a
        // record that is gone.
        touched_.insert(number);
    }
    void read_untouched()
    {
        // At most five draws, so a transaction that has touched every record ends the step without
        // a read instead of looping.
        for (int tries = 0; tries < 5 && !committed_.empty(); ++tries) {
            const std::uint32_t number = pick(committed_);
            if (touched_.count(number))
                continue;
            const std::uint8_t* data = nullptr;
            std::uint32_t size = 0;
            store_->read_record(number, &data, &size);
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(data), size), committed_[number]);
            return;
        }
    }
    // A record the transaction wrote reads as it last wrote it.
    void read_written()
    {
        std::vector<std::uint32_t> written;
        for (const std::uint32_t number : touched_)
            if (pending_.count(number) != 0)
                written.push_back(number);
        if (written.empty())
            return;
        const std::uint32_t number = written[rng_() % written.size()];
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        store_->read_record(number, &data, &size);
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(data), size), pending_[number]);
    }
    void commit()
    {
        bool compacted = false;
        store_->commit_transaction(&compacted);
        in_transaction_ = false;
        largest = std::max(largest, pending_.size());
        if (compacted) {
            ++compactions;
            renumbered(pending_);
            EXPECT_TRUE(store_->get_index()->free_by_start().empty());
        } else {
            committed_ = pending_;
            verify_exact();
        }
    }
    void abort()
    {
        store_->abort_transaction();
        in_transaction_ = false;
        ++aborts;
        renumbered(committed_);
    }
    void reopen(bool close_first)
    {
        if (close_first) {
            auto marker = vc::test::caller_marker();
            store_->close(&marker);
        }
        // Without the close above, the store ends through its destructor alone, and the next open
        // must still bring back every committed record.
        store_.reset();
        open(true);
        if (close_first)
            verify_exact();
        else
            renumbered(committed_);
    }

    void verify_exact()
    {
        ASSERT_EQ(vc::test::all_records(*store_), committed_);
        const vc::Status sound = store_->get_index()->is_sound(store_->get_index()->end_of_data());
        EXPECT_TRUE(sound) << sound.reason();
    }
    // Numbers were handed out afresh: 2, 3, ... in file order, same contents.
    void renumbered(const Records& expected)
    {
        const Records found = vc::test::all_records(*store_);
        ASSERT_EQ(vc::test::contents(found), vc::test::contents(expected));
        std::uint32_t number = 2;
        std::uint64_t last_offset = 0;
        for (const auto& [n, where] : store_->get_index()->records()) {
            ASSERT_EQ(n, number++);
            // Offsets must rise strictly. Record 2 is exempt because it may sit at offset 0, which
            // is not above the starting value of last_offset.
            ASSERT_TRUE(n == 2 || where.offset > last_offset);
            last_offset = where.offset;
        }
        committed_ = found;
    }

    // The file system and the folder are declared before store_, so they are destroyed after it.
    vc::test::UnflushedFileSystem fs_;
    // The fixed seed repeats the same draws on each run, so a failing step number can be reached
    // again.
    std::mt19937 rng_{20261212};
    vc::test::StoreFolder folder_;
    std::unique_ptr<vellumcrest_datastore> store_;
    Records committed_;
    Records pending_;
    std::set<std::uint32_t> touched_;
    bool in_transaction_ = false;
    std::uint64_t next_id_ = 0;
};

TEST(DatastoreModel, ALongRandomSequenceMatchesAMapInMemory)
{
    Model model;
    model.run(2500);
    // These floors fail a run that matched but hardly met compactions, aborts or a well-filled
    // store.
    EXPECT_GT(model.compactions, 3);
    EXPECT_GT(model.aborts, 3);
    EXPECT_GT(model.largest, 30u);
}

} // namespace
