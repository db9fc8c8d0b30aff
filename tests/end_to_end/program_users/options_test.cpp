// Bob's options in the real programs: he sets the inactivity timeout to ten
// minutes and "no sound" for new messages; OK queues the options update and
// the office keeps them with his private data. His next login finds both, and
// a login from a data folder that has never held his database reads the
// timeout back from the office (the sound is this machine's profile's).
#include "end_to_end/program_users/program_users_fixture.h"
#include "ui/shell/frame/main_frame_session.h"
#include "ui/shell/options/user_options.h"
#include "ui/users/options/options_ids.h"
#include "ui/users/options/options_property_page.h"
#include "ui/users/options/options_tab_dlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

namespace vc::app::program_users_test {
namespace {

constexpr int kOptionsCommand = 32798;
constexpr int kSecurityTab = 3;
constexpr int kLocalTab = 5;
constexpr std::int32_t kModifyUserOptions = 2;

users::COptionsPropertyPage& ShowTab(users::COptionsTabDlg& sheet, int tab)
{
    sheet.GetTabControl()->setCurrentIndex(tab);
    auto& page = *static_cast<users::COptionsPropertyPage*>(sheet.GetPage(tab));
    EXPECT_TRUE(test::WaitUntil([&] { return !page.IsInitialising(); }, kProgramWait));
    return page;
}

// Bob's choices in the options dialog, then OK.
void AnswerOptions(test::ModalScript& script)
{
    script.Expect(QString::fromLatin1(users::kOptionsTitle))
        .Run([](QWidget* window) {
            auto& sheet = static_cast<users::COptionsTabDlg&>(*window);
            users::COptionsPropertyPage& security = ShowTab(sheet, kSecurityTab);
            auto* minutes = qobject_cast<QLineEdit*>(FindControl(&security, users::kIdInactivityMinutes));
            ASSERT_NE(minutes, nullptr);
            minutes->setText(QStringLiteral("10"));
            users::COptionsPropertyPage& local = ShowTab(sheet, kLocalTab);
            auto* sound = qobject_cast<QComboBox*>(FindControl(&local, users::kIdMessageSoundChoice));
            ASSERT_NE(sound, nullptr);
            sound->setCurrentIndex(sound->findData(0));
            emit sound->activated(sound->currentIndex());
        })
        .Press(QStringLiteral("OK"));
}

// Bob's login from the connect dialog with the pass phrase he chose.
void AnswerBobsLogin(test::ModalScript& script)
{
    script.Expect(QStringLiteral("Vellumcrest - Connect to Server"))
        .Type(QString::number(shell::CConnectDlg::kIdUserName), QStringLiteral("bob"))
        .Run([](QWidget* dialog) {
            auto* field =
                dialog->findChild<CObfuscatedEdit*>(QString::number(shell::CConnectDlg::kIdPassword));
            ASSERT_NE(field, nullptr);
            QTest::keyClicks(field, test::ChosenPassphraseOf("bob"));
        })
        .Press(QStringLiteral("OK"));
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
    ASSERT_TRUE(person.WaitSettled());
    ASSERT_TRUE(person.Run(shell::CMainFrameSession::kDisconnectCommand));
    ASSERT_TRUE(test::WaitUntil([&] { return person.connection() == "Disconnected"; }, kProgramWait));
}

void Close(Person& person)
{
    person.window().close();
    ASSERT_TRUE(test::WaitUntil([&] { return !person.window().isVisible(); }, kProgramWait));
    person.app.ExitInstance(0);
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
        ASSERT_TRUE(bob.Run(kOptionsCommand));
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
