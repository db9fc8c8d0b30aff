// The office store's objects: who sees which change, tombstones, private data
// and the one timestamp counter across them.
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/stored/vellumcrest_deleted_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "office_store_fixtures.h"
#include "server/store/office_seeding.h"

#include <gtest/gtest.h>

namespace {

using vc::test::IsOk;
using vc::test::IsRefused;
namespace permission = vc::share_permission;

// GoogleTest builds a new fixture object for each test, so each test starts with its own empty
// store in memory. The exact counts and timestamps expected below depend on that.
class StoreObjectsTest : public ::testing::Test
{
protected:
    std::unique_ptr<vc::office::office_store> store_ = vc::test::make_memory_store();

    // The id is read back only after put_object, so an id the store assigns during the write is
    // the one returned. EXPECT is used because ASSERT cannot return from a function that has a
    // value to give back.
    std::uint64_t put(const vc::test::share_entries& entries,
                      std::initializer_list<std::uint32_t> audits = {1})
    {
        auto object = vc::test::make_office_object(entries, audits);
        EXPECT_TRUE(IsOk(store_->put_object(*object)));
        return object->get_object_id();
    }
    // The 0 passed as the limit holds nothing back: the seeding test gets all 200 objects through
    // this helper in one call.
    std::vector<vc::office::object_change> changes(const std::string& user, std::uint64_t after = 0)
    {
        std::vector<vc::office::object_change> out;
        EXPECT_TRUE(IsOk(store_->object_changes_after(after, user, 0, out)));
        return out;
    }
};

TEST_F(StoreObjectsTest, AUserSeesObjectsItMayReadAndThoseAChangeTookAway)
{
    const std::uint64_t id = put({{"alice", permission::kManager},
                                  {"bob", permission::kReader},
                                  {"carol", permission::kLock}, // a share without the read bit
                                  {"dave", permission::kReader | permission::kRemoved}},
                                 {1, 2, 5});
    // sees and readable are separate because a change can be reported to a user who may no longer
    // read the object. Such a user must still hear of it to drop an old copy.
    struct expectation
    {
        const char* user;
        bool sees;
        bool readable;
    };
    // "BOB" finds the share given to "bob", so the lookup folds case. Carol has a share without
    // the read bit and gets the same as erin, who has no share at all: nothing.
    const expectation cases[] = {
        {"alice", true, true}, {"BOB", true, true},    {"carol", false, false},
        {"dave", true, false}, {"erin", false, false},
    };
    for (const expectation& c : cases) {
        SCOPED_TRACE(c.user);
        const auto seen = changes(c.user);
        // This has to be an ASSERT, since the lines below index seen[0].
        ASSERT_EQ(seen.size(), c.sees ? 1u : 0u);
        if (!c.sees)
            continue;
        EXPECT_EQ(seen[0].object_id, id);
        EXPECT_EQ(seen[0].readable, c.readable);
        // The object was written with audits 1, 2 and 5, and the change carries the last of them.
        EXPECT_EQ(seen[0].audit_sequence, 5u);
    }
}

TEST_F(StoreObjectsTest, ChangesComeOnceOldestFirstAndARewriteMovesTheObjectLater)
{
    const std::uint64_t first = put({{"alice", permission::kReader}});
    const std::uint64_t second = put({{"alice", permission::kReader}});
    EXPECT_NE(first, second);
    auto seen = changes("alice");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].object_id, first);
    EXPECT_LT(seen[0].timestamp, seen[1].timestamp);
    // The bound is exclusive: asking after the newest timestamp already seen returns nothing, so a
    // client can pass its last timestamp back without getting that object again.
    EXPECT_TRUE(changes("alice", seen[1].timestamp).empty());

    // A change of the first: its new timestamp puts it after the second.
    std::unique_ptr<vellumcrest_object> object;
    ASSERT_TRUE(IsOk(store_->find_object(first, object)));
    ASSERT_TRUE(object);
    // find_object gives back the timestamp of the stored version, which is the one the change list
    // reported.
    EXPECT_EQ(object->get_timestamp(), seen[0].timestamp);
    ASSERT_TRUE(IsOk(store_->put_object(*object)));
    EXPECT_EQ(object->get_object_id(), first);
    // The two puts took timestamps 1 and 2 and the rewrite takes 3. Asking after 2 therefore
    // returns the first object alone, under its old id.
    const auto later = changes("alice", seen[1].timestamp);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].object_id, first);

    ClearBuffer bytes;
    bool found = false;
    ASSERT_TRUE(IsOk(store_->find_object_bytes(second, bytes, found)));
    EXPECT_TRUE(found);
    EXPECT_NE(bytes.GetSize(), 0u);
    // An id that was never given out is not an error: the call succeeds and reports the absence
    // through found.
    ASSERT_TRUE(IsOk(store_->find_object_bytes(999, bytes, found)));
    EXPECT_FALSE(found);
}

TEST_F(StoreObjectsTest, DeletingLeavesATombstoneForThoseWhoCouldRead)
{
    // Bob holds a lock share without the read bit, so he never saw the object and must not learn
    // of its deletion.
    const std::uint64_t id = put({{"alice", permission::kManager}, {"bob", permission::kLock}});
    // Taken before the deletion, to show further down that the tombstone gets a newer timestamp
    // than the object had.
    const std::uint64_t before = store_->newest_timestamp();
    bool found = false;
    ASSERT_TRUE(IsOk(store_->delete_object(id, "Alice", 1700000000, found)));
    EXPECT_TRUE(found);
    // A deleted object leaves the change list altogether. Readers learn of the deletion from the
    // tombstones instead.
    EXPECT_TRUE(changes("alice").empty());

    std::vector<std::unique_ptr<vellumcrest_deleted_object>> tombstones;
    ASSERT_TRUE(IsOk(store_->tombstones_after(0, "alice", 0, tombstones)));
    ASSERT_EQ(tombstones.size(), 1u);
    EXPECT_EQ(tombstones[0]->get_object_id(), id);
    // The name was passed as "Alice" and is kept in lower case, like the user names.
    EXPECT_EQ(tombstones[0]->get_username(), "alice");
    EXPECT_EQ(tombstones[0]->get_time(), 1700000000);
    EXPECT_GT(tombstones[0]->get_timestamp(), before);
    // The same vector is filled again. It must come back empty, so the call replaces earlier
    // contents and does not append to them.
    ASSERT_TRUE(IsOk(store_->tombstones_after(tombstones[0]->get_timestamp(), "alice", 0, tombstones)));
    EXPECT_TRUE(tombstones.empty());
    ASSERT_TRUE(IsOk(store_->tombstones_after(0, "bob", 0, tombstones)));
    EXPECT_TRUE(tombstones.empty()) << "bob could not read it";

    // The id stays dead.
    auto revived = vc::test::make_office_object({{"alice", permission::kManager}});
    // Forcing the deleted id onto a new object imitates a late write from someone who still holds
    // the old one. The store must refuse it, or the object would return after its tombstone was
    // sent.
    revived->set_object_id(id);
    EXPECT_TRUE(IsRefused(store_->put_object(*revived)));
    // Deleting a second time succeeds as a call but finds nothing, so a repeated request does no
    // harm.
    ASSERT_TRUE(IsOk(store_->delete_object(id, "alice", 0, found)));
    EXPECT_FALSE(found);
    EXPECT_NE(put({{"alice", permission::kManager}}), id) << "ids are never used twice";
}

TEST_F(StoreObjectsTest, PrivateDataIsTheOwnersOnlyOneRecordPerObject)
{
    const std::uint64_t id = put({{"alice", permission::kManager}, {"bob", permission::kReader}});
    vellumcrest_object_private_data data;
    data.set_object_id(id);
    data.set_username("Alice");
    ASSERT_TRUE(IsOk(store_->put_private_data(data)));
    // put_private_data writes the new timestamp into the record passed in, which is why it can be
    // read here without fetching the record again.
    const std::uint64_t first = data.get_timestamp();
    ASSERT_TRUE(IsOk(store_->put_private_data(data)));
    EXPECT_GT(data.get_timestamp(), first);
    // Only the user name changes, so this is a second record for the same object. It must neither
    // replace Alice's nor show up in her list.
    data.set_username("bob");
    ASSERT_TRUE(IsOk(store_->put_private_data(data)));

    std::vector<std::unique_ptr<vellumcrest_object_private_data>> own;
    ASSERT_TRUE(IsOk(store_->private_data_after(0, "alice", 0, own)));
    // Three writes leave two records: Alice's second replaced her first, and Bob's stands apart.
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0]->get_username(), "alice");
    EXPECT_GT(own[0]->get_timestamp(), first);
    ASSERT_TRUE(IsOk(store_->private_data_after(own[0]->get_timestamp(), "alice", 0, own)));
    EXPECT_TRUE(own.empty());
}

// Users, objects, bare timestamps and tombstones draw on one counter, so a client can order
// changes of different kinds against each other.
TEST_F(StoreObjectsTest, EveryWriteTakesAStrictlyRisingTimestamp)
{
    vc::test::KeySession session;
    std::vector<std::uint64_t> stamps;
    auto user = vc::test::make_office_user(session.crypto, "alice");
    ASSERT_TRUE(IsOk(store_->add_user(*user)));
    stamps.push_back(static_cast<std::uint64_t>(user->get_timestamp()));
    auto object = vc::test::make_office_object({{"alice", permission::kManager}});
    ASSERT_TRUE(IsOk(store_->put_object(*object)));
    stamps.push_back(object->get_timestamp());
    // next_timestamp uses up a number without storing a record, and the writes that follow must
    // continue after it.
    std::uint64_t taken = 0;
    ASSERT_TRUE(IsOk(store_->next_timestamp(taken)));
    stamps.push_back(taken);
    // The tombstone is stored directly, without delete_object, to show that this path takes its
    // timestamp from the same counter.
    vellumcrest_deleted_object tombstone;
    tombstone.set_object_id(object->get_object_id());
    ASSERT_TRUE(IsOk(store_->put_tombstone(tombstone)));
    stamps.push_back(tombstone.get_timestamp());
    // In a new store the four stamps are 1, 2, 3 and 4. The check is for exactly one more each
    // time, so a skipped number fails as well as a repeated one.
    for (std::size_t i = 1; i < stamps.size(); ++i)
        EXPECT_EQ(stamps[i], stamps[i - 1] + 1);
    EXPECT_EQ(store_->newest_timestamp(), stamps.back());
}

TEST_F(StoreObjectsTest, SeedingCopiesTemplatesInOneBatch)
{
    vc::test::KeySession session;
    auto user = vc::test::make_office_user(session.crypto, "template");
    ASSERT_TRUE(IsOk(vc::office::seed_users(*store_, *user, "user", 50)));
    // The share names user7, one of the 50 users just seeded, so the copies can be counted through
    // that user's change list.
    auto object = vc::test::make_office_object({{"user7", permission::kReader}});
    ASSERT_TRUE(IsOk(vc::office::seed_objects(*store_, *object, 200)));

    std::vector<vc::office::user_summary> users;
    ASSERT_TRUE(IsOk(store_->list_users(users)));
    EXPECT_EQ(users.size(), 50u);
    EXPECT_EQ(changes("user7").size(), 200u);
    // 50 users and 200 objects take one timestamp each, which makes 250.
    EXPECT_EQ(store_->newest_timestamp(), 250u);

    // A batch that fails part-way commits nothing.
    ASSERT_TRUE(IsOk(vc::office::seed_users(*store_, *user, "late", 2)));
    // The prefix of the first batch is used again, so its names are already taken. Afterwards
    // there are still 50 + 2 users and the newest timestamp is 252, so neither rows nor timestamps
    // of the refused batch remain.
    EXPECT_TRUE(IsRefused(vc::office::seed_users(*store_, *user, "user", 60)));
    ASSERT_TRUE(IsOk(store_->list_users(users)));
    EXPECT_EQ(users.size(), 52u);
    EXPECT_EQ(store_->newest_timestamp(), 252u);
}

} // namespace
