// Presence between two users of one office, each with the window's session
// logic over the real engine: a status item chosen by one travels as the
// "Change user status" request and reaches the other's user directory and
// chat as a user-activity notification.
#include "frame_over_office.h"
#include "ui/shell/account/main_frame_account.h"

#include <algorithm>

namespace vc::test {
namespace {

bool Holds(const std::vector<QString>& lines, const QString& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(FrameOverOffice, AStatusItemChosenByOneUserReachesTheOtherUsersDirectoryAndChats)
{
    Window alice(*this, engine(), "alice");
    Window bob(*this, engine(), "bob");
    for (Window* w : {&alice, &bob}) {
        w->dialogs.connect_answers = {kIdOk};
        w->session.OnConnect();
        // Logged in, and the "Online" status sent at login answered.
        ASSERT_TRUE(w->HandleUntil(17)) << w->profile.user_name.toStdString();
    }

    bool command_guard = false;
    vc::shell::CMainFrameAccount commands(
        {alice.frame, alice.client, alice.harness.security_dialogs, alice.harness.account_dialogs,
         alice.harness.messages, command_guard, [](vellumcrest_user&) { return vc::shell::kResultCancel; },
         [&alice](const QString& status, bool at_head) { alice.session.SetUserStatus(status, at_head); },
         nullptr});
    commands.SetCentral(&alice.central);
    ASSERT_TRUE(commands.OnCommand(32876));
    EXPECT_EQ(alice.session.UserStatus(), "Busy");
    EXPECT_TRUE(alice.window.menu_checks[32876]);
    ASSERT_TRUE(alice.HandleUntil(17));
    // The office tells the others; alice's own chat rows learn it from the answer.
    EXPECT_TRUE(Holds(alice.harness.chat.user_statuses, "alice: Busy"));

    ASSERT_TRUE(
        bob.HandleUntil([&bob](std::int32_t) { return Holds(bob.harness.users.presences, "alice: Busy"); }));
    EXPECT_TRUE(Holds(bob.harness.chat.user_statuses, "alice: Busy"));
}

} // namespace
} // namespace vc::test
