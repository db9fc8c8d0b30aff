// The main window's session logic over the real engine and the stand-in
// office in process, without a window: connect through the (scripted)
// connect dialog, the login's codes handed over as the window would, the
// "Online" status sent, the disconnect; and a fault of the server that ends
// the session with its reason shown.
#include "end_to_end/end_to_end_support.h"
#include "frame_fixture.h"
#include "server/session/office_faults.h"
#include "ui/shell/engine/client_engine.h"

namespace vc::test {
namespace {

using vc::shell::FrameSessionState;

class FrameOverOffice : public EndToEnd
{
protected:
    // The window's side: engine codes and pump messages in the order posted.
    struct Window
    {
        explicit Window(FrameOverOffice& test, Engine& office_engine)
            : engine(office_engine), client(office_engine.client), frame(client), central(CentralPorts()),
              session(SessionPorts())
        {
            QDir().mkpath(harness.data_folder.path() + "/links/documents");
            QDir().mkpath(harness.data_folder.path() + "/links/desktop");
            profile.user_name = "alice";
            profile.office_name = "office";
            profile.data_directory = QString::fromStdString(office_engine.folder.path().string()) + "/";
            profile.intranet_server_host = "127.0.0.1";
            profile.server_port = QString::number(test.port());
            profile.keep_alive_timeout = "30";
            dialogs.passphrase = passphrase_of("alice");
        }

        vc::shell::CentralInterfacePorts CentralPorts()
        {
            const QString links = harness.data_folder.path() + "/links/";
            return {client,
                    frame,
                    harness.panes,
                    views,
                    harness.folders,
                    harness.documents,
                    harness.messages,
                    harness.backup,
                    harness.users,
                    harness.chat,
                    steps,
                    harness.prompter,
                    harness.waits,
                    harness.secure_deleter,
                    harness.mail,
                    &engine.target,
                    links + "documents",
                    links + "desktop",
                    {}};
        }
        vc::shell::MainFrameSessionPorts SessionPorts()
        {
            return {frame,
                    window,
                    dialogs,
                    client,
                    central,
                    harness.panes,
                    harness.documents,
                    harness.chat,
                    harness.prompter,
                    harness.waits,
                    harness.secrets,
                    harness.secure_delete_dialogs,
                    harness.clock,
                    &engine.target,
                    profile,
                    [](const QString&) { return true; },
                    [] { return true; }};
        }

        // Hands every message posted since the last call to the session (or
        // the pump), until one with the code has been handled.
        bool HandleUntil(std::int32_t code)
        {
            for (int round = 0; round < 200; ++round) {
                const std::vector<front::Event> events = engine.target.events();
                for (; handled < events.size(); ++handled) {
                    const front::Event& e = events[handled];
                    if (e.code == static_cast<std::int32_t>(vc::shell::ActionPump::kPumpActionsMessage) -
                                      static_cast<std::int32_t>(kEngineNotificationMessage))
                        central.Pump().PumpActionsMessageHandler();
                    else
                        session.OnEngineNotification(e.code, static_cast<std::uint32_t>(e.a),
                                                     static_cast<std::uint32_t>(e.b),
                                                     vc::shell::CurrentSessionStamp());
                    if (e.code == code) {
                        ++handled;
                        return true;
                    }
                }
                engine.target.wait_for(-1000, nullptr, std::chrono::milliseconds(50));
            }
            return false;
        }

        Engine& engine;
        ShellHarness harness;
        vc::shell::ClientEngine client;
        FakeMainFrame frame;
        FakeAreaViews views;
        FakeDocumentSteps steps;
        vc::shell::CentralInterface central;
        FakeFrameWindow window;
        FakeSessionDialogs dialogs;
        vc::shell::connection_parameters profile;
        vc::shell::CMainFrameSession session;
        std::size_t handled = 0;
    };
};

TEST_F(FrameOverOffice, ConnectLogInAndDisconnect)
{
    Window w(*this, engine());
    w.dialogs.connect_answers = {kIdOk};
    w.session.OnConnect();
    ASSERT_EQ(w.frame.session_state, FrameSessionState::Connecting);
    EXPECT_TRUE(w.profile.password.IsEmpty());

    ASSERT_TRUE(w.HandleUntil(15));
    EXPECT_EQ(w.frame.session_state, FrameSessionState::Online);
    EXPECT_TRUE(w.central.IsLoggedIn());
    const auto& shown = w.frame.status_messages;
    for (const char* line : {"Transport cryptographic security level: AES-128", "Logging in...",
                             "Authenticating...", "Connected to Vellumcrest"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), QString(line)), shown.end()) << line;
    // The "Online" status reaches the server and is answered.
    ASSERT_TRUE(w.HandleUntil(17));
    EXPECT_EQ(w.session.UserStatus(), "Online");

    w.session.Disconnect(false);
    ASSERT_TRUE(w.HandleUntil(3));
    EXPECT_EQ(w.frame.session_state, FrameSessionState::Disconnected);
    EXPECT_EQ(shown.back(), "Disconnected from Vellumcrest server");
    w.engine.client.wait_for_event_thread();
    EXPECT_EQ(w.client.get_state(), vc::shell::EnginePort::kClosed);
}

TEST_F(FrameOverOffice, AFaultOfTheServerEndsTheSessionWithItsReasonShown)
{
    set_fault(vc::office::office_fault::wrong_proof);
    Window w(*this, engine());
    w.dialogs.connect_answers = {kIdOk};
    w.session.OnConnect();
    ASSERT_TRUE(w.HandleUntil(3));
    EXPECT_EQ(w.frame.session_state, FrameSessionState::Disconnected);
    ASSERT_FALSE(w.frame.status_details.empty());
    EXPECT_EQ(w.frame.status_messages.back(), "Disconnected from Vellumcrest server");
    EXPECT_EQ(w.frame.status_details.back(), QStringList{"invalid challenge response"});
    w.engine.client.wait_for_event_thread();
}

} // namespace
} // namespace vc::test
