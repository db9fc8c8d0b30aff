// Chats relayed by socket-free sessions through one registry: who may open a
// chat, that the lines reach the other sessions in it byte for byte, leaving
// and the end of a connection; and the presence notices (35) of a login, a
// status change and the end of a connection.
#include "engine/objects/chat/vellumcrest_chat_session.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/protocol/messages/vellumcrest_messages_chat.h"
#include "support/log_capture.h"
#include "support/test_user_source.h"
#include "user_requests_fixture.h"

#include <functional>
#include <limits>

namespace {

using vc::test::IsOk;
using vc::test::kAlicePassphrase;
using vc::test::kBobPassphrase;

// Used both to make dave's keys and to log him in, so the two must stay the same.
constexpr const char* kDavePassphrase = "dave pass phrase";
constexpr std::int64_t kAnyKeyTime = std::numeric_limits<std::int64_t>::max();

// Keeps two views of the users apart: users_ is what an opener's client looks names up in, store_
// is what the server knows. A test can therefore build a well-formed chat with somebody the server
// must refuse.
class OfficeChats : public vc::test::UserRequestsTest
{
public:
    // alice_ and bob_ come from the base fixture and dave_ is made here. The three are put in
    // users_ so that new_chat can find keys for any of them.
    OfficeChats()
    {
        dave_ = keyed_user("dave", kDavePassphrase, false, {});
        for (const vellumcrest_user* user : {alice_.get(), bob_.get(), dave_.get()})
            users_.add(*user);
    }

    // A chat of the names opened and signed by the opener, as its client
    // makes it (every name must be in users_).
    std::unique_ptr<vellumcrest_chat_session> new_chat(vellumcrest_user& opener,
                                                       const std::vector<std::string>& names)
    {
        auto chat = std::make_unique<vellumcrest_chat_session>();
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value. On failure
        // the chat is still returned and the test goes on with it.
        EXPECT_TRUE(IsOk(chat->set_shared_key(keys_.crypto, opener, names, kAnyKeyTime, users_)));
        return chat;
    }

    // Opens the chat from c; the new chat id, 0 when refused.
    std::uint64_t open(connection& c, std::unique_ptr<vellumcrest_chat_session> chat)
    {
        // A missing answer and a refusal both give 0, so callers assert a nonzero id before using
        // it. Tests that need the reason for a refusal send the request themselves.
        msg_cr_open_chat request;
        request.session = std::move(chat);
        auto response = ask<msg_sr_open_chat>(c, request);
        if (response == nullptr || !response->success)
            return 0;
        // An accepted chat with id 0 would look like a refusal to the callers, so it counts as a
        // failure here.
        EXPECT_NE(response->chat_id, 0u);
        return response->chat_id;
    }

    // The request names no sender; the name the others hear has to come from the session it was
    // sent on. The answer is null when none of the right type came, so callers check it before
    // reading its fields.
    std::unique_ptr<msg_sr_chat_message> say(connection& c, std::uint64_t chat_id, const char* line)
    {
        msg_cr_chat_message request;
        request.chat_id = chat_id;
        request.message = ClearBuffer(line);
        return ask<msg_sr_chat_message>(c, request);
    }

    std::unique_ptr<msg_sr_leave_chat> leave(connection& c, std::uint64_t chat_id)
    {
        msg_cr_leave_chat request;
        request.chat_id = chat_id;
        return ask<msg_sr_leave_chat>(c, request);
    }

    // The next notice of c is the line, from the sender, in the chat.
    void expect_line(connection& c, const std::string& sender, std::uint64_t chat_id, const char* line)
    {
        // Takes one notice off the connection, so the expect helpers must be called in the order
        // the notices arrive, and an earlier open notice must be read first.
        auto heard = notice_as<msg_sn_chat_message>(c);
        // Guards the reads below. It ends only this helper, so the calling test runs on after a
        // failure.
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->sender, sender);
        EXPECT_EQ(heard->chat_id, chat_id);
        EXPECT_EQ(heard->message, ClearBuffer(line)) << "relayed as it came";
    }
    void expect_left(connection& c, const std::string& user, std::uint64_t chat_id)
    {
        auto heard = notice_as<msg_sn_leave_chat>(c);
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->user_name, user);
        EXPECT_EQ(heard->chat_id, chat_id);
    }

    std::unique_ptr<vellumcrest_user> dave_;
    vc::test::TestUserSource users_;
};

TEST_F(OfficeChats, AnOpenedChatReachesTheParticipantsOnlineUnderANewId)
{
    // Everyone logs in before the chat is opened, because a participant who is offline at that
    // moment is not taken into it.
    connection alice = joined();
    connection bob = joined("bob", kBobPassphrase);
    connection dave = joined("dave", kDavePassphrase);

    const std::uint64_t first = open(alice, new_chat(*alice_, {"alice", "bob", "dave"}));
    ASSERT_NE(first, 0u);
    for (connection* other : {&bob, &dave}) {
        auto heard = notice_as<msg_sn_open_chat>(*other);
        ASSERT_TRUE(heard && heard->session);
        // The opener sends the session without an id, and the server's new id must be in it by the
        // time the others receive it.
        EXPECT_EQ(heard->session->get_session_value(), first) << "the chat id travels in the session";
        EXPECT_EQ(heard->session->participant_names(), (std::vector<std::string>{"alice", "bob", "dave"}));
        EXPECT_EQ(heard->session->get_open_username(), "alice");
        // Three participants but two key records: one fewer than the names.
        EXPECT_EQ(heard->session->key_records().size(), 2u);
    }
    EXPECT_EQ(notice(alice), nullptr) << "the opener has its answer";

    // The second chat has another opener and leaves alice out, which shows that the id is new for
    // each chat and that notices follow the list of participants, not everyone online.
    const std::uint64_t second = open(bob, new_chat(*bob_, {"bob", "dave"}));
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_TRUE(notice_as<msg_sn_open_chat>(dave));
    EXPECT_EQ(notice(alice), nullptr) << "not a participant";
    EXPECT_EQ(registry_.chat_table().open_chats(), 2u);
}

// One refused request. The chat is built by a function when the case runs, because a session is
// moved into its request and needs the fixture's users and keys.
struct OpenRefusal
{
    const char* label;
    const char* opener; // the session that sends the request
    // The request's chat session, made by the test.
    std::function<std::unique_ptr<vellumcrest_chat_session>(OfficeChats&)> chat;
    // A part of the expected error text. It ties the refusal to the rule under test, so a case
    // cannot pass because another rule refused first.
    const char* reason;
};

TEST_F(OfficeChats, AChatThatBreaksARuleIsRefusedAndNobodyHearsOfIt)
{
    // carol: a key set but disabled; zoe: keys, never stored; Dave: not a
    // stored user name (names are kept lower-case).
    auto carol = keyed_user("carol", "carol pass phrase", false, {});
    // Disabled before she is stored and before she is added to users_, so both views hold the
    // disabled user. Her keys still let the opener's client build the chat.
    carol->set_enabled(false);
    ASSERT_TRUE(IsOk(store_->put_user(*carol)));
    users_.add(*carol);
    for (const char* name : {"zoe", "Dave"}) {
        // dave's stamped key sets under another name, known to the opener only.
        auto stranger = dave_->clone();
        // The clone keeps dave's key sets, so set_shared_key succeeds for both names and the
        // refusal is left to the server. Neither name goes into store_.
        stranger->set_username(name);
        users_.add(*stranger);
    }
    const OpenRefusal cases[] = {
        {"a chat id already set", "alice",
         [](OfficeChats& t) {
             auto chat = t.new_chat(*t.alice_, {"alice", "bob"});
             // The session is otherwise well made; the id set by the client is the only thing
             // wrong with it.
             chat->set_session_value(7);
             return chat;
         },
         "carries no chat id"},
        {"a key record missing", "alice",
         [](OfficeChats& t) {
             auto chat = t.new_chat(*t.alice_, {"alice", "bob"});
             // The names stay while the records go, so the two no longer match in number.
             chat->remove_all_keys();
             return chat;
         },
         "key records do not match the participants"},
        {"one participant", "alice", [](OfficeChats& t) { return t.new_chat(*t.alice_, {"alice"}); },
         "at least two participants"},
        {"the requester not a participant", "bob",
         [](OfficeChats& t) {
             // Bob sends a chat of alice and dave. He is neither opener nor participant, and the
             // answer must name the missing participation.
             return t.new_chat(*t.alice_, {"alice", "dave"});
         },
         "bob is not a participant"},
        {"opened by another participant", "bob",
         [](OfficeChats& t) {
             // Here bob is a participant, so that rule is met and only the opener's name is left
             // to refuse him.
             return t.new_chat(*t.alice_, {"alice", "bob"});
         },
         "opened by alice, not by bob"},
        {"a disabled participant", "alice",
         [](OfficeChats& t) {
             // Carol is stored but disabled and zoe in the next case is not stored. Both get the
             // same wording, so the answer does not tell the two apart.
             return t.new_chat(*t.alice_, {"alice", "carol"});
         },
         "carol is not an enabled user"},
        {"an unknown participant", "alice",
         [](OfficeChats& t) {
             return t.new_chat(*t.alice_, {"alice", "zoe"});
         },
         "zoe is not an enabled user"},
        {"a name in another case", "alice",
         [](OfficeChats& t) {
             // Dave is missing from the store just as zoe is, yet the refusal must speak of the
             // name itself and not of an enabled user.
             return t.new_chat(*t.alice_, {"alice", "Dave"});
         },
         "Dave is not a user name"},
    };
    // The three connections serve all the cases in turn, so a refusal that closed a session or
    // left a notice behind would also upset the cases after it.
    connection alice = joined();
    connection bob = joined("bob", kBobPassphrase);
    connection dave = joined("dave", kDavePassphrase);
    for (const OpenRefusal& test : cases) {
        SCOPED_TRACE(test.label);
        // A fresh capture for each case, so that a line logged for an earlier refusal cannot
        // satisfy the check below.
        vc::test::LogCapture log;
        connection& from = std::string(test.opener) == "alice" ? alice : bob;
        msg_cr_open_chat request;
        request.session = test.chat(*this);
        auto response = ask<msg_sr_open_chat>(from, request);
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->success);
        EXPECT_EQ(response->chat_id, 0u);
        EXPECT_NE(response->error_text.find(test.reason), std::string::npos) << response->error_text;
        EXPECT_FALSE(log.messages().empty()) << "refusals are logged";
        // The sender is included: a refusal comes as the answer to the request and as no further
        // notice. Dave sends nothing and only listens.
        for (connection* c : {&alice, &bob, &dave})
            EXPECT_EQ(notice(*c), nullptr);
    }
    // Checked once after the eight refusals: a chat entered in the table before its refusal would
    // still be counted here.
    EXPECT_EQ(registry_.chat_table().open_chats(), 0u);
    EXPECT_FALSE(alice.session->closing()) << "the session goes on";
}

TEST_F(OfficeChats, WithoutAChatTableEveryChatRequestIsNotSupported)
{
    // Uses logged_in() where the other tests use joined(); this session has no chat table to work
    // with.
    connection alice = logged_in();
    msg_cr_open_chat opening;
    // A valid chat, so the refusal can only come from the missing table.
    opening.session = new_chat(*alice_, {"alice", "bob"});
    auto opened = ask<msg_sr_open_chat>(alice, opening);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->success);
    EXPECT_EQ(opened->error_text, "not supported");
    // No chat has the id 1 here. With a table the answer would speak of a chat alice is not in;
    // the missing table must be reported instead.
    auto said = say(alice, 1, "hello");
    ASSERT_TRUE(said);
    EXPECT_EQ(said->error_text, "not supported");
    auto left = leave(alice, 1);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->error_text, "not supported");
}

TEST_F(OfficeChats, LinesReachTheOthersInTheChatAsTheyCame)
{
    connection alice = joined();
    connection bob = joined("bob", kBobPassphrase);
    connection dave = joined("dave", kDavePassphrase);
    // Dave is online but left out, which makes him the witness that lines stay inside the chat.
    const std::uint64_t chat = open(alice, new_chat(*alice_, {"alice", "bob"}));
    ASSERT_NE(chat, 0u);
    // Takes the open notice off bob's connection; otherwise expect_line would find it in place of
    // the first line.
    ASSERT_TRUE(notice_as<msg_sn_open_chat>(bob));

    auto said = say(alice, chat, "encrypted line one");
    ASSERT_TRUE(said);
    EXPECT_TRUE(said->success);
    expect_line(bob, "alice", chat, "encrypted line one");
    EXPECT_EQ(notice(alice), nullptr) << "not back to the sender";
    EXPECT_EQ(notice(dave), nullptr) << "not a participant";

    // The other direction: a participant who did not open the chat may send as well.
    ASSERT_TRUE(say(bob, chat, "and back"));
    expect_line(alice, "bob", chat, "and back");

    // Who may not send: a user outside the chat, an id never given, an
    // empty line.
    struct
    {
        connection* from;
        // The first row uses a real chat with the wrong user, the second a real user with an id
        // nobody was given. Both must be answered as not being in an open chat.
        std::uint64_t chat_id;
        const char* line;
        const char* reason;
    } const refused[] = {
        {&dave, chat, "not in it", "dave is not in an open chat"},
        {&alice, chat + 100, "no such chat", "alice is not in an open chat"},
        {&alice, chat, "", "an empty chat line"},
    };
    for (const auto& test : refused) {
        SCOPED_TRACE(test.reason);
        auto answer = say(*test.from, test.chat_id, test.line);
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->success);
        EXPECT_NE(answer->error_text.find(test.reason), std::string::npos) << answer->error_text;
        // Bob and alice are still in the chat, so a refused line that was relayed all the same
        // would be found here.
        for (connection* c : {&alice, &bob, &dave})
            EXPECT_EQ(notice(*c), nullptr);
    }
}

TEST_F(OfficeChats, ALeaverHearsNoMoreAndTheChatEndsWithItsLastParticipant)
{
    connection alice = joined();
    connection bob = joined("bob", kBobPassphrase);
    connection dave = joined("dave", kDavePassphrase);
    const std::uint64_t chat = open(alice, new_chat(*alice_, {"alice", "bob", "dave"}));
    ASSERT_NE(chat, 0u);
    ASSERT_TRUE(notice_as<msg_sn_open_chat>(bob));
    ASSERT_TRUE(notice_as<msg_sn_open_chat>(dave));

    auto left = leave(bob, chat);
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->success);
    // Both who stay are told, each on their own connection. Reading these notices also clears the
    // way for the line that follows.
    expect_left(alice, "bob", chat);
    expect_left(dave, "bob", chat);

    ASSERT_TRUE(say(dave, chat, "still here"));
    expect_line(alice, "dave", chat, "still here");
    EXPECT_EQ(notice(bob), nullptr) << "bob left";
    // Having left, bob is refused like any user outside the chat, though the session that opened
    // it listed him.
    auto late = say(bob, chat, "too late");
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->success);
    auto again = leave(bob, chat);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->success) << "left once";

    // With bob and dave gone alice is alone, and the chat must still be open: it ends when the
    // last one leaves, not when only one remains.
    ASSERT_TRUE(leave(dave, chat));
    expect_left(alice, "dave", chat);
    EXPECT_EQ(registry_.chat_table().open_chats(), 1u);
    // Captured from here on, so the ended line found below belongs to alice's leaving.
    vc::test::LogCapture log;
    ASSERT_TRUE(leave(alice, chat));
    EXPECT_EQ(registry_.chat_table().open_chats(), 0u);
    EXPECT_TRUE(log.contains("office_session::leave_chat: chat " + std::to_string(chat) + " ended"));
    // When the last participant leaves there is nobody to tell, and alice gets only the answer to
    // her request.
    for (connection* c : {&alice, &bob, &dave})
        EXPECT_EQ(notice(*c), nullptr);
}

TEST_F(OfficeChats, AnEndedConnectionLeavesItsChats)
{
    connection alice = joined();
    connection dave = joined("dave", kDavePassphrase);
    // Declared outside the block because the id must outlive bob's connection.
    std::uint64_t chat = 0;
    {
        connection bob = joined("bob", kBobPassphrase);
        // Bob, whose connection ends, is the opener. This shows that the chat does not depend on
        // the one who opened it.
        chat = open(bob, new_chat(*bob_, {"alice", "bob", "dave"}));
        ASSERT_NE(chat, 0u);
        ASSERT_TRUE(notice_as<msg_sn_open_chat>(alice));
        ASSERT_TRUE(notice_as<msg_sn_open_chat>(dave));
    } // bob's connection ends
    expect_left(alice, "bob", chat);
    expect_left(dave, "bob", chat);
    ASSERT_TRUE(say(alice, chat, "bob is gone"));
    expect_line(dave, "alice", chat, "bob is gone");

    {
        // Moving into a local ends the connection at the closing brace. dave is moved from
        // afterwards and must not be used again in this test.
        connection last = std::move(dave);
    } // dave's too
    // Has to be read before alice's own connection is moved away below.
    expect_left(alice, "dave", chat);
    {
        connection gone = std::move(alice);
    }
    EXPECT_EQ(registry_.chat_table().open_chats(), 0u) << "the last one ended it";
}

TEST_F(OfficeChats, OnlyParticipantsOnlineAtTheOpeningAreInTheChat)
{
    connection alice = joined();
    // Bob and dave are named but offline, so alice is the only one in the chat. It opens all the
    // same.
    const std::uint64_t chat = open(alice, new_chat(*alice_, {"alice", "bob", "dave"}));
    ASSERT_NE(chat, 0u);
    connection bob = joined("bob", kBobPassphrase);
    auto said = say(alice, chat, "anyone?");
    ASSERT_TRUE(said);
    EXPECT_TRUE(said->success) << "alice is still in it";
    EXPECT_EQ(notice(bob), nullptr) << "bob logged in after the opening";
    // Being named in the session is not enough: bob is online by now, but he did not enter the
    // chat when it opened.
    auto refused = say(bob, chat, "me?");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->success);
}

TEST_F(OfficeChats, ANewerLoginStartsWithoutTheOlderConnectionsChats)
{
    connection alice = joined();
    connection bob = joined("bob", kBobPassphrase);
    const std::uint64_t chat = open(alice, new_chat(*alice_, {"alice", "bob"}));
    ASSERT_NE(chat, 0u);
    ASSERT_TRUE(notice_as<msg_sn_open_chat>(bob));

    connection newer = joined("bob", kBobPassphrase);
    // The second login marks the older session as closing, but its connection object lives on
    // until it is moved away below.
    EXPECT_TRUE(bob.session->closing());
    ASSERT_TRUE(say(alice, chat, "who hears this?"));
    EXPECT_EQ(notice(newer), nullptr) << "the newer client never joined the chat";
    // The same user name on another connection gives no place in the chat: membership belongs to
    // the connection that was online at the opening.
    auto refused = say(newer, chat, "me");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->success);

    {
        // Ends the older connection, after which alice's next notice must be that bob left,
        // although the newer one is still logged in.
        connection older = std::move(bob);
    }
    expect_left(alice, "bob", chat);
}

// --- presence -------------------------------------------------------------------------------

TEST_F(OfficeChats, TheOthersLearnOfALoginAStatusChangeAndTheEndOfAConnection)
{
    // Set before anyone logs in. The other chat tests leave it alone, so that logins put no
    // presence notices among the chat notices they read.
    registry_.tell_presence = true;
    // Alice must be online first, since a presence notice goes to those already logged in.
    connection alice = joined();
    {
        connection bob = joined("bob", kBobPassphrase);
        auto online = notice_as<msg_sn_user_activity>(alice);
        ASSERT_TRUE(online && online->activity);
        EXPECT_EQ(online->activity->username, "bob");
        EXPECT_TRUE(online->activity->online);
        EXPECT_NE(online->activity->last_login, 0);
        // Equal times mark a new login, while a later activity marks a change by somebody already
        // online. With a login at 100 both are 100 here, and the status change below must bring an
        // activity above 100.
        EXPECT_EQ(online->activity->last_activity, online->activity->last_login) << "a fresh connection";
        EXPECT_EQ(notice(bob), nullptr) << "alice logged in before bob";

        msg_cr_change_user_status status;
        status.status_text = "in a meeting";
        auto changed = ask<msg_sr_change_user_status>(bob, status);
        ASSERT_TRUE(changed && changed->success);
        auto told = notice_as<msg_sn_user_activity>(alice);
        ASSERT_TRUE(told && told->activity);
        EXPECT_TRUE(told->activity->online);
        EXPECT_EQ(told->activity->status_text, "in a meeting");
        EXPECT_GT(told->activity->last_activity, told->activity->last_login) << "already online";
    }
    auto offline = notice_as<msg_sn_user_activity>(alice);
    ASSERT_TRUE(offline && offline->activity);
    EXPECT_EQ(offline->activity->username, "bob");
    EXPECT_FALSE(offline->activity->online);
    // Not strictly greater: login and logout may fall on the same tick of the clock.
    EXPECT_GE(offline->activity->last_logout, offline->activity->last_login);
    EXPECT_EQ(offline->activity->status_text, "in a meeting") << "the chosen status is kept";

    // The notice reached those online. The stored activity is checked too, because a client that
    // was away learns the state from there.
    std::vector<std::unique_ptr<vellumcrest_user_activity>> stored;
    ASSERT_TRUE(IsOk(store_->activities(stored)));
    bool found = false;
    for (const auto& activity : stored)
        if (activity->username == "bob") {
            found = true;
            EXPECT_FALSE(activity->online) << "a later synchronisation shows bob offline";
        }
    EXPECT_TRUE(found);
}

TEST_F(OfficeChats, ANewerLoginOfTheSameUserIsNoLogout)
{
    registry_.tell_presence = true;
    connection alice = joined();
    connection bob = joined("bob", kBobPassphrase);
    // The notice of the first login is read here, so that the next one can only be that of the
    // second.
    ASSERT_TRUE(notice_as<msg_sn_user_activity>(alice));
    connection newer = joined("bob", kBobPassphrase);
    auto again = notice_as<msg_sn_user_activity>(alice);
    ASSERT_TRUE(again && again->activity);
    // The second login is told as online again, with no offline notice between the two.
    EXPECT_TRUE(again->activity->online);
    {
        // Ending the older connection must tell nothing, because presence is counted for the user
        // and the newer connection still holds it.
        connection older = std::move(bob);
    }
    EXPECT_EQ(notice(alice), nullptr) << "bob is still online";
}

} // namespace
