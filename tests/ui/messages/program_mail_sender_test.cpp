// The program's mail sender goes by the "E-mail Transport" option read at
// each use: the desktop's mail program or the SMTP server; an unknown value
// is the mail program, and an address that is not a plain mailbox goes
// nowhere.
#include "ui/messages/mail/scripted_smtp_server.h"
#include "ui/messages/program_mail_sender.h"
#include "ui/messages/recording_mail_launcher.h"

#include <gtest/gtest.h>

namespace {

using vc::messages::MailTransportOptions;
using vc::messages::ProgramMailSender;

// Thirty seconds for each of the eight steps, so that a slow machine does not turn a good exchange
// into a timeout.
vc::mail::SmtpTimeouts ProgramSenderTimeouts()
{
    vc::mail::SmtpTimeouts timeouts;
    const std::chrono::milliseconds limit = std::chrono::seconds(30);
    timeouts.connect = timeouts.greeting = timeouts.command = timeouts.mail = limit;
    timeouts.recipient = timeouts.data_command = timeouts.data_block = timeouts.data_end = limit;
    return timeouts;
}

// Only the address varies. The tests compare the subject and body with these very words, so change
// both places together.
vc::shell::MailMessage ProgramSenderMessage(const QString& to_address)
{
    vc::shell::MailMessage message;
    message.from_name = QStringLiteral("Alice");
    message.from_address = QStringLiteral("alice@example.org");
    message.to_name = QStringLiteral("Bob");
    message.to_address = to_address;
    message.subject = QStringLiteral("Welcome");
    message.body = QStringLiteral("Your account is ready.");
    return message;
}

// Transport 1 needs a server name and ignores the launcher, while 0 and the unknown values 2 and
// -1 need the launcher and ignore the server. In each case just one of the two is there, so asking
// the wrong one gives the opposite answer.
TEST(ProgramMailSender, AvailableByTheTransportItUses)
{
    struct Case
    {
        std::int32_t transport;
        bool launcher_found;
        const char* server;
        bool available;
    };
    const Case cases[] = {
        {0, true, "", true},  {0, false, "mail.example.org", false},
        {1, true, "", false}, {1, false, "mail.example.org", true},
        {2, true, "", true},  {-1, false, "mail.example.org", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "transport " << c.transport << ", server '" << c.server << "'");
        vc::mail::test::RecordingMailLauncher launcher;
        launcher.available = c.launcher_found;
        const ProgramMailSender sender([&] { return MailTransportOptions{c.transport, c.server}; }, launcher);
        EXPECT_EQ(sender.IsAvailable(), c.available);
        // Holds for each transport, whether or not the sender is available.
        EXPECT_FALSE(sender.ProtectsContent());
    }
}

TEST(ProgramMailSender, TheMailProgramGetsSubjectBodyAndThePlainAddress)
{
    // 2 is an unknown value and must act just like 0. The server address is given in both passes
    // and must go unused.
    for (const std::int32_t transport : {0, 2}) {
        SCOPED_TRACE(transport);
        vc::mail::test::RecordingMailLauncher launcher;
        ProgramMailSender sender([&] { return MailTransportOptions{transport, "127.0.0.1"}; }, launcher);
        EXPECT_TRUE(sender.Send(ProgramSenderMessage("bob@example.org")).is_ok());
        ASSERT_EQ(launcher.launched.size(), 1u);
        EXPECT_EQ(launcher.launched[0].subject, "Welcome");
        EXPECT_EQ(launcher.launched[0].body, "Your account is ready.");
        // The bare address alone: the message also carries the name "Bob", which is not passed on.
        EXPECT_EQ(launcher.launched[0].addresses, QStringList{"bob@example.org"});
        EXPECT_TRUE(launcher.launched[0].attachments.isEmpty());

        // The launcher's failure must reach the caller. This second launch is recorded too, which
        // is why the count is checked before it.
        launcher.succeeds = false;
        EXPECT_FALSE(sender.Send(ProgramSenderMessage("bob@example.org")).is_ok());
    }
}

TEST(ProgramMailSender, SmtpSendsToTheNamedServer)
{
    vc::mail::test::ScriptedSmtpServer server({});
    vc::mail::test::RecordingMailLauncher launcher;
    // The options name only the host. The port comes through the constructor, which lets the
    // sender reach the scripted server.
    ProgramMailSender sender(
        [] {
            return MailTransportOptions{1, "127.0.0.1"};
        },
        launcher, DefaultWaitIndicator(), server.port(), ProgramSenderTimeouts());
    const vc::Status sent = sender.Send(ProgramSenderMessage("bob@example.org"));
    EXPECT_TRUE(sent.is_ok()) << sent.reason();
    // Mail sent by SMTP must not go to the mail program as well.
    EXPECT_TRUE(launcher.launched.empty());
    const std::vector<std::string> commands = server.Commands();
    // Stops here on a wrong count, before the index below is used. The recipient is third, after
    // the greeting and the sender, in the order SMTP asks for.
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[2], "RCPT TO: <bob@example.org>");
}

TEST(ProgramMailSender, AnAddressThatIsNoPlainMailboxGoesNowhere)
{
    for (const std::int32_t transport : {0, 1}) {
        SCOPED_TRACE(transport);
        vc::mail::test::RecordingMailLauncher launcher;
        // No server listens: the refusal comes before any connection.
        ProgramMailSender sender(
            [&] {
                return MailTransportOptions{transport, "127.0.0.1"};
            },
            launcher, DefaultWaitIndicator(), 1, ProgramSenderTimeouts());
        // The first could be read as an option by a mail program, the second carries a line break
        // that would start a new SMTP command, and the third adds a display name to the mailbox.
        for (const char* address : {"--attach", "bob@example.org\r\nDATA", "Bob <bob@example.org>"}) {
            const vc::Status sent = sender.Send(ProgramSenderMessage(QString::fromUtf8(address)));
            EXPECT_FALSE(sent.is_ok()) << address;
            // The reason is checked because a failed connection would also give a bad status and
            // could pass for the refusal.
            EXPECT_NE(sent.reason().find("not a plain mailbox"), std::string::npos) << sent.reason();
        }
        // The launcher would have accepted the mail, so an empty record means that it was not
        // called.
        EXPECT_TRUE(launcher.launched.empty());
    }
}

} // namespace
