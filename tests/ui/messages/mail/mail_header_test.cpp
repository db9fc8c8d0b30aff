// The header a message writes: outside text never adds a header line or
// leaves its parameter, lists of recipients parse as written, and the date
// is RFC 5322's whatever the locale.
#include "ui/messages/mail/app_octet_stream.h"
#include "ui/messages/mail/mime_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using vc::mail::CMailMessage;
using vc::mail::CMIMEMessage;

// Splits at each CR LF and drops whatever follows the last one, so "a\r\nb" gives only "a". A lone
// CR or LF does not split and stays inside its line.
std::vector<std::string> MailHeaderLines(const std::string& header)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = header.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(header.substr(start, end - start));
    return lines;
}

TEST(MailHeader, OutsideTextNeverAddsAHeaderLine)
{
    struct Case
    {
        const char* label;
        std::string sender_name;
        std::string recipient_name;
        std::string subject;
        std::string expected_line; // the line the text must stay in
    };
    // CR and LF each turn into one blank, so "\r\n" leaves two blanks and "\n" one. Inside a
    // quoted name '"' and '\' also get a backslash in front, and a comma stays within the quotes,
    // where it cannot separate recipients.
    const Case cases[] = {
        {"subject", "Alice", "Bob", "Hi\r\nBcc: eve@example.org", "Subject: Hi  Bcc: eve@example.org"},
        {"sender name", "Alice\r\nBcc: eve@example.org", "Bob", "s",
         "From: \"Alice  Bcc: eve@example.org\" <alice@example.org>"},
        {"sender name with a quote", "Al\"ice\\", "Bob", "s", "From: \"Al\\\"ice\\\\\" <alice@example.org>"},
        {"recipient name", "Alice", "Bob\nBcc: eve@example.org", "s",
         "To: \"Bob Bcc: eve@example.org\"<bob@example.org>"},
        {"recipient name with a comma", "Alice", "Builder, Bob", "s",
         "To: \"Builder, Bob\"<bob@example.org>"},
    };
    for (const Case& c : cases) {
        CMailMessage message;
        message.SetSender("alice@example.org", c.sender_name);
        message.AddRecipient("bob@example.org", c.recipient_name);
        message.SetSubject(c.subject);
        message.BuildHeader();
        const std::vector<std::string> lines = MailHeaderLines(message.GetHeader());
        // Six lines whatever the text: a seventh would mean that some text had started a line of
        // its own. The count would miss text that moved to another line, so the next check looks
        // for the whole expected line.
        EXPECT_EQ(lines.size(), 6u) << c.label;
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.expected_line), lines.end()) << c.label << "\n"
                                                                                       << message.GetHeader();
    }
}

TEST(MailHeader, RecipientListsParseAsWritten)
{
    struct Case
    {
        const char* label;
        std::string list;
        bool accepted;
        std::vector<CMailMessage::CRecipient> recipients;
    };
    // Entries are separated by ';'. The name is everything before '<', its trailing blank
    // included, and a bare address has an empty name.
    const Case cases[] = {
        {"name with its blank, then a bare address",
         "Bob Builder <bob@example.org>;carol@example.org",
         true,
         {{"bob@example.org", "Bob Builder "}, {"carol@example.org", ""}}},
        {"'<' without '>' stops after the earlier entries",
         "carol@example.org;Bob <bob@example.org",
         false,
         {{"carol@example.org", ""}}},
        {"'>' before '<' is malformed", "Bob >bob@example.org<", false, {}},
        {"an empty entry is an empty address", "a@example.org;", true, {{"a@example.org", ""}, {"", ""}}},
    };
    for (const Case& c : cases) {
        CMailMessage message;
        EXPECT_EQ(message.AddRecipientList(c.list, vc::mail::kCc), c.accepted) << c.label;
        const auto& added = message.GetRecipients(vc::mail::kCc);
        // Stops the test on a mismatch, because the loop below indexes both lists by the same
        // counter.
        ASSERT_EQ(added.size(), c.recipients.size()) << c.label;
        for (std::size_t i = 0; i < added.size(); ++i) {
            EXPECT_EQ(added[i].address, c.recipients[i].address) << c.label;
            EXPECT_EQ(added[i].name, c.recipients[i].name) << c.label;
        }
        EXPECT_TRUE(message.GetRecipients(vc::mail::kTo).empty()) << c.label;
    }
    CMailMessage listed;
    // Without a kind the entries go to the To list. By the rule of the table above, the doubled
    // and the final ';' are empty entries; they are accepted here and must leave no "<>" or stray
    // comma in the header.
    EXPECT_TRUE(listed.AddRecipientList("a@example.org;;b@example.org;"));
    listed.BuildHeader();
    // The CR LF on both sides makes this a match of one complete header line, not of a part of it.
    EXPECT_NE(listed.GetHeader().find("\r\nTo: <a@example.org>,<b@example.org>\r\n"), std::string::npos)
        << listed.GetHeader();

    CMailMessage message;
    // Kind 3 is accepted with true but ends up in no list, and asking for kind 3 gives an empty
    // list rather than a failure.
    EXPECT_TRUE(message.AddRecipient("x@example.org", "X", 3));
    for (const int kind : {0, 1, 2, 3})
        EXPECT_TRUE(message.GetRecipients(kind).empty()) << kind;
}

TEST(MailHeader, DateIsRfc5322WithEnglishNamesAndAnOffset)
{
    struct Case
    {
        // Seconds since 1970 in UTC, then the zone's offset in seconds, positive to the east.
        vc::mail::MailTime time;
        const char* text;
    };
    // The offset moves the clock time and is also written out: 1700000000 is 22:13:20 UTC, so 3600
    // gives 23:13:20 +0100 and -16200 gives 17:43:20 -0430. The other cases hold the two-digit day
    // and the leap day of 2000, a century year divisible by 400.
    const Case cases[] = {
        {{1700000000, 3600}, "Tue, 14 Nov 2023 23:13:20 +0100"},
        {{1700000000, -(4 * 3600 + 30 * 60)}, "Tue, 14 Nov 2023 17:43:20 -0430"},
        {{0, 0}, "Thu, 01 Jan 1970 00:00:00 +0000"},
        {{951782400, 0}, "Tue, 29 Feb 2000 00:00:00 +0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vc::mail::FormatMailDate(c.time), c.text);
}

TEST(MailHeader, AnAttachedFileNameStaysInItsParameters)
{
    struct Case
    {
        const char* path;
        const char* quoted; // the name as both parameters give it
    };
    // Just the last component of the path is written, so the folder does not reach the recipient.
    // The quotes keep blanks and ';' inside the value, and CR and LF become blanks as in the
    // message header.
    const Case cases[] = {
        {"/tmp/report.pdf", "\"report.pdf\""},
        {"/tmp/two words; size=1.txt", "\"two words; size=1.txt\""},
        {"/tmp/a\"b\\c.txt", "\"a\\\"b\\\\c.txt\""},
        {"/tmp/line\r\nContent-Type: text", "\"line  Content-Type: text\""},
    };
    const vc::mail::CAppOctetStream agent(vc::mail::kAttachmentPart);
    for (const Case& c : cases) {
        const std::vector<std::string> lines = MailHeaderLines(agent.MakePartHeader(c.path, {}));
        // Guards the indexing below, and shows that the file name with a line break in it added no
        // line to the part's header.
        ASSERT_EQ(lines.size(), 4u) << c.path;
        EXPECT_EQ(lines[0], std::string("Content-Type: application/octet-stream; file=") + c.quoted);
        EXPECT_EQ(lines[2], std::string("Content-Disposition: attachment; filename=") + c.quoted);
    }
}

TEST(MailHeader, OneAgentPerContentTypeServesEveryMessage)
{
    const CMIMEMessage first;
    const auto* text_agent = CMIMEMessage::TypeManager().FindAgent(vc::mail::kTextPart);
    const CMIMEMessage second;
    // Still two agents after a second message, and the same pointer as before it: making a message
    // neither adds an agent nor replaces one that is in use.
    EXPECT_EQ(CMIMEMessage::TypeManager().AgentCount(), 2u);
    EXPECT_EQ(CMIMEMessage::TypeManager().FindAgent(vc::mail::kTextPart), text_agent);
    // An unknown content type gives null, so a caller has to test the result before using it.
    EXPECT_EQ(CMIMEMessage::TypeManager().FindAgent(7), nullptr);
}

} // namespace
