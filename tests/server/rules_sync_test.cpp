// What bob's fetch of the changed objects (51) gets when the object changed
// between his listing (49) and the fetch: the object whole while he may still
// read it, otherwise its id among the deleted ones, never the share list or
// the audit entries of a change that took it away.
#include "office_rules_fixture.h"

#include <functional>
#include <string>

namespace {

using vc::test::alice_manages_with;
using vc::test::IsOk;
namespace permission = vc::share_permission;
using Self = vc::test::ObjectRequestsTest;

// Declared ahead because the types form a ring: between_step takes the fixture by reference,
// ListingRow holds a between_step, and the fixture's base is a template over ListingRow.
class ListedThenFetched;
using between_step = std::function<void(ListedThenFetched&, std::uint64_t id)>;

struct ListingRow
{
    const char* name;
    between_step between;
    // True expects exactly one object and no deleted id; false expects no object and the id alone
    // among the deleted ones.
    bool fetched_whole;
};

class ListedThenFetched : public vc::test::MembersTable<ListingRow>
{
public:
    // Alice's change on her own copy, accepted.
    void alice_changes(std::uint64_t id, const Self::action& act)
    {
        // A failed ASSERT here leaves only this helper. The test body goes on to the fetch, so a
        // refused change shows up as this failure and perhaps a second one there.
        auto response = modify_one(alice, change_by("alice", id, act));
        ASSERT_TRUE(response && response->success) << (response ? response->error_text : "");
    }
    // Takes bob's new permission bits, or -1 for a list without him. The lock is sent and accepted
    // as a request of its own before the share list changes, so two changes lie between listing
    // and fetch.
    void alice_shares_with_bob_as(std::uint64_t id, std::int32_t bob)
    {
        alice_changes(id, [](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
            o.action_lock(t.keys_.crypto, u);
        });
        alice_changes(id, [bob](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
            const vc::office::store_user_source users(*t.store_);
            EXPECT_TRUE(
                IsOk(o.action_modify_share_list(t.keys_.crypto, u, Self::key_time(), users,
                                                vc::test::make_share_list(alice_manages_with(bob)), false)));
        });
    }
};

TEST_P(ListedThenFetched, TheFetchChecksTheReadersAgain)
{
    const ListingRow& row = GetParam();
    // Bob starts with the read permission only, so each row begins from an object he may fetch.
    const std::uint64_t id = stored_document(alice, alice_manages_with(permission::kReader));
    msg_cr_sync_objects list;
    list.last_known_timestamp = 0;
    auto listed = ask_fresh<msg_sr_sync_objects>(bob, list);
    ASSERT_TRUE(listed && listed->success);
    // The listing must name the object before the step runs. Without this the false rows would
    // pass for an object bob had not been offered at all.
    ASSERT_EQ(listed->changed_object_ids, std::vector<std::uint64_t>{id});

    row.between(*this, id);

    msg_cr_get_changed_objects fetch;
    // One timestamp for the one object listed above; the request is given no object id here.
    fetch.audit_timestamps.assign(1, 0);
    auto fetched = ask_fresh<msg_sr_get_changed_objects>(bob, fetch);
    ASSERT_TRUE(fetched && fetched->success) << (fetched ? fetched->error_text : "");
    if (row.fetched_whole) {
        ASSERT_EQ(fetched->objects.size(), 1u);
        EXPECT_EQ(fetched->objects[0]->get_object_id(), id);
        EXPECT_TRUE(fetched->deleted_object_ids.empty());
        return;
    }
    EXPECT_TRUE(fetched->objects.empty()) << "nothing of the object reaches bob";
    EXPECT_EQ(fetched->deleted_object_ids, std::vector<std::uint64_t>{id});
}

// The steps are functions of the fixture because the document id exists only once the test runs.
const ListingRow kListings[] = {
    {"NothingChanged", [](ListedThenFetched&, std::uint64_t) {}, true},
    {"LockedMeanwhile",
     [](ListedThenFetched& t, std::uint64_t id) {
         t.alice_changes(id, [](Self& s, vellumcrest_object& o, vellumcrest_user& u) {
             o.action_lock(s.keys_.crypto, u);
         });
     },
     true},
    {"MadeAnAuthorMeanwhile",
     [](ListedThenFetched& t, std::uint64_t id) { t.alice_shares_with_bob_as(id, permission::kAuthor); },
     true},
    {"RemovedFromTheListMeanwhile",
     [](ListedThenFetched& t, std::uint64_t id) { t.alice_shares_with_bob_as(id, -1); }, false},
    {"ReadBitTakenMeanwhile",
     [](ListedThenFetched& t, std::uint64_t id) { t.alice_shares_with_bob_as(id, permission::kLock); },
     false},
    {"LeftTheListMeanwhile",
     [](ListedThenFetched& t, std::uint64_t id) {
         // Here bob makes the change himself, so he loses the object through his own accepted
         // request and not through alice's.
         auto response = t.modify_one(
             t.bob, t.change_by("bob", id, [](Self& s, vellumcrest_object& o, vellumcrest_user& u) {
                 o.action_unshare(s.keys_.crypto, u);
             }));
         ASSERT_TRUE(response && response->success) << (response ? response->error_text : "");
     },
     false},
    {"DeletedMeanwhile",
     [](ListedThenFetched& t, std::uint64_t id) {
         // Deletion goes through its own request, not modify_one, yet bob's fetch must look the
         // same as after losing the read permission.
         msg_cr_delete_objects request;
         request.object_ids = {id};
         auto response = t.ask_fresh<msg_sr_delete_objects>(t.alice, request);
         ASSERT_TRUE(response && response->success) << (response ? response->error_text : "");
     },
     false},
};
INSTANTIATE_TEST_SUITE_P(Rows, ListedThenFetched, ::testing::ValuesIn(kListings),
                         vc::test::row_name<ListingRow>);

} // namespace
