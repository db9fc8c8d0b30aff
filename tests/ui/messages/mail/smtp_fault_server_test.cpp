// The SMTP client against a scripted server on loopback: what reaches the
// server, replies split byte by byte and over several lines, refusals,
// silence and oversized or malformed replies, and what is refused before
// anything is sent.
#include "scripted_smtp_server.h"
#include "ui/messages/mail/mime_message.h"
#include "ui/messages/mail/smtp.h"
#include "ui/messages/mail/smtp_send.h"
#include "ui/messages/mail/tcp_smtp_channel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using vc::mail::CMIMEMessage;
using vc::mail::CSMTP;
using vc::mail::SmtpTimeouts;
using vc::mail::test::ScriptedSmtpServer;
using vc::mail::test::SmtpScript;

// Long enough for a loaded machine; only the silence case waits its limit out.
SmtpTimeouts SmtpTestTimeouts()
{
    // Every phase gets the same 30 seconds, so no phase can be the one that fails by time unless a
    // test shortens its own limit, as the silence cases do with data_end.
    SmtpTimeouts timeouts;
    const std::chrono::milliseconds limit = std::chrono::seconds(30);
    timeouts.connect = timeouts.greeting = timeouts.command = timeouts.mail = limit;
    timeouts.recipient = timeouts.data_command = timeouts.data_block = timeouts.data_end = limit;
    return timeouts;
}

// "report.pdf" in a folder of its own under the test's temporary folder:
// a folder of that name ("folder") or a FIFO with no writer ("fifo").
std::string UnreadableAttachment(const std::string& kind)
{
    // The kind goes into the folder's name and not into the file's, so both kinds end in
    // "report.pdf", the name the expected error text shows.
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("attachment " + kind);
    const std::filesystem::path path = folder / "report.pdf";
    // Clears what an earlier run left behind: mkfifo fails when its path already exists.
    std::filesystem::remove_all(folder);
    // For "folder" the path itself becomes a directory; for "fifo" only its parent is made, which
    // leaves the name free for mkfifo.
    std::filesystem::create_directories(kind == "folder" ? path : folder);
    if (kind == "fifo")
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path.string();
}

// The client comes back unconnected and owns its channel. Tests either call Connect themselves or
// leave that to SendThroughSmtp.
std::unique_ptr<CSMTP> SmtpClientOf(std::uint16_t port, const SmtpTimeouts& timeouts = SmtpTestTimeouts())
{
    return std::make_unique<CSMTP>("127.0.0.1", port, std::make_unique<vc::mail::TcpSmtpChannel>(), timeouts);
}

// The message has a sender, a subject and a body but no recipient; each test adds its own, since
// the recipients are often what is being tested.
std::unique_ptr<CMIMEMessage> SmtpTestMessage(const std::string& body = "Hello Bob.")
{
    auto message = std::make_unique<CMIMEMessage>();
    message->SetSender("alice@example.org", "Alice");
    message->SetSubject("Test");
    message->SetBody(body);
    return message;
}

std::vector<std::string> SmtpVerbs(const std::vector<std::string>& commands)
{
    std::vector<std::string> verbs;
    for (const std::string& command : commands)
        verbs.push_back(command.substr(0, command.find_first_of(" :")));
    return verbs;
}

TEST(SmtpFaultServer, DataGoesWithEveryLeadingDotDoubledAndCrLfLineEnds)
{
    ScriptedSmtpServer server({});
    auto client = SmtpClientOf(server.port());
    ASSERT_TRUE(client->Connect()) << client->GetLastErrorText();
    // The body mixes lone LF, CR LF and lone CR as line ends, and has lines that start with no
    // dot, one dot and two dots. Its five lines must arrive as "first", "..", "..x", "...y" and
    // "last".
    auto message = SmtpTestMessage("first\n.\n.x\r\n..y\rlast");
    message->AddRecipient("bob@example.org", "Bob");
    EXPECT_TRUE(client->SendMail(*message)) << client->GetLastErrorText();
    EXPECT_TRUE(client->Disconnect()) << client->GetLastErrorText();

    // Read after Disconnect, so that QUIT is in the list. The count of five also shows that no
    // line of the message was taken for a command.
    const std::vector<std::string> commands = server.Commands();
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[0].rfind("HELO ", 0), 0u) << commands[0];
    EXPECT_EQ(commands[1], "MAIL FROM: <alice@example.org>");
    EXPECT_EQ(commands[2], "RCPT TO: <bob@example.org>");
    EXPECT_EQ(commands[3], "DATA");
    EXPECT_EQ(commands[4], "QUIT");

    const std::string data = server.Data();
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(data.rfind("From: \"Alice\" <alice@example.org>\r\n", 0), 0u);
    // The leading empty line ends the part's headers, and the closing "--" begins the next MIME
    // boundary, so the match covers the whole body and nothing may stand between.
    EXPECT_NE(data.find("\r\n\r\nfirst\r\n..\r\n..x\r\n...y\r\nlast\r\n--"), std::string::npos) << data;
    // The closing boundary's "--" and an empty line come before the final dot. That dot stays
    // single, because a line holding one dot alone is what ends the data in SMTP.
    EXPECT_TRUE(data.ends_with("--\r\n\r\n.\r\n")) << data;
    // Looks from both sides, as a CR LF pair needs each half: an LF must follow a CR, and a CR
    // must be followed by an LF. The index checks keep the first and last characters from reading
    // outside the data.
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\n')
            ASSERT_TRUE(i > 0 && data[i - 1] == '\r') << "bare LF at " << i;
        if (data[i] == '\r')
            ASSERT_TRUE(i + 1 < data.size() && data[i + 1] == '\n') << "bare CR at " << i;
    }
}

TEST(SmtpFaultServer, StuffDotsDoublesEveryLeadingDotAndEndsLinesInCrLf)
{
    struct Case
    {
        std::string data;
        std::string sent;
    };
    // A dot counts as leading at the start of the data as well as after any line end, and just one
    // is added: "..y" becomes "...y", not "....y". The dot inside "a.b" stays single, and data
    // without a last line end gets none.
    const Case cases[] = {
        {".\r\n", "..\r\n"},         {"a\r\n.\r\nb", "a\r\n..\r\nb"},
        {"a\r\n.x", "a\r\n..x"},     {"a\n..y", "a\r\n...y"},
        {"a\rb", "a\r\nb"},          {"a.b\r\n", "a.b\r\n"},
        {"\r\n\r\n.", "\r\n\r\n.."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSMTP::StuffDots(c.data), c.sent) << c.data;
}

TEST(SmtpFaultServer, RepliesSplitByteByByteAndOverSeveralLinesAreReadWhole)
{
    SmtpScript script;
    script.byte_by_byte = true;
    // A hyphen after the code announces another line, a blank marks the last one. A client that
    // stopped at "220-first line" would take the rest of the greeting for the answer to HELO, and
    // each later reply would be matched to the wrong command.
    script.greeting = "220-first line\r\n220-second line\r\n220 ready\r\n";
    script.replies["HELO"] = {"250-hello\r\n250-PIPELINING\r\n250 SIZE 1000\r\n"};
    script.replies["MAIL"] = {"250-sender\r\n250 ok\r\n"};
    // The "." entry is the reply to the end of the message, not to a command line. RCPT and DATA
    // are not set here and keep the script's defaults.
    script.replies["."] = {"250-queued\r\n250 as 1\r\n"};
    script.replies["QUIT"] = {"221-bye\r\n221 closing\r\n"};
    ScriptedSmtpServer server(script);
    auto client = SmtpClientOf(server.port());
    ASSERT_TRUE(client->Connect()) << client->GetLastErrorText();
    auto message = SmtpTestMessage();
    message->AddRecipient("bob@example.org", "Bob");
    EXPECT_TRUE(client->SendMail(*message)) << client->GetLastErrorText();
    EXPECT_TRUE(client->Disconnect()) << client->GetLastErrorText();
    EXPECT_EQ(SmtpVerbs(server.Commands()),
              (std::vector<std::string>{"HELO", "MAIL", "RCPT", "DATA", "QUIT"}));
}

TEST(SmtpFaultServer, AGreetingOtherThan220FailsTheConnect)
{
    SmtpScript script;
    script.greeting = "554 no service here\r\n";
    ScriptedSmtpServer server(script);
    auto client = SmtpClientOf(server.port());
    EXPECT_FALSE(client->Connect());
    // The text is the same fixed one even though the server did answer, with 554. No command
    // follows, not even QUIT.
    EXPECT_EQ(client->GetLastErrorText(), "Server didn't respond.");
    EXPECT_FALSE(client->IsConnected());
    EXPECT_TRUE(server.Commands().empty());
}

TEST(SmtpFaultServer, FailedTransactionsSayWhyAndSendOnlyWhatTheyMay)
{
    // One row is one whole session: script changes the server's replies before it starts, address
    // completes the message, and sent and error are what SendMail leaves behind. The verbs cover
    // the session up to and including Disconnect, and data_sent says whether any message data
    // reached the server.
    struct Case
    {
        const char* label;
        std::function<void(SmtpScript&)> script;
        std::function<void(CMIMEMessage&)> address;
        bool sent;
        std::string error;
        std::vector<std::string> verbs;
        bool data_sent;
    };
    const auto to_bob_and_carol = [](CMIMEMessage& m) {
        m.AddRecipient("bob@example.org", "Bob");
        m.AddRecipient("carol@example.org", "Carol");
    };
    const auto to_bob = [](CMIMEMessage& m) { m.AddRecipient("bob@example.org", "Bob"); };
    std::string long_reply;
    // Each line has 4 + 96 + 2 = 102 bytes, so the loop stops after 703 lines with 71706 bytes,
    // past 64 KiB (65536). Every line is well formed and the code is 250, so only the size can
    // make this reply fail.
    while (long_reply.size() < 70 * 1024)
        long_reply += "250-" + std::string(96, 'x') + "\r\n";
    long_reply += "250 ok\r\n";
    const Case cases[] = {
        {"one refused recipient: the other still gets the mail",
         [](SmtpScript& s) {
             // The replies are used in order, the first for Bob and the second for Carol. The mail
             // goes out to Carol, yet SendMail returns false and the 550 is still the last error
             // after the data was accepted.
             s.replies["RCPT"] = {"550 no such user\r\n", "250 ok\r\n"};
         },
         to_bob_and_carol,
         false,
         "550:SMTP server error",
         {"HELO", "MAIL", "RCPT", "RCPT", "DATA", "QUIT"},
         true},
        {"every recipient refused: reset instead of data",
         [](SmtpScript& s) { s.replies["RCPT"] = {"550 no such user\r\n"}; },
         to_bob_and_carol,
         false,
         "550:SMTP server error",
         {"HELO", "MAIL", "RCPT", "RCPT", "RSET", "QUIT"},
         false},
        {"251 is an acceptance",
         [](SmtpScript& s) { s.replies["RCPT"] = {"251 will forward\r\n"}; },
         to_bob,
         true,
         "OK",
         {"HELO", "MAIL", "RCPT", "DATA", "QUIT"},
         true},
        {"a reply over 64 KiB counts as 0 and ends the connection",
         [&](SmtpScript& s) { s.replies["MAIL"] = {long_reply}; },
         to_bob,
         false,
         "0:SMTP server error",
         {"HELO", "MAIL"},
         false},
        {"a malformed reply counts as 0",
         [](SmtpScript& s) { s.replies["MAIL"] = {"hello there\r\n"}; },
         to_bob,
         false,
         "0:SMTP server error",
         {"HELO", "MAIL"},
         false},
        {"a refused sender ends the transaction",
         [](SmtpScript& s) { s.replies["MAIL"] = {"553 not you\r\n"}; },
         to_bob,
         false,
         "553:SMTP server error",
         {"HELO", "MAIL", "QUIT"},
         false},
        {"data refused",
         [](SmtpScript& s) { s.replies["DATA"] = {"554 no\r\n"}; },
         to_bob,
         false,
         "554:SMTP server not ready for data",
         {"HELO", "MAIL", "RCPT", "DATA", "QUIT"},
         false},
        {"an address with CR LF is refused before MAIL FROM",
         [](SmtpScript&) {},
         [](CMIMEMessage& m) { m.AddRecipient("bob@example.org\r\nRCPT TO: <eve@example.org>", "Bob"); },
         false,
         "Invalid address: bob@example.org\\r\\nRCPT TO: <eve@example.org>",
         {"HELO", "QUIT"},
         false},
        {"a sender address with '>' is refused",
         [](SmtpScript&) {},
         [](CMIMEMessage& m) {
             // Replaces the valid sender set by SmtpTestMessage; the recipient stays valid, so the
             // sender alone can cause the refusal.
             m.SetSender("alice@example.org> SIZE=1", "Alice");
             m.AddRecipient("bob@example.org", "Bob");
         },
         false,
         "Invalid address: alice@example.org> SIZE=1",
         {"HELO", "QUIT"},
         false},
        {"an attachment that cannot be read: nothing is sent",
         [](SmtpScript&) {},
         [](CMIMEMessage& m) {
             // The expected error names only the last component of this path, not the folder.
             m.AddRecipient("bob@example.org", "Bob");
             m.AddBodyPart("/nonexistent folder/report.pdf", vc::mail::kAttachmentPart);
         },
         false,
         "Unable to read attachment: report.pdf",
         {"HELO", "QUIT"},
         false},
        {"an attachment that opens but cannot be read (a folder): nothing is sent",
         [](SmtpScript&) {},
         [](CMIMEMessage& m) {
             // On Linux a folder can be opened for reading and fails only at the read, so checking
             // the open alone would miss it.
             m.AddRecipient("bob@example.org", "Bob");
             m.AddBodyPart(UnreadableAttachment("folder"), vc::mail::kAttachmentPart);
         },
         false,
         "Unable to read attachment: report.pdf",
         {"HELO", "QUIT"},
         false},
        {"an attachment that is a FIFO: refused without waiting for a writer",
         [](SmtpScript&) {},
         [](CMIMEMessage& m) {
             // A plain open of a FIFO for reading blocks until a writer comes. None ever does
             // here, so a client that opened it that way would hang the test.
             m.AddRecipient("bob@example.org", "Bob");
             m.AddBodyPart(UnreadableAttachment("fifo"), vc::mail::kAttachmentPart);
         },
         false,
         "Unable to read attachment: report.pdf",
         {"HELO", "QUIT"},
         false},
        {"no To recipient: nothing is sent",
         [](SmtpScript&) {},
         [](CMIMEMessage& m) { m.AddRecipient("carol@example.org", "Carol", vc::mail::kCc); },
         false,
         "No Recipients",
         {"HELO", "QUIT"},
         false},
    };
    // Each row gets its own server and client, so a connection that one row breaks cannot affect
    // the next.
    for (const Case& c : cases) {
        SmtpScript script;
        c.script(script);
        ScriptedSmtpServer server(script);
        auto client = SmtpClientOf(server.port());
        ASSERT_TRUE(client->Connect()) << c.label << ": " << client->GetLastErrorText();
        auto message = SmtpTestMessage();
        c.address(*message);
        EXPECT_EQ(client->SendMail(*message), c.sent) << c.label;
        // Checked before Disconnect, so that the text is the one SendMail left.
        EXPECT_EQ(client->GetLastErrorText(), c.error) << c.label;
        // The result is not checked, because some rows have already lost the connection. Their
        // verbs end at MAIL: after a reply that counts as 0, no QUIT is sent.
        client->Disconnect();
        EXPECT_EQ(SmtpVerbs(server.Commands()), c.verbs) << c.label;
        EXPECT_EQ(!server.Data().empty(), c.data_sent) << c.label;
    }
}

TEST(SmtpFaultServer, ASilentServerFailsTheSendAtItsDeadline)
{
    SmtpScript script;
    script.silent_after_data = true;
    ScriptedSmtpServer server(script);
    SmtpTimeouts timeouts = SmtpTestTimeouts();
    // Only the wait for the reply to the final dot is short. The earlier steps keep their 30
    // seconds, so a slow machine does not fail the send too early.
    timeouts.data_end = std::chrono::milliseconds(200);
    auto client = SmtpClientOf(server.port(), timeouts);
    ASSERT_TRUE(client->Connect());
    auto message = SmtpTestMessage();
    message->AddRecipient("bob@example.org", "Bob");
    EXPECT_FALSE(client->SendMail(*message));
    EXPECT_EQ(client->GetLastErrorText(), "Socket Error");
    EXPECT_FALSE(client->IsConnected());
    // The timeout has already closed the connection, so Disconnect succeeds without sending QUIT,
    // as the verbs below confirm.
    EXPECT_TRUE(client->Disconnect());
    EXPECT_EQ(SmtpVerbs(server.Commands()), (std::vector<std::string>{"HELO", "MAIL", "RCPT", "DATA"}));
    EXPECT_TRUE(server.Data().ends_with("\r\n.\r\n"));
}

// A server that falls silent after the whole message went out may have taken
// it; one that answers, even with a refusal, has settled what became of it.
TEST(SmtpFaultServer, AFailureAfterTheFinalDotSaysWhetherTheMailMayHaveGone)
{
    const struct
    {
        const char* label;
        bool silent_after_data;
        const char* end_reply;
        bool may_have_gone;
    } cases[] = {
        {"silent after the data", true, "250 ok\r\n", true},
        {"refused after the data", false, "554 no thanks\r\n", false},
    };
    for (const auto& c : cases) {
        SmtpScript script;
        script.silent_after_data = c.silent_after_data;
        script.replies["."] = {c.end_reply};
        ScriptedSmtpServer server(script);
        SmtpTimeouts timeouts = SmtpTestTimeouts();
        timeouts.data_end = std::chrono::milliseconds(200);
        auto client = SmtpClientOf(server.port(), timeouts);
        auto message = SmtpTestMessage();
        message->AddRecipient("bob@example.org", "Bob");
        // The client is handed over unconnected; SendThroughSmtp makes the connection itself.
        const vc::mail::SmtpSendResult result = vc::mail::SendThroughSmtp(*client, *message);
        EXPECT_FALSE(result.sent) << c.label;
        EXPECT_EQ(result.data_ended, c.may_have_gone) << c.label;
        // Compared with the flag instead of expected true, so the refused row also proves that the
        // warning is absent when the server has settled the matter.
        EXPECT_EQ(vc::mail::SmtpFailureMessage(result).starts_with(
                      "There was an error sending the email after the whole email had gone to the server: "
                      "it may have been sent."),
                  c.may_have_gone)
            << c.label << ": " << vc::mail::SmtpFailureMessage(result);
    }
}

TEST(SmtpFaultServer, AnUnreachableServerShowsAsMustBeConnected)
{
    std::uint16_t closed_port = 0;
    {
        // The listener gets a free port and gives it up at the end of this block, so nothing
        // listens there when the client connects.
        const vc::platform::TcpListener listener;
        closed_port = listener.port();
    }
    auto client = SmtpClientOf(closed_port);
    auto message = SmtpTestMessage();
    message->AddRecipient("bob@example.org", "Bob");
    const vc::mail::SmtpSendResult result = vc::mail::SendThroughSmtp(*client, *message);
    EXPECT_FALSE(result.sent);
    EXPECT_EQ(result.error_text, "Must be connected");
    EXPECT_EQ(vc::mail::SmtpFailureMessage(result),
              "There was an error sending the email.\n\nError:\nMust be connected");
}

// Fails every operation and counts Open, Send and Receive. Close is left out of the count, as
// closing sends nothing by itself.
class CountingSmtpChannel final : public vc::mail::SmtpChannel
{
public:
    vc::mail::ChannelOpen Open(const std::string&, int, std::chrono::milliseconds) override
    {
        ++calls;
        return vc::mail::ChannelOpen::connect_failed;
    }
    // The comma operator counts the call first and then yields false.
    bool Send(std::string_view, std::chrono::milliseconds) override { return ++calls, false; }
    bool Receive(std::string&, std::chrono::milliseconds) override { return ++calls, false; }
    void Close() override {}
    std::string LocalHostName() const override { return "test"; }
    int calls = 0;
};

TEST(SmtpFaultServer, DisconnectWithoutAConnectionSendsNothing)
{
    auto channel = std::make_unique<CountingSmtpChannel>();
    // Taken before the channel is moved into the client. The move passes on the pointer, not the
    // object, so the reference stays good for as long as the client lives; the count is therefore
    // read inside the block.
    const CountingSmtpChannel& seen = *channel;
    {
        CSMTP client("mail.example.org", 25, std::move(channel), SmtpTestTimeouts());
        EXPECT_TRUE(client.Disconnect());
        EXPECT_EQ(client.GetLastErrorText(), "OK");
        EXPECT_EQ(client.GetMailServer(), "mail.example.org");
        EXPECT_EQ(seen.calls, 0);
    }
}

} // namespace
