// Synchronisation after login on one socket-free session: users with office
// data, share groups and activities; changed objects by position; private
// data; batches cut under the limits; out of step.
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/stored/vellumcrest_deleted_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "office_session_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using vc::test::IsOk;
namespace permission = vc::share_permission;

// Adds the client side of synchronisation to the session fixture. The tests put records straight
// into store_, log a client in, and then use `ask` or the helpers built on it to run one request
// and one reply at a time. Limits are set through settings_ before the login.
class OfficeSync : public vc::test::OfficeSessionTest
{
protected:
    // Returns the id so that a test can compare it with what a client receives. Objects put in one
    // after the other get rising timestamps, which the order checks below depend on.
    std::uint64_t put_object(const vc::test::share_entries& entries)
    {
        auto object = vc::test::make_office_object(entries);
        EXPECT_TRUE(IsOk(store_->put_object(*object)));
        return object->get_object_id();
    }

    // Sends one request and waits for its reply, and checks that the reply carries the same id.
    // The id is written into the caller's request. Null comes back when no reply of the wanted
    // type arrives, so callers must test the pointer before they use it.
    template <class Response> std::unique_ptr<Response> ask(connection& c, msg& request)
    {
        request.request_id = c.client->next_request_id();
        EXPECT_TRUE(c.client->send(request));
        std::unique_ptr<Response> response = c.client->receive_as<Response>();
        EXPECT_TRUE(response != nullptr);
        if (response != nullptr) {
            EXPECT_EQ(response->request_id, request.request_id);
        }
        return response;
    }

    // The hashes default to empty, which no record of the office matches, so a plain call also
    // brings the office data and share groups. Pass the stored hashes to leave them out.
    std::unique_ptr<msg_sr_sync_users> sync_users(connection& c, std::uint64_t after,
                                                  const ClearBuffer& office_hash = {},
                                                  const ClearBuffer& groups_hash = {})
    {
        msg_cr_sync_users request;
        request.last_known_user_timestamp = after;
        request.office_data_hash = office_hash;
        request.share_groups_hash = groups_hash;
        return ask<msg_sr_sync_users>(c, request);
    }

    // The whole object step as a client runs it: rounds of 49 and 51 until a
    // batch or a listing says complete. Every object and deleted id seen, and
    // the batch timestamps in order.
    struct object_rounds
    {
        std::vector<std::uint64_t> objects;
        std::vector<std::uint64_t> deleted;
        std::vector<std::uint64_t> batch_timestamps;
        int rounds = 0;
    };
    object_rounds sync_objects(connection& c, std::uint64_t after = 0)
    {
        object_rounds seen;
        // The bound keeps a session that never says complete from hanging the test; it then fails
        // on the number of rounds or objects.
        for (int guard = 0; guard < 100; ++guard) {
            msg_cr_sync_objects list;
            list.last_known_timestamp = after;
            auto listed = ask<msg_sr_sync_objects>(c, list);
            // A listing that is already complete ends the loop before the count goes up, so a
            // client with nothing to fetch has zero rounds.
            if (listed == nullptr || listed->complete)
                break;
            ++seen.rounds;
            msg_cr_get_changed_objects get;
            // One entry for each listed id, as the fetch answers by position. Zeros are enough
            // here, since these tests hold no earlier state of the objects.
            get.audit_timestamps.assign(listed->changed_object_ids.size(), 0);
            auto batch = ask<msg_sr_get_changed_objects>(c, get);
            if (batch == nullptr)
                break;
            EXPECT_TRUE(batch->success) << batch->error_text;
            for (const auto& object : batch->objects)
                seen.objects.push_back(object->get_object_id());
            seen.deleted.insert(seen.deleted.end(), batch->deleted_object_ids.begin(),
                                batch->deleted_object_ids.end());
            seen.batch_timestamps.push_back(batch->last_known_object_timestamp);
            // The next listing starts where this batch ended. If the timestamp didn't rise, the
            // same objects would be listed again until the guard stops the loop.
            after = batch->last_known_object_timestamp;
            if (batch->complete)
                break;
        }
        return seen;
    }
};

TEST_F(OfficeSync, UsersComeWithTheOwnRecordWholeAndOthersPublicActivitiesAndTheOfficeRecords)
{
    vellumcrest_user_activity activity;
    activity.username = "bob";
    ASSERT_TRUE(IsOk(store_->put_activity(activity)));
    connection c = logged_in();

    auto response = sync_users(c, 0);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->success);
    EXPECT_TRUE(response->complete);
    EXPECT_FALSE(response->database_out_of_step);
    ASSERT_EQ(response->users.size(), 3u);
    for (const auto& user : response->users) {
        SCOPED_TRACE(user->get_username());
        const bool own = user->get_username() == "alice";
        // Comparing with `own` checks both directions at once: alice's record must have the
        // pass-phrase fields, and bob's and carol's must not.
        EXPECT_EQ(user->hashed_passphrase().is_set(), own);
        EXPECT_EQ(user->passphrase_key().is_valid(), own);
        EXPECT_EQ(user->passphrase_history().GetSize() != 0, own);
    }
    // bob's as stored, and alice's own: online since this login.
    ASSERT_EQ(response->user_activities.size(), 2u);
    EXPECT_EQ(response->user_activities[0]->username, "alice");
    EXPECT_TRUE(response->user_activities[0]->online);
    EXPECT_EQ(response->user_activities[1]->username, "bob");
    EXPECT_FALSE(response->user_activities[1]->online);

    // Empty hashes differ from the office's: both records come; with the
    // office's hashes neither does.
    EXPECT_TRUE(response->office_data_included);
    EXPECT_TRUE(response->share_groups_included);
    vellumcrest_office_data office_data;
    std::unique_ptr<vellumcrest_share_groups> groups;
    ClearBuffer office_hash, groups_hash;
    ASSERT_TRUE(IsOk(store_->get_office_data(office_data, office_hash)));
    ASSERT_TRUE(IsOk(store_->get_share_groups(groups, groups_hash)));
    // Asks on the same connection with the newest timestamp and the office's own hashes, so
    // nothing is left to send, not even the own record that the first batch had.
    auto again = sync_users(c, store_->newest_timestamp(), office_hash, groups_hash);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->complete);
    EXPECT_FALSE(again->office_data_included);
    EXPECT_FALSE(again->share_groups_included);
    EXPECT_TRUE(again->users.empty()) << "the own record goes whole only with the first batch";

    // A client that holds every change still gets its own record first.
    connection up_to_date = logged_in();
    auto first = sync_users(up_to_date, store_->newest_timestamp(), office_hash, groups_hash);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->users.size(), 1u);
    EXPECT_EQ(first->users[0]->get_username(), "alice");
    EXPECT_TRUE(first->users[0]->hashed_passphrase().is_set());
}

TEST_F(OfficeSync, UserBatchesAreCutUnderTheRecordLimitAndEachUserComesOnce)
{
    for (const char* name : {"dave", "erin", "frank", "grace"})
        add_user(name, "pass phrase");
    // With the three users of the fixture there are seven, so batches of two must come as 2, 2, 2
    // and 1.
    settings_.batch_record_limit = 2;
    connection c = logged_in();
    // A multiset, so that a user sent twice shows as a second entry; a plain set would hide it.
    std::multiset<std::string> seen;
    std::uint64_t after = 0;
    int rounds = 0;
    for (bool complete = false; !complete && rounds < 20; ++rounds) {
        auto response = sync_users(c, after);
        ASSERT_TRUE(response);
        EXPECT_LE(response->users.size(), 2u);
        for (const auto& user : response->users) {
            seen.insert(user->get_username());
            // Takes the highest timestamp seen and doesn't rely on the order within a batch,
            // because the own record comes first whatever its timestamp is.
            after = std::max<std::uint64_t>(after, static_cast<std::uint64_t>(user->get_timestamp()));
        }
        complete = response->complete;
    }
    EXPECT_EQ(rounds, 4) << "7 users, 2 per batch";
    EXPECT_EQ(seen, (std::multiset<std::string>{"alice", "bob", "carol", "dave", "erin", "frank", "grace"}));
}

TEST_F(OfficeSync, RequestsWaitWhileTheOutputIsOverItsLimit)
{
    // Any reply is longer than one byte, so the first one alone puts the output over its limit. It
    // still goes out, because the output is empty when it is made.
    settings_.output_limit = 1;
    connection c = logged_in();
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 3; ++i) {
        msg_cr_sync_users request;
        request.request_id = c.client->next_request_id();
        ids.push_back(request.request_id);
        // All three are sent before any reply is read. Using `ask` here would empty the output
        // after each request, and nothing would ever wait.
        ASSERT_TRUE(c.client->send(request));
    }
    EXPECT_TRUE(c.session->has_waiting_input()) << "one answer is out; two requests wait";
    for (std::int32_t id : ids) {
        // Reading a reply makes room for the next request, so the waiting ones are answered one by
        // one and in the order they were sent.
        auto response = c.client->receive_as<msg_sr_sync_users>();
        ASSERT_TRUE(response);
        EXPECT_EQ(response->request_id, id);
    }
    EXPECT_FALSE(c.session->has_waiting_input());
    EXPECT_FALSE(c.session->closing());
}

TEST_F(OfficeSync, ATimestampAheadOfTheOfficeIsOutOfStep)
{
    connection c = logged_in();
    // Read after the login, so that nothing the login itself stores can catch up with it. One
    // above the newest is the smallest value that counts as ahead.
    const std::uint64_t ahead = store_->newest_timestamp() + 1;
    auto users = sync_users(c, ahead);
    ASSERT_TRUE(users);
    EXPECT_TRUE(users->database_out_of_step);
    EXPECT_TRUE(users->users.empty());

    msg_cr_sync_objects objects;
    objects.last_known_timestamp = ahead;
    auto listed = ask<msg_sr_sync_objects>(c, objects);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->database_out_of_step);

    msg_cr_sync_object_private_data data;
    data.last_known_timestamp = ahead;
    auto private_data = ask<msg_sr_sync_object_private_data>(c, data);
    ASSERT_TRUE(private_data);
    EXPECT_TRUE(private_data->database_out_of_step);

    // The office's own newest is not ahead.
    auto level = sync_users(c, ahead - 1);
    ASSERT_TRUE(level);
    EXPECT_FALSE(level->database_out_of_step);
}

TEST_F(OfficeSync, ObjectsAreThoseTheUserMayReadAndThoseTakenAwayOrDeletedComeAsDeletedIds)
{
    // One object for each case. The two in the middle must show up neither as objects nor as
    // deleted ids, because alice never could read them; just those she once could read are
    // reported as gone.
    const std::uint64_t readable =
        put_object({{"alice", permission::kReader}, {"bob", permission::kManager}});
    put_object({{"alice", permission::kLock}, {"bob", permission::kManager}}); // no read bit
    put_object({{"bob", permission::kManager}});                               // not shared
    const std::uint64_t taken_away =
        put_object({{"alice", permission::kReader | permission::kRemoved}, {"bob", permission::kManager}});
    const std::uint64_t deleted = put_object({{"alice", permission::kReader}});
    bool found = false;
    ASSERT_TRUE(IsOk(store_->delete_object(deleted, "alice", 0, found)));

    connection c = logged_in();
    const object_rounds seen = sync_objects(c);
    EXPECT_EQ(seen.objects, std::vector<std::uint64_t>{readable});
    // The ids come in the order of their changes. The deletion was stored last, so it follows the
    // object that was taken away.
    EXPECT_EQ(seen.deleted, (std::vector<std::uint64_t>{taken_away, deleted}));
    EXPECT_EQ(seen.rounds, 1);

    connection b = logged_in("bob", vc::test::kBobPassphrase);
    const object_rounds bob = sync_objects(b);
    // Bob is on the first four share lists as manager, also where alice has no access. The fifth
    // was shared with alice alone, so he is told nothing of its deletion.
    EXPECT_EQ(bob.objects.size(), 4u);
    EXPECT_TRUE(bob.deleted.empty()) << "bob could never read the deleted object";
}

TEST_F(OfficeSync, ObjectBatchesAreCutWithStrictlyRisingTimestampsAndNothingIsLost)
{
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 7; ++i)
        ids.push_back(put_object({{"alice", permission::kReader}}));
    bool found = false;
    // The deletion gets a newer timestamp than all seven puts. The tombstone therefore comes in
    // the last batch and not at the third place, where the object was.
    ASSERT_TRUE(IsOk(store_->delete_object(ids[2], "bob", 0, found)));
    settings_.batch_record_limit = 2;
    connection c = logged_in();
    const object_rounds seen = sync_objects(c);
    // Seven entries in batches of two make 2, 2, 2 and 1: the tombstone counts against the limit
    // like an object.
    EXPECT_EQ(seen.rounds, 4) << "6 objects and a tombstone, 2 per round";
    std::vector<std::uint64_t> expected = ids;
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(seen.objects, expected);
    EXPECT_EQ(seen.deleted, std::vector<std::uint64_t>{ids[2]});
    // Equal timestamps would fail too. The client resumes from this value, so a batch that repeats
    // it would bring no progress.
    for (std::size_t i = 1; i < seen.batch_timestamps.size(); ++i)
        EXPECT_GT(seen.batch_timestamps[i], seen.batch_timestamps[i - 1]);
    // The last batch has to reach the newest timestamp, or the next synchronisation would list
    // something again.
    EXPECT_EQ(seen.batch_timestamps.back(), store_->newest_timestamp());

    // Nothing new: one listing that says complete.
    const object_rounds again = sync_objects(c, seen.batch_timestamps.back());
    EXPECT_EQ(again.rounds, 0);
}

TEST_F(OfficeSync, ObjectBatchesAreCutUnderTheByteLimit)
{
    for (int i = 0; i < 5; ++i)
        put_object({{"alice", permission::kReader}});
    // Every object is larger than one byte, so the limit is passed at once. An empty batch would
    // leave the client at the same timestamp for ever, so five objects must take five rounds.
    settings_.batch_byte_limit = 1; // one object per batch, never none
    connection c = logged_in();
    const object_rounds seen = sync_objects(c);
    EXPECT_EQ(seen.objects.size(), 5u);
    EXPECT_EQ(seen.rounds, 5);
}

TEST_F(OfficeSync, ChangedObjectsAnswerByPositionAndRefuseACountMismatch)
{
    put_object({{"alice", permission::kReader}});
    put_object({{"alice", permission::kReader}});
    connection c = logged_in();

    // No listing came before this fetch on the session, so there are no positions to answer for.
    // The refusal is an ordinary reply with an error text.
    msg_cr_get_changed_objects unlisted;
    auto refused = ask<msg_sr_get_changed_objects>(c, unlisted);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->success);
    EXPECT_EQ(refused->error_text, "no changed objects listed");

    msg_cr_sync_objects list;
    auto listed = ask<msg_sr_sync_objects>(c, list);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->changed_object_ids.size(), 2u);
    msg_cr_get_changed_objects short_list;
    // One timestamp for two listed objects. By position the second would have no entry, so the
    // whole request is refused and no partial batch is sent.
    short_list.audit_timestamps = {0};
    auto mismatch = ask<msg_sr_get_changed_objects>(c, short_list);
    ASSERT_TRUE(mismatch);
    EXPECT_FALSE(mismatch->success);
    EXPECT_EQ(mismatch->error_text, "count mismatch: 1 for 2 objects");
    // Both refusals leave the session open, so a client can list again and go on.
    EXPECT_FALSE(c.session->closing());
}

TEST_F(OfficeSync, PrivateDataIsTheUsersOwnInBatches)
{
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(put_object({{"alice", permission::kReader}, {"bob", permission::kReader}}));
    // Alice's and bob's records are stored in turn, so bob's lie between alice's in timestamp
    // order. A batch has to pass over them and not just stop at the limit.
    for (std::uint64_t id : ids)
        for (const char* owner : {"alice", "bob"}) {
            vellumcrest_object_private_data data;
            data.set_object_id(id);
            data.set_username(owner);
            ASSERT_TRUE(IsOk(store_->put_private_data(data)));
        }
    // Alice's three records come as 2 and 1, which makes two rounds. If bob's three counted
    // against the limit as well, six records would need three.
    settings_.batch_record_limit = 2;
    connection c = logged_in();
    std::vector<std::uint64_t> seen;
    std::uint64_t after = 0;
    int rounds = 0;
    for (bool complete = false; !complete && rounds < 10; ++rounds) {
        msg_cr_sync_object_private_data request;
        request.last_known_timestamp = after;
        auto response = ask<msg_sr_sync_object_private_data>(c, request);
        ASSERT_TRUE(response);
        for (const auto& data : response->private_data) {
            EXPECT_EQ(data->get_username(), "alice");
            seen.push_back(data->get_object_id());
            after = std::max(after, data->get_timestamp());
        }
        complete = response->complete;
    }
    EXPECT_EQ(rounds, 2);
    // Equality with `ids` shows that no record is lost or repeated at the cut, and that they come
    // in the order they were stored.
    EXPECT_EQ(seen, ids);
}

} // namespace
