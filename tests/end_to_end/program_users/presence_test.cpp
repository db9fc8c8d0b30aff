// Alice's Users area follows bob: his login shows him online with his login
// time, his choice of "Away" changes his picture, and his disconnection
// shows his logout time and empties his status.
#include "end_to_end/program_users/program_users_fixture.h"
#include "ui/shell/frame/main_frame_session.h"

namespace vc::app::program_users_test {
namespace {

// Runs both programs against one office and reads bob's row in alice's list after each thing bob
// does. A change has to travel from bob's program through the office to alice's, so each step
// first waits for the picture in his row and only then compares the texts and times. The steps
// build on one another: the login time that step 3 compares was set by the login seen in step 1.
constexpr int kAwayCommand = 32877;

TEST_F(ProgramUsers, AlicesUsersAreaFollowsBobsLoginPresenceAndLogout)
{
    Person alice("alice");
    Person bob("bob");
    LogInBoth(alice, bob);
    ASSERT_FALSE(HasFatalFailure());
    ShowUsers(alice);

    {
        SCOPED_TRACE("1: bob is online with his login time");
        // Presence gives -2 while bob has no row, so this wait also covers the time before his row
        // appears, and a timeout prints the last value.
        ASSERT_TRUE(test::WaitUntil([&] { return Presence(alice, "bob") == CUserDirListView::kImageOnline; },
                                    kProgramWait))
            << Presence(alice, "bob");
        EXPECT_EQ(Cell(alice, "bob", CUserDirListView::kColStatus), "Online");
        // A missing row would give -1 here, so a time above zero proves both the row and its login
        // time.
        EXPECT_GT(Time(alice, "bob", CUserDirListView::kColLastLogin), 0);
        EXPECT_EQ(Cell(alice, "alice", CUserDirListView::kColUsername), "alice");
        UsersPicture(alice, QStringLiteral("online"));
    }
    {
        SCOPED_TRACE("2: bob is away");
        ASSERT_TRUE(bob.Run(kAwayCommand));
        ASSERT_TRUE(test::WaitUntil([&] { return Presence(alice, "bob") == CUserDirListView::kImageAway; },
                                    kProgramWait))
            << Presence(alice, "bob");
        EXPECT_EQ(Cell(alice, "bob", CUserDirListView::kColStatus), "Away");
        UsersPicture(alice, QStringLiteral("away"));
    }
    {
        SCOPED_TRACE("3: bob disconnects");
        // Read before the disconnection, so that the comparison below can show that logging out
        // leaves the login time alone.
        const std::int64_t login = Time(alice, "bob", CUserDirListView::kColLastLogin);
        ASSERT_TRUE(bob.WaitSettled());
        ASSERT_TRUE(bob.Run(shell::CMainFrameSession::kDisconnectCommand));
        ASSERT_TRUE(test::WaitUntil([&] { return bob.connection() == "Disconnected"; }, kProgramWait));
        ASSERT_TRUE(test::WaitUntil(
            [&] { return Presence(alice, "bob") == CUserDirListView::kImageLoggedOut; }, kProgramWait))
            << Presence(alice, "bob");
        EXPECT_GT(Time(alice, "bob", CUserDirListView::kColLastLogout), 0);
        EXPECT_EQ(Time(alice, "bob", CUserDirListView::kColLastLogin), login);
        // Zero means that the row is there without an activity time; a lost row would give -1 and
        // fail.
        EXPECT_EQ(Time(alice, "bob", CUserDirListView::kColLastActivity), 0);
        EXPECT_EQ(Cell(alice, "bob", CUserDirListView::kColStatus), "");
        UsersPicture(alice, QStringLiteral("logged-out"));
    }
    ASSERT_TRUE(alice.WaitSettled());
    ASSERT_TRUE(alice.Run(shell::CMainFrameSession::kDisconnectCommand));
    ASSERT_TRUE(test::WaitUntil([&] { return alice.connection() == "Disconnected"; }, kProgramWait));
    // Bob went offline in step 3 and alice just above, so both windows close without a connection,
    // and ExitInstance runs only once the window is gone.
    for (Person* person : {&bob, &alice}) {
        person->window().close();
        ASSERT_TRUE(test::WaitUntil([&] { return !person->window().isVisible(); }, kProgramWait));
        person->app.ExitInstance(0);
    }
}

} // namespace
} // namespace vc::app::program_users_test
