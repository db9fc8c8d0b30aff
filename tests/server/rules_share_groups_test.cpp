// The office's records only office-level officers send: who may send the
// office data and the share groups, and which share groups the office takes
// from alice, an office-level officer. The office takes a set only as every
// member's program will: each group named, no name twice, members who are
// users of the office, and every signature (the set's and each group's own)
// made by the sender over what the set now holds. A refused set leaves the
// stored one and tells nobody.
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "office_rules_fixture.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

using vc::test::IsOk;
namespace permission = vc::share_permission;
using Fixture = vc::test::OfficeRulesTest;

ClearBuffer stored_groups_hash(vc::office::office_store& store)
{
    std::unique_ptr<vellumcrest_share_groups> groups;
    ClearBuffer hash;
    EXPECT_TRUE(IsOk(store.get_share_groups(groups, hash)));
    return hash;
}

ClearBuffer stored_office_hash(vc::office::office_store& store)
{
    vellumcrest_office_data data;
    ClearBuffer hash;
    EXPECT_TRUE(IsOk(store.get_office_data(data, hash)));
    return hash;
}

void add_group(vellumcrest_share_groups& groups, const std::string& name, bool covered,
               const vc::test::share_entries& members)
{
    auto group = std::make_unique<vellumcrest_share_group>();
    group->set_name(name);
    group->set_covered(covered);
    group->get_members() = vc::test::make_share_list(members);
    groups.add_share_group(std::move(group));
    groups.set_valid(true);
}

// --- who may send them ------------------------------------------------------------

struct SenderRow
{
    const char* name;
    const char* sender;
    // What happens to the sender while its session is open.
    std::function<void(Fixture&, Fixture::connection& alice)> before;
    const char* refusal; // null: accepted
};

class OfficeRecordSenders : public Fixture, public ::testing::WithParamInterface<SenderRow>
{
public:
    // Runs the row: the sender's session is open while it is disabled or
    // demoted; dave hears of an accepted record.
    template <class Response> void expect_row(msg& request, const std::function<ClearBuffer()>& stored_hash)
    {
        const SenderRow& row = GetParam();
        const ClearBuffer before = stored_hash();
        auto response = ask_fresh<Response>(sender, request);
        ASSERT_NE(response, nullptr);
        if (row.refusal == nullptr) {
            EXPECT_TRUE(response->success) << response->error_text;
            EXPECT_NE(stored_hash(), before);
            EXPECT_TRUE(has_notice(dave));
            return;
        }
        EXPECT_FALSE(response->success);
        EXPECT_NE(response->error_text.find(row.refusal), std::string::npos) << response->error_text;
        EXPECT_EQ(stored_hash(), before);
        EXPECT_FALSE(has_notice(dave)) << "nobody told";
    }

    connection alice = join("alice");
    connection dave = join("dave");
    connection sender = join(GetParam().sender);
    const bool prepared = [this] {
        GetParam().before(*this, alice);
        while (has_notice(dave)) {
        }
        return true;
    }();
};

TEST_P(OfficeRecordSenders, OfficeDataComesOnlyFromAnEnabledOfficeLevelOfficer)
{
    msg_cr_set_office_data request;
    request.office_data.set_policy(0, ClearBuffer(std::strlen(GetParam().name), GetParam().name));
    request.office_data.sign(keys_.crypto, member(GetParam().sender));
    request.office_data_hash = stored_office_hash(*store_);
    expect_row<msg_sr_set_office_data>(request, [this] { return stored_office_hash(*store_); });
}

TEST_P(OfficeRecordSenders, ShareGroupsComeOnlyFromAnEnabledOfficeLevelOfficer)
{
    msg_cr_set_share_groups request;
    add_group(request.share_groups, GetParam().name, true, {{"bob", permission::kReader}});
    request.share_groups.sign(keys_.crypto, member(GetParam().sender));
    request.share_groups_hash = stored_groups_hash(*store_);
    expect_row<msg_sr_set_share_groups>(request, [this] { return stored_groups_hash(*store_); });
}

const SenderRow kSenders[] = {
    {"OfficeLevelOfficer", "olga", [](Fixture&, Fixture::connection&) {}, nullptr},
    {"OfficerDisabledMeanwhile", "olga",
     [](Fixture& t, Fixture::connection&) {
         std::unique_ptr<vellumcrest_user> olga = t.stored("olga");
         olga->set_enabled(false);
         EXPECT_TRUE(IsOk(t.store_->put_user_keeping_timestamp(*olga)));
     },
     "olga is no longer an enabled user"},
    {"OfficerDemotedMeanwhile", "pete",
     [](Fixture& t, Fixture::connection& alice) { t.demote(alice, "pete"); },
     "pete is not a security officer at office level"},
    {"SectionOfficer", "sam", [](Fixture&, Fixture::connection&) {},
     "sam is not a security officer at office level"},
    {"OfficerMovedIntoASection", "pete",
     [](Fixture& t, Fixture::connection& alice) { t.move_to(alice, "pete", {"support"}); },
     "pete is not a security officer at office level"},
};
INSTANTIATE_TEST_SUITE_P(Rows, OfficeRecordSenders, ::testing::ValuesIn(kSenders),
                         vc::test::row_name<SenderRow>);

// --- which sets alice may send ----------------------------------------------------------

struct GroupsRow
{
    const char* name;
    // Fills the set alice's client sends: made, signed, perhaps changed after.
    std::function<void(Fixture&, vellumcrest_share_groups&)> make;
    const char* refusal; // null: accepted
};

// A public group of bob and dave and a private one of sam, as the dialog
// makes them.
void usual_groups(vellumcrest_share_groups& groups)
{
    add_group(groups, "Sales team", true, {{"bob", permission::kReader}, {"dave", permission::kAuthor}});
    add_group(groups, "Support", false, {{"sam", permission::kManager}});
}

// The set with the named groups (each public), signed by alice.
std::function<void(Fixture&, vellumcrest_share_groups&)> named(std::vector<std::string> names)
{
    return [names](Fixture& t, vellumcrest_share_groups& groups) {
        groups.set_valid(true);
        for (const std::string& name : names)
            add_group(groups, name, true, {{"bob", permission::kReader}});
        groups.sign(t.keys_.crypto, t.member("alice"));
    };
}

// The usual set with members as given in one more public group, signed by alice.
std::function<void(Fixture&, vellumcrest_share_groups&)> with_members(vc::test::share_entries members)
{
    return [members](Fixture& t, vellumcrest_share_groups& groups) {
        usual_groups(groups);
        add_group(groups, "Others", true, members);
        groups.sign(t.keys_.crypto, t.member("alice"));
    };
}

// The usual set signed by alice, then changed.
std::function<void(Fixture&, vellumcrest_share_groups&)>
signed_then(std::function<void(Fixture&, vellumcrest_share_groups&)> change)
{
    return [change](Fixture& t, vellumcrest_share_groups& groups) {
        usual_groups(groups);
        groups.sign(t.keys_.crypto, t.member("alice"));
        change(t, groups);
    };
}

vellumcrest_share_group& group_named(vellumcrest_share_groups& groups, const std::string& name)
{
    for (const auto& group : groups.get_share_groups())
        if (group->get_name() == name)
            return *group;
    ADD_FAILURE() << "no group " << name;
    return *groups.get_share_groups().front();
}

class ShareGroupsRules : public Fixture, public ::testing::WithParamInterface<GroupsRow>
{
public:
    connection alice = join("alice");
    connection dave = join("dave");
};

TEST_P(ShareGroupsRules, TheOfficeTakesOnlyASetEveryMembersProgramTakes)
{
    const GroupsRow& row = GetParam();
    msg_cr_set_share_groups request;
    row.make(*this, request.share_groups);
    request.share_groups_hash = stored_groups_hash(*store_);
    const ClearBuffer before = request.share_groups_hash;

    auto response = ask_fresh<msg_sr_set_share_groups>(alice, request);
    ASSERT_NE(response, nullptr);
    if (row.refusal != nullptr) {
        EXPECT_FALSE(response->success);
        EXPECT_NE(response->error_text.find(row.refusal), std::string::npos) << response->error_text;
        EXPECT_EQ(stored_groups_hash(*store_), before);
        EXPECT_FALSE(has_notice(dave)) << "nobody told";
        return;
    }
    ASSERT_TRUE(response->success) << response->error_text;
    EXPECT_NE(notice_as<msg_sn_set_share_groups>(dave), nullptr);
    // What is stored is what a member's program accepts.
    std::unique_ptr<vellumcrest_share_groups> stored;
    ClearBuffer hash;
    ASSERT_TRUE(IsOk(store_->get_share_groups(stored, hash)));
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(IsOk(stored->verify_signature(keys_.crypto, users(), {}, true)));
}

const GroupsRow kGroups[] = {
    {"AsTheDialogMakesThem",
     [](Fixture& t, vellumcrest_share_groups& groups) {
         usual_groups(groups);
         groups.sign(t.keys_.crypto, t.member("alice"));
     },
     nullptr},
    // The dialog tells names apart byte for byte and takes any it is typed.
    {"NamesDifferingOnlyInCase", named({"Sales", "sales"}), nullptr},
    {"NameOfASpace", named({" "}), nullptr},
    {"NoGroups", named({}), nullptr},
    {"NameEmpty", named({"Sales", ""}), "a share group without a name"},
    {"NameTwice", named({"Sales", "Support", "Sales"}), "share group Sales is named twice"},
    {"NameWithALineBreak", named({"Sales\nteam"}), "a share group name with a control character"},
    {"NameWithADelete", named({"Sales\x7f"}), "a share group name with a control character"},
    {"NameWithAC1Control", named({"Sales\xc2\x85"}), "a share group name with a control character"},
    // The dialog and import go through QString: a name is always UTF-8.
    {"NameNotUtf8", named({"Sales\xFF"}), "a share group name that is not UTF-8"},
    {"NameOverlong", named({"Sales\xC0\xBB"}), "a share group name that is not UTF-8"},
    {"NameWithASurrogate", named({"Sales\xED\xB0\x80"}), "a share group name that is not UTF-8"},
    {"MemberNameNotUtf8", with_members({{"bob\xFF", permission::kReader}}),
     "names a name that is not UTF-8, who is not a user"},
    {"MemberWhoIsNoUser", with_members({{"bob", permission::kReader}, {"mallory", permission::kReader}}),
     "share group Others names mallory, who is not a user of the office"},
    {"MemberNamedInCapitals", with_members({{"Bob", permission::kReader}}),
     "share group Others names Bob, who is not a user of the office"},
    {"MemberNameWithAControlCharacter", with_members({{"bob\n", permission::kReader}}),
     "names a name with a control character, who is not a user"},
    {"PrivateGroupRenamedAfterSigning", signed_then([](Fixture&, vellumcrest_share_groups& groups) {
         group_named(groups, "Support").set_name("Help");
     }),
     "vellumcrest_share_group::verify_signature: invalid signature"},
    {"PrivateGroupsMembersChangedAfterSigning", signed_then([](Fixture&, vellumcrest_share_groups& groups) {
         group_named(groups, "Support").get_members().set_share("zed", permission::kManager);
     }),
     "vellumcrest_share_group::verify_signature: invalid signature"},
    {"PrivateGroupSignedByAnotherOfficer", signed_then([](Fixture& t, vellumcrest_share_groups& groups) {
         group_named(groups, "Support").sign(t.keys_.crypto, t.member("olga"));
     }),
     "vellumcrest_share_group::verify_signature: invalid user"},
    {"PrivateGroupWithoutItsSignature", signed_then([](Fixture&, vellumcrest_share_groups& groups) {
         group_named(groups, "Support").get_signature().clear();
     }),
     "vellumcrest_share_group::verify_signature"},
    {"PublicGroupRenamedAfterSigning", signed_then([](Fixture&, vellumcrest_share_groups& groups) {
         group_named(groups, "Sales team").set_name("Sales");
     }),
     "vellumcrest_share_groups::verify_signature: invalid signature"},
    {"SetSignedByAnotherOfficer",
     [](Fixture& t, vellumcrest_share_groups& groups) {
         usual_groups(groups);
         groups.sign(t.keys_.crypto, t.member("olga"));
     },
     "vellumcrest_share_groups::verify_signature: invalid user"},
};
INSTANTIATE_TEST_SUITE_P(Rows, ShareGroupsRules, ::testing::ValuesIn(kGroups), vc::test::row_name<GroupsRow>);

} // namespace
