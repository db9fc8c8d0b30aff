// A user disabled while logged in: through managing users the session ends at
// once and leaves its chats; disabled in the store alone, the session stays
// but hears nothing more. What the others do afterwards reaches dave, never
// bob. Over the wire, the disabled user's connection closes.
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "engine/protocol/messages/vellumcrest_messages_chat.h"
#include "office_on_loopback.h"
#include "office_rules_fixture.h"
#include "server/net/office_server.h"
#include "support/office_chat_shape.h"

#include <functional>
#include <string>

namespace {

using vc::test::IsOk;
namespace permission = vc::share_permission;

// Logs alice, bob and dave in at one office so that a test can take bob out of use and then watch
// what each connection hears. A test opens the chat, drains the notices this caused, disables bob,
// and then runs the shared table of later events. Notices wait on the connections between steps,
// so one left unread would be taken for the result of the next step.
class DisabledSessions : public vc::test::OfficeRulesTest
{
public:
    // A chat of alice, bob and dave, opened by dave; its id.
    std::uint64_t open_chat()
    {
        msg_cr_open_chat request;
        request.session = vc::test::unsigned_chat("dave", {"alice", "bob", "dave"});
        auto response = ask_fresh<msg_sr_open_chat>(dave, request);
        // An EXPECT, since an ASSERT cannot return from a function with a result; on failure the
        // id is 0, which the callers check before going on.
        EXPECT_TRUE(response && response->success) << (response ? response->error_text : "");
        return response ? response->chat_id : 0;
    }

    // The three log in, in this order, while the fixture is built, so their sessions exist before
    // a test body starts.
    connection alice = join("alice");
    connection bob = join("bob");
    connection dave = join("dave");
};

// What the others do once bob is disabled; dave hears of each as the notice
// of that class, which shows that it went out.
struct AfterDisablingRow
{
    const char* label;
    // Gets the fixture as an argument because the table is built before any fixture exists.
    std::function<void(DisabledSessions&, std::uint64_t chat_id)> act;
    std::uint32_t dave_hears;
};

// All rows run one after another against the same office, so a later row meets the documents,
// signatures and records the earlier ones left.
const AfterDisablingRow kAfterDisabling[] = {
    {"a new document shared with bob",
     [](DisabledSessions& t, std::uint64_t) {
         t.stored_document(t.alice, vc::test::alice_manages_with(permission::kReader, permission::kReader));
     },
     msg_sn_create_objects::kClassTag},
    {"a chat line",
     [](DisabledSessions& t, std::uint64_t chat_id) {
         msg_cr_chat_message line;
         line.chat_id = chat_id;
         line.message = ClearBuffer("sealed by alice");
         auto said = t.ask_fresh<msg_sr_chat_message>(t.alice, line);
         ASSERT_TRUE(said && said->success) << (said ? said->error_text : "");
     },
     msg_sn_chat_message::kClassTag},
    {"another user's changed record",
     [](DisabledSessions& t, std::uint64_t) {
         auto signature = std::make_unique<vellumcrest_user_key_signature>();
         signature->username = "dave";
         signature->key_index = t.member("dave").get_key_index();
         // The signature is made on a clone, so whatever signing does to the record handed to it
         // leaves the fixture's dave as he was.
         std::unique_ptr<vellumcrest_user> copy = t.member("dave").clone();
         signature->signature = *t.member("alice").sign_user_key_set(*copy, t.keys_.crypto, true);
         msg_cr_set_user_key_signatures request;
         // Read from the store just before sending, so it is the newest timestamp whatever the
         // earlier rows stored.
         request.last_known_user_timestamp = t.store_->newest_timestamp();
         request.signatures.push_back(std::move(signature));
         auto answer = t.ask_fresh<msg_sr_set_user_key_signatures>(t.alice, request);
         ASSERT_TRUE(answer && answer->success) << (answer ? answer->error_text : "");
     },
     msg_sn_modify_user::kClassTag},
    {"a status text",
     [](DisabledSessions& t, std::uint64_t) {
         msg_cr_change_user_status request;
         request.status_text = "back at noon";
         auto answer = t.ask_fresh<msg_sr_change_user_status>(t.alice, request);
         ASSERT_TRUE(answer && answer->success) << (answer ? answer->error_text : "");
     },
     msg_sn_user_activity::kClassTag},
    {"another user managed",
     [](DisabledSessions& t, std::uint64_t) {
         // The changed user is neither bob nor dave, so dave hears of it only as another member of
         // the office.
         t.manage_change(t.alice, "zed", [](vellumcrest_user& u) { u.set_full_name("Zed Z."); });
     },
     msg_sn_manage_users::kClassTag},
};

// Dave is the control: bob's silence counts only once dave has heard the row's notice, since
// otherwise nothing might have been sent at all. Bob's queue must be empty on entry. A failed
// ASSERT here leaves this function alone, and one inside a row's act leaves only that act.
void expect_nothing_reaches_bob_afterwards(DisabledSessions& t, std::uint64_t chat_id)
{
    for (const AfterDisablingRow& row : kAfterDisabling) {
        SCOPED_TRACE(row.label);
        // The empty body suffices because asking takes the notice off the queue; this clears what
        // the previous row left for dave.
        while (t.has_notice(t.dave)) {
        }
        row.act(t, chat_id);
        std::unique_ptr<msg> heard = t.notice(t.dave);
        ASSERT_NE(heard, nullptr);
        EXPECT_EQ(heard->get_class_tag(), row.dave_hears);
        EXPECT_EQ(t.notice(t.bob), nullptr);
    }
}

TEST_F(DisabledSessions, ManagingUsersEndsTheDisabledUsersSessionAtOnceAndTakesItOutOfItsChats)
{
    const std::uint64_t chat_id = open_chat();
    ASSERT_NE(chat_id, 0u);
    // Alice is asked only when bob has nothing, so the loop ends once both queues are empty and
    // the next notice bob gets is the goodbye.
    while (has_notice(bob) || has_notice(alice)) {
    }

    disable(alice, "bob");
    std::unique_ptr<msg> goodbye = notice(bob);
    ASSERT_NE(goodbye, nullptr);
    EXPECT_EQ(goodbye->get_class_tag(), msg_sn_remote_disconnect::kClassTag);
    // There is no socket in this fixture, so the end of the session shows as its closing flag; the
    // test over the wire sees the real close.
    EXPECT_TRUE(bob.session->closing());
    EXPECT_EQ(notice(bob), nullptr) << "nothing after the goodbye";
    for (connection* other : {&alice, &dave}) {
        auto left = notice_as<msg_sn_leave_chat>(*other);
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->user_name, "bob");
        EXPECT_EQ(left->chat_id, chat_id);
    }
    const auto* members = registry_.chat_table().members(chat_id);
    ASSERT_NE(members, nullptr);
    // The chat opened with three members; without bob, alice and dave remain, and the chat itself
    // lives on.
    EXPECT_EQ(members->size(), 2u);

    expect_nothing_reaches_bob_afterwards(*this, chat_id);
}

TEST_F(DisabledSessions, ASessionWhoseUserIsDisabledInTheStoreHearsNothingMore)
{
    const std::uint64_t chat_id = open_chat();
    ASSERT_NE(chat_id, 0u);
    while (has_notice(bob) || has_notice(alice)) {
    }
    // Bob's record is changed straight in the store, without a managing users request, so nothing
    // tells his session to end.
    std::unique_ptr<vellumcrest_user> disabled = stored("bob");
    disabled->set_enabled(false);
    ASSERT_TRUE(IsOk(store_->put_user_keeping_timestamp(*disabled)));

    expect_nothing_reaches_bob_afterwards(*this, chat_id);
    // The session is still open, so the silence checked above came from the office holding notices
    // back, not from a closed connection.
    EXPECT_FALSE(bob.session->closing());
}

// The same over the office's socket: the disabled user's connection gets
// its goodbye and closes, and alice learns that bob left the chat and went
// offline.
class DisabledOverTheWire : public vc::test::OfficeOnLoopback
{
protected:
    // The rights and the key set are put on alice before she is added, so the stored record
    // carries them.
    DisabledOverTheWire()
    {
        alice_ = vc::test::make_office_user(keys_.crypto, "alice", vc::test::kAlicePassphrase);
        alice_->set_security_officer(true);
        alice_->set_security_level(0);
        alice_->make_key_set(keys_.crypto, -1);
        EXPECT_TRUE(IsOk(server_->store().add_user(*alice_)));
        add_office_user("bob", vc::test::kBobPassphrase);
    }

    // Kept after the office has stored her, because the test makes the log object of its request
    // with this record and its keys.
    std::unique_ptr<vellumcrest_user> alice_;
};

TEST_F(DisabledOverTheWire, TheDisabledUsersConnectionClosesAtOnce)
{
    auto alice = login("alice", vc::test::kAlicePassphrase);
    auto bob = login("bob", vc::test::kBobPassphrase);
    // Takes bob's login off alice's connection; left there, it would come before the offline
    // notice of the same class read at the end.
    ASSERT_TRUE(alice->receive_as<msg_sn_user_activity>()) << "bob's login";

    auto opened = open_chat_of_alice_and_bob(*bob, "bob");
    ASSERT_TRUE(opened && opened->success);
    ASSERT_TRUE(alice->receive_as<msg_sn_open_chat>());

    msg_cr_manage_users manage;
    manage.request_id = alice->next_request_id();
    std::unique_ptr<vellumcrest_user> stored;
    ASSERT_TRUE(IsOk(server_->store().find_user("bob", stored)));
    // Starts from bob's stored record, so being enabled is the only thing the request changes
    // about him.
    manage.users.push_back(stored->clone_public());
    manage.users.back()->set_enabled(false);
    manage.log_object = vc::test::user_manager_log(keys_.crypto, *alice_, server_->store(),
                                                   {{"alice", permission::kManager}});
    ASSERT_TRUE(alice->send(manage));
    auto managed = alice->receive_as<msg_sr_manage_users>();
    ASSERT_TRUE(managed);
    ASSERT_TRUE(managed->success) << managed->error_text;

    EXPECT_TRUE(bob->receive_as<msg_sn_remote_disconnect>());
    // The goodbye is read first, then the close is awaited: bob's client is told before its
    // connection goes.
    EXPECT_TRUE(bob->wait_for_close());
    auto left = alice->receive_as<msg_sn_leave_chat>();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->user_name, "bob");
    auto offline = alice->receive_as<msg_sn_user_activity>();
    ASSERT_TRUE(offline && offline->activity);
    EXPECT_EQ(offline->activity->username, "bob");
    EXPECT_FALSE(offline->activity->online);
}

} // namespace
