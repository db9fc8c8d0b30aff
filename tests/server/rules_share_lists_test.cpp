// Who may change an object's share list (a change of request 60 with a
// Modify Share List), sent as a member's client makes it on its own copy,
// or as another member's change passed on: bob's permission word on alice's
// document decides; dave joins when the change is accepted. A refused change
// leaves the list as stored and tells nobody.
#include "office_rules_fixture.h"

#include <functional>
#include <string>

namespace {

using vc::test::alice_manages_with;
using vc::test::IsOk;
namespace permission = vc::share_permission;
using Self = vc::test::ObjectRequestsTest;

struct ShareListRow
{
    const char* name;
    std::int32_t bob_permissions;
    const char* lock_holder; // who locked the document first
    const char* sender;      // who sends bob's change
    const char* refusal;     // null: accepted
};

class ShareListRules : public vc::test::MembersTable<ShareListRow>
{
public:
    connection& session(const std::string& name)
    {
        return name == "alice" ? alice : name == "bob" ? bob : dave;
    }
};

TEST_P(ShareListRules, AChangeOfTheListNeedsTheShareListBitAndTheOwnLock)
{
    const ShareListRow& row = GetParam();
    const std::uint64_t id = stored_document(alice, alice_manages_with(row.bob_permissions));
    auto locked =
        modify_one(session(row.lock_holder),
                   change_by(row.lock_holder, id, [](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
                       o.action_lock(t.keys_.crypto, u);
                   }));
    ASSERT_TRUE(locked && locked->success) << (locked ? locked->error_text : "");
    std::unique_ptr<vellumcrest_object> before;
    ASSERT_TRUE(IsOk(store_->find_object(id, before)));
    while (has_notice(alice) || has_notice(bob) || has_notice(dave)) {
    }

    // Bob's client adds dave as a reader on its own copy.
    std::unique_ptr<vellumcrest_object> change =
        change_by("bob", id, [&](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
            const vc::office::store_user_source users(*t.store_);
            EXPECT_TRUE(IsOk(o.action_modify_share_list(
                t.keys_.crypto, u, Self::key_time(), users,
                vc::test::make_share_list(alice_manages_with(row.bob_permissions, permission::kReader)),
                false)));
        });
    auto response = modify_one(session(row.sender), std::move(change));
    ASSERT_NE(response, nullptr);
    std::unique_ptr<vellumcrest_object> after;
    ASSERT_TRUE(IsOk(store_->find_object(id, after)));
    if (row.refusal == nullptr) {
        ASSERT_TRUE(response->success) << response->error_text;
        EXPECT_FALSE(after->share_list().is_equal(before->share_list()));
        EXPECT_NE(notice_as<msg_sn_create_objects>(dave), nullptr) << "the new reader gets the whole object";
        return;
    }
    EXPECT_FALSE(response->success);
    EXPECT_NE(response->error_text.find(row.refusal), std::string::npos) << response->error_text;
    EXPECT_TRUE(after->share_list().is_equal(before->share_list()));
    EXPECT_EQ(after->get_timestamp(), before->get_timestamp());
    EXPECT_FALSE(has_notice(alice));
    EXPECT_FALSE(has_notice(dave)) << "nobody told";
}

const ShareListRow kShareLists[] = {
    {"Manager", permission::kManager, "bob", "bob", nullptr},
    {"ShareListBitWithoutTheOtherManagerBits",
     permission::kReader | permission::kLock | permission::kModifyShareList, "bob", "bob", nullptr},
    {"AuthorWithoutTheShareListBit", permission::kAuthor, "bob", "bob", "not permitted to bob"},
    {"ManagerWhileAnotherHoldsTheLock", permission::kManager, "alice", "bob", "needs the lock of bob"},
    {"ManagersChangePassedOnByAnotherMember", permission::kManager, "bob", "alice", "not made by alice"},
};
INSTANTIATE_TEST_SUITE_P(Rows, ShareListRules, ::testing::ValuesIn(kShareLists),
                         vc::test::row_name<ShareListRow>);

} // namespace
