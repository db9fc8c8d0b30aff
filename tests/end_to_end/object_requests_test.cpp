// Requests on objects between engines and the stand-in office: objects
// created with a share list reach their members at the next
// synchronisation and nobody else, locks are held against other users and
// broken only with the override permission, and of two users racing for one
// lock exactly one wins.
#include "end_to_end_support.h"

#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "support/share_list_samples.h"

#include <algorithm>
#include <thread>

namespace vc::test {
namespace {

constexpr std::uint32_t kMessage = 2;

class ObjectRequestsEndToEnd : public EndToEnd
{
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        add_user("dave");
    }

    // The answer (0x11, 0x12 or 0x13) to the request id.
    static front::Event answer_to(Engine& engine, std::int32_t request_id)
    {
        for (int i = 0; i < 400; ++i) {
            for (const front::Event& e : engine.target.events())
                if ((e.code == 0x11 || e.code == 0x12 || e.code == 0x13) && e.a == request_id)
                    return e;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return front::Event{};
    }

    Engine& logged_in(const std::string& name)
    {
        Engine& made = engine();
        EXPECT_TRUE(made.login(port(), name)) << name;
        made.client.unblock_notifications();
        return made;
    }

    // count messages made by the engine's user with the share list; their ids.
    std::vector<std::int64_t> create(Engine& creator, const share_entries& members, int count)
    {
        std::vector<front::Header> headers;
        for (int i = 0; i < count; ++i)
            headers.emplace_back("message " + std::to_string(i));
        front::Metadata metadata("metadata");
        vellumcrest_client::create_parameters parameters(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto& p = parameters[static_cast<std::size_t>(i)];
            p.user_directory_timestamp = kOfficeKeyTimestamp;
            p.object_kind = kMessage;
            p.header = &headers[static_cast<std::size_t>(i)];
            p.metadata = &metadata;
            p.unique_id.reset();
            p.share_list = make_share_list(members);
            p.first_version_value = kMessage;
        }
        std::int32_t id = -1;
        EXPECT_TRUE(creator.client.enqueue_create_objects(parameters, id));
        const front::Event answer = answer_to(creator, id);
        EXPECT_EQ(answer.code, 0x11);
        std::unique_ptr<vellumcrest_client_request_data> data;
        if (answer.code != 0x11 || !creator.client.pop_request_data(answer.b, data))
            return {};
        return data->object_ids;
    }

    static std::vector<std::int64_t> stored_messages(Engine& engine)
    {
        std::vector<std::int64_t> ids;
        EXPECT_TRUE(engine.client.get_object_ids(kMessage, ids));
        return ids;
    }

    // The user's lock state of the object as its engine now holds it: logs
    // in again so the synchronisation brings other users' changes.
    Engine& synchronised_again(Engine& engine, const std::string& name)
    {
        engine.end();
        return logged_in(name);
    }
};

TEST_F(ObjectRequestsEndToEnd, ACreatedObjectReachesItsMembersAtTheNextSynchronisationAndNobodyElse)
{
    Engine& alice = logged_in("alice");
    const std::vector<std::int64_t> created = create(alice,
                                                     {{"alice", share_permission::kManager},
                                                      {"bob", share_permission::kAuthor},
                                                      {"carol", share_permission::kReader}},
                                                     1);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(stored_messages(alice), created);
    for (const char* member : {"bob", "carol"}) {
        SCOPED_TRACE(member);
        Engine& engine = logged_in(member);
        EXPECT_EQ(stored_messages(engine), created);
    }
    Engine& dave = logged_in("dave");
    EXPECT_TRUE(stored_messages(dave).empty());
}

TEST_F(ObjectRequestsEndToEnd, ALockedObjectStopsALockOfThreeAndOnlyTheOverridePermissionBreaksIt)
{
    Engine& alice_first = logged_in("alice");
    const std::vector<std::int64_t> ids = create(alice_first,
                                                 {{"alice", share_permission::kManager},
                                                  {"bob", share_permission::kAuthor},
                                                  {"carol", share_permission::kAuthor}},
                                                 3);
    ASSERT_EQ(ids.size(), 3u);

    Engine& bob = logged_in("bob");
    std::int32_t id = -1;
    ASSERT_TRUE(bob.client.request_lock_objects({ids[1]}, id));
    ASSERT_EQ(answer_to(bob, id).code, 0x11);

    // alice learns of bob's lock at her next synchronisation; her lock of
    // all three is not built, sends nothing and consumes its id.
    Engine& alice = synchronised_again(alice_first, "alice");
    std::int32_t refused = -1;
    EXPECT_FALSE(alice.client.request_lock_objects(ids, refused));
    EXPECT_GT(refused, 0);
    bool allowed = true;

    // carol may lock but not override: the office refuses her unlock.
    Engine& carol = logged_in("carol");
    ASSERT_TRUE(carol.client.can_override_object_lock(ids[1], allowed));
    EXPECT_FALSE(allowed);
    ASSERT_TRUE(carol.client.request_unlock_objects({ids[1]}, id));
    EXPECT_EQ(answer_to(carol, id), (front::Event{0x12, id, -1}));

    // alice manages the object: her override is accepted.
    std::int32_t override_id = -1;
    ASSERT_TRUE(alice.client.request_unlock_objects({ids[1]}, override_id));
    EXPECT_EQ(override_id, refused + 1);
    const front::Event overridden = answer_to(alice, override_id);
    EXPECT_EQ(overridden.code, 0x11);
    // Unlocked now: alice may take the lock herself.
    ASSERT_TRUE(alice.client.request_lock_objects({ids[1]}, id));
    EXPECT_EQ(answer_to(alice, id).code, 0x11);
}

TEST_F(ObjectRequestsEndToEnd, OfTwoUsersRacingToLockOneObjectExactlyOneWins)
{
    Engine& alice = logged_in("alice");
    const std::vector<std::int64_t> ids = create(alice,
                                                 {{"alice", share_permission::kManager},
                                                  {"bob", share_permission::kAuthor},
                                                  {"carol", share_permission::kAuthor}},
                                                 1);
    ASSERT_EQ(ids.size(), 1u);
    Engine& bob = logged_in("bob");
    Engine& carol = logged_in("carol");
    std::int32_t bob_id = -1;
    std::int32_t carol_id = -1;
    bool bob_sent = false;
    bool carol_sent = false;
    std::thread racer([&] { bob_sent = bob.client.request_lock_objects(ids, bob_id); });
    carol_sent = carol.client.request_lock_objects(ids, carol_id);
    racer.join();
    ASSERT_TRUE(bob_sent && carol_sent);
    const front::Event bob_answer = answer_to(bob, bob_id);
    const front::Event carol_answer = answer_to(carol, carol_id);
    std::vector<std::int32_t> codes{bob_answer.code, carol_answer.code};
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::int32_t>{0x11, 0x12}));
}

} // namespace
} // namespace vc::test
