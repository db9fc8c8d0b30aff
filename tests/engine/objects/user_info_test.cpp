// The user snapshot handed to the user interface: copies indexed by name,
// the newest user timestamp, borrowed records, merges, extraction by management state and the
// trust queries.
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/fatal_cases.h"
#include "support/test_users.h"
#include "user_test_support.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace vc::test;

namespace {

// The trust level is set directly on the path and adds no entries, which is enough for queries
// that look at the level.
std::unique_ptr<vellumcrest_user> user(const std::string& name, std::int64_t timestamp = 0,
                                       std::int32_t trust_level = kTrustUntrusted)
{
    auto made = make_user(name);
    made->set_timestamp(timestamp);
    made->trust_path.level = trust_level;
    return made;
}

// A user whose key sets are bare records (enough for key indexes).
std::unique_ptr<vellumcrest_user> user_with_key_sets(const std::string& name, int count)
{
    UserLayout layout;
    layout.username = name;
    for (int i = 0; i < count; ++i) {
        auto key_set = std::make_unique<vellumcrest_key_set>();
        key_set->is_set = true;
        // The index equals the position in the list, so a user made with two key sets has 1 as the
        // current index and 0 as an older one.
        key_set->key_index = i;
        layout.key_sets.push_back(std::move(key_set));
    }
    auto read = read_user(layout);
    // The trust path is filled in after the layout has been read into a user. Its single entry
    // lets a caller see that withdrawing trust clears the entries as well as the level.
    read->trust_path.level = kTrustFull;
    read->trust_path.add_entry("root", true, 0, 1);
    return read;
}

// The names come in the snapshot's own order, so comparing them checks positions as well as
// membership.
std::vector<std::string> names_of(const vellumcrest_user_info& snapshot)
{
    std::vector<std::string> names;
    for (const auto& u : snapshot.get_users())
        names.push_back(u->get_username());
    return names;
}

// Each pointer is dereferenced, so the array must hold no nulls.
std::vector<std::string> names_of(const vellumcrest_user_info::users_type& users)
{
    std::vector<std::string> names;
    for (const auto& u : users)
        names.push_back(u->get_username());
    return names;
}

using Names = std::vector<std::string>;

// A snapshot of users a to f: a, c and f Untrusted, b Fully trusted, d
// Indirectly trusted, e of Unknown level.
std::unique_ptr<vellumcrest_user_info> trust_snapshot()
{
    auto snapshot = std::make_unique<vellumcrest_user_info>();
    const std::pair<const char*, std::int32_t> users[] = {{"a", kTrustUntrusted}, {"b", kTrustFull},
                                                          {"c", kTrustUntrusted}, {"d", kTrustIndirect},
                                                          {"e", kTrustUnknown},   {"f", kTrustUntrusted}};
    for (const auto& [name, level] : users)
        snapshot->add(user(name, 0, level));
    return snapshot;
}

// The entries are made in the order of the names, which the last-first results below depend on.
vellumcrest_object_share_list share_list(std::initializer_list<const char*> names)
{
    vellumcrest_object_share_list list;
    for (const char* name : names)
        list.set_full_share(name);
    return list;
}

} // namespace

TEST(UserInfo, TheNewestUserTimestampIsTheLargestSignedOne)
{
    vellumcrest_user_info snapshot;
    EXPECT_EQ(snapshot.get_newest_user_timestamp(), 0);
    // The largest value is in the middle, so neither the first nor the last user added can be
    // mistaken for the newest.
    for (const std::int64_t timestamp : {5, 9, 7})
        snapshot.add(user("u" + std::to_string(timestamp), timestamp));
    EXPECT_EQ(snapshot.get_newest_user_timestamp(), 9);
    // Compared as unsigned, -1 would be the largest 64-bit value and would displace 9.
    snapshot.add(user("negative", -1));
    EXPECT_EQ(snapshot.get_newest_user_timestamp(), 9) << "a negative timestamp is not the largest";
    EXPECT_EQ(snapshot.get_count(), 4);
}

TEST(UserInfo, UsersAreFoundByNameAcrossARegrownIndex)
{
    vellumcrest_user_info snapshot;
    for (int i = 0; i < 200; ++i)
        snapshot.add(user("user " + std::to_string(i)));
    for (int i = 0; i < 200; ++i) {
        const vellumcrest_user* found = snapshot.lookup("user " + std::to_string(i));
        ASSERT_NE(found, nullptr) << i;
        // The address is compared, not just the name: after the index has grown, an entry must
        // still lead to the very user at the position where it was added.
        EXPECT_EQ(found, snapshot.get_users()[static_cast<std::size_t>(i)].get());
    }
    EXPECT_EQ(snapshot.lookup("user 200"), nullptr);
    EXPECT_EQ(snapshot.lookup("User 1"), nullptr) << "names are case-sensitive";

    // Removing the users must clear the name index too, or a later lookup would return a deleted
    // user.
    snapshot.remove_all();
    EXPECT_EQ(snapshot.get_count(), 0);
    EXPECT_EQ(snapshot.lookup("user 1"), nullptr);
}

TEST(UserInfo, ASnapshotThatBorrowedRecordsForgetsThemWithoutDeleting)
{
    vellumcrest_user_info owner;
    owner.add(user("a", 3));
    owner.add(user("b", 5));
    vellumcrest_user* b = owner.lookup("b");
    {
        vellumcrest_user_info borrower;
        // For a while two unique pointers hold the same user. forget_all has to run before the
        // borrower goes out of scope, or both snapshots would delete it.
        borrower.add(std::unique_ptr<vellumcrest_user>(b));
        EXPECT_EQ(borrower.lookup("b"), b);
        borrower.forget_all();
        EXPECT_EQ(borrower.get_count(), 0);
        EXPECT_EQ(borrower.lookup("b"), nullptr);
        // The newest timestamp was 5 while the record was borrowed and must fall back to the empty
        // snapshot's 0.
        EXPECT_EQ(borrower.get_newest_user_timestamp(), 0);
    }
    // Looked up after the borrower is destroyed, to show that the owner's record outlived it.
    EXPECT_EQ(owner.lookup("b")->get_username(), "b");
    EXPECT_EQ(owner.get_count(), 2);
}

TEST(UserInfo, ASnapshotOfAnArrayHoldsClonesInOrder)
{
    vellumcrest_user_info::users_type users;
    users.push_back(user("b", 3));
    // A null in the source array is skipped, so two names remain from three positions.
    users.push_back(nullptr);
    users.push_back(user("a", 4));
    const auto snapshot = vellumcrest_user_info::create_from_users(users);
    EXPECT_EQ(names_of(*snapshot), (Names{"b", "a"}));
    // The snapshot holds its own copy, and the array keeps the user it passed in.
    EXPECT_NE(snapshot->lookup("b"), users[0].get());
    EXPECT_EQ(snapshot->get_newest_user_timestamp(), 4);
}

TEST(UserInfo, MergedUsersReplaceTheirNamesakesInPlaceAndTheOthersAreAdded)
{
    vellumcrest_user_info snapshot;
    snapshot.add(user("a", 1));
    snapshot.add(user("b", 2));
    vellumcrest_user_info::users_type incoming;
    incoming.push_back(user("c", 3));
    auto newer_b = user("b", 8);
    newer_b->set_full_name("newer");
    incoming.push_back(std::move(newer_b));
    incoming.push_back(user("d", 4));

    // The array is emptied from its end: "d" is new and goes after "b", the newer "b" takes over
    // position 1, and "c" is added last. That gives a, b, d, c.
    snapshot.merge_users(incoming);
    EXPECT_TRUE(incoming.empty());
    EXPECT_EQ(names_of(snapshot), (Names{"a", "b", "d", "c"})) << "taken last first";
    EXPECT_EQ(snapshot.lookup("b")->get_full_name(), "newer");
    // The index must lead to the replacement, since the user it led to before is no longer in the
    // snapshot.
    EXPECT_EQ(snapshot.lookup("b"), snapshot.get_users()[1].get());
    EXPECT_EQ(snapshot.get_newest_user_timestamp(), 8);
}

TEST(UserInfo, UsersToSendAreMovedOutLastFirst)
{
    vellumcrest_user_info snapshot;
    // By position, a is unchanged, b created, c modified and d created then deleted. Just b and c
    // have something to send.
    const std::int32_t states[] = {vellumcrest_user::kUnchanged, vellumcrest_user::kCreated,
                                   vellumcrest_user::kModified, vellumcrest_user::kCreatedThenDeleted};
    for (int i = 0; i < 4; ++i) {
        auto made = user(std::string(1, static_cast<char>('a' + i)));
        made->management_state = states[i];
        snapshot.add(std::move(made));
    }
    // The walk goes from the end: d stays, c and then b are moved out, and a stays.
    const auto extracted = snapshot.extract_users_by_state();
    EXPECT_EQ(names_of(extracted), (Names{"c", "b"}));
    EXPECT_EQ(names_of(snapshot), (Names{"a", "d"}));
    // Taking out b and c moves d from position 3 to position 1, so its index entry has to follow.
    EXPECT_EQ(snapshot.lookup("d"), snapshot.get_users()[1].get());
    EXPECT_EQ(snapshot.lookup("b"), nullptr);
    // The users were moved rather than copied, so a second call finds nothing left to send.
    EXPECT_TRUE(snapshot.extract_users_by_state().empty());
}

// The office keys users by an ASCII fold and never frees a name; a user made
// and removed again before anything was sent never reached it.
TEST(UserInfo, TakenNamesAreFoldedAndLeaveOutUsersCreatedThenDeleted)
{
    vellumcrest_user_info snapshot;
    const std::pair<const char*, std::int32_t> users[] = {
        {"Bob", vellumcrest_user::kUnchanged},
        {"DORA", vellumcrest_user::kCreated},
        {"\xC3\x89mile", vellumcrest_user::kModified},
        {"Zoe", vellumcrest_user::kCreatedThenDeleted},
    };
    for (const auto& [name, state] : users) {
        auto made = user(name);
        made->management_state = state;
        snapshot.add(std::move(made));
    }
    // The fold changes ASCII letters alone. The two bytes C3 89 are a capital E with an acute
    // accent in UTF-8, and they stay as they are instead of becoming the small letter. A user in
    // the created state is already counted as taken, while "Zoe" is left out.
    const std::unordered_set<std::string> expected = {"bob", "dora", "\xC3\x89mile"};
    EXPECT_EQ(snapshot.taken_user_names(), expected);
}

TEST(UserInfo, OtherTrustedUsersAreThoseNotUntrusted)
{
    vellumcrest_user_info snapshot;
    snapshot.add(user("me", 0, kTrustFull));
    snapshot.add(user("a", 0, kTrustUntrusted));
    snapshot.add(user("b", 0, kTrustIndirect));
    snapshot.add(user("c", 0, kTrustUnknown));
    // "b" and "c" count, since an Unknown level is not Untrusted, while "me" is excluded by name.
    // With a name that matches nobody, "me" counts as well and the result is 3.
    EXPECT_EQ(snapshot.count_other_trusted_users("me"), 2);
    EXPECT_EQ(snapshot.count_other_trusted_users("nobody"), 3);
}

TEST(UserInfo, TrustIsWithdrawnFromAnOlderKeyOnly)
{
    vellumcrest_user_info snapshot;
    snapshot.add(user_with_key_sets("two keys", 2));
    snapshot.add(user_with_key_sets("no keys", 0));

    // Index 1 is the current key of two, so the trust and its one entry must stay.
    snapshot.untrust_unless_current_key("two keys", 1);
    EXPECT_EQ(snapshot.lookup("two keys")->trust_path.level, kTrustFull);
    EXPECT_EQ(snapshot.lookup("two keys")->trust_path.entries.size(), 1u);

    // Index 0 is an older key by now, so the level drops and the entries go with it.
    snapshot.untrust_unless_current_key("two keys", 0);
    EXPECT_EQ(snapshot.lookup("two keys")->trust_path.level, kTrustUntrusted);
    EXPECT_TRUE(snapshot.lookup("two keys")->trust_path.entries.empty());

    // Without key sets no index can be the current one, so even index 0 costs the user its trust.
    snapshot.untrust_unless_current_key("no keys", 0);
    EXPECT_EQ(snapshot.lookup("no keys")->trust_path.level, kTrustUntrusted);
    // A name the snapshot lacks is left alone rather than ending the process.
    snapshot.untrust_unless_current_key("not synchronised", 0);
    EXPECT_EQ(snapshot.get_count(), 2);
}

TEST(UserInfo, AShareListIsAsTrustedAsItsLeastTrustedName)
{
    // The pointer is kept in a local of its own because the reference below needs the snapshot to
    // stay alive.
    const auto snapshot_owner = trust_snapshot();
    const vellumcrest_user_info& snapshot = *snapshot_owner;
    struct Case
    {
        const char* what;
        vellumcrest_object_share_list list;
        std::int32_t level;
    };
    // The levels follow from the snapshot: b is Full, d Indirect, a and f Untrusted. An Unknown
    // level such as e's does not lower the result, an empty list stays at Full, and a name the
    // snapshot lacks counts as Untrusted. The untrusted name is tried both first and last, so the
    // result cannot depend on its position.
    Case cases[] = {
        {"empty", share_list({}), kTrustFull},
        {"fully trusted and unknown level", share_list({"b", "e"}), kTrustFull},
        {"one indirectly trusted", share_list({"b", "d", "e"}), kTrustIndirect},
        {"one untrusted before the rest", share_list({"a", "b", "d"}), kTrustUntrusted},
        {"one untrusted after the rest", share_list({"b", "d", "f"}), kTrustUntrusted},
        {"a name not synchronised yet", share_list({"b", "not synchronised"}), kTrustUntrusted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snapshot.get_share_list_trust_level(c.list), c.level) << c.what;

    // Unsharing leaves the entry in the list marked as removed. If it were skipped, "b" alone
    // would give Full here.
    auto removed = share_list({"b", "c"});
    removed.unshare("c");
    EXPECT_EQ(snapshot.get_share_list_trust_level(removed), kTrustUntrusted) << "removed entries count";
}

TEST(UserInfo, UntrustedNamesOfAShareListComeLastFirst)
{
    const auto snapshot_owner = trust_snapshot();
    const vellumcrest_user_info& snapshot = *snapshot_owner;
    // The stale name shows that the call replaces the vector's contents instead of appending to
    // them.
    std::vector<std::string> names = {"left over"};
    snapshot.get_untrusted_users(share_list({"a", "b", "c"}), names);
    EXPECT_EQ(names, (Names{"c", "a"}));
    // Neither the Indirect "d" nor the Unknown "e" is listed; being listed takes the Untrusted
    // level or a name without a user.
    snapshot.get_untrusted_users(share_list({"b", "d", "e", "unknown"}), names);
    EXPECT_EQ(names, (Names{"unknown"})) << "a name the snapshot lacks is not trusted";
    snapshot.get_untrusted_users(share_list({"b"}), names);
    EXPECT_TRUE(names.empty());
}

TEST(UserInfoDeathTest, AMissingNameIsFatalOnlyWhenDemanded)
{
    // Each case builds its own snapshot inside the lambda, so none depends on what another left
    // behind. Without must_exist the same lookup returns null, as the lookups above rely on.
    static const FatalCase kCases[] = {
        {"lookup with must_exist", [] { (void)vellumcrest_user_info().lookup("absent", true); },
         "vellumcrest_user_info::lookup"},
        {"adding no user", [] { vellumcrest_user_info().add(nullptr); }, "vellumcrest_user_info::add"},
    };
    expect_fatal_cases(kCases);
}
