// Record pointers and the most-recently-used record cache.
#include "database_test_records.h"

#include "engine/database/cache/vellumcrest_record_caches.h"

#include "support/fatal_cases.h"
#include "support/status_assertions.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

namespace {

using UserCache = vellumcrest_record_cache<vellumcrest_user>;
using UserPointer = vellumcrest_record_pointer<vellumcrest_user>;

// Users reach the data file through records_ alone, so a stored name enters cache_ only once a
// test fetches or writes it. The cache is asked by record number, which numbers_ looks up by name.
class RecordCache : public ::testing::Test
{
protected:
    std::uint32_t store_user(const std::string& name)
    {
        auto user = vc::test::make_user(name);
        const std::uint32_t number = records_.put(*user);
        numbers_[name] = number;
        return number;
    }

    // A name that was never stored makes at() throw, so a typing mistake fails the test instead of
    // fetching some other record.
    UserPointer fetch(const std::string& name) { return cache_.fetch(numbers_.at(name), records_.store); }

    // The user names from slot 0 backwards.
    std::vector<std::string> slots() const
    {
        // Collects names rather than pointers, so no extra holder is left to raise the reference
        // counts that tests check.
        std::vector<std::string> names;
        for (std::size_t i = 0; i < cache_.size(); ++i)
            names.push_back(cache_.slot(i)->get_username());
        return names;
    }

    vc::test::RecordStore records_;
    UserCache cache_;
    std::map<std::string, std::uint32_t> numbers_;
};

TEST_F(RecordCache, AHitTradesPlacesWithSlotZero)
{
    for (const char* name : {"x", "y", "z"})
        store_user(name);
    for (const char* name : {"x", "y", "z"})
        fetch(name);
    // A miss goes into slot 0 and pushes the others back by one, which leaves the first record
    // fetched in the last slot.
    EXPECT_EQ(slots(), (std::vector<std::string>{"z", "y", "x"}));

    const UserPointer x = fetch("x");
    // x was in slot 2 and swaps with z, while y stays in slot 1. Moving x to the front and
    // shifting the rest would give x, z, y instead.
    EXPECT_EQ(slots(), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(x.get(), cache_.slot(0).get()); // the cached record itself
    EXPECT_EQ(x->get_record_number(), numbers_.at("x"));
    // One reference belongs to slot 0 and one to the local pointer.
    EXPECT_EQ(x->get_reference_count(), 2);
}

TEST_F(RecordCache, TheSixtyFifthRecordDropsSlotSixtyThreeWhileAHolderKeepsIt)
{
    for (int i = 0; i < 65; ++i)
        store_user("u" + std::to_string(i));
    // Held from the start. Each later miss pushes u0 back one slot: it reaches slot 63 when u63 is
    // fetched and falls out with u64.
    UserPointer first = fetch("u0");
    for (int i = 1; i < 65; ++i)
        fetch("u" + std::to_string(i));
    // Stops the test here if the cache is not full, as asking for slot 63 would then be fatal.
    ASSERT_EQ(cache_.size(), UserCache::kCapacity);
    EXPECT_EQ(cache_.slot(0)->get_username(), "u64");
    EXPECT_EQ(cache_.slot(63)->get_username(), "u1");

    // Dropped from the cache, alive for its holder.
    EXPECT_EQ(first->get_username(), "u0");
    // The cache gave up its reference when it dropped the slot, so only this holder is left.
    EXPECT_EQ(first->get_reference_count(), 1);
    UserPointer again = fetch("u0"); // a miss: a new copy
    EXPECT_NE(again.get(), first.get());
    // The new copy of u0 took slot 0 and pushed out u1 in its turn.
    EXPECT_EQ(cache_.slot(63)->get_username(), "u2");
}

TEST_F(RecordCache, WritingACachedRecordPutsTheNewCopyInSlotZero)
{
    for (int i = 0; i < 6; ++i)
        store_user("u" + std::to_string(i));
    for (int i = 0; i < 6; ++i)
        fetch("u" + std::to_string(i));
    // This pointer keeps the old copy alive across the write, so that it can be compared with the
    // new one below.
    const UserPointer stale = cache_.slot(5); // u0
    ASSERT_EQ(stale->get_username(), "u0");

    auto changed = stale->clone();
    changed->set_full_name("changed");
    // The write takes the number as input and may give another back. A record already stored keeps
    // its own.
    std::uint32_t number = numbers_.at("u0");
    records_.store.begin_transaction();
    cache_.write(*changed, number, records_.store);
    records_.store.commit_transaction(nullptr);
    EXPECT_EQ(number, numbers_.at("u0"));
    // u0 trades slot 5 for slot 0 with u5, just as a hit would.
    EXPECT_EQ(slots(), (std::vector<std::string>{"u0", "u4", "u3", "u2", "u1", "u5"}));
    EXPECT_EQ(cache_.slot(0)->get_full_name(), "changed");
    EXPECT_NE(cache_.slot(0).get(), changed.get()); // a copy, never the caller's object
    EXPECT_EQ(stale->get_full_name(), "");          // the holder's copy is untouched

    // With the cache empty, the fetch has to read the data file, which shows that the write went
    // there too.
    cache_.clear();
    EXPECT_EQ(fetch("u0")->get_full_name(), "changed");
}

TEST_F(RecordCache, WritingANewRecordStoresItUnderANewNumberGivenBack)
{
    store_user("x");
    fetch("x");
    auto user = vc::test::make_user("new");
    // kNotStored asks the write to choose a number, which it gives back in the same variable.
    std::uint32_t number = vellumcrest_record::kNotStored;
    records_.store.begin_transaction();
    cache_.write(*user, number, records_.store);
    records_.store.commit_transaction(nullptr);
    EXPECT_NE(number, vellumcrest_record::kNotStored);
    EXPECT_EQ(slots(), (std::vector<std::string>{"new", "x"}));
    EXPECT_EQ(cache_.slot(0)->get_record_number(), number);
    EXPECT_FALSE(user->is_stored()); // the caller's object keeps its own number
    EXPECT_TRUE(records_.store.get_index()->has_record(number));
}

TEST_F(RecordCache, RemoveDeletesFromTheDataFileAndDropsTheSlot)
{
    for (const char* name : {"x", "y", "z"})
        store_user(name);
    fetch("x");
    fetch("y");
    records_.store.begin_transaction();
    cache_.remove(numbers_.at("z"), records_.store); // not cached
    EXPECT_EQ(slots(), (std::vector<std::string>{"y", "x"}));
    cache_.remove(numbers_.at("y"), records_.store);
    records_.store.commit_transaction(nullptr);
    EXPECT_EQ(slots(), (std::vector<std::string>{"x"}));
    // Three were stored and only x is left, so z was deleted from the data file although no slot
    // held it.
    EXPECT_EQ(records_.store.get_index()->record_count(), 1u);
}

TEST_F(RecordCache, BytesOfAnotherClassAreRefused)
{
    vellumcrest_global_values global_values;
    // The number is valid and the record readable, but it holds global values where the cache
    // expects a user.
    const std::uint32_t number = records_.put(global_values);
    UserPointer out;
    EXPECT_TRUE(vc::test::IsRefused(cache_.try_fetch(number, records_.store, out)));
    EXPECT_FALSE(out);
    // A refused record must not take a slot, or the next fetch could find it there.
    EXPECT_EQ(cache_.size(), 0u);
}

TEST(RecordPointer, CopiesShareTheRecordAndTheLastReleaseDeletesIt)
{
    UserPointer first(vc::test::make_user("ann"));
    EXPECT_EQ(first->get_reference_count(), 1);
    {
        UserPointer second = first;
        EXPECT_EQ(first->get_reference_count(), 2);
        UserPointer third;
        third = second;
        const UserPointer& itself = third;
        third = itself; // the same pointer: nothing changes
        // Counts first, second and third. An assignment to itself that took or released a
        // reference too many would show here.
        EXPECT_EQ(first->get_reference_count(), 3);
        UserPointer moved = std::move(third);
        EXPECT_FALSE(third);
        // The move hands over third's reference instead of adding one, so the count stays at 3.
        EXPECT_EQ(first->get_reference_count(), 3);
    }
    // Leaving the block released second and moved.
    EXPECT_EQ(first->get_reference_count(), 1);
    first.release();
    EXPECT_FALSE(first);
}

TEST(RecordCaches, ClearEmptiesEveryCache)
{
    vc::test::RecordStore records;
    vellumcrest_record_caches caches;
    const std::uint32_t number = records.put(*vc::test::make_user("ann"));
    const UserPointer held = caches.users.fetch(number, records.store);
    caches.clear();
    EXPECT_EQ(caches.users.size(), 0u);
    // Was 2 while the cache held the record as well. Clearing gives up the cache's reference and
    // leaves the holder's record alive.
    EXPECT_EQ(held->get_reference_count(), 1);
}

TEST(RecordPointer, MisuseIsFatal)
{
    // In the first case the count is lowered behind the pointer's back, so its own release finds
    // 0. In the second the cache is empty, so even slot 0 lies outside it.
    static const vc::test::FatalCase cases[] = {
        {"releasing a record whose count is already 0",
         [] {
             UserPointer pointer(vc::test::make_user("ann"));
             pointer->decrement_reference_count();
             pointer.release();
         },
         "vellumcrest_record::decrement_reference_count"},
        {"a slot outside the cache", [] { (void)UserCache().slot(0); }, "vellumcrest_record_cache::slot"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
