// Alice shares a document with bob and tells him by e-mail: the notification
// wizard of the documents pane sends it over SMTP, by her "E-mail Transport"
// option, to a real SMTP server the test runs on loopback (Debian's
// python3-aiosmtpd, storing what it accepts in a Maildir). The captured mail
// names the document, alice and her office, and carries no secret.
#include "end_to_end/program_messages/program_messages_fixture.h"
#include "support/maildir_smtp_server.h"
#include "support/test_paths.h"
#include "support/ui/first_login_script.h"
#include "ui/messages/email_notification/email_notification_page_message.h"
#include "ui/messages/email_notification/email_notification_page_recipients.h"
#include "ui/messages/email_notification/email_notification_wizard.h"
#include "ui/shell/options/user_options.h"

#include <QTreeWidget>

namespace vc::app::program_messages_test {
namespace {

constexpr int kNotificationCommand = 32815;

TEST_F(ProgramMessages, AShareIsNotifiedByMailOverSmtpNamingTheDocumentAndNoSecret)
{
    const test::MaildirSmtpServer smtp(root_ / "Maildir");
    ASSERT_TRUE(smtp.installed())
        << "python3-aiosmtpd is not installed (scripts/install-deps.sh installs it)";
    ASSERT_NE(smtp.port(), 0) << "the SMTP server did not start";

    Person alice("alice");
    Person bob("bob");
    const QByteArray content = GeneratedText(8 * 1024, 77);
    const std::int64_t id = LogInAndShare(alice, bob, content);
    ASSERT_NE(id, 0);

    // 5. Alice's options send mail over SMTP to the test's server.
    COptions& options = alice.wiring().Data().GetUserOptions();
    options.SetLocalItem(&COptions::LocalItems::email_transport, 1);
    options.SetLocalItem(&COptions::LocalItems::smtp_server, "127.0.0.1:" + std::to_string(smtp.port()));

    ASSERT_TRUE(alice.SelectRow(id));
    QString subject;
    {
        test::ModalScript script;
        script.Expect(kEmailNotificationCaption).Run([&subject](QWidget* window) {
            auto* wizard = dynamic_cast<EmailNotificationWizard*>(window);
            ASSERT_NE(wizard, nullptr);
            QTreeWidget* list = wizard->RecipientsPage()->List();
            ASSERT_EQ(list->topLevelItemCount(), 1) << "bob, the other member of the share list";
            EXPECT_EQ(list->topLevelItem(0)->text(1), "bob");
            // The office knows no address of bob's: alice types it in.
            list->topLevelItem(0)->setText(0, QStringLiteral("bob@example.org"));
            wizard->PressNext();
            subject = wizard->MessagePage()->Subject()->text();
            wizard->PressFinish();
        });
        ASSERT_TRUE(alice.Run(kNotificationCommand));
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(subject, "Vellumcrest Notification: " + kDocumentName);

    std::vector<std::map<std::string, std::string>> mails;
    ASSERT_TRUE(test::WaitUntil([&] { return !(mails = smtp.ReadBack()).empty(); }, kProgramWait));
    ASSERT_EQ(mails.size(), 1u);
    const std::map<std::string, std::string>& mail = mails.front();
    EXPECT_EQ(mail.at("subject"), subject.toStdString());
    EXPECT_EQ(mail.at("rcpt"), "bob@example.org");
    EXPECT_NE(mail.at("to").find("bob@example.org"), std::string::npos) << mail.at("to");
    const std::string& body = mail.at("body");
    for (const std::string& named : {std::string("From: alice"), std::string("Office: local"),
                                     "Name: " + kDocumentName.toStdString(), std::string("Folder: ")})
        EXPECT_NE(body.find(named), std::string::npos) << named << " in\n" << body;
    // No secret: neither pass phrase, nor a byte of the document's content.
    for (const QString& secret : {test::ChosenPassphraseOf("alice"), test::ChosenPassphraseOf("bob"),
                                  QString::fromLatin1(content.left(40))}) {
        for (const auto& [part, text] : mail)
            EXPECT_EQ(text.find(secret.toStdString()), std::string::npos) << part;
    }
    EXPECT_TRUE(alice.WaitSettled());
}

} // namespace
} // namespace vc::app::program_messages_test
