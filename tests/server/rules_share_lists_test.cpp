// Who may change an object's share list (a change of request 60 with a
// Modify Share List), sent as a member's client makes it on its own copy,
// or as another member's change passed on: bob's permission word on alice's
// document decides; dave joins when the change is accepted. A refused change
// leaves the list as stored and tells nobody.
//
// And what the office stores as a share list: only a list the program
// makes, whoever may send it. Every entry names a user of the office as
// the office spells him, whatever its rights, and a member holds every right. A list the program
// would not make comes as a modified client sends it.
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "office_rules_fixture.h"

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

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

// --- What may be stored as a share list --------------------------------------------------------

using vc::test::share_entries;

enum class list_action {
    create, // alice's client creates a document with the list
    change, // alice's client, holding the lock, gives her stored document the list
    leave,  // the leaver's client leaves the stored document
};

struct StoredListRow
{
    std::string name;
    list_action how;
    share_entries stored; // the document's list before a change or a leave
    share_entries sent;   // the list alice's client sends (create, change)
    const char* leaver;   // leave: whose client leaves
    std::string refusal;  // empty: accepted
};

void PrintTo(const StoredListRow& row, std::ostream* os)
{
    *os << row.name;
}

class StoredLists : public vc::test::MembersTable<StoredListRow>
{
public:
    connection& session(const std::string& name)
    {
        return name == "alice" ? alice : name == "bob" ? bob : dave;
    }

    // The list the program makes nearest to the one wanted: the entries of
    // the fixture's users, and alice with every right when nobody holds them.
    static share_entries nearest_made(const share_entries& wanted)
    {
        share_entries made;
        bool full = false;
        for (const auto& [name, word] : wanted) {
            if (name != "alice" && name != "bob" && name != "dave")
                continue;
            made.emplace_back(name, word);
            full = full || permission::grants(word, permission::kMask);
        }
        if (!full)
            made.emplace_back("alice", permission::kManager); // set_share: the last word counts
        return made;
    }

    // What a modified client does after its program's own action: the list
    // it wants in place of the one the action made, the audit's record of
    // the change from `before` (none for a create) and the list signed again
    // as the program signs them. The object key stays with the readers the
    // action gave it to.
    void take_list(vellumcrest_object& o, vellumcrest_user& author, const share_entries& wanted,
                   const vellumcrest_object_share_list* before)
    {
        vellumcrest_object_share_list list =
            vc::test::make_share_list(o.share_list().get_share_list_timestamp(), wanted);
        if (before != nullptr) {
            vellumcrest_object_audit& audit = *o.audits().back();
            list.make_change(*before, audit.get_share_list_change());
            audit.sign(keys_.crypto, author);
        }
        o.share_list() = std::move(list);
        o.sign_share_list(keys_.crypto, author);
    }

    // Alice's new document with the wanted list.
    std::unique_ptr<vellumcrest_object> created(const share_entries& wanted)
    {
        const share_entries made = nearest_made(wanted);
        std::unique_ptr<vellumcrest_object> object = new_document("alice", made);
        if (made != wanted)
            take_list(*object, user("alice"), wanted, nullptr);
        return object;
    }

    // Alice's change of her stored document to the wanted list.
    std::unique_ptr<vellumcrest_object> changed(std::uint64_t id, const share_entries& wanted)
    {
        return change_by("alice", id, [this, &wanted](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
            const vellumcrest_object_share_list before = o.share_list();
            const share_entries made = nearest_made(wanted);
            const vc::office::store_user_source users(*t.store_);
            EXPECT_TRUE(IsOk(o.action_modify_share_list(t.keys_.crypto, u, Self::key_time(), users,
                                                        vc::test::make_share_list(made), false)));
            if (made != wanted)
                take_list(o, u, wanted, &before);
        });
    }

    void drop_notices()
    {
        while (has_notice(alice) || has_notice(bob) || has_notice(dave)) {
        }
    }
};

TEST_P(StoredLists, OnlyAListTheProgramMakesIsStored)
{
    const StoredListRow& row = GetParam();
    std::unique_ptr<vellumcrest_object> before;
    std::uint64_t id = 0;
    if (row.how != list_action::create) {
        id = stored_document(alice, row.stored);
        ASSERT_NE(id, 0u);
        if (row.how == list_action::change) {
            auto locked = modify_one(
                alice, change_by("alice", id, [](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
                    o.action_lock(t.keys_.crypto, u);
                }));
            ASSERT_TRUE(locked && locked->success) << (locked ? locked->error_text : "");
        }
        ASSERT_TRUE(IsOk(store_->find_object(id, before)));
    }
    drop_notices();

    std::string error_text;
    bool success = false;
    if (row.how == list_action::create) {
        std::vector<std::unique_ptr<vellumcrest_object>> objects;
        objects.push_back(created(row.sent));
        auto response = create(alice, std::move(objects));
        ASSERT_NE(response, nullptr);
        success = response->success;
        error_text = response->error_text;
        if (success)
            id = response->object_ids.at(0);
    } else {
        const std::string sender = row.how == list_action::change ? "alice" : row.leaver;
        std::unique_ptr<vellumcrest_object> change =
            row.how == list_action::change
                ? changed(id, row.sent)
                : change_by(sender, id, [](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
                      o.action_unshare(t.keys_.crypto, u);
                  });
        auto response = modify_one(session(sender), std::move(change));
        ASSERT_NE(response, nullptr);
        success = response->success;
        error_text = response->error_text;
    }

    if (row.refusal.empty()) {
        ASSERT_TRUE(success) << error_text;
        std::unique_ptr<vellumcrest_object> after;
        ASSERT_TRUE(IsOk(store_->find_object(id, after)));
        ASSERT_NE(after, nullptr);
        if (row.how != list_action::leave)
            EXPECT_EQ(vc::test::describe(after->share_list()),
                      vc::test::describe(vc::test::make_share_list(row.sent)));
        return;
    }
    EXPECT_FALSE(success);
    EXPECT_NE(error_text.find(row.refusal), std::string::npos) << error_text;
    if (before != nullptr) {
        std::unique_ptr<vellumcrest_object> after;
        ASSERT_TRUE(IsOk(store_->find_object(id, after)));
        EXPECT_TRUE(after->share_list().is_equal(before->share_list()));
        EXPECT_EQ(after->get_timestamp(), before->get_timestamp());
    }
    EXPECT_FALSE(has_notice(alice));
    EXPECT_FALSE(has_notice(bob));
    EXPECT_FALSE(has_notice(dave)) << "nobody told";
}

constexpr std::int32_t kEveryRightBut(std::int32_t right)
{
    return permission::kMask & ~right;
}

std::vector<StoredListRow> stored_list_rows()
{
    using how = list_action;
    const std::string kNoFullMember = "no member holds every right";
    std::vector<StoredListRow> rows = {
        // Lists the program makes.
        {"CreateManagedByItsAuthor", how::create, {}, {{"alice", permission::kManager}}, nullptr, ""},
        {"CreateWithAReaderAnAuthorAndAUserWithoutRead",
         how::create,
         {},
         {{"alice", permission::kManager},
          {"bob", permission::kReader},
          {"dave", permission::kLock | permission::kDelete}},
         nullptr,
         ""},
        {"CreateManagedByAnotherMember",
         how::create,
         {},
         {{"alice", permission::kAuthor}, {"bob", permission::kManager}},
         nullptr,
         ""},
        {"ChangeHandingTheListToAnotherManager",
         how::change,
         {{"alice", permission::kManager}},
         {{"alice", permission::kReader}, {"bob", permission::kManager}},
         nullptr,
         ""},
        {"ChangeGivingAUserRightsWithoutRead",
         how::change,
         {{"alice", permission::kManager}},
         {{"alice", permission::kManager}, {"dave", permission::kDelete | permission::kModifyShareList}},
         nullptr,
         ""},
        {"LeaveByAReader",
         how::leave,
         {{"alice", permission::kManager}, {"bob", permission::kReader}},
         {},
         "bob",
         ""},
        {"LeaveByOneOfTwoManagers",
         how::leave,
         {{"alice", permission::kManager}, {"bob", permission::kManager}},
         {},
         "bob",
         ""},
        // No member with every right.
        {"CreateWhoseAuthorDemotesHerself",
         how::create,
         {},
         {{"alice", permission::kAuthor}},
         nullptr,
         kNoFullMember},
        {"CreateWithEveryRightSpreadOverTwo",
         how::create,
         {},
         {{"alice", kEveryRightBut(permission::kDelete)}, {"bob", permission::kRead | permission::kDelete}},
         nullptr,
         kNoFullMember},
        {"ChangeWhoseAuthorDemotesHerself",
         how::change,
         {{"alice", permission::kManager}, {"bob", permission::kReader}},
         {{"alice", permission::kAuthor}, {"bob", permission::kReader}},
         nullptr,
         kNoFullMember},
        {"ChangeTakingARightFromEveryManager",
         how::change,
         {{"alice", permission::kManager}, {"bob", permission::kManager}},
         {{"alice", kEveryRightBut(permission::kModifyShareList)},
          {"bob", kEveryRightBut(permission::kDelete)}},
         nullptr,
         kNoFullMember},
        {"LeaveByTheLastManager",
         how::leave,
         {{"alice", permission::kManager}, {"bob", permission::kReader}},
         {},
         "alice",
         kNoFullMember},
    };
    // nina is no user of the office: no right may go to her name.
    const std::pair<const char*, std::int32_t> rights[] = {
        {"NoRight", 0},
        {"Read", permission::kRead},
        {"Lock", permission::kLock},
        {"OverrideLock", permission::kOverrideLock},
        {"ModifyMetadata", permission::kModifyMetadata},
        {"EditProperties", permission::kEditProperties},
        {"CreateVersion", permission::kCreateVersion},
        {"RollbackVersion", permission::kRollbackVersion},
        {"Delete", permission::kDelete},
        {"ModifyShareList", permission::kModifyShareList},
        {"EveryRight", permission::kManager},
    };
    const std::string kNoUser = "nina, who is not a user of the office";
    for (const auto& [right, word] : rights) {
        const share_entries sent = {{"alice", permission::kManager}, {"nina", word}};
        rows.push_back(
            {std::string("CreateGivingAnUnknownUser") + right, how::create, {}, sent, nullptr, kNoUser});
        // The merge of a new list finds an unknown reader first.
        const bool reads = permission::grants(word, permission::kRead);
        rows.push_back({std::string("ChangeGivingAnUnknownUser") + right,
                        how::change,
                        {{"alice", permission::kManager}},
                        sent,
                        nullptr,
                        reads ? "reader \"nina\" is not a known user" : kNoUser});
    }
    // Every member's program looks its own entry up by the name exactly as
    // the office stores it (folded): an entry spelt with a capital names
    // nobody there, though the office would find the user under it.
    const std::string kSpeltOtherwise = ", who is not a user of the office";
    const std::pair<const char*, share_entries> spellings[] = {
        // Alice's program finds no entry of hers: nobody could change the list again.
        {"TheOnlyManagerSpeltWithACapital", {{"Alice", permission::kManager}, {"bob", permission::kReader}}},
        // Dave's program shows him no right; the office would let him delete.
        {"ADeleteRightSpeltWithACapital", {{"alice", permission::kManager}, {"Dave", permission::kDelete}}},
        // Bob's program reads the reader's word, the office the manager's.
        {"OneUserUnderTwoSpellings",
         {{"alice", permission::kManager}, {"Bob", permission::kManager}, {"bob", permission::kReader}}},
    };
    for (const auto& [spelling, sent] : spellings) {
        std::string spelt;
        for (const auto& [name, word] : sent)
            if (vc::office::fold_name(name) != name)
                spelt = name;
        rows.push_back(
            {std::string("Create") + spelling, how::create, {}, sent, nullptr, spelt + kSpeltOtherwise});
        rows.push_back({std::string("Change") + spelling,
                        how::change,
                        {{"alice", permission::kManager}, {"bob", permission::kReader}},
                        sent,
                        nullptr,
                        spelt + kSpeltOtherwise});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, StoredLists, ::testing::ValuesIn(stored_list_rows()),
                         vc::test::row_name<StoredListRow>);

} // namespace
