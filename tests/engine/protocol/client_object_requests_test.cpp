// The requests on objects against a scripted office: what each sends, how
// the answers are stamped and merged, and how refusals, malformed answers,
// duplicate unique ids and a stopping session are reported.
#include "client_login_support.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "engine/protocol/client/vellumcrest_duplicate_id_set.h"
#include "support/document_unique_ids.h"
#include "support/log_capture.h"
#include "support/log_to_stderr.h"
#include "support/office_objects.h"
#include "support/share_list_samples.h"

#include <cstdlib>
#include <functional>
#include <thread>

namespace vc::test {
namespace {

using front::Event;

// Keeps an office that the test scripts and a client past its first login, so a test can start
// with object requests straight away. The results of a request arrive as events in target_: 0x11
// when it was accepted, 0x12 when it failed, 0x13 when unique ids collide. In these events a is
// the request id, and b, unless it is -1, is what pop_request_data needs to hand out the record
// that goes with the event.
class ClientObjectRequests : public ClientOnScriptedOffice
{
protected:
    void SetUp() override
    {
        ClientOnScriptedOffice::SetUp();
        if (std::getenv("VC_DEBUG_LOG"))
            log_to_stderr();
        // The front's callbacks are kept except for unique_id, which is replaced before the login,
        // so no object reaches the client while the front's own version is still in place.
        vellumcrest_client_callbacks callbacks = front::callbacks(&target_);
        callbacks.unique_id = &unique_id_of_header;
        client_.set_callbacks(callbacks);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // an online client without checking for it again.
        ASSERT_TRUE(first_login_ready());
    }
    // Waits for the event, then uses its b to pop the record from the client. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value; after a failure the
    // pointer may be null, which is why callers test it before reading from it.
    std::unique_ptr<vellumcrest_client_request_data> request_data(std::int32_t code, std::int32_t request_id)
    {
        const Event event = wait_for_event(code, request_id);
        std::unique_ptr<vellumcrest_client_request_data> data;
        EXPECT_EQ(event.code, code);
        EXPECT_TRUE(client_.pop_request_data(event.b, data));
        return data;
    }
    // Collects argument a of the 0x30 events in the order they were posted. The values count in
    // thousandths of the request, not in objects.
    std::vector<std::int32_t> progress() const
    {
        std::vector<std::int32_t> out;
        for (const Event& e : target_.events())
            if (e.code == 0x30)
                out.push_back(e.a);
        return out;
    }

    // A creation of alice's, kept alive with its objects until the answer.
    struct creation
    {
        front::Header header;
        front::Metadata metadata{"metadata"};
        front::PrivateData private_data{"mine"};
    };
    // The result holds raw pointers into made, so made has to stay alive and must not move until
    // the request is answered. The header text has to be set before the call, because a document's
    // unique id is computed from it here.
    vellumcrest_client_create_object_parameters parameters_for(creation& made, std::uint32_t kind,
                                                               bool locked, bool with_private_data)
    {
        vellumcrest_client_create_object_parameters p;
        p.user_directory_timestamp = kOfficeKeyTimestamp;
        p.object_kind = kind;
        p.lock_after_creation = locked;
        p.header = &made.header;
        p.metadata = &made.metadata;
        // Only documents carry a unique id. As it depends on the header text alone, two documents
        // named alike collide, which is how the duplicate tests provoke a refusal.
        if (kind == kDocument)
            p.unique_id = document_id(made.header.text);
        else
            p.unique_id.reset();
        p.share_list = make_share_list({{"alice", share_permission::kManager}});
        p.first_version_value = kind;
        p.private_data = with_private_data ? &made.private_data : nullptr;
        return p;
    }

    // Creates the objects through the office; their new ids.
    std::vector<std::int64_t> create(const std::vector<std::string>& names, std::uint32_t kind = kMessage,
                                     const std::vector<bool>& locked = {})
    {
        // Sized once and not grown afterwards: the parameters point into these elements, and a
        // reallocation would leave them dangling.
        std::vector<creation> made(names.size());
        vellumcrest_client::create_parameters parameters;
        for (std::size_t i = 0; i < names.size(); ++i) {
            made[i].header.text = names[i];
            // An empty locked list means that no object stays locked. A list that is not empty
            // needs an entry for each name, since it is indexed without a check of its length.
            parameters.push_back(parameters_for(made[i], kind, !locked.empty() && locked[i], false));
        }
        std::int32_t id = -1;
        // The order matters: the request goes out, the office accepts it, and only the 0x11 event
        // shows that the client has handled the answer. Returning earlier would let a test use ids
        // that the client may not have stored yet.
        EXPECT_TRUE(client_.enqueue_create_objects(parameters, id));
        const msg_sr_create_objects accepted = accept_create(names.size());
        EXPECT_EQ(wait_for_event(0x11, id).code, 0x11);
        std::vector<std::int64_t> ids(accepted.object_ids.begin(), accepted.object_ids.end());
        return ids;
    }

    // The client hands out both timestamps in one call; the one for private data is dropped here.
    std::uint64_t last_known_object_timestamp()
    {
        std::uint64_t objects = 0;
        std::uint64_t private_data = 0;
        EXPECT_TRUE(client_.get_last_known_timestamps(objects, private_data));
        return objects;
    }
};

TEST_F(ClientObjectRequests, CreatingFourObjectsReportsProgressStampsAtOwnIndexAndStoresThem)
{
    std::vector<creation> made(4);
    vellumcrest_client::create_parameters parameters;
    for (std::size_t i = 0; i < made.size(); ++i) {
        made[i].header.text = "note " + std::to_string(i);
        // Private data on the first and the third only.
        parameters.push_back(parameters_for(made[i], kMessage, false, i == 0 || i == 2));
    }
    // Only the second entry skips the check, so a flag sent at the wrong index, or one applied to
    // the whole request, would show in the list compared below.
    parameters[1].skip_unique_id_check = true;
    std::int32_t id = -1;
    ASSERT_TRUE(client_.enqueue_create_objects(parameters, id));
    auto request = office_->receive<msg_cr_create_objects>();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->request_id, id);
    ASSERT_EQ(request->objects.size(), 4u);
    EXPECT_EQ(request->skip_unique_id_check, (std::vector<bool>{false, true, false, false}));
    // The private data list runs parallel to the objects: an object without private data has a
    // null entry rather than being left out, so index i means the same object in both lists.
    ASSERT_EQ(request->private_data.size(), 4u);
    EXPECT_TRUE(request->private_data[0] && !request->private_data[1] && request->private_data[2] &&
                !request->private_data[3]);
    // One event is posted per object, with the value i * 1000 / 4, which gives 0, 250, 500 and 750
    // for four objects. No closing 1000 has been posted by the time the office holds the request.
    EXPECT_EQ(progress(), (std::vector<std::int32_t>{0, 250, 500, 750}));

    msg_sr_create_objects accepted;
    accepted.success = true;
    accepted.request_id = id;
    accepted.object_ids = {201, 202, 203, 204};
    accepted.object_timestamps = {60, 61, 62, 63};
    // A compacted index would stamp the third record with 0 and lose it.
    accepted.private_data_timestamps = {70, 0, 72, 0};
    accepted.deleted_object_ids = {};
    accepted.last_known_object_timestamp = 63;
    accepted.audit_time.value = 5000;
    ASSERT_TRUE(office_->send(accepted));
    auto data = request_data(0x11, id);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->object_ids, (std::vector<std::int64_t>{201, 202, 203, 204}));
    EXPECT_EQ(data->last_known_object_timestamp, 63);
    // The newest of the stamps 70, 0, 72 and 0. The zeros belong to the objects without private
    // data and must not count as the latest.
    EXPECT_EQ(data->last_known_private_data_timestamp, 72);
    std::vector<std::int64_t> stored;
    ASSERT_TRUE(client_.get_object_ids(kMessage, stored));
    EXPECT_EQ(stored, (std::vector<std::int64_t>{201, 202, 203, 204}));
}

TEST_F(ClientObjectRequests, LockAndUnlockSendOneChangePerObjectAndTheAnswersMoveTheLock)
{
    const std::vector<std::int64_t> ids = create({"a", "b"});
    std::int32_t id = -1;
    ASSERT_TRUE(client_.request_lock_objects(ids, id));
    auto lock = accept_modify();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->request_id, id);
    ASSERT_EQ(lock->objects.size(), 2u);
    EXPECT_EQ(lock->objects[0]->get_object_id(), static_cast<std::uint64_t>(ids[0]));
    EXPECT_EQ(lock->objects[1]->get_object_id(), static_cast<std::uint64_t>(ids[1]));
    // A lock changes no unique id, yet the request still carries one flag per object, as it does
    // one private data entry per object, here null.
    EXPECT_EQ(lock->skip_unique_id_check, (std::vector<bool>{false, false}));
    EXPECT_TRUE(!lock->private_data[0] && !lock->private_data[1]);
    auto data = request_data(0x11, id);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->further_ids.empty());

    // Locked now: a second lock cannot be built, an unlock can.
    std::int32_t again = -1;
    // The refusal comes from the call itself, without asking the office, because the accepted
    // answer above already marked the object as locked in the client.
    EXPECT_FALSE(client_.request_lock_objects({ids[0]}, again));
    std::int32_t unlock = -1;
    ASSERT_TRUE(client_.request_unlock_objects(ids, unlock));
    // The refused lock had already taken a request id, so the unlock gets the one right after it.
    EXPECT_EQ(unlock, again + 1);
    ASSERT_NE(accept_modify(), nullptr);
    // The wait is needed before locking again: the lock is released when the answer is handled,
    // not when the unlock is sent.
    EXPECT_EQ(wait_for_event(0x11, unlock).code, 0x11);
    ASSERT_TRUE(client_.request_lock_objects({ids[1]}, again));
}

TEST_F(ClientObjectRequests, LockingThreeOfWhichTheSecondIsLockedSendsNothingAndConsumesTheId)
{
    // The locked object sits in the middle, so the request fails after one object that could have
    // been locked and before another. A client that sent the part that worked would be caught
    // here.
    const std::vector<std::int64_t> ids = create({"a", "b", "c"}, kMessage, {false, true, false});
    std::int32_t id = -1;
    EXPECT_FALSE(client_.request_lock_objects(ids, id));
    EXPECT_GT(id, 0);
    std::int32_t next = -1;
    ASSERT_TRUE(client_.request_delete_objects({ids[2]}, next));
    // A failed call leaves a gap of one in the ids. Code that pairs answers with requests must
    // therefore not expect the ids seen by the office to be consecutive.
    EXPECT_EQ(next, id + 1);
    // What the office receives next is the delete: the lock never went out.
    EXPECT_NE(office_->receive<msg_cr_delete_objects>(), nullptr);
}

TEST_F(ClientObjectRequests, DeleteCarriesTheIdsInOrderAndAnOlderTimestampLeavesTheLastKnownOne)
{
    const std::vector<std::int64_t> ids = create({"a", "b", "c"});
    const std::uint64_t before = last_known_object_timestamp();
    std::int32_t id = -1;
    // The ids are passed in reverse order of creation with the middle one left out, so a client
    // that sorted them would fail the comparison below.
    ASSERT_TRUE(client_.request_delete_objects({ids[2], ids[0]}, id));
    msg_sr_delete_objects deleted;
    deleted.success = true;
    // A stamp older than the one the client already holds. The deletion still has to be applied,
    // while the last known timestamp must not move backwards.
    deleted.deletion_timestamp = before - 10;
    auto request = office_->answer<msg_cr_delete_objects>(deleted);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->object_ids, (std::vector<std::uint64_t>{static_cast<std::uint64_t>(ids[2]),
                                                               static_cast<std::uint64_t>(ids[0])}));
    auto data = request_data(0x11, id);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->last_known_object_timestamp, static_cast<std::int64_t>(before));
    std::vector<std::int64_t> stored;
    ASSERT_TRUE(client_.get_object_ids(kMessage, stored));
    EXPECT_EQ(stored, (std::vector<std::int64_t>{ids[1]}));
}

TEST_F(ClientObjectRequests, DeletedIdsOfAModifyAnswerAreRemovedAndReturnedAsFurtherIds)
{
    const std::vector<std::int64_t> ids = create({"a", "b"});
    std::int32_t id = -1;
    ASSERT_TRUE(client_.request_lock_objects({ids[0]}, id));
    auto request = office_->receive<msg_cr_modify_objects>();
    ASSERT_NE(request, nullptr);
    msg_sr_modify_objects accepted;
    accepted.success = true;
    accepted.request_id = id;
    // One entry in each list, for the one object the request changed. The deleted id below is a
    // different object that the request did not name, and it does not count towards the length of
    // these lists.
    accepted.object_timestamps = {90};
    accepted.private_data_timestamps = {0};
    accepted.deleted_object_ids = {static_cast<std::uint64_t>(ids[1])};
    accepted.last_known_object_timestamp = 90;
    accepted.audit_time.value = 6000;
    ASSERT_TRUE(office_->send(accepted));
    auto data = request_data(0x11, id);
    ASSERT_NE(data, nullptr);
    // The caller learns about the removed object only through further_ids, so a front that ignored
    // this list would go on showing an object the client no longer has.
    EXPECT_EQ(data->further_ids, (std::vector<std::int64_t>{ids[1]}));
    std::vector<std::int64_t> stored;
    ASSERT_TRUE(client_.get_object_ids(kMessage, stored));
    EXPECT_EQ(stored, (std::vector<std::int64_t>{ids[0]}));
}

TEST_F(ClientObjectRequests, SetPrivateDataStampsEachRecordInOrder)
{
    const std::vector<std::int64_t> ids = create({"a", "b", "c"});
    // All three parameters point to this one object, so it has to outlive the enqueued request.
    // The records sent are still separate, each with its own object id.
    front::PrivateData data("flagged");
    vellumcrest_client::private_data_parameters parameters;
    for (const std::int64_t object_id : ids)
        parameters.push_back({object_id, &data});
    std::int32_t id = -1;
    ASSERT_TRUE(client_.enqueue_set_object_private_data(parameters, id));
    msg_sr_set_object_private_data accepted;
    accepted.success = true;
    accepted.private_data_timestamps = {81, 82, 83};
    auto request = office_->answer<msg_cr_set_object_private_data>(accepted);
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->private_data.size(), 3u);
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(request->private_data[i]->get_object_id(), static_cast<std::uint64_t>(ids[i]));
    auto record = request_data(0x11, id);
    ASSERT_NE(record, nullptr);
    // The three stamps belong to the records in request order, and the highest of them, 83,
    // becomes the last known one.
    EXPECT_EQ(record->last_known_private_data_timestamp, 83);
    EXPECT_TRUE(record->object_ids.empty() && record->further_ids.empty());
}

TEST_F(ClientObjectRequests, RefusalsAreLoggedAfterTheHandlersPrefixAndReported0x12)
{
    const std::vector<std::int64_t> ids = create({"a", "b"});
    // One row per response handler: send starts the request and fills in its id, refuse lets the
    // office answer it. Both are run inside the loop below, so everything the lambdas capture by
    // reference has to live until the loop is done.
    struct refusal_case
    {
        const char* prefix;
        std::function<bool(std::int32_t&)> send;
        std::function<bool()> refuse;
    };
    front::PrivateData private_data("x");
    vellumcrest_client::private_data_parameters private_parameters{{ids[0], &private_data}};
    std::vector<creation> made(1);
    made[0].header.text = "new";
    vellumcrest_client::create_parameters create_parameters{parameters_for(made[0], kMessage, false, false)};
    // The message types appear in no parameter and cannot be deduced, so callers have to name them
    // through operator()<...>. The result is false when the office did not receive the expected
    // request.
    auto refuse = [this]<class Request, class Response>() {
        Response refused;
        refused.success = false;
        refused.error_text = "not allowed";
        return office_->answer<Request>(refused) != nullptr;
    };
    const refusal_case cases[] = {
        {"vellumcrest_client::handle_set_object_private_data_response: ",
         [&](std::int32_t& id) { return client_.enqueue_set_object_private_data(private_parameters, id); },
         [&] { return refuse.operator()<msg_cr_set_object_private_data, msg_sr_set_object_private_data>(); }},
        {"vellumcrest_client::handle_create_response: ",
         [&](std::int32_t& id) { return client_.enqueue_create_objects(create_parameters, id); },
         [&] { return refuse.operator()<msg_cr_create_objects, msg_sr_create_objects>(); }},
        {"vellumcrest_client::handle_modify_response: ",
         [&](std::int32_t& id) { return client_.request_lock_objects(ids, id); },
         [&] { return refuse.operator()<msg_cr_modify_objects, msg_sr_modify_objects>(); }},
        {"vellumcrest_client::handle_delete_response: ",
         [&](std::int32_t& id) { return client_.request_delete_objects(ids, id); },
         [&] { return refuse.operator()<msg_cr_delete_objects, msg_sr_delete_objects>(); }},
    };
    // The cases share one session and the same two objects. This works only because a refusal
    // leaves everything as it was; if one were applied by mistake, later cases or the final
    // comparison would fail.
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.prefix);
        // A new capture for each case, so a line logged by an earlier handler cannot satisfy the
        // check of this one.
        LogCapture log;
        std::int32_t id = -1;
        ASSERT_TRUE(c.send(id));
        ASSERT_TRUE(c.refuse());
        // An office refusal carries -1 as b, so there is no record to pop and the reason is found
        // only in the log. A change that cannot be built also ends in 0x12, but with a record
        // holding its reason.
        EXPECT_EQ(wait_for_event(0x12, id), (Event{0x12, id, -1}));
        EXPECT_TRUE(log.contains(std::string(c.prefix) + "not allowed"));
    }
    // Nothing changed locally.
    std::vector<std::int64_t> stored;
    ASSERT_TRUE(client_.get_object_ids(kMessage, stored));
    EXPECT_EQ(stored, ids);
}

TEST_F(ClientObjectRequests, AnswerListsThatDoNotFitTheRequestEndTheSessionWithNothingMerged)
{
    struct mismatch
    {
        const char* name;
        std::vector<std::uint64_t> object_timestamps;
        std::vector<std::uint64_t> private_data_timestamps;
    };
    // Each case shortens exactly one list. The lock request names two objects, so {90} or {0} has
    // one entry where two are needed, while the other list fits.
    const mismatch cases[] = {
        {"an object timestamp missing", {90}, {0, 0}},
        {"a private-data timestamp missing", {90, 91}, {0}},
    };
    for (const mismatch& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case ends the session, so the next needs a fresh one, made by running the
        // fixture's own steps by hand. On the first pass the client is still online and this is
        // skipped.
        if (client_.get_state() != vellumcrest_client::kOnline) {
            TearDown();
            SetUp();
        }
        const std::vector<std::int64_t> ids = create({"a", "b"});
        std::int32_t id = -1;
        ASSERT_TRUE(client_.request_lock_objects(ids, id));
        msg_sr_modify_objects answer;
        answer.success = true;
        answer.object_timestamps = c.object_timestamps;
        answer.private_data_timestamps = c.private_data_timestamps;
        answer.last_known_object_timestamp = 91;
        ASSERT_NE(office_->answer<msg_cr_modify_objects>(answer), nullptr);
        ASSERT_TRUE(wait_for_end());
        EXPECT_EQ(client_.get_session_end_reason(), "invalid timestamp count");
        // A malformed answer is reported as the end of the session, not as the result of the
        // request: neither success nor failure may be posted for this id.
        for (const Event& e : target_.events())
            EXPECT_FALSE((e.code == 0x11 || e.code == 0x12) && e.a == id) << e.code;
    }
}

TEST_F(ClientObjectRequests, ACreateAnswerWithTooFewIdsEndsTheSession)
{
    std::vector<creation> made(2);
    vellumcrest_client::create_parameters parameters{parameters_for(made[0], kMessage, false, false),
                                                     parameters_for(made[1], kMessage, false, false)};
    std::int32_t id = -1;
    ASSERT_TRUE(client_.enqueue_create_objects(parameters, id));
    msg_sr_create_objects answer;
    answer.success = true;
    // One id for two objects, while both timestamp lists have the right length, so the id count
    // alone is what ends the session. The reason given is nevertheless the one used for
    // timestamps.
    answer.object_ids = {300};
    answer.object_timestamps = {60, 61};
    answer.private_data_timestamps = {0, 0};
    ASSERT_NE(office_->answer<msg_cr_create_objects>(answer), nullptr);
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(client_.get_session_end_reason(), "invalid timestamp count");
}

TEST_F(ClientObjectRequests, AMergeThatRefusesTheAnswerReports0x12AndFreesTheSlot)
{
    create({"a"}); // the last-known object timestamp is now 50
    std::vector<creation> made(1);
    vellumcrest_client::create_parameters parameters{parameters_for(made[0], kMessage, false, false)};
    std::int32_t id = -1;
    ASSERT_TRUE(client_.enqueue_create_objects(parameters, id));
    msg_sr_create_objects stale;
    stale.success = true;
    stale.object_ids = {400};
    // The list lengths all fit, so the answer passes the count check and is turned down only by
    // the merge, since 10 is below the 50 already known. Unlike a wrong count, this fails the
    // request and leaves the session running.
    stale.object_timestamps = {10}; // older than what the database knows
    stale.private_data_timestamps = {0};
    stale.last_known_object_timestamp = 10;
    stale.audit_time.value = 5000;
    LogCapture log;
    ASSERT_NE(office_->answer<msg_cr_create_objects>(stale), nullptr);
    EXPECT_EQ(wait_for_event(0x12, id), (Event{0x12, id, -1}));
    EXPECT_TRUE(log.contains_prefix("vellumcrest_client::handle_create_response: "));
    std::int32_t next = -1;
    // A new request is accepted only if the failed one no longer occupies the client, so this
    // shows that the slot was given back.
    EXPECT_TRUE(client_.request_change_user_status("free again", next));
}

TEST_F(ClientObjectRequests, UniqueIdsRepeatedOrAlreadyStoredAreRefused0x13WithNothingSent)
{
    const std::vector<std::int64_t> stored = create({"report"}, kDocument);
    struct duplicate_case
    {
        const char* name;
        std::vector<std::string> names;
        std::vector<bool> skip;
        const char* text;
        std::vector<std::int64_t> positions;
        std::vector<std::int64_t> stored_ids;
    };
    // In the first case x stands at 0 and 2, and the later place, 2, is reported; the skip flags
    // do not help, and no stored id is named because the clash lies within the request. In the
    // second, report at position 1 meets the document created above, so that object's id is
    // returned too.
    const duplicate_case cases[] = {
        {"repeated within the request, even when skipped",
         {"x", "y", "x"},
         {true, true, true},
         "duplicate ids",
         {2},
         {}},
        {"stored under another object", {"x", "report"}, {false, false}, "duplicate id", {1}, {stored[0]}},
    };
    for (const duplicate_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<creation> made(c.names.size());
        vellumcrest_client::create_parameters parameters;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            made[i].header.text = c.names[i];
            parameters.push_back(parameters_for(made[i], kDocument, false, false));
            parameters.back().skip_unique_id_check = c.skip[i];
        }
        std::int32_t id = -1;
        // Enqueuing succeeds even though the request is bound to be refused: the collision is
        // reported later through the 0x13 event, so a true result here does not mean that anything
        // was sent.
        ASSERT_TRUE(client_.enqueue_create_objects(parameters, id));
        auto data = request_data(0x13, id);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->text, c.text);
        EXPECT_EQ(data->colliding_positions, c.positions);
        EXPECT_EQ(data->colliding_ids, c.stored_ids);
    }
    // Nothing went out: the next request is the first the office sees.
    std::int32_t id = -1;
    ASSERT_TRUE(client_.request_delete_objects(stored, id));
    EXPECT_NE(office_->receive<msg_cr_delete_objects>(), nullptr);
}

TEST_F(ClientObjectRequests, AMetadataChangeKeepingItsOwnUniqueIdIsSentButAnotherObjectsIsRefused)
{
    // Both documents are created locked, because a metadata change is refused for an object this
    // client has not locked.
    const std::vector<std::int64_t> ids = create({"report", "memo"}, kDocument, {true, true});
    front::Header header("report");
    front::Metadata metadata("new metadata");
    vellumcrest_client::metadata_parameters keep(1);
    keep[0].object_id = ids[0];
    keep[0].keep_locked = true;
    keep[0].header = &header;
    keep[0].metadata = &metadata;
    // The id is already stored, but under the very object being changed, so it must not be taken
    // for a duplicate.
    keep[0].unique_id = document_id("report");
    std::int32_t id = -1;
    ASSERT_TRUE(client_.enqueue_modify_object_metadata(keep, id));
    auto request = accept_modify();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->request_id, id);
    EXPECT_EQ(wait_for_event(0x11, id).code, 0x11);

    // The copy still carries the unique id of report but is now aimed at memo. The same id that
    // was accepted a moment ago therefore collides with ids[0], at position 0 of the request.
    vellumcrest_client::metadata_parameters taken = keep;
    taken[0].object_id = ids[1];
    ASSERT_TRUE(client_.enqueue_modify_object_metadata(taken, id));
    auto data = request_data(0x13, id);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text, "duplicate id");
    EXPECT_EQ(data->colliding_positions, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(data->colliding_ids, (std::vector<std::int64_t>{ids[0]}));
}

TEST_F(ClientObjectRequests, AShareListChangeAddsTheMemberOnceAccepted)
{
    const std::vector<std::int64_t> ids = create({"shared"}, kMessage, {true});
    vellumcrest_client::share_list_parameters parameters(1);
    parameters[0].user_directory_timestamp = kOfficeKeyTimestamp;
    parameters[0].object_id = ids[0];
    parameters[0].share_list = make_share_list({{"alice", share_permission::kManager}});
    std::int32_t id = -1;
    ASSERT_TRUE(client_.enqueue_modify_object_share_lists(parameters, id));
    auto request = accept_modify();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->skip_unique_id_check, (std::vector<bool>{false}));
    // The lock is tried again only after the answer has been handled, since an object still locked
    // by this client cannot be locked a second time.
    EXPECT_EQ(wait_for_event(0x11, id).code, 0x11);
    // Not kept locked: the object can be locked again.
    ASSERT_TRUE(client_.request_lock_objects(ids, id));
}

TEST_F(ClientObjectRequests, AChangeThatCannotBeBuiltIsAnswered0x12WithItsReasonAndNothingSent)
{
    // One object is locked and one is not, so each case fails for its own reason: the share list
    // change gets past the lock and stumbles over dave, while the metadata change has valid
    // content but no lock.
    const std::vector<std::int64_t> ids = create({"shared", "not locked"}, kMessage, {true, false});
    vellumcrest_client::share_list_parameters stranger(1);
    stranger[0].user_directory_timestamp = kOfficeKeyTimestamp;
    stranger[0].object_id = ids[0];
    stranger[0].share_list =
        make_share_list({{"alice", share_permission::kManager}, {"dave", share_permission::kReader}});
    front::Header header("not locked");
    front::Metadata metadata("new metadata");
    vellumcrest_client::metadata_parameters unlocked(1);
    unlocked[0].object_id = ids[1];
    unlocked[0].header = &header;
    unlocked[0].metadata = &metadata;
    const struct
    {
        const char* name;
        std::function<bool(std::int32_t&)> enqueue;
        const char* request;
        const char* reason;
    } cases[] = {
        {"a reader who is no user of the office",
         [&](std::int32_t& id) { return client_.enqueue_modify_object_share_lists(stranger, id); },
         "vellumcrest_client::request_modify_object_share_lists",
         "vellumcrest_object::check_readers_can_receive_key: \"dave\" is not a known user of the office"},
        {"a metadata change without the lock",
         [&](std::int32_t& id) { return client_.enqueue_modify_object_metadata(unlocked, id); },
         "vellumcrest_client::request_modify_object_metadata", "the object is not locked by this client"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        std::int32_t id = -1;
        ASSERT_TRUE(c.enqueue(id));
        // Here the 0x12 event does carry a record, so the front can show the reason. The log has
        // the same text after the name of the request that failed.
        const auto data = request_data(0x12, id);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->text, c.reason);
        EXPECT_TRUE(log.contains(std::string(c.request) + ": " + c.reason));
        EXPECT_FALSE(client_.has_outstanding_request()) << "nothing was sent";
    }
}

TEST_F(ClientObjectRequests, StopOnlineDuringACreateSendsNothingAndAnswersNothing)
{
    // Forty objects, each with private data, give the client enough work that the stop below
    // arrives before all of them are built.
    std::vector<creation> made(40);
    vellumcrest_client::create_parameters parameters;
    for (std::size_t i = 0; i < made.size(); ++i) {
        made[i].header.text = "n" + std::to_string(i);
        parameters.push_back(parameters_for(made[i], kMessage, false, true));
    }
    std::int32_t id = -1;
    ASSERT_TRUE(client_.enqueue_create_objects(parameters, id));
    client_.stop_online();
    ASSERT_TRUE(wait_for_end());
    for (const Event& e : target_.events())
        EXPECT_FALSE((e.code == 0x11 || e.code == 0x12) && e.a == id) << e.code;
    // Progress is posted per object, so fewer than forty events show that the work was broken off
    // rather than finished and then discarded.
    EXPECT_LT(progress().size(), parameters.size());
}

TEST_F(ClientObjectRequests, AVersionRequestSendsOneChangeWithItsPrivateDataAndHandsOutTheVersionId)
{
    const std::vector<std::int64_t> ids = create({"versioned", "unlocked"}, kMessage, {true, false});
    front::VersionMetadata version_metadata("first draft");
    front::PrivateData private_data("read");
    std::uint32_t version = 0;
    std::int32_t id = -1;
    // The object must be locked by this client.
    EXPECT_FALSE(client_.request_create_object_version(ids[1], true, kMessage, 0, &version_metadata, nullptr,
                                                       version, id));
    ASSERT_TRUE(client_.request_create_object_version(ids[0], true, kMessage, 0, &version_metadata,
                                                      &private_data, version, id));
    // The version id is handed out when the request is made, before the office has answered, so
    // the caller holds it even if the change is refused later.
    EXPECT_NE(version, 0u);
    auto request = accept_modify();
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->objects.size(), 1u);
    EXPECT_EQ(request->objects[0]->get_object_id(), static_cast<std::uint64_t>(ids[0]));
    ASSERT_NE(request->private_data[0], nullptr);
    EXPECT_EQ(request->private_data[0]->get_object_id(), static_cast<std::uint64_t>(ids[0]));
    auto data = request_data(0x11, id);
    ASSERT_NE(data, nullptr);
    EXPECT_GT(data->last_known_private_data_timestamp, 0);

    // Without private data the entry stays empty.
    ASSERT_TRUE(client_.request_rollback_object_version(ids[0], false, version, nullptr, id));
    // Received but left unanswered, because only the content of the request matters here. The
    // private data list still has its one entry, which is null.
    request = office_->receive<msg_cr_modify_objects>();
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->private_data.size(), 1u);
    EXPECT_EQ(request->private_data[0], nullptr);
}

TEST_F(ClientObjectRequests, AnEmptyIdListIsFatal)
{
    using request = bool (vellumcrest_client::*)(const std::vector<std::int64_t>&, std::int32_t&);
    // The name serves both as the trace and as the pattern the death message has to match, so a
    // row with the wrong name fails even if the call does abort.
    const std::pair<request, const char*> cases[] = {
        {&vellumcrest_client::request_lock_objects, "vellumcrest_client::request_lock_objects"},
        {&vellumcrest_client::request_unlock_objects, "vellumcrest_client::request_unlock_objects"},
        {&vellumcrest_client::request_unshare_objects, "vellumcrest_client::request_unshare_objects"},
        {&vellumcrest_client::request_delete_objects, "vellumcrest_client::request_delete_objects"},
    };
    for (const auto& [send, name] : cases) {
        SCOPED_TRACE(name);
        // The statement runs in a child process, so the abort does not touch the client of this
        // test and the loop can go on. Logging is sent to stderr inside it because that is the
        // output the pattern is matched against.
        EXPECT_DEATH_IF_SUPPORTED(
            {
                log_to_stderr();
                std::int32_t id = -1;
                static_cast<void>((client_.*send)({}, id));
            },
            name);
    }
}

TEST(ClientObjectRequestsOffline, EveryObjectRequestIsRefusedWithoutAnOnlineSession)
{
    // A plain client without the fixture, so there is no login. The id lists hold one entry
    // because an empty one is fatal in the test above, which would hide the plain refusal wanted
    // here.
    vellumcrest_client client;
    std::int32_t id = -1;
    std::uint32_t version = 0;
    EXPECT_FALSE(client.request_lock_objects({1}, id));
    EXPECT_FALSE(client.request_unlock_objects({1}, id));
    EXPECT_FALSE(client.request_unshare_objects({1}, id));
    EXPECT_FALSE(client.request_delete_objects({1}, id));
    EXPECT_FALSE(client.request_create_object_version(1, true, 1, 0, nullptr, nullptr, version, id));
    EXPECT_FALSE(client.request_rollback_object_version(1, true, 1, nullptr, id));
    vellumcrest_client::create_parameters none;
    EXPECT_FALSE(client.enqueue_create_objects(none, id));
    EXPECT_FALSE(client.request_create_objects(none, id, -1));
    // Still the initial value: without a session no request id is taken, unlike the lock that
    // fails while online and uses one up.
    EXPECT_EQ(id, -1);
}

TEST(DuplicateIdSet, NineteenFixedBucketsHashedTimes33AndValuesReplaced)
{
    vellumcrest_duplicate_id_set set;
    EXPECT_EQ(set.bucket_count(), 19u);
    const std::uint8_t ab[] = {'a', 'b'};
    // h = 97 * 33 + 98 = 3299; 3299 % 19 = 12.
    EXPECT_EQ(set.bucket_of(ab, 2), 12u);
    // Seven bytes of 0xff check two things at once: the bytes have to be read as unsigned, and the
    // hash has to wrap at 32 bits, which it first does at the sixth byte.
    const std::uint8_t high[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    std::uint32_t h = 0;
    for (const std::uint8_t byte : high)
        h = h * 33u + byte;
    EXPECT_EQ(set.bucket_of(high, sizeof high), h % 19u);

    // Many keys share buckets; each keeps its own value.
    for (std::uint8_t i = 0; i < 60; ++i)
        set.insert(&i, 1, i);
    // A key of one byte hashes to its own value, so 60 keys over 19 buckets put four into each of
    // buckets 0 to 2 and three into each of the others; 0, 19, 38 and 57 all share bucket 0.
    EXPECT_EQ(set.size(), 60u);
    for (std::uint8_t i = 0; i < 60; ++i)
        EXPECT_EQ(set.lookup(&i, 1), std::optional<std::uint8_t>(i));
    const std::uint8_t seven = 7;
    // Inserting a key that is already present replaces its value and adds no second entry, so the
    // size stays at 60.
    set.insert(&seven, 1, 200);
    EXPECT_EQ(set.size(), 60u);
    EXPECT_EQ(set.lookup(&seven, 1), std::optional<std::uint8_t>(200));
    // This key falls into bucket 12, which already holds 12, 31 and 50. The lookup must compare
    // the whole key and not be content with a bucket that has entries.
    EXPECT_EQ(set.lookup(ab, 2), std::nullopt);
    set.clear();
    EXPECT_EQ(set.size(), 0u);
    // Clearing removes the entries but keeps the buckets, so the set can be filled again as it is.
    EXPECT_EQ(set.bucket_count(), 19u);
    EXPECT_EQ(set.lookup(&seven, 1), std::nullopt);
}

} // namespace
} // namespace vc::test
