// The server's notices of what other users did, on alice's client against a
// scripted office: presence, users, office data, share groups, created,
// changed and deleted objects; content that fails its checks refused item by
// item while the session goes on.
#include "client_office_members_support.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "support/log_capture.h"

namespace vc::test {
namespace {

using front::Event;

// SetUp logs alice in before the test body runs, so a test can deliver notices at once. A login
// that fails is a fatal assertion inside SetUp, and the body is then skipped. Tests that must hold
// back the notices or stop halfway through the login use ClientHeldNotifications below.
class ClientServerNotifications : public ClientWithOfficeMembers
{
protected:
    void SetUp() override
    {
        ClientWithOfficeMembers::SetUp();
        ASSERT_TRUE(log_in());
    }

    std::vector<std::int64_t> stored_messages()
    {
        std::vector<std::int64_t> ids;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        // The ids come back as the client lists them, unsorted here, so callers also check the
        // order.
        EXPECT_TRUE(client_.get_object_ids(2, ids));
        return ids;
    }
};

TEST_F(ClientServerNotifications, ActivityTellsAStatusChangeFromAConnectionOrDisconnection)
{
    struct Case
    {
        const char* what;
        bool online;
        std::int64_t login;
        std::int64_t activity;
        const char* status;
        bool already_online;
        bool status_changed;
    };
    // The rows share one client and build on each other, so their order matters. Row two changes
    // "here" to "busy" while bob is connected, which sets both flags; row three repeats "busy", so
    // status_changed falls back to false; row four disconnects him and clears both. The first row
    // counts as a status change although bob was not online before.
    const Case cases[] = {
        {"fresh connection", true, 100, 100, "here", false, true},
        {"status change while connected", true, 100, 160, "busy", true, true},
        {"same status again", true, 100, 170, "busy", true, false},
        {"disconnection", false, 100, 180, "busy", false, false},
    };
    std::int32_t id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        msg_sn_user_activity notice;
        notice.activity = std::make_unique<vellumcrest_user_activity>();
        notice.activity->username = "bob";
        notice.activity->online = c.online;
        notice.activity->last_login = c.login;
        notice.activity->last_activity = c.activity;
        notice.activity->last_logout = c.online ? 0 : 190;
        notice.activity->status_text = c.status;
        // The id is raised before use, so the rows get 41 to 44. Distinct ids let wait_for_event
        // pick this row's 0x22 and not one left by an earlier row.
        deliver(notice, ++id);
        const Event event = wait_for_event(0x22, id);
        ASSERT_EQ(event.code, 0x22);
        auto data = notification_data(event);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->user_name, "bob");
        EXPECT_EQ(data->online, c.online);
        EXPECT_EQ(data->already_online, c.already_online);
        EXPECT_EQ(data->status_changed, c.status_changed);
        EXPECT_EQ(data->status_text, c.status);
        EXPECT_EQ(data->login_time, c.login);
        EXPECT_EQ(data->activity_time, c.activity);
        EXPECT_EQ(data->logout_time, c.online ? 0 : 190);
    }
    // The last row disconnected bob, so he must be gone from the list; the result depends on that
    // row staying last.
    std::vector<std::string> online;
    ASSERT_TRUE(client_.get_online_usernames(online));
    EXPECT_EQ(std::count(online.begin(), online.end(), "bob"), 0);
}

TEST_F(ClientServerNotifications, ModifyUserReportsTheOwnRecordFirstAndSkipsStaleRecords)
{
    struct Case
    {
        const char* what;
        std::string name;
        std::int64_t timestamp;
        std::vector<std::int32_t> codes;
        bool stored;
    };
    // Timestamps 20 and 21 are taken, while 5 is older than the record the client holds for carol.
    // The stale record still posts 0x23 but must leave her stored name alone. For alice, 0x31 has
    // to come before 0x23.
    const Case cases[] = {
        {"own record", "alice", 20, {0x31, 0x23}, true},
        {"another user", "bob", 21, {0x23}, true},
        {"stale record", "carol", 5, {0x23}, false},
    };
    std::int32_t id = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The codes are compared as a whole list, so the events of the row before must be dropped
        // first.
        target_.clear();
        msg_sn_modify_user notice;
        // The signed-in user's record is a full clone and the others are public clones. The
        // request after the loop needs alice's replaced record to open, which a public clone would
        // not show.
        notice.user = c.name == "alice" ? alice_->clone() : member(c.name).clone_public();
        notice.user->set_timestamp(c.timestamp);
        notice.user->set_full_name("changed " + c.name);
        deliver(notice, ++id);
        std::vector<std::int32_t> codes;
        for (const Event& e : notices()) {
            codes.push_back(e.code);
            if (e.code == 0x23) {
                EXPECT_EQ(e.a, id);
                EXPECT_EQ(e.b, -1);
            }
        }
        EXPECT_EQ(codes, c.codes);
        std::string full_name;
        ASSERT_TRUE(client_.lookup_username(c.name, full_name));
        // Compares two truth values: the changed name must be found exactly when the row expects
        // it stored. For carol this asserts that the name did not become "changed carol".
        EXPECT_EQ(full_name == "changed " + c.name, c.stored);
    }
    // The session's own user still opens: a request on it goes out.
    std::int32_t request = -1;
    EXPECT_TRUE(client_.request_change_user_status("back", request));
    EXPECT_NE(office_->receive<msg_cr_change_user_status>(), nullptr);
}

TEST_F(ClientServerNotifications, ManagedUsersAreMergedAndReported)
{
    msg_sn_manage_users notice;
    notice.users.push_back(bob_->clone_public());
    notice.users.back()->set_full_name("Bob Managed");
    // The stamp has to be newer than the stored one. An older record would still post 0x23 without
    // being stored, which is why the test looks up the name as well as the event.
    notice.users.back()->set_timestamp(30);
    deliver(notice, 61);
    EXPECT_EQ(notices(), (std::vector<Event>{{0x23, 61, -1}}));
    std::string full_name;
    ASSERT_TRUE(client_.lookup_username("bob", full_name));
    EXPECT_EQ(full_name, "Bob Managed");
}

TEST_F(ClientServerNotifications, UnsignedOfficeDataAndShareGroupsAreRefusedAndTheSessionGoesOn)
{
    LogCapture log;
    msg_sn_set_office_data office;
    const std::uint8_t policy[] = {1, 2, 3, 4};
    // The record gets a policy but is not signed, so the handler has something to refuse.
    office.record.set_policy(1, ClearBuffer(sizeof policy, policy));
    deliver(office, 71);
    msg_sn_set_share_groups groups;
    // Marked valid but without a signature: the flag alone must not get the groups accepted.
    groups.record.set_valid(true);
    deliver(groups, 72);
    EXPECT_TRUE(notices().empty());
    // The absence of events would also fit a notice that was not handled at all. A log line with
    // each handler's prefix shows that both ran and refused their record.
    EXPECT_TRUE(log.contains_prefix("vellumcrest_client::handle_set_office_data_notification: "));
    EXPECT_TRUE(log.contains_prefix("vellumcrest_client::handle_set_share_groups_notification: "));
    EXPECT_EQ(client_.get_state(), vellumcrest_client::kOnline);
    EXPECT_EQ(client_.get_session_end_reason(), "");
}

TEST_F(ClientServerNotifications, CreatedObjectsAreListedInMessageOrderWithoutTheRefusedOnes)
{
    LogCapture log;
    msg_sn_create_objects created;
    created.user_name = "bob";
    // 7 goes in before 5 so that two orders can be told apart: the event lists {7, 5} as sent,
    // while the client's own listing gives {5, 7}.
    created.objects.push_back(object_of("bob", 7, 3001));
    created.objects.push_back(object_of("bob", 5, 3002));
    // Its share list changed after bob signed it.
    auto forged = object_of("bob", 6, 3003);
    forged->share_list().set_full_share("carol");
    created.objects.push_back(std::move(forged));
    // Sent again below: the very objects, stamped later.
    auto seven = created.objects[0]->clone();
    auto five = created.objects[1]->clone();
    deliver(created, 81);

    Event event = wait_for_event(0x26, 81);
    ASSERT_EQ(event.code, 0x26);
    auto data = notification_data(event);
    EXPECT_EQ(data->user_name, "bob");
    EXPECT_EQ(data->object_ids, (std::vector<std::int64_t>{7, 5}));
    // The refused object does not raise the last-known timestamp.
    EXPECT_EQ(data->last_known_object_timestamp, 3002);
    EXPECT_EQ(stored_messages(), (std::vector<std::int64_t>{5, 7}));

    // The same objects again change nothing and are still listed, in order.
    msg_sn_create_objects again;
    again.user_name = "bob";
    // The list holds pointers because elements of an initializer list are const and a unique_ptr
    // could not be moved out of it. Taking five first reverses the order of the first message, so
    // the second event must read {5, 7}.
    for (auto* object : {&five, &seven}) {
        (*object)->set_timestamp(3004);
        again.objects.push_back(std::move(*object));
    }
    deliver(again, 82);
    event = wait_for_event(0x26, 82);
    ASSERT_EQ(event.code, 0x26);
    EXPECT_EQ(notification_data(event)->object_ids, (std::vector<std::int64_t>{5, 7}));
}

TEST_F(ClientServerNotifications, NothingMergedSendsNoCode)
{
    LogCapture log;
    msg_sn_create_objects created;
    created.user_name = "bob";
    auto forged = object_of("bob", 6, 3003);
    forged->share_list().set_full_share("carol");
    created.objects.push_back(std::move(forged));
    // The one object in the batch is refused, so nothing is merged and no 0x26 may follow. With at
    // least one accepted object, as in the test above, the event is posted and leaves out the
    // refused ones.
    deliver(created, 83);
    EXPECT_TRUE(notices().empty());
    // With no event to wait for, this line is the evidence that the handler ran to its end.
    EXPECT_TRUE(log.contains("vellumcrest_client::handle_create_objects_notification: no object merged"));
    EXPECT_TRUE(stored_messages().empty());
}

TEST_F(ClientServerNotifications, ModifiedObjectsCarryOneModifyFlagWordEach)
{
    auto first = object_of("bob", 7, 3001);
    auto second = object_of("bob", 8, 3002);
    msg_sn_create_objects created;
    created.user_name = "bob";
    // The message gets clones, because the originals are needed below as the base on which the
    // changes are built.
    created.objects.push_back(first->clone());
    created.objects.push_back(second->clone());
    deliver(created, 91);

    msg_sn_modify_objects modified;
    modified.user_name = "bob";
    modified.objects.push_back(
        change_of(*second, 3010, [&](vellumcrest_object& o) { o.action_lock(keys_.crypto, *bob_); }));
    // Two actions on one object must end up in a single flag word, joined by a bitwise or, and not
    // in two entries.
    modified.objects.push_back(change_of(*first, 3011, [&](vellumcrest_object& o) {
        o.action_lock(keys_.crypto, *bob_);
        o.action_override_lock(keys_.crypto, *bob_);
    }));
    deliver(modified, 92);
    const Event event = wait_for_event(0x29, 92);
    ASSERT_EQ(event.code, 0x29);
    auto data = notification_data(event);
    EXPECT_EQ(data->user_name, "bob");
    EXPECT_EQ(data->object_ids, (std::vector<std::int64_t>{8, 7}));
    // The flags run parallel to object_ids: index 0 belongs to object 8 with the lock alone, index
    // 1 to object 7 with lock and override. A reader of the record must pair them by position.
    EXPECT_EQ(data->modify_flags, (std::vector<std::uint32_t>{vellumcrest_object::kModifyLock,
                                                              vellumcrest_object::kModifyLock |
                                                                  vellumcrest_object::kModifyOverrideLock}));
    EXPECT_EQ(data->last_known_object_timestamp, 3011);
}

TEST_F(ClientServerNotifications, AChangeHoldingACreateIsRefusedAloneInsteadOfEndingTheProcess)
{
    LogCapture log;
    auto object = object_of("bob", 7, 3001);
    msg_sn_create_objects created;
    created.user_name = "bob";
    created.objects.push_back(object->clone());
    deliver(created, 93);

    msg_sn_modify_objects modified;
    modified.user_name = "bob";
    modified.objects.push_back(object->clone()); // a Create in a change
    modified.objects.push_back(
        change_of(*object, 3010, [&](vellumcrest_object& o) { o.action_lock(keys_.crypto, *bob_); }));
    deliver(modified, 94);
    const Event event = wait_for_event(0x29, 94);
    ASSERT_EQ(event.code, 0x29);
    // Both entries of the message concern object 7. A single 7 here means that the first was
    // refused on its own and the second, the lock, was still merged.
    EXPECT_EQ(notification_data(event)->object_ids, (std::vector<std::int64_t>{7}));
    EXPECT_TRUE(
        log.contains("vellumcrest_client::handle_modify_objects_notification: object 7 refused: an audit "
                     "no change may hold"));
}

TEST_F(ClientServerNotifications, DeletedObjectsAreRemovedAndListedInMessageOrder)
{
    msg_sn_create_objects created;
    created.user_name = "bob";
    for (std::uint64_t id : {4u, 5u, 6u})
        created.objects.push_back(object_of("bob", id, 3000 + id));
    deliver(created, 101);

    msg_sn_delete_objects deleted;
    deleted.user_name = "carol";
    // 99 was not among the created objects, yet it is listed in the event with the others. The
    // name reported is carol's, who deleted the objects, and not that of bob, who created them.
    deleted.object_ids = {6, 4, 99};
    deleted.deletion_timestamp = 3100;
    deliver(deleted, 102);
    const Event event = wait_for_event(0x2a, 102);
    ASSERT_EQ(event.code, 0x2a);
    auto data = notification_data(event);
    EXPECT_EQ(data->user_name, "carol");
    EXPECT_EQ(data->object_ids, (std::vector<std::int64_t>{6, 4, 99}));
    // The deletion's own time becomes the last-known timestamp; the created objects reached no
    // further than 3006.
    EXPECT_EQ(data->last_known_object_timestamp, 3100);
    EXPECT_EQ(stored_messages(), (std::vector<std::int64_t>{5}));
}

TEST_F(ClientServerNotifications, EveryServerNotificationHasItsHandler)
{
    LogCapture log;
    // Empty messages are enough, since the point is that a handler is reached. Both post their
    // code with nothing to list, unlike a created-objects notice from which nothing was merged.
    msg_sn_manage_users users;
    deliver(users, 111);
    msg_sn_delete_objects deleted;
    deliver(deleted, 112);
    for (const std::string& line : log.messages())
        EXPECT_EQ(line.find("not handled yet"), std::string::npos) << line;
    EXPECT_TRUE(posted(0x23, 111));
    EXPECT_TRUE(posted(0x2a, 112));
}

// No login in SetUp: one test logs in with the notices still held, the other stops before the
// authentication is answered.
class ClientHeldNotifications : public ClientWithOfficeMembers
{
};

TEST_F(ClientHeldNotifications, AnActivityAfterLoginReachesTheUserInterfaceOnlyAfterUnblocking)
{
    ASSERT_TRUE(log_in(false));
    msg_sn_user_activity notice;
    // The notice goes out through send() instead of deliver(), so the id is set by hand. It comes
    // back as the first value of the event.
    notice.request_id = 7;
    notice.activity = std::make_unique<vellumcrest_user_activity>();
    notice.activity->username = "bob";
    notice.activity->online = true;
    ASSERT_TRUE(office_->send(notice));
    std::vector<std::string> online;
    // While notices are held there is no event to wait for, so the test polls the online list for
    // up to 400 times 10 ms, about four seconds. The list is updated even though the user
    // interface has not been told yet.
    for (int i = 0; i < 400 && online.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(client_.get_online_usernames(online));
    }
    ASSERT_EQ(online, std::vector<std::string>{"bob"});
    // bob being listed proves that the notice was already processed, so an empty list of events
    // here means it is being held and not that it is late.
    EXPECT_TRUE(notices().empty());
    client_.unblock_notifications();
    // Checked without waiting: the held notice must have been passed on by the time
    // unblock_notifications() returns.
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].code, 0x22);
    EXPECT_EQ(notices()[0].a, 7);
}

TEST_F(ClientHeldNotifications, ANotificationBeforeAuthenticationEndsTheSessionWithItsReason)
{
    ASSERT_TRUE(start());
    // The login is answered but the authentication after it is not, which leaves the client
    // connected and not yet authenticated. A notification in that gap ends the session instead of
    // being held or ignored.
    ASSERT_TRUE(office_->send_init() && office_->answer_init() && office_->answer_login());
    msg_sn_manage_users users;
    ASSERT_TRUE(office_->send(users));
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(client_.get_session_end_reason(), "server notification before authentication");
}

} // namespace
} // namespace vc::test
