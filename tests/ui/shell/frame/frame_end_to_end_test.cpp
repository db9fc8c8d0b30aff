// The main window's session logic over the real engine and the stand-in
// office in process, without a window: connect through the (scripted)
// connect dialog, the login's codes handed over as the window would, the
// "Online" status sent, the disconnect; and a fault of the server that ends
// the session with its reason shown.
#include "frame_over_office.h"
#include "server/session/office_faults.h"

namespace vc::test {
namespace {

using vc::shell::FrameSessionState;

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
