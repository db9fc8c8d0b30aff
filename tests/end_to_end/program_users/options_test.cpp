// Bob's options in the real programs: he sets the inactivity timeout to ten
// minutes and "no sound" for new messages; OK queues the options update and
// the office keeps them with his private data. His next login finds both, and
// a login from a data folder that has never held his database reads the
// timeout back from the office (the sound is this machine's profile's).
#include "end_to_end/program_users/program_users_fixture.h"
#include "support/ui/program_users.h"
#include "ui/shell/frame/main_frame_session.h"
#include "ui/shell/options/user_options.h"

namespace vc::app::program_users_test {
namespace {

constexpr std::int32_t kModifyUserOptions = 2;

// Bob's choices in the options dialog: ten minutes and no sound.
void AnswerOptions(test::ModalScript& script)
{
    test::ScriptLockoutAndSound(script, 10, 0);
}

// Bob's login from the connect dialog with the pass phrase he chose.
void AnswerBobsLogin(test::ModalScript& script)
{
    test::AnswerLogin(script, "bob", test::ChosenPassphraseOf("bob"));
}

bool HoldsOptionsUpdate(const Person& person)
{
    const auto& queue = person.wiring().Central().Pump().Queue();
    if (queue.CurrentAction() != nullptr && queue.CurrentAction()->type == kModifyUserOptions)
        return true;
    for (std::size_t i = 0; i < queue.Count(); ++i)
        if (queue.At(i).type == kModifyUserOptions)
            return true;
    return false;
}

const COptions& OptionsOf(const Person& person)
{
    return person.wiring().Data().GetUserOptions();
}

void Disconnect(const Person& person)
{
    ASSERT_TRUE(test::DisconnectPerson(person));
}

void Close(Person& person)
{
    ASSERT_TRUE(test::ClosePerson(person));
}

TEST_F(ProgramUsers, BobsOptionsComeBackAtHisNextLoginAndFromAFreshDataFolder)
{
    Person alice("alice");
    Person bob("bob");
    LogInBoth(alice, bob);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(bob.WaitSettled());
    {
        SCOPED_TRACE("1: bob sets his options");
        test::ModalScript script;
        AnswerOptions(script);
        ASSERT_TRUE(bob.Run(test::kOptionsCommand));
        EXPECT_TRUE(script.finished());
        EXPECT_TRUE(HoldsOptionsUpdate(bob));
        ASSERT_TRUE(bob.WaitSettled());
        EXPECT_EQ(OptionsOf(bob).Items().idle_minutes, 10u);
        EXPECT_FALSE(OptionsOf(bob).Local().message_sound);
    }
    {
        SCOPED_TRACE("2: bob logs in again");
        Disconnect(bob);
        test::ModalScript script;
        AnswerBobsLogin(script);
        ASSERT_TRUE(bob.Run(shell::CMainFrameSession::kConnectCommand));
        ASSERT_TRUE(bob.WaitSettled()) << bob.connection().toStdString();
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(OptionsOf(bob).Items().idle_minutes, 10u);
        EXPECT_TRUE(OptionsOf(bob).Items().idle_lockout);
        EXPECT_FALSE(OptionsOf(bob).Local().message_sound);
    }
    Disconnect(bob);
    Close(bob);
    {
        SCOPED_TRACE("3: bob logs in from a fresh data folder");
        const QString used = UserRoot("bob");
        ASSERT_TRUE(QDir(used).removeRecursively());
        Person fresh("bob");
        test::ModalScript script;
        AnswerBobsLogin(script);
        ASSERT_TRUE(fresh.app.InitInstance());
        ASSERT_TRUE(fresh.WaitSettled()) << fresh.connection().toStdString();
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(OptionsOf(fresh).Items().idle_minutes, 10u);
        EXPECT_FALSE(OptionsOf(fresh).Local().message_sound);
        Disconnect(fresh);
        Close(fresh);
    }
    Disconnect(alice);
    Close(alice);
}

} // namespace
} // namespace vc::app::program_users_test
