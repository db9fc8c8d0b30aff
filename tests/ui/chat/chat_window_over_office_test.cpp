// Two users chatting through the program's chat controller and windows over
// their real engines and the stand-in office: alice opens a chat with bob,
// lines and typing notices go both ways, a line whose payload names another
// sender is dropped, bob leaves, and alice's log goes to the documents area.
#include "chat_interface_fixture.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "support/log_capture.h"
#include "ui/chat/controller/chat_interface_area.h"
#include "ui/chat/panes/chat_text_field.h"
#include "ui/chat/panes/compose_pane.h"
#include "ui/chat/panes/header_pane.h"
#include "ui/chat/panes/log_pane.h"
#include "ui/chat/panes/presence_images.h"
#include "ui/shell/frame/frame_over_office.h"

#include <QTextEdit>

namespace vc::test {
namespace {

using chat_interface_fixture::ScriptedChatAccounts;

// Key signing answered as a user who signs nothing and goes on.
class GoOnSecurity : public FakeSecurityDialogs
{
public:
    int KeySigningOnDemand(const vellumcrest_user_info&, vellumcrest_object_share_list&, bool,
                           vc::shell::KeySignatures&, QWidget*) override
    {
        return vc::shell::kResultOk;
    }
};

// Records are kept in the order they come and success is reported for each, so a test can read
// back what was handed over.
class ChatLogs : public FakeDocumentsArea
{
public:
    bool CreateChatLogDoc(const ChatLogRecord& record) override
    {
        logs.push_back(record);
        return true;
    }
    std::vector<ChatLogRecord> logs;
};

class ChatWindowOverOffice : public FrameOverOffice
{
protected:
    // One user's window with the program's chat area and controller.
    struct ChatWindow
    {
        // The window is given the address of area, which is declared first and so exists by then.
        // The controller is declared last, so it can be attached to the area only here in the
        // body.
        ChatWindow(ChatWindowOverOffice& test, const std::string& user)
            : window(test, test.ProgramEngine(), user, nullptr, &area)
        {
            window.harness.frame.user_data_loaded = true;
            window.frame.user_name = QString::fromStdString(user);
            area.Attach(&controller);
        }
        // Stop runs only while a state object exists. The area then lets go of the controller: the
        // members are destroyed in reverse order, so area outlives controller and would otherwise
        // keep a pointer to a dead object.
        ~ChatWindow()
        {
            if (controller.HasStateObject())
                controller.Stop();
            area.Attach(nullptr);
            // Objects handed to deleteLater are deleted now, while the window and the controller
            // still exist, instead of waiting for an event loop that may run only after the
            // members are gone.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ChatWindow(const ChatWindow&) = delete;
        ChatWindow& operator=(const ChatWindow&) = delete;

        bool LogIn()
        {
            window.dialogs.connect_answers = {kIdOk};
            window.session.OnConnect();
            return window.HandleUntil(17);
        }
        // The open chat's window, once there is one.
        CChatFrame* Frame() const
        {
            if (!controller.HasStateObject())
                return nullptr;
            const CChatState& state = controller.GetStateObject();
            int position = state.GetStartPosition();
            // No chat yet gives null and is no failure, so a test can use Frame() as a wait
            // condition. With several chats, just the first in the state's order is returned.
            if (position == CChatState::kNoPosition)
                return nullptr;
            std::int64_t chat_id = 0;
            return static_cast<CChatFrame*>(state.GetNextFrame(position, chat_id));
        }
        QString Transcript() const { return Frame()->LogPane()->Control()->toPlainText(); }
        // Handles what came before the answer to a request made past the
        // session, and skips that answer.
        bool SkipAnswer(std::int32_t request)
        {
            // window.handled is the index of the first event not yet dealt with. The answer is the
            // event with code 0x11 whose a equals the request. With handled at 5 and the answer at
            // 8, events are handled until handled reads 7, and handled is then set to 9, past the
            // answer. False means that no answer came within 30 seconds or that handling the
            // earlier events failed.
            const QDeadlineTimer deadline(30000);
            while (!deadline.hasExpired()) {
                const std::vector<front::Event> events = window.engine.target.events();
                for (std::size_t i = window.handled; i < events.size(); ++i) {
                    if (events[i].code != 0x11 || events[i].a != request)
                        continue;
                    // With nothing before the answer, i equals handled and handled + 1 == i could
                    // not become true, so the wait is left out.
                    if (i > window.handled &&
                        !window.HandleUntil([this, i](std::int32_t) { return window.handled + 1 == i; }))
                        return false;
                    window.handled = i + 1;
                    return true;
                }
                window.engine.target.wait_for(-1000, nullptr, std::chrono::milliseconds(50));
            }
            return false;
        }
        // Until every queued request of the window has been answered.
        bool Flush()
        {
            // An empty queue alone is not enough: the action taken from it last may still be under
            // way, so CurrentAction must be null as well.
            const vc::shell::ActionQueue& queue = window.central.Pump().Queue();
            return HandleUntil([&queue] { return queue.IsEmpty() && queue.CurrentAction() == nullptr; });
        }
        bool HandleUntil(const std::function<bool()>& done)
        {
            // The condition is tested before any event is awaited; if it already holds, there may
            // be no further event to wait for.
            return done() || window.HandleUntil([&done](std::int32_t) { return done(); });
        }

        ChatInterfaceArea area;
        Window window;
        ScriptedChatAccounts accounts;
        GoOnSecurity security;
        ChatLogs documents;
        PopupRegistry registry;
        ScopedPopupRegistry installed{registry};
        CChatInterface controller{{window.client, window.central, window.frame, window.harness.prompter,
                                   accounts, security, documents, window.harness.sounds, window.harness.clock,
                                   nullptr}};
    };
};

TEST_F(ChatWindowOverOffice, AliceAndBobChatAndAliceKeepsTheLog)
{
    ChatWindow bob(*this, "bob");
    ChatWindow alice(*this, "alice");
    ASSERT_TRUE(bob.LogIn());
    ASSERT_TRUE(alice.LogIn());
    // alice's engine knows bob is online.
    ASSERT_TRUE(alice.HandleUntil([&alice] {
        std::vector<std::string> online;
        return alice.window.client.get_online_usernames(online) &&
               std::find(online.begin(), online.end(), "bob") != online.end();
    }));

    alice.controller.StartNewChat({"bob"});
    ASSERT_EQ(alice.accounts.preselected, (std::vector<std::string>{"alice", "bob"}));
    ASSERT_TRUE(alice.HandleUntil([&alice] { return alice.Frame() != nullptr; }));
    ASSERT_TRUE(bob.HandleUntil([&bob] { return bob.Frame() != nullptr; }));
    CChatFrame* at_alice = alice.Frame();
    CChatFrame* at_bob = bob.Frame();
    EXPECT_FALSE(at_alice->isMinimized());
    EXPECT_TRUE(at_bob->isMinimized()) << "an invitation opens minimised";
    EXPECT_EQ(at_bob->Info().Creator, "alice");
    EXPECT_EQ(at_alice->Info().ChatId, at_bob->Info().ChatId);

    ASSERT_TRUE(at_alice->Send(QStringLiteral("Hello bob")));
    ASSERT_TRUE(alice.HandleUntil([&alice] { return alice.Transcript().contains("Hello bob"); }))
        << "alice's own line once the office took it";
    ASSERT_TRUE(bob.HandleUntil([&bob] { return bob.Transcript().contains("Hello bob"); }));
    EXPECT_TRUE(bob.Transcript().contains("alice says ("));

    // The test does no more than put text into the field; the notice to alice follows from that
    // change. Flush then lets bob's queue finish before alice waits for the result.
    at_bob->ComposePane()->Field()->insertPlainText(QStringLiteral("Hi"));
    ASSERT_TRUE(bob.Flush());
    ASSERT_TRUE(alice.HandleUntil([at_alice] {
        return at_alice->HeaderPane()->RowImage(1) == PresenceImage("Online", true);
    })) << "bob's typing marks his row";

    // A line from bob's engine whose payload claims another sender.
    std::int32_t request = -1;
    // The request goes straight to bob's engine, past his controller, so the payload can name
    // carol while the session is bob's.
    VellumcrestChat forged("carol", "I am carol", VellumcrestChat::kMessage);
    const LogCapture log;
    ASSERT_TRUE(bob.window.client.request_chat_message(at_bob->Info().ChatId, forged, request));
    // The session never sent it: its answer is taken out of the window's way.
    ASSERT_TRUE(bob.SkipAnswer(request));
    ASSERT_TRUE(at_bob->Send(QStringLiteral("Hi alice")));
    ASSERT_TRUE(bob.Flush());
    ASSERT_TRUE(alice.HandleUntil([&alice] { return alice.Transcript().contains("Hi alice"); }));
    EXPECT_TRUE(alice.Transcript().contains("bob says ("));
    EXPECT_FALSE(alice.Transcript().contains("I am carol"));
    const std::string dropped = "CChatInterface::ServerNotificationChatMessage: a line of chat " +
                                std::to_string(at_alice->Info().ChatId) +
                                " from bob names another sender; dropped";
    EXPECT_TRUE(log.contains(dropped));

    at_bob->EndChat();
    bob.controller.CloseChat(*at_bob, false);
    ASSERT_TRUE(bob.Flush());
    ASSERT_TRUE(
        alice.HandleUntil([&alice] { return alice.Transcript().contains("bob has left the chat ("); }));
    // Bob leaves the participant list, but his header row stays and changes its image.
    EXPECT_EQ(at_alice->Info().Participants, (QStringList{"alice"}));
    EXPECT_EQ(at_alice->HeaderPane()->RowImage(1), kPresenceLeft);

    at_alice->EndChat();
    // Passing true asks for the log to be kept; bob passed false above.
    alice.controller.CloseChat(*at_alice, true);
    ASSERT_EQ(alice.documents.logs.size(), 1U);
    const ChatLogRecord& kept = alice.documents.logs[0];
    EXPECT_EQ(kept.creator, "alice");
    // The log names bob as well, although the live participant list holds only alice by now.
    EXPECT_EQ(kept.participants, (std::vector<std::string>{"alice", "bob"}));
    // A backward search limited to position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(kept.log_text.rfind("{\\rtf", 0), 0U);
    EXPECT_NE(kept.log_text.find("Hi alice"), std::string::npos);
    EXPECT_EQ(alice.Frame(), nullptr);
}

} // namespace
} // namespace vc::test
