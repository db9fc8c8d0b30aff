// The office store's users, office data, share groups, activities and settings.
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "office_store_fixtures.h"
#include "server/store/public_user.h"

#include <gtest/gtest.h>

namespace {

using vc::test::IsOk;
using vc::test::IsRefused;

// Each test gets its own key session and an empty store, so the first user added takes the first
// timestamp.
class StoreUsersTest : public ::testing::Test
{
protected:
    vc::test::KeySession session_;
    std::unique_ptr<vc::office::office_store> store_ = vc::test::make_memory_store();

    // add_user writes the new timestamp into the user passed in, so it can be returned without a
    // lookup. The cast matches it to the unsigned timestamps the store reports.
    std::uint64_t add(const std::string& name)
    {
        auto user = vc::test::make_office_user(session_.crypto, name);
        EXPECT_TRUE(IsOk(store_->add_user(*user)));
        return static_cast<std::uint64_t>(user->get_timestamp());
    }
};

TEST_F(StoreUsersTest, AddUserFoldsTheNameStampsRisingTimestampsAndRefusesATakenName)
{
    const std::uint64_t first = add("Alice");
    const std::uint64_t second = add("bob");
    EXPECT_GT(first, 0u);
    EXPECT_GT(second, first);
    EXPECT_EQ(store_->newest_timestamp(), second);

    // Differs from the stored name only in case. The names are compared after folding, and the
    // refusal quotes the folded form.
    auto again = vc::test::make_office_user(session_.crypto, "ALICE");
    EXPECT_TRUE(
        IsRefused(store_->add_user(*again), "office_store::add_user: the user name alice is already taken"));
    EXPECT_EQ(store_->newest_timestamp(), second) << "a refused write takes no timestamp";

    std::unique_ptr<vellumcrest_user> stored;
    ASSERT_TRUE(IsOk(store_->find_user("ALICE", stored)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->get_username(), "alice");
    // The stored copy carries the same timestamp that add_user wrote into the caller's object.
    EXPECT_EQ(static_cast<std::uint64_t>(stored->get_timestamp()), first);

    // put_user replaces and restamps.
    stored->set_full_name("Alice A.");
    // put_user accepts a name that exists, where add_user refuses it. The record takes a new
    // timestamp, so clients that already had Alice will fetch her again.
    ASSERT_TRUE(IsOk(store_->put_user(*stored)));
    EXPECT_GT(static_cast<std::uint64_t>(stored->get_timestamp()), second);
    std::vector<vc::office::user_summary> users;
    ASSERT_TRUE(IsOk(store_->list_users(users)));
    ASSERT_EQ(users.size(), 2u);
    // Alice comes first although her timestamp is now newer than Bob's, so the list does not
    // follow the timestamps.
    EXPECT_EQ(users[0].user_name, "alice");
    EXPECT_EQ(users[1].user_name, "bob");
}

TEST_F(StoreUsersTest, LoginDataIsThatOfTheHashedPassphrase)
{
    auto user = vc::test::make_office_user(session_.crypto, "carol", "carol's words");
    // A disabled user's login data is still found, with enabled set to false. The caller can tell
    // a disabled user from an unknown one.
    user->set_enabled(false);
    ASSERT_TRUE(IsOk(store_->add_user(*user)));

    vc::office::user_login login;
    bool found = false;
    ASSERT_TRUE(IsOk(store_->find_user_login("Carol", login, found)));
    ASSERT_TRUE(found);
    EXPECT_FALSE(login.enabled);
    EXPECT_TRUE(login.passphrase_salt == user->hashed_passphrase().get_salt());
    EXPECT_EQ(login.passphrase_round_count, user->hashed_passphrase().get_round_count());
    EXPECT_TRUE(login.login_digest == user->hashed_passphrase().get_digest());
    // Two empty digests would also compare equal above, so this makes sure that there is one at
    // all.
    EXPECT_NE(login.login_digest.GetSize(), 0u);

    // An unknown name is a successful call with found false, not a refusal.
    ASSERT_TRUE(IsOk(store_->find_user_login("nobody", login, found)));
    EXPECT_FALSE(found);
}

TEST_F(StoreUsersTest, ChangedUsersGiveTheOwnRecordWholeAndOthersInPublicForm)
{
    const std::uint64_t alice = add("alice");
    add("bob");
    add("carol");

    std::unique_ptr<vellumcrest_user> bob;
    // The pointer is checked too, because find_user can succeed without finding anyone and bob is
    // dereferenced below.
    ASSERT_TRUE(IsOk(store_->find_user("Bob", bob)) && bob);
    std::vector<std::unique_ptr<vellumcrest_user>> users;
    // The second argument is the user who asks. The answer depends on it: only that user's own
    // record comes with its secrets.
    ASSERT_TRUE(IsOk(store_->users_changed_after(0, *bob, 0, users)));
    ASSERT_EQ(users.size(), 3u);
    for (const auto& user : users) {
        SCOPED_TRACE(user->get_username());
        // The three checks compare with own and not with a fixed value. They fail if Bob's record
        // loses a secret, and also if Alice's or Carol's keeps one.
        const bool own = user->get_username() == "bob";
        EXPECT_EQ(user->hashed_passphrase().is_set(), own);
        EXPECT_EQ(user->passphrase_key().is_valid(), own);
        EXPECT_EQ(user->passphrase_history().GetSize() != 0, own);
    }

    // Paging: after the first, at most one.
    ASSERT_TRUE(IsOk(store_->users_changed_after(alice, *bob, 1, users)));
    // Bob and Carol both changed after Alice's timestamp. With a limit of 1 the older change,
    // Bob's, has to come first, or a client that pages by timestamp would skip him.
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]->get_username(), "bob");
    ASSERT_TRUE(IsOk(store_->users_changed_after(store_->newest_timestamp(), *bob, 0, users)));
    EXPECT_TRUE(users.empty());
}

TEST_F(StoreUsersTest, OfficeDataAndShareGroupsCarryTheHashTheClientComputes)
{
    vellumcrest_office_data office_data;
    ClearBuffer hash;
    ASSERT_TRUE(IsOk(store_->get_office_data(office_data, hash)));
    ClearBuffer expected;
    // With nothing stored, the hash must equal that of a default record, because a client that has
    // no office data computes the same one.
    vellumcrest_office_data().calculate_hash(session_.crypto, expected);
    EXPECT_FALSE(office_data.is_present());
    EXPECT_TRUE(hash == expected) << "no office data hashes as the default record";

    std::unique_ptr<vellumcrest_share_groups> groups;
    ASSERT_TRUE(IsOk(store_->get_share_groups(groups, hash)));
    // Even with no groups stored the pointer is set. The caller tells the empty case by is_valid,
    // not by a null check.
    ASSERT_TRUE(groups);
    vellumcrest_share_groups().calculate_digest(session_.crypto, expected);
    EXPECT_FALSE(groups->is_valid());
    EXPECT_TRUE(hash == expected);

    vellumcrest_office_data policy;
    policy.set_policy(7, ClearBuffer("policy bytes"));
    ASSERT_TRUE(IsOk(store_->put_office_data(policy)));
    ASSERT_TRUE(IsOk(store_->get_office_data(office_data, hash)));
    // The expected hash comes from the caller's own record and the other from the store, so they
    // agree only if the policy was stored and read back without loss.
    policy.calculate_hash(session_.crypto, expected);
    EXPECT_TRUE(office_data.is_present());
    EXPECT_EQ(office_data.get_policy_number(), 7);
    EXPECT_TRUE(hash == expected);

    vellumcrest_share_groups set;
    // The set has to be marked valid, since an invalid one stands for "no share groups", as the
    // check above shows.
    set.set_valid(true);
    auto group = std::make_unique<vellumcrest_share_group>();
    group->set_name("sales");
    group->get_members().set_share("alice", 1);
    set.add_share_group(std::move(group));
    ASSERT_TRUE(IsOk(store_->put_share_groups(set)));
    ASSERT_TRUE(IsOk(store_->get_share_groups(groups, hash)));
    set.calculate_digest(session_.crypto, expected);
    EXPECT_TRUE(groups->is_valid());
    EXPECT_EQ(groups->get_share_group_count(), 1);
    EXPECT_TRUE(hash == expected);
}

TEST_F(StoreUsersTest, OneActivityPerUser)
{
    vellumcrest_user_activity activity;
    activity.username = "Alice";
    activity.online = true;
    ASSERT_TRUE(IsOk(store_->put_activity(activity)));
    // A second activity for the same user, now offline. It must replace the first, not stand
    // beside it.
    activity.online = false;
    activity.last_logout = 99;
    ASSERT_TRUE(IsOk(store_->put_activity(activity)));
    activity.username = "bob";
    ASSERT_TRUE(IsOk(store_->put_activity(activity)));

    std::vector<std::unique_ptr<vellumcrest_user_activity>> activities;
    ASSERT_TRUE(IsOk(store_->activities(activities)));
    // Three writes leave two records, one for each user. Alice's holds the values of her second
    // write under the folded name.
    ASSERT_EQ(activities.size(), 2u);
    EXPECT_EQ(activities[0]->username, "alice");
    EXPECT_FALSE(activities[0]->online);
    EXPECT_EQ(activities[0]->last_logout, 99);
}

TEST_F(StoreUsersTest, PublicUserDropsEverySecret)
{
    auto user = vc::test::make_office_user(session_.crypto, "dave");
    user->set_security_level(0);
    // The user needs a key set of its own, because the test must show that the public copy keeps
    // it while the master keys are dropped.
    user->make_key_set(session_.crypto, -1);
    // Set to something other than 0, so that the 0 expected in the copy proves that the number was
    // cleared.
    user->set_private_data_number(3);
    const std::unique_ptr<vellumcrest_user> copy = vc::office::public_user(*user);
    EXPECT_EQ(copy->get_username(), "dave");
    // The key set is not among the secrets: it stays in the public form along with the user name.
    EXPECT_EQ(copy->get_key_set_count(), 1);
    EXPECT_FALSE(copy->hashed_passphrase().is_set());
    EXPECT_FALSE(copy->passphrase_key().is_valid());
    EXPECT_FALSE(copy->master_keys().is_set());
    EXPECT_EQ(copy->passphrase_history().GetSize(), 0u);
    EXPECT_EQ(copy->get_private_data_number(), 0u);
}

} // namespace
