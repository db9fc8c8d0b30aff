// Three engines on one office (alice, bob and carol): each sees live notices
// of what the others do (presence, users, objects created, changed and
// deleted; one that reaches a reader before her user list comes with her
// synchronisation instead) and they chat, two or three at a time, through
// the office's relay; lines the office bends and chats that do not verify
// are dropped.
#include "end_to_end_support.h"

#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/objects/chat/vellumcrest_chat_session.h"
#include "engine/objects/keys/vellumcrest_share_group.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "support/log_capture.h"
#include "support/share_list_samples.h"

#include <functional>
#include <set>
#include <thread>

namespace vc::test {
namespace {

using front::Event;

// Helpers that poll an engine's recorded events, in steps of 25 ms for about 10 s at most. Events
// stay in the recording, but their data can be popped once, so the fixture remembers per engine
// which records were taken and which chat lines were heard. A test that restarts an engine must
// reset that memory.
class NotificationsEndToEnd : public EndToEnd
{
protected:
    // The first event of the code with argument a (any a when a is kAny).
    static constexpr std::int32_t kAny = -12345;
    // The event is copied and stays in the recording, so a second call with the same arguments
    // finds the same one again. Clear the target first when a newer event is meant. On a timeout
    // the result is an empty event, which callers detect by comparing its code.
    static Event wait_for(Engine& engine, std::int32_t code, std::int32_t a = kAny)
    {
        for (int i = 0; i < 400; ++i) {
            for (const Event& e : engine.target.events())
                if (e.code == code && (a == kAny || e.a == a))
                    return e;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return Event{};
    }
    // Looks at the codes recorded so far without waiting. A false result is meaningful only after
    // the test has waited for something that shows the notice was already handled.
    static bool posted(Engine& engine, std::int32_t code)
    {
        const std::vector<std::int32_t> codes = engine.codes();
        return std::count(codes.begin(), codes.end(), code) != 0;
    }
    // The event's record, once: later calls for it give null.
    std::unique_ptr<vellumcrest_client_notification_data> take(Engine& engine, const Event& event)
    {
        std::unique_ptr<vellumcrest_client_notification_data> data;
        // The order of the conditions matters: a negative b means no parked record and is not
        // remembered, while any other id is marked before the pop. An id whose pop fails is
        // therefore not tried again.
        if (event.b < 0 || !popped_[&engine].insert(event.b).second ||
            !engine.client.pop_notification_data(event.b, data))
            return nullptr;
        return data;
    }
    // The notice of the code whose data names the user, waited for.
    std::unique_ptr<vellumcrest_client_notification_data> notice(Engine& engine, std::int32_t code,
                                                                 const std::string& user_name)
    {
        for (int i = 0; i < 400; ++i) {
            for (const Event& e : engine.target.events()) {
                if (e.code != code)
                    continue;
                // Skips records that an earlier call took, so successive calls for the same user
                // and code move on to newer notices.
                if (popped_[&engine].count(e.b) != 0)
                    continue;
                // Taking the record uses it up even when it names another user. If carol's 0x22
                // comes before bob's, a search for bob discards carol's, and a later search for
                // carol will not find it. Ask for notices in the order in which they are expected.
                std::unique_ptr<vellumcrest_client_notification_data> data = take(engine, e);
                if (data && data->user_name == user_name)
                    return data;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return nullptr;
    }

    // bob's messages shared with alice and carol; their ids.
    std::vector<std::int64_t> create_as(Engine& creator, int count)
    {
        // The parameters below keep raw pointers to these headers. All headers are added before
        // the first address is taken, because growing the vector would move them, and they live
        // until the answer has arrived.
        std::vector<front::Header> headers;
        for (int i = 0; i < count; ++i)
            headers.emplace_back("message " + std::to_string(i));
        front::Metadata metadata("metadata");
        vellumcrest_client::create_parameters parameters(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            auto& p = parameters[i];
            p.user_directory_timestamp = kOfficeKeyTimestamp;
            p.object_kind = 2;
            p.header = &headers[i];
            p.metadata = &metadata;
            p.unique_id.reset();
            // The list names bob as manager whatever engine is passed in, so the creator should be
            // bob's engine. alice and carol are authors and so are among those who get the
            // notices.
            p.share_list = make_share_list({{"bob", share_permission::kManager},
                                            {"alice", share_permission::kAuthor},
                                            {"carol", share_permission::kAuthor}});
            p.first_version_value = 2;
        }
        std::int32_t id = -1;
        EXPECT_TRUE(creator.client.enqueue_create_objects(parameters, id));
        const Event answer = answer_to(creator, id);
        std::unique_ptr<vellumcrest_client_request_data> data;
        // An empty result stands for a refusal, a timeout or a record that could not be popped.
        // Callers check the number of ids before they index them.
        if (answer.code != 0x11 || !creator.client.pop_request_data(answer.b, data))
            return {};
        return data->object_ids;
    }

    // The opener's chat with the participants; its id (0 when refused).
    std::int64_t open_chat(Engine& opener, const std::vector<std::string>& participants)
    {
        std::int32_t id = -1;
        EXPECT_TRUE(opener.client.request_open_chat(participants, kOfficeKeyTimestamp, id));
        const Event answer = answer_to(opener, id);
        std::unique_ptr<vellumcrest_client_request_data> data;
        // Zero serves as the failure value, so callers must test the id before they use the chat.
        // The data popped here belongs to a request and is not entered in popped_, which tracks
        // notification records.
        if (answer.code != 0x11 || !opener.client.pop_request_data(answer.b, data))
            return 0;
        return data->object_id;
    }
    void say(Engine& sender, std::int64_t chat_id, const std::string& text)
    {
        // Waits for the office's answer before returning, so lines sent by successive calls reach
        // the office in call order. A failed ASSERT leaves just this helper; the calling test runs
        // on with the failure recorded.
        front::ChatLine line(text);
        std::int32_t id = -1;
        ASSERT_TRUE(sender.client.request_chat_message(chat_id, line, id));
        ASSERT_EQ(answer_to(sender, id).code, 0x11);
    }
    // The lines the engine has received so far, as "sender: text".
    std::vector<std::string> heard(Engine& engine, std::vector<std::string>& kept)
    {
        // Walks through all recorded events each time. take() gives null for those already
        // handled, so a line enters kept once however often this is called.
        for (const Event& e : engine.target.events()) {
            if (e.code != 0x2c)
                continue;
            std::unique_ptr<vellumcrest_client_notification_data> data = take(engine, e);
            if (!data)
                continue;
            // A message that is not a ChatLine, or is null, is kept as "?", so it shows up in the
            // comparison and is not silently lost.
            auto* line = dynamic_cast<front::ChatLine*>(data->chat_message.get());
            kept.push_back(data->user_name + ": " + (line ? line->text : "?"));
        }
        return kept;
    }
    // Waits until the engine has heard count lines in all.
    std::vector<std::string> hear(Engine& engine, std::size_t count)
    {
        // The list is cumulative over the test: after hear(alice, 1) gave one line, hear(alice, 2)
        // returns that line and the next. Events are read at least once even when count is 0 or
        // already reached, provided the list is checked through heard(). On a timeout the shorter
        // list comes back and the caller's comparison fails.
        std::vector<std::string>& kept = lines_[&engine];
        for (int i = 0; i < 400 && heard(engine, kept).size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return kept;
    }

    // Lines heard, in order of arrival, under the engine's address. hear() holds a reference to an
    // entry while it polls.
    std::map<const Engine*, std::vector<std::string>> lines_;
    // Notification ids already taken, per engine. An engine numbers its records afresh after a new
    // login, so its entry must be erased then, or new records would pass for old ones.
    std::map<const Engine*, std::set<std::int32_t>> popped_;
};

// alice logs in first, so bob's login reaches her as a live notice and is not merely part of her
// synchronisation.
TEST_F(NotificationsEndToEnd, PresenceTellsALoginAStatusChangeAndALogout)
{
    Engine& alice = logged_in("alice");
    Engine& bob = logged_in("bob");

    auto connected = notice(alice, 0x22, "bob");
    ASSERT_NE(connected, nullptr);
    EXPECT_TRUE(connected->online);
    EXPECT_FALSE(connected->already_online);

    std::int32_t id = -1;
    ASSERT_TRUE(bob.client.request_change_user_status("in a meeting", id));
    ASSERT_EQ(answer_to(bob, id).code, 0x11);
    std::unique_ptr<vellumcrest_client_notification_data> changed;
    // More than one 0x22 notice about bob can arrive, so older ones are passed over until the new
    // text appears. Each turn uses up one notice, and 40 turns bound the search.
    for (int i = 0; i < 40 && (!changed || changed->status_text != "in a meeting"); ++i)
        changed = notice(alice, 0x22, "bob");
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->status_text, "in a meeting");
    EXPECT_TRUE(changed->online);
    EXPECT_TRUE(changed->status_changed);
    // The activity time moves on with the change; the login time stays.
    EXPECT_NE(changed->activity_time, changed->login_time);
    // The login notice had false here, as bob was not yet online for alice; a status change finds
    // him online already.
    EXPECT_TRUE(changed->already_online);

    bob.end();
    std::unique_ptr<vellumcrest_client_notification_data> gone;
    // Passes over notices that still show bob online, such as any left from the status change,
    // until the one for his logout.
    for (int i = 0; i < 40 && (!gone || gone->online); ++i)
        gone = notice(alice, 0x22, "bob");
    ASSERT_NE(gone, nullptr);
    EXPECT_FALSE(gone->online);
    EXPECT_FALSE(gone->already_online);
    std::vector<std::string> online;
    ASSERT_TRUE(alice.client.get_online_usernames(online));
    // The local table must agree with the notice: with bob gone, alice is the one user left
    // online.
    EXPECT_EQ(online, std::vector<std::string>{"alice"});
}

// All three are online before the first object is made, so what alice and carol learn comes
// through notices. Each change is made by bob and then checked at both readers.
TEST_F(NotificationsEndToEnd, ObjectsCreatedChangedAndDeletedReachTheOthersLive)
{
    Engine& alice = logged_in("alice");
    Engine& bob = logged_in("bob");
    Engine& carol = logged_in("carol");

    const std::vector<std::int64_t> ids = create_as(bob, 2);
    ASSERT_EQ(ids.size(), 2u);
    for (Engine* other : {&alice, &carol}) {
        auto created = notice(*other, 0x26, "bob");
        ASSERT_NE(created, nullptr);
        // Both objects were made in one request and are reported in one notice, with the ids in
        // the order of bob's own answer.
        EXPECT_EQ(created->object_ids, ids);
    }

    std::int32_t id = -1;
    ASSERT_TRUE(bob.client.request_lock_objects({ids[1]}, id));
    ASSERT_EQ(answer_to(bob, id).code, 0x11);
    for (Engine* other : {&alice, &carol}) {
        auto modified = notice(*other, 0x29, "bob");
        ASSERT_NE(modified, nullptr);
        EXPECT_EQ(modified->object_ids, std::vector<std::int64_t>{ids[1]});
        // The flags run parallel to the object ids, one entry for each. Locking alone sets the
        // lock flag and no other.
        EXPECT_EQ(modified->modify_flags, std::vector<std::uint32_t>{vellumcrest_object::kModifyLock});
    }

    ASSERT_TRUE(bob.client.request_delete_objects({ids[0]}, id));
    ASSERT_EQ(answer_to(bob, id).code, 0x11);
    for (Engine* other : {&alice, &carol}) {
        auto deleted = notice(*other, 0x2a, "bob");
        ASSERT_NE(deleted, nullptr);
        EXPECT_EQ(deleted->object_ids, std::vector<std::int64_t>{ids[0]});
        // The table is read after the notice was received, which checks that the deletion is
        // already applied when the reader is told. Of the two objects, the locked one remains.
        std::vector<std::int64_t> stored;
        ASSERT_TRUE(other->client.get_object_ids(2, stored));
        EXPECT_EQ(stored, std::vector<std::int64_t>{ids[1]});
    }
}

// A reader logging in while bob works: bob's change reaches her after her
// authentication and before her user list, when her engine has no current
// user yet to merge it for. The notice is dropped with a log line, the
// session goes on, and the synchronisation brings the change.
TEST_F(NotificationsEndToEnd,
       AChangeMadeBetweenAReadersAuthenticationAndHerUserListComesWithHerSynchronisation)
{
    Engine& bob = logged_in("bob");
    const std::vector<std::int64_t> ids = create_as(bob, 2);
    ASSERT_EQ(ids.size(), 2u);
    // This first session stores both objects in alice's database. In the rounds below, her login
    // then has to bring just the one change made during it.
    Engine& alice = logged_in("alice");
    alice.end();

    struct Case
    {
        const char* handler;
        std::function<void()> change;
        std::function<bool()> arrived;
    };
    // Declared outside the table because the create case fills it in its change and reads it again
    // in its check.
    std::vector<std::int64_t> created;
    const auto stored = [&] {
        std::vector<std::int64_t> out;
        EXPECT_TRUE(alice.client.get_object_ids(2, out));
        return out;
    };
    const auto held = [&](std::int64_t id) {
        const std::vector<std::int64_t> out = stored();
        return std::find(out.begin(), out.end(), id) != out.end();
    };
    // The cases run in this order and use different objects: the first makes a new one, the second
    // locks ids[0] and the third deletes ids[1]. No case undoes what another one checks.
    const Case cases[] = {
        {"vellumcrest_client::handle_create_objects_notification", [&] { created = create_as(bob, 1); },
         [&] { return created.size() == 1 && held(created[0]); }},
        {"vellumcrest_client::handle_modify_objects_notification",
         [&] {
             std::int32_t id = -1;
             ASSERT_TRUE(bob.client.request_lock_objects({ids[0]}, id));
             ASSERT_EQ(answer_to(bob, id).code, 0x11);
         },
         [&] {
             // The lock counts as remote because bob holds it and alice is asking. The holder's
             // name confirms that the lock itself was synchronised.
             vellumcrest_object_info info;
             return alice.client.get_object_info(ids[0], vellumcrest_object_info::kLock, info) &&
                    info.is_locked_remotely && info.lock_user_name == "bob";
         }},
        {"vellumcrest_client::handle_delete_objects_notification",
         [&] {
             std::int32_t id = -1;
             ASSERT_TRUE(bob.client.request_delete_objects({ids[1]}, id));
             ASSERT_EQ(answer_to(bob, id).code, 0x11);
         },
         [&] { return !held(ids[1]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        // A new capture for each round, so a log line from an earlier case cannot satisfy the
        // check of this one.
        const LogCapture log;
        // On alice's engine thread as her authentication is answered: her
        // request for the user list is not on its way yet, so the office
        // hands her bob's notice before the list.
        bool changed = false;
        alice.target.immediate = [&](std::int32_t code, std::int32_t) {
            // The flag limits the change to one run per login. The change waits for bob's answer
            // on alice's engine thread, which works because it calls bob's client, whose engine
            // runs on its own.
            if (code == 0x0a && !changed) {
                changed = true;
                c.change();
            }
        };
        ASSERT_TRUE(alice.login(port(), "alice"));
        alice.client.unblock_notifications();
        // The callback refers to changed and c, which belong to this round. It must be removed
        // before they go out of scope.
        alice.target.immediate = nullptr;
        // Without this check a callback that did not run would show up merely as a missing log
        // line.
        EXPECT_TRUE(changed);
        EXPECT_TRUE(log.contains(std::string(c.handler) +
                                 ": object notice before the users synchronisation, dropped"));
        EXPECT_TRUE(alice.client.is_online());
        // login() has succeeded by now, so the change must have come with the synchronisation, the
        // live notice having been dropped.
        EXPECT_TRUE(c.arrived());
        alice.end();
    }
}

// bob changes his own record, and alice and carol must find the new name in their local tables
// after the 0x23 notice.
TEST_F(NotificationsEndToEnd, AChangedUserRecordReachesTheOthers)
{
    Engine& alice = logged_in("alice");
    Engine& bob = logged_in("bob");
    Engine& carol = logged_in("carol");
    std::unique_ptr<vellumcrest_user> record;
    // This is a separate record owned by the test. Editing it changes nothing in bob's engine or
    // at the office until the request below is sent.
    ASSERT_TRUE(bob.client.get_current_user(record));
    record->set_full_name("Robert");
    std::int32_t id = -1;
    ASSERT_TRUE(bob.client.request_modify_current_user(*record, id));
    ASSERT_EQ(answer_to(bob, id).code, 0x11);
    for (Engine* other : {&alice, &carol}) {
        ASSERT_EQ(wait_for(*other, 0x23).code, 0x23);
        std::string full_name;
        ASSERT_TRUE(other->client.lookup_username("bob", full_name));
        EXPECT_EQ(full_name, "Robert");
        // Not the other's own record.
        const std::vector<std::int32_t> codes = other->codes();
        // Counts the codes recorded so far, once 0x23 has arrived, so a 0x31 posted before it
        // would be found.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x31), 0);
    }
}

// The opener names herself among the participants. The test waits for bob's 0x2b before the first
// line is sent, so his engine has entered the chat and can read it.
TEST_F(NotificationsEndToEnd, AChatOfTwoCarriesLinesBothWays)
{
    Engine& alice = logged_in("alice");
    Engine& bob = logged_in("bob");
    const std::int64_t chat = open_chat(alice, {"alice", "bob"});
    ASSERT_NE(chat, 0);
    auto opened = notice(bob, 0x2b, "alice");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->chat_id, chat);
    EXPECT_EQ(opened->participants, (std::vector<std::string>{"alice", "bob"}));
    EXPECT_TRUE(bob.client.has_chat_session(chat));

    say(alice, chat, "hello bob");
    EXPECT_EQ(hear(bob, 1), std::vector<std::string>{"alice: hello bob"});
    say(bob, chat, "hello alice");
    // alice's list holds bob's line alone, which also shows that her own line was not sent back to
    // her.
    EXPECT_EQ(hear(alice, 1), std::vector<std::string>{"bob: hello alice"});
}

// Each participant is expected to hear the lines of the other two and not her or his own.
TEST_F(NotificationsEndToEnd, AChatOfThreeGoesOnWhenOneLeaves)
{
    Engine& alice = logged_in("alice");
    Engine& bob = logged_in("bob");
    Engine& carol = logged_in("carol");
    const std::int64_t chat = open_chat(bob, {"alice", "bob", "carol"});
    ASSERT_NE(chat, 0);
    for (Engine* other : {&alice, &carol})
        ASSERT_NE(notice(*other, 0x2b, "bob"), nullptr);

    say(alice, chat, "one");
    say(carol, chat, "two");
    // The order is fixed because say() waits for alice's answer before carol's line is sent.
    EXPECT_EQ(hear(bob, 2), (std::vector<std::string>{"alice: one", "carol: two"}));
    EXPECT_EQ(hear(alice, 1), std::vector<std::string>{"carol: two"});
    EXPECT_EQ(hear(carol, 1), std::vector<std::string>{"alice: one"});

    std::int32_t id = -1;
    ASSERT_TRUE(carol.client.request_leave_chat(chat, id));
    ASSERT_EQ(answer_to(carol, id).code, 0x11);
    // Needs no waiting: the session is already gone when the answer to the leave request has
    // arrived.
    EXPECT_FALSE(carol.client.has_chat_session(chat));
    for (Engine* other : {&alice, &bob}) {
        auto left = notice(*other, 0x2d, "carol");
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->chat_id, chat);
        // A participant who leaves does not close the chat for those who stay, and the line sent
        // next proves that it still works.
        EXPECT_TRUE(other->client.has_chat_session(chat));
    }
    say(bob, chat, "three");
    // Two lines are expected because the list still holds the one heard before carol left.
    EXPECT_EQ(hear(alice, 2), (std::vector<std::string>{"carol: two", "bob: three"}));
    // carol left: nothing more reaches her.
    EXPECT_EQ(hear(carol, 1), std::vector<std::string>{"alice: one"});
}

// Chat sessions belong to one login. They are gone when the session ends and are not restored by
// the next one.
TEST_F(NotificationsEndToEnd, AfterReconnectingNoChatIsOpen)
{
    Engine& alice = logged_in("alice");
    Engine& bob = logged_in("bob");
    const std::int64_t chat = open_chat(alice, {"alice", "bob"});
    ASSERT_NE(chat, 0);
    ASSERT_NE(notice(bob, 0x2b, "alice"), nullptr);
    bob.end();
    EXPECT_EQ(bob.client.chat_session_count(), 0u);
    ASSERT_TRUE(bob.login(port(), "bob"));
    bob.client.unblock_notifications();
    popped_.erase(&bob); // the ids start again
    EXPECT_EQ(bob.client.chat_session_count(), 0u);
    // alice's chat goes on without him: her lines reach nobody, nothing fails.
    say(alice, chat, "anyone?");
    // bob's engine must stay online after alice's line for a chat that it no longer holds.
    EXPECT_EQ(bob.client.get_state(), vellumcrest_client::kOnline);
}

// The receiving engine has to reject the altered line, since the office answers the sender with
// 0x11 as usual. Each case then sends a line the other way to show that the chat still works.
TEST_F(NotificationsEndToEnd, LinesTheOfficeBendsAreDroppedAndTheSessionGoesOn)
{
    const struct
    {
        vc::office::office_fault fault;
        const char* reason;
    } cases[] = {
        {vc::office::office_fault::forged_chat_line,
         "vellumcrest_client::handle_chat_message_notification: line "
         "dropped: "},
        {vc::office::office_fault::chat_line_from_stranger,
         "vellumcrest_client::handle_chat_message_notification: line dropped: "},
    };
    // alice connects before a fault is set, so her own connection stays unaffected through both
    // cases.
    Engine& alice = logged_in("alice");
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        LogCapture log;
        // The fault holds for connections made after it: bob's.
        set_fault(c.fault);
        Engine& bob = logged_in("bob");
        // Reset at once, so later connections are normal; bob's, made in between, keeps the fault.
        set_fault(vc::office::office_fault::none);
        const std::int64_t chat = open_chat(alice, {"alice", "bob"});
        ASSERT_NE(chat, 0);
        ASSERT_NE(notice(bob, 0x2b, "alice"), nullptr);
        // Removes events of the previous round, so the check for 0x2c further down concerns bob's
        // altered line alone.
        alice.target.clear();
        say(bob, chat, "bent");
        // Waits up to 5 s for the log line. Once it is there the altered line has been handled,
        // and the missing 0x2c means that it was dropped and not just late. The text after the
        // prefix is left open.
        for (int i = 0; i < 200 && !log.contains_prefix(c.reason); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_TRUE(log.contains_prefix(c.reason));
        EXPECT_FALSE(posted(alice, 0x2c));
        // alice's own lines still reach bob.
        say(alice, chat, "straight");
        EXPECT_EQ(hear(bob, 1), std::vector<std::string>{"alice: straight"});
        EXPECT_EQ(alice.client.get_state(), vellumcrest_client::kOnline);
        // Ends this bob before the next round logs in a new engine for him, whose connection then
        // picks up the next fault.
        bob.end();
        lines_.clear();
        popped_.erase(&bob);
    }
}

// dave must exist before alice logs in, so that her database holds his first key set. The chat is
// accepted by the office and rejected by alice's engine.
TEST_F(NotificationsEndToEnd, AChatFromAUserWhoseKeySetDoesNotVerifyIsNotEntered)
{
    add_user("dave");
    Engine& alice = logged_in("alice");
    // The office now holds other keys for dave under the same timestamp, so
    // alice keeps the ones she stored: his new signature does not verify.
    auto other_keys = make_user_with_keys(keys_.crypto, "dave", passphrase_of("dave").c_str());
    // The same pass phrase is set on the new record, so dave can still log in and open his new
    // keys.
    ASSERT_TRUE(IsOk(
        other_keys->change_passphrase(keys_.crypto, -1, 0, ObfuscatedString(passphrase_of("dave").c_str()))));
    ASSERT_TRUE(IsOk(server_->store().put_user_keeping_timestamp(*other_keys)));
    Engine& dave = logged_in("dave");
    LogCapture log;
    std::int32_t id = -1;
    ASSERT_TRUE(dave.client.request_open_chat({"alice", "dave"}, kOfficeKeyTimestamp, id));
    const Event answer = answer_to(dave, id);
    // The office accepts the request, so dave gets a chat id; the refusal happens at alice's side
    // alone.
    ASSERT_EQ(answer.code, 0x11);
    std::unique_ptr<vellumcrest_client_request_data> data;
    ASSERT_TRUE(dave.client.pop_request_data(answer.b, data));
    // Waits for any line from this handler first. The exact chat id is checked afterwards, which
    // gives a clearer failure when the reason is another one.
    for (int i = 0; i < 200 && !log.contains_prefix("vellumcrest_client::handle_open_chat_notification: ");
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(log.contains_prefix("vellumcrest_client::handle_open_chat_notification: chat " +
                                    std::to_string(data->object_id) + " not entered: "));
    EXPECT_FALSE(alice.client.has_chat_session(data->object_id));
    EXPECT_FALSE(posted(alice, 0x2b));
    // His line afterwards is dropped too.
    say(dave, data->object_id, "hello?");
    const std::string dropped = "vellumcrest_client::handle_chat_message_notification: line dropped: chat " +
                                std::to_string(data->object_id) + " is not open here";
    // alice did not enter the chat, so the line fails for want of a session. Waiting for the log
    // line makes the check for 0x2c below conclusive.
    for (int i = 0; i < 200 && !log.contains(dropped); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(log.contains(dropped));
    EXPECT_FALSE(posted(alice, 0x2c));
    EXPECT_EQ(alice.client.get_state(), vellumcrest_client::kOnline);
}

// With the office's security officer, olga, whose first login sets up the
// office: her office data, share groups and managed users reach the others.
class OfficeNoticesEndToEnd : public NotificationsEndToEnd
{
protected:
    // The base has to run first: it starts the office whose store receives olga's record. olga is
    // added to that store but not to users_.
    void SetUp() override
    {
        NotificationsEndToEnd::SetUp();
        add_new_officer("olga");
    }

    // olga's security level, key set and the office policy in one request.
    void officer_first_login(Engine& olga)
    {
        // The key set is made on a local copy of the record, which is then sent together with the
        // policy. Key set and policy thus reach the office in the same request.
        std::unique_ptr<vellumcrest_user> record;
        ASSERT_TRUE(olga.client.get_current_user(record));
        ASSERT_TRUE(olga.client.make_user_key_set(*record, 0, -1));
        front::OfficePolicy policy;
        // An arbitrary value that the test looks for at the other engines to recognise this
        // policy.
        policy.key_expiry_months = 7;
        std::int32_t id = -1;
        ASSERT_TRUE(olga.client.request_modify_current_user_and_office_data(*record, 0, policy, id));
        ASSERT_EQ(answer_to(olga, id).code, 0x11);
    }
};

// alice and bob are online before olga, so her three changes reach them as notices: office data
// with 0x24, share groups with 0x25 and user records with 0x23. After each one the local copy is
// read back.
TEST_F(OfficeNoticesEndToEnd, OfficeDataShareGroupsAndManagedUsersReachTheOthers)
{
    Engine& alice = logged_in("alice");
    Engine& bob = logged_in("bob");
    Engine& olga = logged_in("olga");
    officer_first_login(olga);
    for (Engine* other : {&alice, &bob}) {
        ASSERT_EQ(wait_for(*other, 0x24).code, 0x24);
        std::int32_t level = -1;
        std::unique_ptr<vellumcrest_serialized_object> policy;
        vellumcrest_digital_signature signature;
        ASSERT_TRUE(other->client.get_local_office_data(level, policy, signature));
        // The policy comes back as the general serialized type. A null result from the cast would
        // mean that the engine did not rebuild the front end's own class.
        auto* office = dynamic_cast<front::OfficePolicy*>(policy.get());
        ASSERT_NE(office, nullptr);
        EXPECT_EQ(office->key_expiry_months, 7);
    }

    vellumcrest_share_groups groups;
    groups.set_valid(true);
    auto group = std::make_unique<vellumcrest_share_group>();
    group->set_name("sales");
    groups.add_share_group(std::move(group));
    std::int32_t id = -1;
    ASSERT_TRUE(olga.client.request_set_share_groups(groups, id));
    // The change is confirmed to olga first; the loop below then waits for each of the others
    // separately.
    ASSERT_EQ(answer_to(olga, id).code, 0x11);
    for (Engine* other : {&alice, &bob}) {
        ASSERT_EQ(wait_for(*other, 0x25).code, 0x25);
        std::unique_ptr<vellumcrest_share_groups> stored;
        ASSERT_TRUE(other->client.get_local_share_groups(stored));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->get_share_group_count(), 1);
    }

    // wait_for() returns the first matching event, so a 0x23 recorded earlier in the test would
    // end the wait below too soon.
    for (Engine* other : {&alice, &bob})
        other->target.clear();
    vellumcrest_client::user_records users;
    std::unique_ptr<vellumcrest_user> managed;
    ASSERT_TRUE(olga.client.get_local_user_info("bob", managed));
    managed->set_description("moved to sales");
    // The state marks this record as a modification for the request. Both fields are set before
    // the record is moved into the list, after which managed is null.
    managed->management_state = vellumcrest_user::kModified;
    users.push_back(std::move(managed));
    ASSERT_TRUE(olga.client.enqueue_manage_users(users, nullptr, id));
    ASSERT_EQ(answer_to(olga, id).code, 0x11);
    // bob is checked as well as alice: a change that the officer makes to his record reaches his
    // own engine with the same code.
    for (Engine* other : {&alice, &bob}) {
        ASSERT_EQ(wait_for(*other, 0x23).code, 0x23);
        std::unique_ptr<vellumcrest_user> seen;
        ASSERT_TRUE(other->client.get_local_user_info("bob", seen));
        EXPECT_EQ(seen->get_description(), "moved to sales");
    }
}

} // namespace
} // namespace vc::test
