// The new-user mail through the program's mail sender to an SMTP server:
// plain SMTP protects nothing, so the temporary pass phrase stays out of the
// mail.
#include "central_fixture.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/messages/mail/scripted_smtp_server.h"
#include "ui/messages/program_mail_sender.h"
#include "ui/messages/recording_mail_launcher.h"

#include <gtest/gtest.h>

namespace vc::test {
namespace {

// Hands on every port of p unchanged except the mail sender. The values are given by position, in
// the order of CentralFixture::Ports(), so a port added there needs the same place in this list.
vc::shell::CentralInterfacePorts WithProgramMail(const vc::shell::CentralInterfacePorts& p,
                                                 vc::shell::MailSender& mail)
{
    return {p.engine,
            p.frame,
            p.panes,
            p.views,
            p.folders,
            p.documents,
            p.messages,
            p.backup,
            p.users,
            p.chat,
            p.document_steps,
            p.prompter,
            p.waits,
            p.secure_deleter,
            mail,
            p.window,
            p.documents_folder,
            p.desktop_folder,
            p.folder_is_encrypted,
            p.flush_dialog,
            p.forget_flush_dialog};
}

TEST(CentralProgramMail, ANewUsersMailBySmtpLeavesThePassPhraseOut)
{
    vc::mail::test::ScriptedSmtpServer server({});
    vc::mail::test::RecordingMailLauncher launcher;
    vc::mail::SmtpTimeouts timeouts;
    timeouts.connect = timeouts.greeting = timeouts.command = timeouts.mail = std::chrono::seconds(30);
    timeouts.recipient = timeouts.data_command = timeouts.data_block = timeouts.data_end =
        std::chrono::seconds(30);
    // The options name the loopback host, while the port comes separately from the scripted
    // server.
    vc::messages::ProgramMailSender sender(
        [] {
            return vc::messages::MailTransportOptions{1, "127.0.0.1"};
        },
        launcher, DefaultWaitIndicator(), server.port(), timeouts);
    // Declared after the server, the launcher and the sender, so it is destroyed before them and
    // its central interface never outlives the sender it was given.
    CentralFixture f;
    // Lets the first interface go before the second is built on the same harness. The assignment
    // alone would construct the new one while the old one still exists.
    f.central.reset();
    f.central = std::make_unique<vc::shell::CentralInterface>(WithProgramMail(f.Ports(), sender));
    // One answer for the box that names bob as needing his phrase another way, one for the closing
    // box.
    f.harness.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    const std::vector<ObfuscatedString> passphrases{ObfuscatedString("bob temp")};

    EXPECT_TRUE(
        f.central->SendNewUserEmail({"bob@example.org"}, {"bob"}, {"office"}, {"Bob B"}, &passphrases));
    const std::string data = server.Data();
    // Finding the subject and the placeholder as plain text also shows that the data is readable
    // as it stands. Without that, the missing phrase below could just mean an encoded body.
    EXPECT_NE(data.find("Subject: Your new Vellumcrest account info\r\n"), std::string::npos);
    EXPECT_NE(data.find("Temporary password: (contact Security Officer)"), std::string::npos);
    // Searches everything the server received, not only the password line.
    EXPECT_EQ(data.find("bob temp"), std::string::npos);
    // An empty launcher shows that the mail went to the server and was not handed to a mail
    // program.
    EXPECT_TRUE(launcher.launched.empty());
    ASSERT_EQ(f.harness.prompter.asked().size(), 2u);
    EXPECT_TRUE(f.harness.prompter.asked()[0].text.endsWith("bob"));
}

} // namespace
} // namespace vc::test
