// The facade's local queries on a client logged in to the stand-in office:
// the same tables as offline, over users, activities and objects that came
// through the synchronisation. Every accessor refuses while the login chain
// still runs; once online, users carry their activities and online names,
// object ids ascend as signed values, and the permission checks read the
// share words the office's objects carry.
#include "end_to_end_support.h"

#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/client_query_tables.h"
#include "support/share_list_samples.h"

#include <limits>

namespace {

using namespace vc::test;

constexpr std::int64_t kMinimumId = std::numeric_limits<std::int64_t>::min();

std::unique_ptr<vellumcrest_user_activity> activity(const std::string& name, const std::string& status,
                                                    bool online, std::int64_t when = 0)
{
    auto a = std::make_unique<vellumcrest_user_activity>();
    a->username = name;
    a->status_text = status;
    a->online = online;
    a->last_login = when;
    a->last_activity = when + 1;
    a->last_logout = when + 2;
    return a;
}

class LocalQueriesOnline : public EndToEnd
{
protected:
    // An object bob made with the id, alice holding the word on its list.
    void put_object(std::int64_t id, std::int32_t alice_word)
    {
        front::Header header("object " + std::to_string(id));
        front::Metadata metadata("metadata");
        vellumcrest_object_unique_id no_unique_id;
        no_unique_id.reset();
        vellumcrest_object made;
        ASSERT_TRUE(IsOk(made.action_create(
            keys_.crypto, *records_.at("bob"), kOfficeKeyTimestamp, users_,
            make_share_list({{"bob", vc::share_permission::kManager}, {"alice", alice_word}}), 2, &header,
            &metadata, no_unique_id, 2, nullptr, false)));
        std::unique_ptr<vellumcrest_object> object = made.get_change(0);
        object->set_object_id(static_cast<std::uint64_t>(id));
        object->set_timestamp(kOfficeKeyTimestamp + 1);
        for (const auto& audit : object->audits())
            audit->set_time(kOfficeKeyTimestamp + 1);
        ASSERT_TRUE(IsOk(server_->store().put_object(*object)));
    }
};

TEST_F(LocalQueriesOnline, EveryAccessorRefusesWhileTheLoginChainRuns)
{
    put_object(5, vc::share_permission::kManager);
    Engine& alice = engine();
    const std::vector<Refusal> cases = accessor_refusals("alice", 5, 5);
    // Each step of the chain before the authentication, on the engine's
    // thread with its lock held: the session is not ready yet.
    std::vector<std::int32_t> steps;
    std::vector<std::string> answered;
    alice.target.immediate = [&](std::int32_t code, std::int32_t) {
        if (code != 0x04 && code != 0x06 && code != 0x08)
            return;
        steps.push_back(code);
        if (alice.client.is_session_ready())
            answered.push_back("ready at " + std::to_string(code));
        for (const Refusal& r : cases)
            if (r.call(alice.client))
                answered.push_back(r.name + (" at " + std::to_string(code)));
    };
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.target.immediate = nullptr;
    EXPECT_EQ(steps, (std::vector<std::int32_t>{0x04, 0x06, 0x08}));
    EXPECT_TRUE(answered.empty()) << answered.front();

    // Once synchronised, the same calls answer.
    std::unique_ptr<vellumcrest_user> current;
    EXPECT_TRUE(alice.client.get_current_user(current));
    bool allowed = false;
    EXPECT_TRUE(alice.client.can_delete_object(5, allowed));
    EXPECT_TRUE(allowed);
}

TEST_F(LocalQueriesOnline, UsersOnlineCarryTheirActivitiesAndOnlineNames)
{
    ASSERT_TRUE(IsOk(server_->store().put_activity(*activity("bob", "in a meeting", true, 100))));
    ASSERT_TRUE(IsOk(server_->store().put_activity(*activity("carol", "gone home", false, 200))));
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));

    std::vector<std::string> names = {"left over"};
    // alice is online too: the office noted her login before she synchronised.
    ASSERT_TRUE(alice.client.get_online_usernames(names));
    EXPECT_EQ(names, (std::vector<std::string>{"alice", "bob"}));
    std::unique_ptr<vellumcrest_user_info> users;
    ASSERT_TRUE(alice.client.get_local_users_info(users));
    ASSERT_EQ(users->get_count(), 3);
    const struct
    {
        const char* name;
        bool online;
        const char* text;
        std::int64_t last_login; // -1: the time of this login
    } expected[] = {
        {"alice", true, "", -1}, {"bob", true, "in a meeting", 100}, {"carol", false, "gone home", 200}};
    for (const auto& e : expected) {
        std::unique_ptr<vellumcrest_user> user;
        ASSERT_TRUE(alice.client.get_local_user_info(e.name, user));
        EXPECT_EQ(user->online, e.online) << e.name;
        EXPECT_EQ(user->get_activity_text(), e.text) << e.name;
        if (e.last_login < 0)
            EXPECT_GT(user->last_login, 0) << e.name;
        else
            EXPECT_EQ(user->last_login, e.last_login) << e.name;
    }

    // Activities arriving later: a first one for a user and a new text
    // report a change of status, the text already held does not.
    const struct
    {
        const char* what;
        const char* name;
        const char* status;
        bool changed;
    } steps[] = {
        {"alice's first activity", "alice", "busy", true},
        {"the same text", "alice", "busy", false},
        {"bob's text as synchronised", "bob", "in a meeting", false},
        {"bob's new text", "bob", "away", true},
    };
    for (const auto& s : steps) {
        bool changed = !s.changed;
        alice.client.apply_user_activity(*activity(s.name, s.status, true), changed);
        EXPECT_EQ(changed, s.changed) << s.what;
    }
    ASSERT_TRUE(alice.client.get_online_usernames(names));
    EXPECT_EQ(names, (std::vector<std::string>{"alice", "bob"}));
    std::unique_ptr<vellumcrest_user> bob;
    ASSERT_TRUE(alice.client.get_local_user_info("bob", bob));
    EXPECT_EQ(bob->get_activity_text(), "away");
}

TEST_F(LocalQueriesOnline, ObjectIdsAscendAsSignedValuesAndAnUnknownUniqueIdGivesZero)
{
    const std::vector<std::int64_t> ids = {kMinimumId, -3, 5, 12};
    for (const std::int64_t id : {std::int64_t{12}, std::int64_t{-3}, std::int64_t{5}, kMinimumId})
        put_object(id, vc::share_permission::kReader);
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    std::vector<std::int64_t> stored = {42};
    ASSERT_TRUE(alice.client.get_object_ids(2, stored));
    EXPECT_EQ(stored, ids);

    vellumcrest_object_unique_id nothing;
    nothing.calculate(0, keys_.crypto, {"nothing stored"});
    for (const vellumcrest_object_unique_id& id : {nothing, vellumcrest_object_unique_id()}) {
        std::int64_t found = 77;
        EXPECT_TRUE(alice.client.fetch_matching_object_unique_id(id, found));
        EXPECT_EQ(found, 0);
    }
}

// The office sends only objects its user may read: each right alone comes
// with the read right, and an object alice may not read is one not stored.
TEST_F(LocalQueriesOnline, PermissionChecksReadTheShareWordsOfSynchronisedObjects)
{
    std::map<std::int32_t, std::int64_t> object_of_word;
    std::int64_t id = 100;
    for (const std::int32_t word : permission_words()) {
        const std::int32_t readable = word | vc::share_permission::kRead;
        if (object_of_word.count(readable) == 0) {
            put_object(id, readable);
            object_of_word[readable] = id++;
        }
    }
    constexpr std::int64_t kUnreadable = 99;
    put_object(kUnreadable, vc::share_permission::kManager & ~vc::share_permission::kRead);
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    expect_permissions_follow_share_words(alice.client, object_of_word, kUnreadable);
}

} // namespace
