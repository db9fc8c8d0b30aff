// Alice shares a document with bob and tells him by e-mail: the notification
// wizard of the documents pane sends it over SMTP, by her "E-mail Transport"
// option, to a real SMTP server the test runs on loopback (Debian's
// python3-aiosmtpd, storing what it accepts in a Maildir). The captured mail
// names the document, alice and her office, and carries no secret.
#include "end_to_end/program_messages/program_messages_fixture.h"
#include "support/maildir_reader.h"
#include "support/test_paths.h"
#include "support/ui/first_login_script.h"
#include "ui/messages/email_notification/email_notification_page_message.h"
#include "ui/messages/email_notification/email_notification_page_recipients.h"
#include "ui/messages/email_notification/email_notification_wizard.h"
#include "ui/shell/options/user_options.h"

#include <QTreeWidget>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace vc::app::program_messages_test {
namespace {

constexpr int kNotificationCommand = 32815;

// An SMTP server on a free loopback port storing mail in a Maildir; it ends
// when its input closes.
class NotificationSmtpServer
{
public:
    explicit NotificationSmtpServer(const std::filesystem::path& maildir) : maildir_(maildir.string())
    {
        // Debian's interpreter holds Debian's package, whatever comes first in PATH.
        for (const char* python : {"/usr/bin/python3", "python3"}) {
            const std::string check = std::string(python) + " -c 'import aiosmtpd' >/dev/null 2>&1";
            if (std::system(check.c_str()) == 0) {
                python_ = python;
                break;
            }
        }
        int out[2];
        int in[2];
        // Close-on-exec: the office program started later must not hold the
        // server's input open, or the server would outlive the test.
        if (python_.empty() || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
            return;
        const std::string script =
            (test::source_dir() / "tests/ui/messages/mail/maildir_smtp_server.py").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::execl(python_.c_str(), python_.c_str(), script.c_str(), maildir_.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        port_ = line.empty() ? 0 : std::stoi(line);
    }
    ~NotificationSmtpServer()
    {
        if (input_ >= 0)
            ::close(input_);
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    NotificationSmtpServer(const NotificationSmtpServer&) = delete;
    NotificationSmtpServer& operator=(const NotificationSmtpServer&) = delete;

    bool installed() const { return !python_.empty(); }
    int port() const { return port_; }

    // The mails stored, read back as a mail program reads them (and removed):
    // subject, from, to, rcpt and body of each.
    std::vector<std::map<std::string, std::string>> ReadBack() const
    {
        return test::ReadMaildir(python_, maildir_);
    }

private:
    std::string maildir_;
    std::string python_;
    pid_t pid_ = -1;
    int input_ = -1;
    int port_ = 0;
};

TEST_F(ProgramMessages, AShareIsNotifiedByMailOverSmtpNamingTheDocumentAndNoSecret)
{
    const NotificationSmtpServer smtp(root_ / "Maildir");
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
