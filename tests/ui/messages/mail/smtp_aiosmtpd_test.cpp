// The SMTP client and the MIME message against a real SMTP server: Debian's
// python3-aiosmtpd on a free loopback port, storing mail in a Maildir that a
// mail program's parser (Python's email package) reads back.
#include "support/maildir_reader.h"
#include "support/maildir_smtp_server.h"
#include "support/temp_dir.h"
#include "ui/messages/mail/mime_message.h"
#include "ui/messages/mail/smtp.h"
#include "ui/messages/mail/tcp_smtp_channel.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vc::mail::CMIMEMessage;
using vc::mail::CSMTP;

// Returns the first interpreter that can import the package, or an empty string, which SetUp turns
// into a failure with a hint.
std::string AiosmtpdPython()
{
    // Debian's interpreter holds Debian's package, whatever comes first in PATH.
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string check = std::string(python) + " -c 'import aiosmtpd' >/dev/null 2>&1";
        if (std::system(check.c_str()) == 0)
            return python;
    }
    return {};
}

// Makes two bodies comparable when transport or storage changed their line ends: CR LF becomes LF
// and all line ends at the close go, so "a\r\n\r\n" gives "a". A CR without LF stays.
std::string WithLfLineEnds(std::string text)
{
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// One server process serves the whole suite, which is why its state is static. The tests share its
// Maildir, so each one reads its mail back and thereby empties it for the next.
class AiosmtpdServer : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        python_ = new std::string(AiosmtpdPython());
        // This and the later early return leave port_ at 0. SetUp reports the failure in each
        // test.
        if (python_->empty())
            return;
        folder_ = new vc::test::TempDir();
        // Two pipes, named from the server's side: it reads its input from `in` and writes its
        // output to `out`.
        int out[2];
        int in[2];
        if (::pipe(out) != 0 || ::pipe(in) != 0)
            return;
        const std::string script = vc::test::MaildirSmtpServer::Script().string();
        const std::string maildir = (*folder_ / "Maildir").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::execlp(python_->c_str(), python_->c_str(), script.c_str(), maildir.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // Kept open for the life of the suite, as closing it is the signal for the server to end.
        stdin_ = in[1];
        std::string line;
        char c = 0;
        // Reads byte by byte up to the end of the first line. If the program cannot be started,
        // the child exits, and the read meets the end of the pipe instead of waiting; that works
        // because the parent has closed its own copy of the write end.
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        // The server's first line is the port it listens on; no line gives 0.
        port_ = line.empty() ? 0 : std::stoi(line);
    }
    static void TearDownTestSuite()
    {
        if (stdin_ >= 0)
            ::close(stdin_); // the server ends when its input closes
        // Waiting comes after the close above, or it would block on a server that still has its
        // input. The test on pid_ matters because waitpid with -1 would wait for any child.
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        // The folder goes only after the server has ended, so nothing writes into it any more.
        // Both pointers may be null, which delete accepts.
        delete folder_;
        delete python_;
        // Back to the starting values, so that a repeated run of the suite does not see a dead
        // server's port or descriptor.
        folder_ = nullptr;
        python_ = nullptr;
        pid_ = -1;
        stdin_ = -1;
        port_ = 0;
    }
    void SetUp() override
    {
        // Comes before the port check because a missing package also leaves the port at 0, and
        // this message names the real cause. A fatal failure here keeps the test body from
        // running.
        ASSERT_FALSE(python_->empty())
            << "python3-aiosmtpd is not installed (scripts/install-deps.sh installs it)";
        ASSERT_NE(port_, 0) << "the aiosmtpd server did not start";
    }

    static std::unique_ptr<CSMTP> Client()
    {
        vc::mail::SmtpTimeouts timeouts;
        // Half a minute for each of these steps bounds how long a stuck server can hold up the
        // tests.
        timeouts.connect = timeouts.greeting = timeouts.command = std::chrono::seconds(30);
        timeouts.mail = timeouts.recipient = timeouts.data_command = std::chrono::seconds(30);
        timeouts.data_block = timeouts.data_end = std::chrono::seconds(30);
        return std::make_unique<CSMTP>("127.0.0.1", port_, std::make_unique<vc::mail::TcpSmtpChannel>(),
                                       timeouts);
    }

    // Sends the message in a session of its own; the client's error text, or
    // "" when it was sent and the session ended with QUIT.
    static std::string Send(CMIMEMessage& message)
    {
        // The prefix on each error tells which step failed, so a failing test shows more than the
        // client's own text.
        auto client = Client();
        if (!client->Connect())
            return "connect: " + client->GetLastErrorText();
        if (!client->SendMail(message))
            return "send: " + client->GetLastErrorText();
        if (!client->Disconnect())
            return "quit: " + client->GetLastErrorText();
        return {};
    }

    // The mails in the Maildir, read back and removed.
    static std::vector<std::map<std::string, std::string>> ReadBack()
    {
        // As reading removes the mails, a later call returns only what has arrived since; the
        // tests rely on this when they expect exactly one.
        return vc::test::ReadMaildir(*python_, (*folder_ / "Maildir").string());
    }

    // No recipient is set, so each test must add its own before sending. The clock is not fixed
    // either, which is why no test here compares the date.
    static std::unique_ptr<CMIMEMessage> Message(const std::string& subject, const std::string& body)
    {
        auto message = std::make_unique<CMIMEMessage>();
        message->SetSender("alice@example.org", "Alice Example");
        message->SetSubject(subject);
        message->SetBody(body);
        return message;
    }

    static std::string* python_;
    static vc::test::TempDir* folder_;
    static pid_t pid_;
    static int stdin_;
    static int port_;
};

// -1 and 0 mean "not started"; TearDownTestSuite and SetUp test for them.
std::string* AiosmtpdServer::python_ = nullptr;
vc::test::TempDir* AiosmtpdServer::folder_ = nullptr;
pid_t AiosmtpdServer::pid_ = -1;
int AiosmtpdServer::stdin_ = -1;
int AiosmtpdServer::port_ = 0;

TEST_F(AiosmtpdServer, AMailToTwoRecipientsArrivesWithItsHeaderAndBody)
{
    auto message =
        Message("Quarterly figures", "Dear both,\r\n\r\nthe figures are attached to the office.\r\nAlice");
    message->AddRecipient("bob@example.org", "Bob");
    message->AddRecipient("carol@example.org", "Carol");
    ASSERT_EQ(Send(*message), "");
    const auto mails = ReadBack();
    // Two recipients, yet one stored mail: the message is sent once for both. The check also
    // guards the access to mails[0].
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].at("subject"), "Quarterly figures");
    EXPECT_EQ(mails[0].at("from"), "Alice Example|alice@example.org");
    // The reader gives each mailbox as name and address with '|' between them, and joins several
    // with ';'.
    EXPECT_EQ(mails[0].at("to"), "Bob|bob@example.org;Carol|carol@example.org");
    EXPECT_EQ(mails[0].at("rcpt"), "bob@example.org, carol@example.org");
    EXPECT_EQ(WithLfLineEnds(mails[0].at("body")),
              "Dear both,\n\nthe figures are attached to the office.\nAlice");
}

TEST_F(AiosmtpdServer, LinesStartingWithADotArriveUnchanged)
{
    // In SMTP a line holding just "." ends the data, so a sender puts an extra dot before each
    // line that starts with one and the receiver takes it off. Without this the mail would end
    // after "first", and "..y" would lose a dot.
    const std::string body = "first\r\n.\r\n.x\r\n..y\r\n.\r\nlast";
    auto message = Message("Dots", body);
    message->AddRecipient("bob@example.org", "Bob");
    ASSERT_EQ(Send(*message), "");
    const auto mails = ReadBack();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(WithLfLineEnds(mails[0].at("body")), WithLfLineEnds(body));
}

TEST_F(AiosmtpdServer, Utf8BodySubjectAndNamesReadBack)
{
    // Mixes two-byte and three-byte characters with plain text, so the pieces must join again
    // without a lost blank or a character cut in half.
    const std::string subject = "Gr\xC3\xBC\xC3\x9F"
                                "e aus K\xC3\xB6ln \xE2\x80\x94 \xE4\xB8\xAD\xE6\x96\x87, "
                                "a subject long enough to need more than one encoded word";
    // Holds what an encoding by lines could spoil: a literal '=', a blank right before a line end,
    // and a last line of 102 bytes that ends in a two-byte character.
    const std::string body = "Liebe Gr\xC3\xBC\xC3\x9F"
                             "e,\r\nZo\xC3\xAB = \xE2\x82\xAC"
                             "5 \r\n" +
                             std::string(100, 'x') + "\xC3\xA9";
    auto message = Message(subject, body);
    message->SetSender("zoe@example.org", "Zo\xC3\xAB M\xC3\xBCller");
    message->AddRecipient("juergen@example.org", "J\xC3\xBCrgen");
    ASSERT_EQ(Send(*message), "");
    const auto mails = ReadBack();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].at("subject"), subject);
    EXPECT_EQ(mails[0].at("from"), "Zo\xC3\xAB M\xC3\xBCller|zoe@example.org");
    EXPECT_EQ(mails[0].at("to"), "J\xC3\xBCrgen|juergen@example.org");
    EXPECT_EQ(WithLfLineEnds(mails[0].at("body")), WithLfLineEnds(body));
}

} // namespace
