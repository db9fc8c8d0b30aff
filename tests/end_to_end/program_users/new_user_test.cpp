// Alice, the office's security officer, adds carol in a new section "Sales"
// in the user manager with the welcome mail and temporary pass phrase. The
// mail goes over SMTP to a server the test runs on loopback; as SMTP does not
// protect it, the pass phrase stays out of it and alice is told to hand it
// over herself: she reads it in the "User Manager Log" message in her inbox.
// Carol logs in with it and passes the first-login forms, and alice's Users
// area lists her in "Sales". A name another officer took at the office after
// alice's manager opened is refused by the office, and the user manager opens
// again with the office's reason.
#include "end_to_end/program_users/program_users_fixture.h"
#include "support/maildir_smtp_server.h"
#include "support/ui/program_messages.h"
#include "support/ui/program_users.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/shell/frame/main_frame_session.h"
#include "ui/shell/options/user_options.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>

namespace vc::app::program_users_test {
namespace {

using users::CUserManagerDlg;

const QString kManagerCaption = test::kUserManagerCaption;

void TypeNewUser(test::ModalScript& script, const QString& name)
{
    test::TypeNewUserDetails(script, name, QStringLiteral("Carol Clark"),
                             QStringLiteral("carol@example.org"));
}

QString BoxText(QWidget* window)
{
    auto* box = qobject_cast<QMessageBox*>(window);
    return box != nullptr ? box->text() : QStringLiteral("(not a message box)");
}

TEST_F(ProgramUsers, AnOfficerAddsAUserWhoLogsInWithThePassphraseFromTheLog)
{
    const test::MaildirSmtpServer smtp(root_ / "Maildir");
    ASSERT_TRUE(smtp.installed())
        << "python3-aiosmtpd is not installed (scripts/install-deps.sh installs it)";
    ASSERT_NE(smtp.port(), 0) << "the SMTP server did not start";

    Person alice("alice");
    LogInAliceAlone(alice);
    ASSERT_FALSE(HasFatalFailure());
    // Alice's options send mail over SMTP to the test's server; they are
    // saved as the options dialog saves them, since the program reads them
    // again from the engine once the office took her changes.
    auto options = std::make_unique<COptions>(alice.wiring().Data().GetUserOptions());
    options->SetLocalItem(&COptions::LocalItems::email_transport, 1);
    options->SetLocalItem(&COptions::LocalItems::smtp_server, "127.0.0.1:" + std::to_string(smtp.port()));
    alice.wiring().Central().Pump().UpdateUserOptions(std::move(options), 0);
    ASSERT_TRUE(alice.WaitSettled());
    ASSERT_EQ(alice.wiring().Data().GetUserOptions().Local().email_transport, 1);
    const std::vector<std::int64_t> inbox_before = test::MessagesInFilter(alice, CMsgInterface::kInbox);

    {
        SCOPED_TRACE("1: alice adds carol in Sales, with mail and temporary pass phrase");
        test::ModalScript script;
        script.Expect(kManagerCaption)
            .Run([](QWidget* window) {
                auto& dialog = static_cast<CUserManagerDlg&>(*window);
                CUsersTreeCtrl& tree = dialog.Tree();
                tree.SetCurrentItem(tree.GetTopItem());
                test::ChooseNewInUserManager(dialog, QStringLiteral("Section..."));
                test::ChooseNewInUserManager(dialog, QStringLiteral("User..."));
                HTREEITEM carol = tree.FindUserItem("carol");
                ASSERT_NE(carol, nullptr);
                EXPECT_EQ(tree.GetItemText(tree.GetParentItem(carol)), "Sales");
                qobject_cast<QRadioButton*>(FindControl(window, users::kIdNewUserEmailWithPassphrase))
                    ->setChecked(true);
            })
            .Press(QStringLiteral("OK"));
        script.Expect(kManagerCaption)
            .Type(QStringLiteral("section_name"), QStringLiteral("Sales"))
            .Press(QStringLiteral("OK"));
        TypeNewUser(script, QStringLiteral("carol"));
        // After the office took the request: the pass phrase is not mailed,
        // then the mail went.
        QStringList told;
        for (int box = 0; box < 2; ++box)
            script.Expect()
                .Run([&told](QWidget* window) { told << BoxText(window); })
                .Press(QStringLiteral("OK"));
        ASSERT_TRUE(alice.Run(test::kUserManagerCommand));
        ASSERT_TRUE(test::WaitUntil([&] { return script.finished(); }, kProgramWait))
            << told.join('|').toStdString();
        ASSERT_EQ(told.size(), 2);
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("The e-mail transport does not protect its messages")))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].endsWith(QStringLiteral("\ncarol"))) << told[0].toStdString();
        EXPECT_EQ(told[1], QStringLiteral("Email has successfully been sent to the new users."));
        EXPECT_TRUE(alice.WaitSettled());
    }

    QString temporary;
    {
        SCOPED_TRACE("2: the log in alice's inbox holds carol's temporary pass phrase");
        const QString text = test::NewUserManagerLog(alice, inbox_before);
        ASSERT_FALSE(text.isEmpty()) << "no User Manager Log came";
        EXPECT_TRUE(text.contains(QStringLiteral("Created User"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Section: +Sales"))))
            << text.toStdString();
        temporary = test::PassphrasesInLog(text)[QStringLiteral("carol")];
        ASSERT_FALSE(temporary.isEmpty()) << text.toStdString();
        UsersPicture(alice, QStringLiteral("manager-log"));
    }
    {
        SCOPED_TRACE("3: the mail names carol and keeps the pass phrase out");
        std::vector<std::map<std::string, std::string>> mails;
        ASSERT_TRUE(test::WaitUntil([&] { return !(mails = smtp.ReadBack()).empty(); }, kProgramWait));
        ASSERT_EQ(mails.size(), 1u);
        const std::map<std::string, std::string>& mail = mails.front();
        EXPECT_EQ(mail.at("rcpt"), "carol@example.org");
        const std::string& body = mail.at("body");
        for (const std::string& named : {std::string("Carol Clark"), std::string("User name:          carol"),
                                         std::string("(contact Security Officer)")})
            EXPECT_NE(body.find(named), std::string::npos) << named << " in\n" << body;
        for (const auto& [part, text] : mail)
            EXPECT_EQ(text.find(temporary.toStdString()), std::string::npos) << part;
    }

    Person carol("carol");
    {
        SCOPED_TRACE("4: carol logs in with it and chooses her own pass phrase");
        ASSERT_TRUE(FirstLogin(carol, temporary, false));
    }
    {
        SCOPED_TRACE("5: alice's Users area lists carol in Sales");
        ShowUsers(alice);
        EXPECT_TRUE(test::WaitUntil(
            [&] { return Cell(alice, "carol", CUserDirListView::kColWorkgroup) == "Sales"; }, kProgramWait))
            << Cell(alice, "carol", CUserDirListView::kColWorkgroup);
        EXPECT_EQ(Cell(alice, "carol", CUserDirListView::kColFullName), "Carol Clark");
        UsersPicture(alice, QStringLiteral("new-user"));
    }
    {
        SCOPED_TRACE("6: \"Dave\", taken at the office meanwhile, is refused and the manager opens again");
        ASSERT_TRUE(alice.WaitSettled());
        test::ModalScript script;
        script.Expect(kManagerCaption)
            .Run([this](QWidget* window) {
                // The manager works on the users it had as it opened; dave
                // is made at the office after that, as by another officer.
                QString error;
                ASSERT_FALSE(office_.AddUser(store_, "dave", {}, error).isEmpty()) << error.toStdString();
                auto& dialog = static_cast<CUserManagerDlg&>(*window);
                CUsersTreeCtrl& tree = dialog.Tree();
                tree.SetCurrentItem(tree.FindUserItem("carol"));
                test::ChooseNewInUserManager(dialog, QStringLiteral("User..."));
            })
            .Press(QStringLiteral("OK"));
        TypeNewUser(script, QStringLiteral("Dave"));
        // The reopened manager shows the reason in a box as it opens; which
        // of the two windows the script sees first depends on the event
        // order, so one answer serves both: the box is acknowledged, and the
        // manager waits for it before it is cancelled.
        QString reason;
        bool reopened_with_dave = false;
        const auto answer = [&reason, &reopened_with_dave](QWidget* window) {
            if (qobject_cast<QMessageBox*>(window) != nullptr) {
                reason = BoxText(window);
                static_cast<QMessageBox*>(window)->button(QMessageBox::Ok)->click();
                return;
            }
            EXPECT_EQ(window->windowTitle(), kManagerCaption + QStringLiteral(" *"));
            auto* dialog = dynamic_cast<CUserManagerDlg*>(window);
            ASSERT_NE(dialog, nullptr);
            reopened_with_dave = dialog->Tree().FindUserItem("Dave") != nullptr;
            EXPECT_TRUE(test::WaitUntil([&reason] { return !reason.isEmpty(); }, kProgramWait));
            static_cast<QAbstractButton*>(FindControl(window, kIdCancel))->click();
        };
        script.Expect().Run(answer);
        script.Expect().Run(answer);
        script.Expect(QStringLiteral("Vellumcrest"))
            .Run([](QWidget* window) {
                EXPECT_EQ(BoxText(window), QStringLiteral("Are you sure you want to discard your changes?"));
            })
            .Press(QStringLiteral("Yes"));
        ASSERT_TRUE(alice.Run(test::kUserManagerCommand));
        ASSERT_TRUE(test::WaitUntil([&] { return script.finished(); }, kProgramWait));
        EXPECT_TRUE(reason.contains(QStringLiteral("dave (the name is taken)"))) << reason.toStdString();
        EXPECT_TRUE(reopened_with_dave);
        EXPECT_TRUE(alice.WaitSettled());
    }

    for (Person* person : {&carol, &alice}) {
        ASSERT_TRUE(person->WaitSettled());
        ASSERT_TRUE(person->Run(shell::CMainFrameSession::kDisconnectCommand));
        ASSERT_TRUE(test::WaitUntil([&] { return person->connection() == "Disconnected"; }, kProgramWait));
    }
    for (Person* person : {&carol, &alice}) {
        person->window().close();
        ASSERT_TRUE(test::WaitUntil([&] { return !person->window().isVisible(); }, kProgramWait));
        person->app.ExitInstance(0);
    }
}

} // namespace
} // namespace vc::app::program_users_test
