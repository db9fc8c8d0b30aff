// Chat lines between two users' engines over the stand-in office, with the
// program's own engine callbacks: what bob's engine sends reaches alice's
// engine as an equal VellumcrestChat, built by the program's object builder.
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "support/office_objects.h"
#include "ui/chat/model/vellumcrest_chat.h"
#include "ui/shell/central/engine_callbacks.h"
#include "ui/shell/frame/frame_over_office.h"

#include <QDeadlineTimer>

#include <thread>

namespace vc::test {
namespace {

// Runs two logged-in engines side by side and follows a chat from its opening to the lines heard
// at the other end. LoggedIn prepares an engine, Sent sends one line and waits for the engine's
// answer, and WaitFor finds an event in the list that an engine's target collects. An event
// carries only numbers; its data is popped from the client with the key in field b. A position in
// the event list, kept by the caller, is what stops one event from being taken twice.
constexpr std::int32_t kRequestSucceeded = 0x11;
constexpr std::int32_t kChatLineReceived = 0x2c;

class ChatOverOffice : public FrameOverOffice
{
protected:
    // A user's engine with the program's callbacks, logged in.
    Engine& LoggedIn(const std::string& user)
    {
        Engine& made = engine();
        // Set before the login, so that the callbacks are in place for whatever the login brings;
        // notifications stay blocked until it is done.
        made.client.set_callbacks(
            vc::shell::MakeEngineCallbacks(engine_notification_user_data(&made.target)));
        // An EXPECT and not an ASSERT, because ASSERT returns without a value and cannot stand in
        // a function that returns one.
        EXPECT_TRUE(made.login(port(), user)) << user;
        made.client.unblock_notifications();
        return made;
    }

    // The first event of the code (and request id, unless any) not yet taken.
    static bool WaitFor(Engine& engine, std::int32_t code, std::int32_t request_id, front::Event& found,
                        std::size_t& from)
    {
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            const std::vector<front::Event> events = engine.target.events();
            // events() gives the whole list each time, so from goes on where the last look ended.
            // Events passed over on the way are not seen again unless the caller sets from back,
            // as the test does with alice_from.
            for (; from < events.size(); ++from) {
                if (events[from].code == code && (request_id < 0 || events[from].a == request_id)) {
                    found = events[from++];
                    return true;
                }
            }
            engine.target.wait_for(-1000, nullptr, std::chrono::milliseconds(50));
        }
        return false;
    }

    static bool Sent(Engine& sender, std::int64_t chat_id, VellumcrestChat line)
    {
        std::int32_t id = -1;
        if (!sender.client.request_chat_message(chat_id, line, id))
            return false;
        front::Event answer;
        std::size_t from = 0;
        // The search starts at 0 each time, which is harmless since the request id singles out the
        // answer.
        return WaitFor(sender, kRequestSucceeded, id, answer, from);
    }
};

TEST_F(ChatOverOffice, ALineAndATypingNoticeOfBobReachAliceAsEqualChatLines)
{
    Engine& alice = LoggedIn("alice");
    Engine& bob = LoggedIn("bob");

    std::int32_t open_id = -1;
    ASSERT_TRUE(alice.client.request_open_chat({"alice", "bob"}, kOfficeKeyTimestamp, open_id));
    front::Event opened;
    std::size_t alice_from = 0;
    ASSERT_TRUE(WaitFor(alice, kRequestSucceeded, open_id, opened, alice_from));
    std::unique_ptr<vellumcrest_client_request_data> data;
    ASSERT_TRUE(alice.client.pop_request_data(opened.b, data));
    const std::int64_t chat_id = data->object_id;
    ASSERT_NE(chat_id, 0);
    const QDeadlineTimer deadline(30000);
    // The answer to alice does not mean that bob's engine knows the chat yet; without this wait
    // his first line could be sent too early.
    while (!bob.client.has_chat_session(chat_id) && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(bob.client.has_chat_session(chat_id));

    const VellumcrestChat sent[] = {
        VellumcrestChat("bob",
                        "Gr\xc3\xbc\xc3\x9f"
                        "e, {\\b alice}",
                        VellumcrestChat::kMessage),
        VellumcrestChat("bob", "", VellumcrestChat::kTypingNotice),
    };
    // Each line is confirmed before the next is sent, and the loop below expects them in this
    // order.
    for (const VellumcrestChat& line : sent)
        ASSERT_TRUE(Sent(bob, chat_id, line));

    alice_from = 0;
    for (const VellumcrestChat& line : sent) {
        front::Event heard;
        ASSERT_TRUE(WaitFor(alice, kChatLineReceived, -1, heard, alice_from));
        std::unique_ptr<vellumcrest_client_notification_data> notice;
        ASSERT_TRUE(alice.client.pop_notification_data(heard.b, notice));
        EXPECT_EQ(notice->chat_id, chat_id);
        EXPECT_EQ(notice->user_name, "bob");
        // The cast gives null for a missing message as well as for one of another class, so one
        // check covers both.
        const auto* received = dynamic_cast<const VellumcrestChat*>(notice->chat_message.get());
        ASSERT_NE(received, nullptr);
        EXPECT_EQ(*received, line);
    }
}

} // namespace
} // namespace vc::test
