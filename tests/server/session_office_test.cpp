// What only security officers do, over socket-free sessions: managing users
// (all or nothing, the failed users named, the log object stored and sent
// to its readers), the office data and the share groups (from an office
// officer with a valid key set, against the stored hash).
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "user_requests_fixture.h"

#include <functional>

#include <cstring>

namespace {

using vc::test::IsOk;
using vc::test::kAlicePassphrase;
using vc::test::kBobPassphrase;
namespace permission = vc::share_permission;

// Adds to the shared fixture two readers for the hashes the store keeps with the office data and
// the share groups. The tests send such a hash as proof of which record they replace, and read it
// again afterwards to see whether the stored record changed.
class OfficeOfficers : public vc::test::UserRequestsTest
{
public:
    ClearBuffer office_hash()
    {
        // The data is read only because the store hands out both together. A failed read is
        // reported with EXPECT, since ASSERT cannot be used in a function that returns a value, so
        // the caller goes on with whatever hash holds.
        vellumcrest_office_data data;
        ClearBuffer hash;
        EXPECT_TRUE(IsOk(store_->get_office_data(data, hash)));
        return hash;
    }
    ClearBuffer groups_hash()
    {
        std::unique_ptr<vellumcrest_share_groups> groups;
        ClearBuffer hash;
        EXPECT_TRUE(IsOk(store_->get_share_groups(groups, hash)));
        return hash;
    }
};

// Follows one accepted request from the answer to the store and then to the other connection.
// Alice asks, while bob is both a changed user and a reader of the log, so he is due two notices.
TEST_F(OfficeOfficers, AnOfficerCreatesAndChangesUsersAndTheLogReachesItsReaders)
{
    connection alice = joined();
    // Bob has to be joined before the request is sent, because the notices read further down are
    // the ones his open connection received.
    connection bob = joined("bob", kBobPassphrase);
    std::vector<std::unique_ptr<vellumcrest_user>> users;
    // The order matters below: dave is entry 0 and bob entry 1, both in the answer's timestamps
    // and in the notice.
    users.push_back(new_user("dave"));
    users.push_back(changed_user("bob", "Robert"));
    auto response = manage(alice, *alice_, std::move(users),
                           {{"alice", permission::kManager}, {"bob", permission::kReader}});
    ASSERT_TRUE(response);
    ASSERT_TRUE(response->success) << response->error_text;
    // Fatal on purpose, as the next lines index both entries.
    ASSERT_EQ(response->user_timestamps.size(), 2u);
    EXPECT_LT(response->user_timestamps[0], response->user_timestamps[1]);
    EXPECT_NE(response->log_object_id, 0u);
    // The log's timestamp is above that of the last user, so the three stamps rise in the order
    // dave, bob, log.
    EXPECT_GT(response->log_object_timestamp, response->user_timestamps[1]);
    EXPECT_GT(response->audit_time.value, 0);

    // Read from the store and not from the answer, so this shows that the change was really
    // written.
    EXPECT_EQ(stored("bob")->get_full_name(), "Robert");
    EXPECT_TRUE(stored("bob")->hashed_passphrase().is_set()) << "a change keeps the user's secrets";
    EXPECT_EQ(static_cast<std::uint64_t>(stored("dave")->get_timestamp()), response->user_timestamps[0]);
    std::unique_ptr<vellumcrest_object> log;
    ASSERT_TRUE(IsOk(store_->find_object(response->log_object_id, log)));
    ASSERT_TRUE(log);
    // One time holds for the whole request: each audit in the stored log must carry the time that
    // the answer reports.
    for (const auto& audit : log->audits())
        EXPECT_EQ(audit->get_time(), response->audit_time.value);

    // Bob's notices are taken in the order they arrive, users first and then the log. Swapping the
    // two reads would make both fail.
    auto users_notice = notice_as<msg_sn_manage_users>(bob);
    ASSERT_TRUE(users_notice);
    ASSERT_EQ(users_notice->users.size(), 2u);
    EXPECT_FALSE(users_notice->users[0]->hashed_passphrase().is_set()) << "others get the public form";
    auto log_notice = notice_as<msg_sn_create_objects>(bob);
    ASSERT_TRUE(log_notice);
    EXPECT_EQ(log_notice->user_name, "alice");
    ASSERT_EQ(log_notice->objects.size(), 1u);
    EXPECT_EQ(log_notice->objects[0]->get_object_id(), response->log_object_id);
    // The officer who asked gets the response and no notice of her own change.
    EXPECT_EQ(notice(alice), nullptr);

    // The new user logs in with the temporary pass phrase.
    connection dave = connect();
    EXPECT_TRUE(dave.client->handshake_and_login("office", "dave", "temporary"));
}

// Counterpart of the test above: bob's entry is kLock instead of kReader, and that alone decides
// whether the log is sent to him.
TEST_F(OfficeOfficers, TheLogGoesOnlyToItsReaders)
{
    connection alice = joined();
    connection bob = joined("bob", kBobPassphrase);
    std::vector<std::unique_ptr<vellumcrest_user>> users;
    users.push_back(new_user("dave"));
    auto response = manage(alice, *alice_, std::move(users),
                           {{"alice", permission::kManager}, {"bob", permission::kLock}});
    ASSERT_TRUE(response && response->success);
    // This read takes the users notice, which goes to bob whatever his rights on the log. The next
    // read must then find nothing left.
    EXPECT_TRUE(notice_as<msg_sn_manage_users>(bob));
    EXPECT_EQ(notice(bob), nullptr) << "bob may not read the log";
}

// One refused request. The users sent are the created ones followed by the changed ones, and the
// error text must contain the named part, which joins a user's name with the reason.
struct ManageCase
{
    const char* label;
    const char* officer;                      // who asks
    std::vector<std::string> officer_section; // where that officer is
    std::vector<const char*> created;         // new users
    std::vector<const char*> changed;         // changed users
    const char* named;                        // what the text must name
};

// Each case includes a new user dave. In "name taken" dave could be created and only bob fails,
// yet dave must not be stored either. As no case stores him, the next one can start again with the
// same name.
TEST_F(OfficeOfficers, ManagingIsAllOrNothingAndTheRefusalNamesTheUsersThatFailed)
{
    const ManageCase cases[] = {
        {"not an officer", "bob", {}, {"dave"}, {}, "dave (not an officer for the user)"},
        {"name taken", "alice", {}, {"dave", "bob"}, {}, "bob (the name is taken)"},
        {"changed user missing", "alice", {}, {"dave"}, {"zed"}, "zed (no such user)"},
        {"another section", "sam", {"sales"}, {"dave"}, {}, "dave (not an officer for the user)"},
        {"listed twice", "alice", {}, {"dave", "dave"}, {}, "dave (listed twice)"},
    };
    // Made once, before the loop, since a second sam would clash with the first, and kept here
    // because author refers to this object in sam's case.
    std::unique_ptr<vellumcrest_user> sam = keyed_user("sam", "sam pass phrase", true, {"sales"});
    for (const ManageCase& test : cases) {
        SCOPED_TRACE(test.label);
        const std::string officer = test.officer;
        connection c = officer == "alice" ? joined()
                       : officer == "bob" ? joined("bob", kBobPassphrase)
                                          : joined("sam", "sam pass phrase");
        // The log must come from the same user who is connected, or the request could be refused
        // for its log and not for its users.
        vellumcrest_user& author = officer == "alice" ? *alice_ : officer == "bob" ? *bob_ : *sam;
        std::vector<std::unique_ptr<vellumcrest_user>> users;
        for (const char* name : test.created)
            users.push_back(new_user(name));
        for (const char* name : test.changed) {
            // Builds the record from scratch instead of from the store, which is what lets a case
            // send a change for zed, who is not stored. The public clone carries no pass phrase
            // hash, as a change does not need one.
            auto user = vc::test::make_office_user(keys_.crypto, name)->clone_public();
            users.push_back(std::move(user));
        }
        // Read after the login and right before the request, so the comparison at the end covers
        // the request alone.
        const std::uint64_t newest = store_->newest_timestamp();
        auto response = manage(c, author, std::move(users), {{officer, permission::kManager}});
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->success);
        EXPECT_TRUE(response->details);
        // A search for a part of the text, so a case fixes the user and the reason but not the
        // wording around them.
        EXPECT_NE(response->error_text.find(test.named), std::string::npos) << response->error_text;
        EXPECT_TRUE(response->user_timestamps.empty());
        EXPECT_EQ(stored("dave"), nullptr) << "nothing stored";
        // An unchanged newest timestamp also rules out a stored log or a changed user, which the
        // look for dave would miss.
        EXPECT_EQ(store_->newest_timestamp(), newest);
    }
}

// The accepted side of the "another section" case: sam, officer of sales, creates dave in north
// below sales. The section does not have to equal the officer's own.
TEST_F(OfficeOfficers, ASectionOfficerManagesTheSectionsUsersOnly)
{
    std::unique_ptr<vellumcrest_user> sam_record = keyed_user("sam", "sam pass phrase", true, {"sales"});
    connection sam = joined("sam", "sam pass phrase");
    std::vector<std::unique_ptr<vellumcrest_user>> users;
    users.push_back(new_user("dave", {"sales", "north"}));
    auto response = manage(sam, *sam_record, std::move(users), {{"sam", permission::kManager}});
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->success) << response->error_text;
}

// One log that must be refused. It is a function and not a ready object because it needs the
// fixture's users and keys, and because the request takes ownership of the log.
struct LogCase
{
    const char* label;
    // The log alice's request carries.
    std::function<std::unique_ptr<vellumcrest_object>(OfficeOfficers&)> log;
    const char* refusal;
};

// The user in the request is acceptable in each case, so the log alone causes the refusal, and
// dave must still not be stored.
TEST_F(OfficeOfficers, TheLogIsCheckedAsANewObjectAndNothingIsManagedWithoutIt)
{
    // Apart from the log made by bob, the builders start from a log alice could send and spoil one
    // thing, so that the expected text points to a single cause.
    const LogCase cases[] = {
        {"a log with an id",
         [](OfficeOfficers& t) {
             auto log = t.log_object(*t.alice_, {{"alice", permission::kManager}});
             log->set_object_id(42);
             return log;
         },
         "a new object with an id"},
        {"a log made by another user",
         [](OfficeOfficers& t) {
             return t.log_object(*t.bob_, {{"bob", permission::kManager}});
         },
         "not made by alice"},
        {"a log without its Create",
         [](OfficeOfficers& t) {
             auto log = t.log_object(*t.alice_, {{"alice", permission::kManager}});
             // The Create is the first audit, so erasing the first entry leaves a log without it.
             log->audits().erase(log->audits().begin());
             return log;
         },
         "without its Create"},
        {"a log nobody may read",
         [](OfficeOfficers& t) {
             auto log = t.log_object(*t.alice_, {{"alice", permission::kManager}});
             vc::test::make_share_list({{"alice", permission::kLock}}).copy(log->share_list());
             return log;
         },
         "without readers"},
        // As a modified client signs them: a list the program never makes.
        {"a log nobody manages",
         [](OfficeOfficers& t) {
             auto log = t.log_object(*t.alice_, {{"alice", permission::kManager}});
             vc::test::make_share_list(1, {{"alice", permission::kAuthor}}).copy(log->share_list());
             // Signed again after the list was replaced, so that the signature fits the new list
             // and the refusal comes from the rights in it.
             log->sign_share_list(t.keys_.crypto, *t.alice_);
             return log;
         },
         "no member holds every right"},
        {"a log naming someone who is no user",
         [](OfficeOfficers& t) {
             auto log = t.log_object(*t.alice_, {{"alice", permission::kManager}});
             // Alice stays manager, which meets the rule of the case before and leaves nina as the
             // only thing wrong.
             vc::test::make_share_list(1, {{"alice", permission::kManager}, {"nina", permission::kDelete}})
                 .copy(log->share_list());
             log->sign_share_list(t.keys_.crypto, *t.alice_);
             return log;
         },
         "nina, who is not a user of the office"},
        {"a log whose Create does not begin a trail",
         [](OfficeOfficers& t) {
             auto log = t.log_object(*t.alice_, {{"alice", permission::kManager}});
             // The Create stays in its place and only its number changes, which sets this case
             // apart from the one with the Create erased.
             log->audits().front()->set_sequence_number(2);
             return log;
         },
         "audit sequence"},
    };
    // Both connections serve all the cases, so alice's session must go on answering after each
    // refusal.
    connection alice = joined();
    connection bob = joined("bob", kBobPassphrase);
    for (const LogCase& test : cases) {
        SCOPED_TRACE(test.label);
        const std::uint64_t newest = store_->newest_timestamp();
        std::vector<std::unique_ptr<vellumcrest_user>> users;
        users.push_back(new_user("dave"));
        auto response = manage_with_log(alice, std::move(users), test.log(*this));
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->success);
        EXPECT_NE(response->error_text.find(test.refusal), std::string::npos) << response->error_text;
        EXPECT_EQ(stored("dave"), nullptr) << "nothing stored";
        EXPECT_EQ(store_->newest_timestamp(), newest);
        // Bob is told of managed users even when he cannot read the log, so silence here means
        // that no users were announced.
        EXPECT_EQ(notice(bob), nullptr);
    }
}

// One attempt to replace an office record. The office data test and the share groups test run the
// same rows, so both requests must refuse with the same texts.
struct OfficeRecordCase
{
    const char* label;
    const char* user;
    bool stale_hash;
    const char* refusal; // null: accepted
};

// Each refused row has one fault: bob and olga send the current hash, and alice, who may make the
// change, sends an old one.
const OfficeRecordCase kOfficeRecordCases[] = {
    {"not an officer", "bob", false, "not a security officer"},
    {"officer without key set", "olga", false, "no valid key set"},
    {"stale hash", "alice", true, "changed meanwhile"},
    {"office officer, stored hash", "alice", false, nullptr},
};

TEST_F(OfficeOfficers, OfficeDataComesOnlyFromAnOfficeOfficerAgainstTheStoredHash)
{
    auto olga = vc::test::make_office_user(keys_.crypto, "olga", "olga pass phrase");
    // Set before the user is stored, so that the server sees an officer. Without it olga would be
    // refused for the same reason as bob and the key set would not be reached.
    olga->set_security_officer(true);
    ASSERT_TRUE(IsOk(store_->put_user(*olga)));
    for (const OfficeRecordCase& test : kOfficeRecordCases) {
        SCOPED_TRACE(test.label);
        const std::string name = test.user;
        connection c = name == "alice" ? joined()
                       : name == "bob" ? joined("bob", kBobPassphrase)
                                       : joined("olga", "olga pass phrase");
        // A second user who watches: alice when bob asks, otherwise bob. It must be joined before
        // the request to receive the notice.
        connection other = name == "bob" ? joined() : joined("bob", kBobPassphrase);
        // Alice signs for olga too, who has no valid key set. The refusal in that row is therefore
        // about who sends the record.
        vellumcrest_user& signer = name == "bob" ? *bob_ : *alice_;
        // Read anew in each case, as it serves both as the hash to send and as the value to
        // compare with afterwards.
        const ClearBuffer before = office_hash();
        msg_cr_set_office_data request;
        // The label makes the content differ from what is stored, so an accepted record must
        // change the hash. The length leaves out the closing zero: "stale hash" gives 10 bytes.
        request.office_data.set_policy(0, ClearBuffer(std::strlen(test.label), test.label));
        // Signing comes after the policy is set, so that the signature covers it.
        request.office_data.sign(keys_.crypto, signer);
        request.office_data_hash = test.stale_hash ? ClearBuffer(3, "old") : before;
        auto response = ask<msg_sr_set_office_data>(c, request);
        ASSERT_TRUE(response);
        if (test.refusal != nullptr) {
            EXPECT_FALSE(response->success);
            EXPECT_NE(response->error_text.find(test.refusal), std::string::npos) << response->error_text;
            EXPECT_EQ(office_hash(), before);
            EXPECT_EQ(notice(other), nullptr);
            // The checks below are for the accepted row only.
            continue;
        }
        EXPECT_TRUE(response->success) << response->error_text;
        auto told = notice_as<msg_sn_set_office_data>(other);
        ASSERT_TRUE(told);
        ClearBuffer told_hash;
        // The hash is calculated from the record in the notice and compared with the stored one,
        // which shows that the other user received the very record that was stored.
        told->record.calculate_hash(keys_.crypto, told_hash);
        EXPECT_EQ(told_hash, office_hash());
        EXPECT_NE(office_hash(), before);
    }
}

// The same steps as for the office data, with a set holding one group as the record. The hash sent
// must be that of the stored share groups, not of the office data.
TEST_F(OfficeOfficers, ShareGroupsComeOnlyFromAnOfficeOfficerAgainstTheStoredHash)
{
    auto olga = vc::test::make_office_user(keys_.crypto, "olga", "olga pass phrase");
    olga->set_security_officer(true);
    ASSERT_TRUE(IsOk(store_->put_user(*olga)));
    for (const OfficeRecordCase& test : kOfficeRecordCases) {
        SCOPED_TRACE(test.label);
        const std::string name = test.user;
        connection c = name == "alice" ? joined()
                       : name == "bob" ? joined("bob", kBobPassphrase)
                                       : joined("olga", "olga pass phrase");
        connection other = name == "bob" ? joined() : joined("bob", kBobPassphrase);
        vellumcrest_user& signer = name == "bob" ? *bob_ : *alice_;
        const ClearBuffer before = groups_hash();
        msg_cr_set_share_groups request;
        request.share_groups.set_valid(true);
        auto group = std::make_unique<vellumcrest_share_group>();
        // Named after the case, so the new set differs from the stored one and an accepted request
        // must change the hash.
        group->set_name(test.label);
        group->set_covered(true);
        group->get_members() = vc::test::make_share_list({{"bob", permission::kReader}});
        // The set takes over the group, so its name and members are filled in before, and the set
        // is signed only once the group is in it.
        request.share_groups.add_share_group(std::move(group));
        request.share_groups.sign(keys_.crypto, signer);
        request.share_groups_hash = test.stale_hash ? ClearBuffer(3, "old") : before;
        auto response = ask<msg_sr_set_share_groups>(c, request);
        ASSERT_TRUE(response);
        if (test.refusal != nullptr) {
            EXPECT_FALSE(response->success);
            EXPECT_NE(response->error_text.find(test.refusal), std::string::npos) << response->error_text;
            EXPECT_EQ(groups_hash(), before);
            EXPECT_EQ(notice(other), nullptr);
            continue;
        }
        EXPECT_TRUE(response->success) << response->error_text;
        EXPECT_TRUE(notice_as<msg_sn_set_share_groups>(other));
        EXPECT_NE(groups_hash(), before);
    }
}

} // namespace
