// The program's SMTP mail sender: the mail reaches the server while the
// user-interface thread keeps handling events under the wait cursor, and a
// failure comes back as the text the user is shown. While a mail waits, the
// rest of the program takes input, Cancel ends it, and no second one goes.
#include "ui/messages/mail/scripted_smtp_server.h"
#include "ui/messages/smtp_mail_sender.h"

#include "support/ui/wait_until.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using vc::messages::SmtpMailSender;

// Counts both calls separately, so a test can see that each wait that was begun has also ended,
// after a failure or a cancel too.
class CountingWaitIndicator final : public WaitIndicator
{
public:
    void BeginWait() override { ++begun; }
    void EndWait() override { ++ended; }
    int begun = 0;
    int ended = 0;
};

vc::mail::SmtpTimeouts SenderTestTimeouts()
{
    vc::mail::SmtpTimeouts timeouts;
    // Long enough that a slow machine doesn't run into a step's limit. The limit of the whole send
    // keeps its default.
    const std::chrono::milliseconds limit = std::chrono::seconds(30);
    timeouts.connect = timeouts.greeting = timeouts.command = timeouts.mail = limit;
    timeouts.recipient = timeouts.data_command = timeouts.data_block = timeouts.data_end = limit;
    return timeouts;
}

vc::shell::MailMessage SenderTestMessage()
{
    vc::shell::MailMessage message;
    message.from_name = QStringLiteral("Alice");
    message.from_address = QStringLiteral("alice@example.org");
    message.to_name = QStringLiteral("Bob");
    message.to_address = QStringLiteral("bob@example.org");
    message.subject = QStringLiteral("Welcome");
    message.body = QStringLiteral("Your account is ready.");
    return message;
}

TEST(SmtpMailSender, SendsOffTheInterfaceThreadWhileEventsKeepFlowing)
{
    // An empty script: the server has no special behaviour to play and takes the mail.
    vc::mail::test::ScriptedSmtpServer server({});
    CountingWaitIndicator indicator;
    SmtpMailSender sender([] { return std::string("127.0.0.1"); }, server.port(), SenderTestTimeouts(),
                          indicator);
    EXPECT_TRUE(sender.IsAvailable());
    EXPECT_FALSE(sender.ProtectsContent());

    bool event_handled = false;
    // Queued, so it runs only when something handles events on this thread. Send blocks the test
    // until the mail is gone, and the flag can therefore be set in time only if Send handles
    // events while it waits.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { event_handled = true; }, Qt::QueuedConnection);
    const vc::Status sent = sender.Send(SenderTestMessage());
    EXPECT_TRUE(sent.is_ok()) << sent.reason();
    EXPECT_TRUE(event_handled);
    EXPECT_EQ(indicator.begun, 1);
    EXPECT_EQ(indicator.ended, 1);
    const std::vector<std::string> commands = server.Commands();
    // An ASSERT, as the next check reads the third command and needs it to be there.
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[2], "RCPT TO: <bob@example.org>");
    EXPECT_NE(server.Data().find("Subject: Welcome\r\n"), std::string::npos);
}

TEST(SmtpMailSender, AFailureIsTheTextTheUserIsShown)
{
    std::uint16_t closed_port = 0;
    {
        // Borrows a free port and gives it back at the end of the block. Nobody listens there
        // afterwards, so the connection fails.
        const vc::platform::TcpListener listener;
        closed_port = listener.port();
    }
    CountingWaitIndicator indicator;
    SmtpMailSender sender([] { return std::string("127.0.0.1"); }, closed_port, SenderTestTimeouts(),
                          indicator);
    const vc::Status sent = sender.Send(SenderTestMessage());
    EXPECT_FALSE(sent.is_ok());
    // The reason is the complete text for the message box, heading and line breaks included, so a
    // caller can show it unchanged.
    EXPECT_EQ(sent.reason(), "There was an error sending the email.\n\nError:\nMust be connected");
    EXPECT_EQ(indicator.ended, 1);

    // Without a server name there is nowhere to send to, and the sender says so before any mail is
    // tried.
    const SmtpMailSender unnamed([] { return std::string(); });
    EXPECT_FALSE(unnamed.IsAvailable());
}

vc::mail::test::SmtpScript SilentServer()
{
    vc::mail::test::SmtpScript silent;
    // The server accepts the connection but holds back its first line until ReleaseGreeting, which
    // keeps a send waiting for as long as a test needs.
    silent.hold_greeting = true;
    return silent;
}

TEST(SmtpMailSender, TheWholeSendLimitEndsASendThatNeverFinishes)
{
    // No step passes its own limit; the whole send's ends it.
    vc::mail::test::ScriptedSmtpServer server(SilentServer());
    vc::mail::SmtpTimeouts timeouts;
    // The greeting never comes, and the other limits keep their defaults, so these 50 milliseconds
    // are what ends the send.
    timeouts.whole_send = std::chrono::milliseconds(50);
    CountingWaitIndicator indicator;
    SmtpMailSender sender([] { return std::string("127.0.0.1"); }, server.port(), timeouts, indicator);
    const vc::Status sent = sender.Send(SenderTestMessage());
    EXPECT_FALSE(sent.is_ok());
    EXPECT_EQ(sent.reason(),
              "There was an error sending the email.\n\nError:\nThe server did not finish in time");
    EXPECT_EQ(indicator.ended, 1);
}

// The progress window Send shows once the send has waited a while.
QProgressDialog* ShownProgress()
{
    // The window belongs to the sender and isn't handed out, so it is looked for among the
    // program's top windows. A hidden one doesn't count as shown.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(widget);
            progress != nullptr && progress->isVisible())
            return progress;
    return nullptr;
}

long DataCommands(vc::mail::test::ScriptedSmtpServer& server)
{
    const std::vector<std::string> commands = server.Commands();
    // DATA is the command that opens the content of a mail, so the count tells how many mails got
    // as far as being handed over.
    return std::count(commands.begin(), commands.end(), "DATA");
}

TEST(SmtpMailSender, TheRestOfTheProgramWorksWhileTheMailWaitsAndACancelEndsIt)
{
    struct Case
    {
        const char* what;
        bool by_button; // else the program closes
    };
    const Case cases[] = {{"the progress window's Cancel", true}, {"the program closes", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vc::mail::test::ScriptedSmtpServer server(SilentServer());
        CountingWaitIndicator indicator;
        SmtpMailSender sender([] { return std::string("127.0.0.1"); }, server.port(), SenderTestTimeouts(),
                              indicator);
        QLineEdit other; // another window of the program
        other.show();
        bool acted = false;
        // Set up before Send, which doesn't return until the mail is done: the timer fires in the
        // event loop that Send runs.
        QTimer::singleShot(0, [&] {
            // A failed ASSERT leaves only this lambda. The flag acted then stays false, and the
            // check after Send reports it.
            ASSERT_TRUE(vc::test::WaitUntil([&] { return server.Connected(); }));
            // Typed once before the progress window is shown and once after, so abcd at the end
            // shows that input got through in both states.
            QTest::keyClicks(&other, "ab");
            QProgressDialog* progress = nullptr;
            EXPECT_TRUE(vc::test::WaitUntil([&] { return (progress = ShownProgress()) != nullptr; }));
            // A modal progress window would block the other windows, so none may be active.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            QTest::keyClicks(&other, "cd");
            if (c.by_button && progress != nullptr) {
                auto* cancel = progress->findChild<QPushButton*>();
                ASSERT_NE(cancel, nullptr);
                QTest::mouseClick(cancel, Qt::LeftButton);
            } else {
                // Called from inside the loop of the waiting Send, as happens when the program
                // closes meanwhile.
                sender.CancelWaitingSend();
            }
            acted = true;
            // Lets a sender that still waits go on.
            server.ReleaseGreeting();
        });
        const vc::Status sent = sender.Send(SenderTestMessage());
        EXPECT_TRUE(acted);
        EXPECT_EQ(other.text(), "abcd");
        EXPECT_EQ(sent.reason(), "The email was not sent: sending was cancelled.");
        // The greeting was held until after the cancel, so no mail may have been handed over.
        EXPECT_EQ(DataCommands(server), 0);
        EXPECT_EQ(indicator.ended, indicator.begun);
    }
}

TEST(SmtpMailSender, TheProgressGoesWhenTheSendEndsUnderAWindowOpenedMeanwhile)
{
    vc::mail::test::ScriptedSmtpServer server(SilentServer());
    CountingWaitIndicator indicator;
    SmtpMailSender sender([] { return std::string("127.0.0.1"); }, server.port(), SenderTestTimeouts(),
                          indicator);
    bool progress_went = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(vc::test::WaitUntil([&] { return ShownProgress() != nullptr; }));
        // A dialog the user opens meanwhile runs its loop above the send's.
        QDialog other;
        // Fires in the dialog's loop, which runs on top of the one in Send. Send can't return
        // before the dialog closes, so the progress window has to go by some other way than Send's
        // return.
        QTimer::singleShot(0, &other, [&] {
            server.ReleaseGreeting();
            progress_went = vc::test::WaitUntil([&] { return ShownProgress() == nullptr; });
            // Ends exec below. It has to come after the wait, since closing the dialog earlier
            // would let Send return and hide what is tested.
            other.reject();
        });
        other.exec();
    });
    const vc::Status sent = sender.Send(SenderTestMessage());
    EXPECT_TRUE(sent.is_ok()) << sent.reason();
    EXPECT_TRUE(progress_went);
    EXPECT_EQ(indicator.ended, indicator.begun);
}

TEST(SmtpMailSender, ASecondSendWhileOneWaitsSendsNothing)
{
    vc::mail::test::ScriptedSmtpServer server(SilentServer());
    CountingWaitIndicator indicator;
    SmtpMailSender sender([] { return std::string("127.0.0.1"); }, server.port(), SenderTestTimeouts(),
                          indicator);
    vc::Status second = vc::Status::ok();
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(vc::test::WaitUntil([&] { return server.Connected(); }));
        // Runs inside the first Send, while the server still holds its greeting. It has to return
        // with an error at once and not wait for the first to end.
        second = sender.Send(SenderTestMessage());
        // Released after the second try, so the first send is sure to have been waiting when it
        // was made.
        server.ReleaseGreeting();
    });
    const vc::Status first = sender.Send(SenderTestMessage());
    EXPECT_TRUE(first.is_ok()) << first.reason();
    EXPECT_EQ(second.reason(),
              "There was an error sending the email.\n\nError:\nAnother email is still being sent");
    // One mail went out, the first, which the refused second one did not disturb.
    EXPECT_EQ(DataCommands(server), 1);
}

} // namespace
