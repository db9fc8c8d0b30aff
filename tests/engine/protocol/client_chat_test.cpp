// Chats on alice's client against a scripted office that speaks for bob and
// carol: opening one, lines both ways, leaving, and what other clients send
// that does not hold (dropped with a log line, the session going on).
#include "client_office_members_support.h"
#include "support/log_capture.h"

namespace vc::test {
namespace {

using front::Event;

// Tests alice's client as a chat participant, with the office side scripted. SetUp logs her in,
// after which a test either sends a request through client_ and lets office_ answer it, or relays
// a notice built from bob's or carol's own chat session. Results are read back as events matched
// by code and id: 0x11 and 0x12 for an accepted and a refused request, 0x2b for a chat opened by
// someone else, 0x2c for a line and 0x2d for a participant leaving. What the client refuses leaves
// no event, so those tests look at the log and at has_chat_session instead.
class ClientChat : public ClientWithOfficeMembers
{
protected:
    void SetUp() override
    {
        ClientWithOfficeMembers::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // client that is not logged in.
        ASSERT_TRUE(log_in());
    }

    // alice opens a chat; the office answers with the chat id. The request
    // as the office received it comes back.
    std::unique_ptr<msg_cr_open_chat> open_chat(const std::vector<std::string>& names, std::uint64_t chat_id,
                                                std::int32_t& request_id)
    {
        // A non-fatal check, because gtest's ASSERT macros compile only in functions returning
        // void. The callers assert on the returned request instead.
        EXPECT_TRUE(client_.request_open_chat(names, kOfficeKeyTimestamp, request_id));
        msg_sr_open_chat answer;
        answer.success = true;
        answer.chat_id = chat_id;
        return office_->answer<msg_cr_open_chat>(answer);
    }

    // alice's line as bob reads it with his copy of the chat.
    std::string read_as(vellumcrest_chat_session& chat, const msg_cr_chat_message& line)
    {
        std::unique_ptr<vellumcrest_serialized_object> object;
        EXPECT_TRUE(chat.get_object_with_key(keys_.crypto, line.message, get_front_builder(),
                                             front::kChatLineTag, object));
        // A line of another class, or none at all, becomes an empty string, so the caller's
        // comparison fails instead of a null pointer being read.
        auto* text = dynamic_cast<front::ChatLine*>(object.get());
        return text == nullptr ? std::string() : text->text;
    }
    static vellumcrest_object_builder get_front_builder() { return front::callbacks(nullptr).object_builder; }

    // Joins sender and text, as in "bob: hello alice", so that one comparison checks both. An
    // event without data, or without a chat line in it, gives an empty string.
    std::string line_text(const Event& event)
    {
        auto data = notification_data(event);
        if (!data)
            return {};
        auto* line = dynamic_cast<front::ChatLine*>(data->chat_message.get());
        return line == nullptr ? std::string() : data->user_name + ": " + line->text;
    }
};

TEST_F(ClientChat, AChatOfTwoOpensUnderTheServersIdAndCarriesLinesBothWays)
{
    std::int32_t request_id = -1;
    auto request = open_chat({"bob", "alice"}, 42, request_id);
    ASSERT_NE(request, nullptr);
    ASSERT_NE(request->session, nullptr);
    // The session goes out with value 0 because the id is the server's to give; 42 arrives only
    // with the answer.
    EXPECT_EQ(request->session->get_session_value(), 0u);
    // The names were given as bob, alice and come back as alice, bob, so the order of the request
    // is not kept.
    EXPECT_EQ(request->session->participant_names(), (std::vector<std::string>{"alice", "bob"}));

    const Event opened = wait_for_event(0x11, request_id);
    ASSERT_EQ(opened.code, 0x11);
    std::unique_ptr<vellumcrest_client_request_data> data;
    // The event's b field is the handle under which the client keeps the answer's data. Answers
    // that bring no data carry -1 there, as the chat line's does further down.
    ASSERT_TRUE(client_.pop_request_data(opened.b, data));
    EXPECT_EQ(data->object_id, 42);
    EXPECT_TRUE(client_.has_chat_session(42));

    // bob joins with the session the office relayed and reads alice's line.
    std::unique_ptr<vellumcrest_chat_session> bobs = std::move(request->session);
    // bob must fetch the chat key from the session before he can decrypt with it, so this comes
    // ahead of read_as.
    ASSERT_TRUE(bobs->fetch_key(keys_.crypto, users_, *bob_));
    front::ChatLine hello("hello bob");
    // request_id is overwritten here, so the last wait for 0x11 is for this line's answer and not
    // for the opening.
    ASSERT_TRUE(client_.request_chat_message(42, hello, request_id));
    msg_sr_chat_message accepted;
    accepted.success = true;
    auto line = office_->answer<msg_cr_chat_message>(accepted);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->chat_id, 42u);
    EXPECT_EQ(read_as(*bobs, *line), "hello bob");
    EXPECT_EQ(wait_for_event(0x11, request_id), (Event{0x11, request_id, -1}));

    // bob's copy was taken from the request and still has the value 0. It gets the id the server
    // gave before he writes in the chat.
    bobs->set_session_value(42);
    relay_line(*bobs, "bob", "hello alice", 301);
    EXPECT_EQ(line_text(wait_for_event(0x2c, 301)), "bob: hello alice");
}

TEST_F(ClientChat, AnOpenedChatReachesTheUserInterfaceAndAnotherLeavingKeepsIt)
{
    // Keeps bob's side of the session, which is needed below to encrypt a line that alice's client
    // can read.
    auto bobs = relay_open_chat("bob", {"alice", "bob", "carol"}, 7, 201);
    const Event opened = wait_for_event(0x2b, 201);
    ASSERT_EQ(opened.code, 0x2b);
    auto data = notification_data(opened);
    EXPECT_EQ(data->user_name, "bob");
    EXPECT_EQ(data->participants, (std::vector<std::string>{"alice", "bob", "carol"}));
    EXPECT_EQ(data->chat_id, 7);
    EXPECT_TRUE(client_.has_chat_session(7));

    msg_sn_leave_chat left;
    left.user_name = "carol";
    left.chat_id = 7;
    deliver(left, 202);
    const Event leave = wait_for_event(0x2d, 202);
    ASSERT_EQ(leave.code, 0x2d);
    data = notification_data(leave);
    EXPECT_EQ(data->user_name, "carol");
    EXPECT_EQ(data->chat_id, 7);
    // A leave notice about carol must not close the chat for alice; the line from bob that follows
    // shows that its key still works too.
    EXPECT_TRUE(client_.has_chat_session(7));
    relay_line(*bobs, "bob", "still here", 203);
    EXPECT_EQ(line_text(wait_for_event(0x2c, 203)), "bob: still here");
}

// Each case takes a valid line from bob, bends one thing about it and expects no 0x2c event but a
// log line. At the end an untouched line must still arrive with the client online.
TEST_F(ClientChat, LinesThatDoNotHoldAreDroppedWithTheirReasonAndTheSessionGoesOn)
{
    LogCapture log;
    auto bobs = relay_open_chat("bob", {"alice", "bob"}, 7, 210);
    auto others = open_chat_as("carol", {"bob", "carol"}, 8); // alice is not in it

    struct Case
    {
        const char* what;
        // Runs after the line has been encrypted, so it changes the finished message and not the
        // text that went into it.
        std::function<void(msg_sn_chat_message&)> bend;
        std::string reason;
    };
    const Case cases[] = {
        {"a chat not open here", [](msg_sn_chat_message& m) { m.chat_id = 8; }, "chat 8 is not open here"},
        {"a sender who is not a participant", [](msg_sn_chat_message& m) { m.sender = "carol"; },
         "carol is not a participant of chat 7"},
        {"bytes that do not decrypt",
         [](msg_sn_chat_message& m) {
             std::vector<std::uint8_t> bytes(m.message.GetData(), m.message.GetData() + m.message.GetSize());
             // XOR with a non-zero value is sure to change the byte, whatever the encryption
             // produced.
             bytes[bytes.size() / 2] ^= 0x5a;
             m.message = ClearBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data());
         },
         ""},
    };
    // Incremented before use, so the three cases run as 221 to 223 and stay clear of 230 and 231
    // below.
    std::int32_t id = 220;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        msg_sn_chat_message line;
        line.sender = "bob";
        line.chat_id = 7;
        front::ChatLine text("bent");
        // Encrypted afresh for each case, so the damage done by one does not carry over to the
        // next.
        ASSERT_TRUE(bobs->set_object_with_key(keys_.crypto, &text, line.message));
        c.bend(line);
        deliver(line, ++id);
        EXPECT_FALSE(posted(0x2c, id));
        EXPECT_TRUE(log.contains_prefix(
            "vellumcrest_client::handle_chat_message_notification: line dropped: " + c.reason));
    }
    msg_sn_leave_chat unknown;
    unknown.user_name = "carol";
    unknown.chat_id = 8;
    deliver(unknown, 230);
    EXPECT_TRUE(log.contains("vellumcrest_client::handle_leave_chat_notification: notice dropped: chat 8 is "
                             "not open here"));
    relay_line(*bobs, "bob", "fine", 231);
    EXPECT_EQ(line_text(wait_for_event(0x2c, 231)), "bob: fine");
    EXPECT_EQ(client_.get_state(), vellumcrest_client::kOnline);
}

// The sessions are spoiled before delivery, each in a different way, and the client must then
// neither post the opening nor keep chat 9.
TEST_F(ClientChat, ASessionWhoseKeyDoesNotHoldIsNotEntered)
{
    LogCapture log;
    struct Case
    {
        const char* what;
        std::function<void(vellumcrest_chat_session&)> bend;
    };
    // In the second case index 1 of the participants alice, bob is bob, who opened the chat, so
    // renaming that entry leaves an opener unknown to the office.
    const Case cases[] = {
        {"a wrapped key changed after signing",
         [](vellumcrest_chat_session& s) {
             std::vector<std::uint8_t> bytes(s.wrapped_chat_key().GetData(),
                                             s.wrapped_chat_key().GetData() + s.wrapped_chat_key().GetSize());
             bytes[0] ^= 1;
             s.wrapped_chat_key() = ClearBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data());
         }},
        {"an opener the office does not hold",
         [](vellumcrest_chat_session& s) { s.participant_names()[1] = "dave"; }},
        {"no key record for alice", [](vellumcrest_chat_session& s) { s.remove_all_keys(); }},
    };
    std::int32_t id = 240;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        msg_sn_open_chat notice;
        // A new session under the same id each time, which works only because the case before left
        // no chat 9 behind.
        notice.session = open_chat_as("bob", {"alice", "bob"}, 9);
        c.bend(*notice.session);
        deliver(notice, ++id);
        EXPECT_FALSE(posted(0x2b, id));
        EXPECT_FALSE(client_.has_chat_session(9));
        EXPECT_TRUE(
            log.contains_prefix("vellumcrest_client::handle_open_chat_notification: chat 9 not entered: "));
    }
    // A line for it afterwards is dropped, not fatal.
    msg_sn_chat_message line;
    line.sender = "bob";
    line.chat_id = 9;
    deliver(line, 250);
    EXPECT_TRUE(
        log.contains("vellumcrest_client::handle_chat_message_notification: line dropped: chat 9 is not "
                     "open here"));
}

TEST_F(ClientChat, LeavingRemovesTheChatOnlyOnceTheServerAgrees)
{
    LogCapture log;
    auto bobs = relay_open_chat("bob", {"alice", "bob"}, 7, 260);
    ASSERT_TRUE(client_.has_chat_session(7));
    std::int32_t request_id = -1;

    ASSERT_TRUE(client_.request_leave_chat(7, request_id));
    // Sending the request alone changes nothing: the chat stays until an answer agrees to the
    // leaving.
    EXPECT_TRUE(client_.has_chat_session(7));
    msg_sr_leave_chat refused;
    refused.error_text = "busy";
    auto request = office_->answer<msg_cr_leave_chat>(refused);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->chat_id, 7u);
    // A refusal is posted as 0x12 with the request's id and no data.
    EXPECT_EQ(wait_for_event(0x12, request_id), (Event{0x12, request_id, -1}));
    EXPECT_TRUE(client_.has_chat_session(7));
    // Still usable: a line goes out.
    front::ChatLine line("after the refusal");
    ASSERT_TRUE(client_.request_chat_message(7, line, request_id));
    msg_sr_chat_message accepted;
    accepted.success = true;
    ASSERT_NE(office_->answer<msg_cr_chat_message>(accepted), nullptr);
    // The answer has to be handled before the next request, since the client takes only one at a
    // time.
    ASSERT_EQ(wait_for_event(0x11, request_id).code, 0x11);

    ASSERT_TRUE(client_.request_leave_chat(7, request_id));
    msg_sr_leave_chat agreed;
    agreed.success = true;
    ASSERT_NE(office_->answer<msg_cr_leave_chat>(agreed), nullptr);
    EXPECT_EQ(wait_for_event(0x11, request_id), (Event{0x11, request_id, -1}));
    EXPECT_FALSE(client_.has_chat_session(7));
    // A line still on its way for the chat left is dropped.
    relay_line(*bobs, "bob", "too late", 261);
    // bob's copy still encrypts correctly, so what stops this line is the missing chat and not its
    // content.
    EXPECT_FALSE(posted(0x2c, 261));
    EXPECT_TRUE(
        log.contains("vellumcrest_client::handle_chat_message_notification: line dropped: chat 7 is not "
                     "open here"));
}

// The office never answers the leave request, so it stays outstanding and both later requests are
// turned down.
TEST_F(ClientChat, RequestsWaitForTheOutstandingOne)
{
    relay_open_chat("bob", {"alice", "bob"}, 7, 270);
    std::int32_t first = -1;
    ASSERT_TRUE(client_.request_leave_chat(7, first));
    std::int32_t second = -1;
    front::ChatLine line("too early");
    EXPECT_FALSE(client_.request_chat_message(7, line, second));
    EXPECT_FALSE(client_.request_open_chat({"alice", "bob"}, kOfficeKeyTimestamp, second));
    // A refused call leaves the id argument as it was.
    EXPECT_EQ(second, -1);
}

TEST_F(ClientChat, AnOpenAnswerWithoutAUsableChatIdEndsTheSession)
{
    // Two ids that cannot be used: 0, and 7, which is already open because bob's chat is relayed
    // first.
    const std::uint64_t ids[] = {0, 7};
    for (const std::uint64_t chat_id : ids) {
        SCOPED_TRACE(chat_id);
        // True from the second round on, as the answer of the first round ended the session.
        if (client_.get_state() != vellumcrest_client::kOnline) {
            end();
            target_.clear();
            ASSERT_TRUE(log_in());
        }
        // Opened again in each round, because a new session does not take over the chats of the
        // last one.
        relay_open_chat("bob", {"alice", "bob"}, 7, 280);
        std::int32_t request_id = -1;
        ASSERT_NE(open_chat({"alice", "carol"}, chat_id, request_id), nullptr);
        ASSERT_TRUE(wait_for_end());
        EXPECT_EQ(client_.get_session_end_reason(), "invalid chat id");
    }
}

TEST_F(ClientChat, ANewSessionStartsWithoutChats)
{
    relay_open_chat("bob", {"alice", "bob"}, 7, 290);
    // Makes sure there is a chat to lose, so that the zero below means something.
    ASSERT_EQ(client_.chat_session_count(), 1u);
    end();
    // The chats are gone as soon as the session ends, before the next login.
    EXPECT_EQ(client_.chat_session_count(), 0u);
    target_.clear();
    ASSERT_TRUE(log_in());
    EXPECT_FALSE(client_.has_chat_session(7));
}

} // namespace
} // namespace vc::test
