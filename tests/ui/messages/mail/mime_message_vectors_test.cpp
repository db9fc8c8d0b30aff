// Whole messages as the SMTP client formats them, against known answers
// (tests/data/vectors/mime_messages.vec): each case builds the message its
// name stands for under a fixed clock and must give the very same text.
// A message is kept as one `line` per text line (joined with CR LF); in a
// line '\' is written "\\" and a blank at either end "\s", which the file
// format would otherwise trim.
//
// With VC_WRITE_VECTORS=1 the file is made again from the same messages.
#include "support/temp_dir.h"
#include "support/test_vectors.h"
#include "ui/messages/mail/mime_message.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

using vc::mail::CMIMEMessage;

constexpr const char* kMimeVectorFile = "mime_messages.vec";

// Stands in for the system clock so that the date in the header is the same on every run; with the
// real time no stored text could match.
class MimeFixedClock final : public vc::mail::MailClock
{
public:
    // 2023-11-14 22:13:20 UTC, shown in a zone one hour east.
    vc::mail::MailTime Now() const override { return {1700000000, 3600}; }
};

// Lives at namespace scope and so outlasts each message it is given to.
const MimeFixedClock kMimeClock;

// Sets what the cases share and leaves the recipients to each case, since those are part of what
// the cases vary.
std::unique_ptr<CMIMEMessage> MimeTestMessage(const std::string& subject, const std::string& body)
{
    auto message = std::make_unique<CMIMEMessage>();
    message->SetClock(kMimeClock);
    message->SetSender("alice@example.org", "Alice Example");
    message->SetSubject(subject);
    message->SetBody(body);
    return message;
}

// The header and body the SMTP client sends, formatted in its order.
std::string MimeFormatted(CMIMEMessage& message)
{
    // The two parts are joined below with nothing between them, so the blank line that ends a mail
    // header has to come out of these calls.
    message.ResetHeader();
    message.BuildHeader();
    message.CloseHeader();
    message.BuildBody();
    return message.GetHeader() + message.GetBody();
}

std::string MimeAttachmentFile(const vc::test::TempDir& folder)
{
    const std::string path = (folder / "report.bin").string();
    // The stream closes when the function returns, so the bytes are on disk before a caller gets
    // the path. A second call writes the same bytes over the same file.
    std::ofstream out(path, std::ios::binary);
    // The product passes 255 and the cast keeps its low byte: 36 gives 252, 37 gives 259 and so 3.
    // The content thus covers bytes outside ASCII as well as control characters.
    for (int i = 0; i < 108; ++i)
        out.put(static_cast<char>(i * 7));
    return path;
}

// Maps each case name to a function, so a message is built only when asked for, and afresh each
// time. The names are the keys by which the test finds a case of the vector file; renaming one
// here without making the file again breaks the match.
std::map<std::string, std::function<std::string()>> MimeNamedMessages(const vc::test::TempDir& folder)
{
    std::map<std::string, std::function<std::string()>> messages;
    messages["empty body"] = [] {
        auto m = MimeTestMessage("Nothing", "");
        m->AddRecipient("bob@example.org", "Bob");
        return MimeFormatted(*m);
    };
    messages["body with blank lines around it"] = [] {
        auto m = MimeTestMessage("Trimmed", "\r\n\r\n  Hello Bob,\r\n\r\nsee you.  \r\n\r\n\r\n");
        m->AddRecipient("bob@example.org", "Bob");
        m->AddRecipient("carol@example.org", "Carol", vc::mail::kCc);
        return MimeFormatted(*m);
    };
    messages["no cc recipient"] = [] {
        auto m = MimeTestMessage("Only To", "One line.");
        m->AddRecipient("bob@example.org", "Bob");
        return MimeFormatted(*m);
    };
    messages["recipient list with a blank ending the name"] = [] {
        auto m = MimeTestMessage("Listed", "Hi both.");
        EXPECT_TRUE(m->AddRecipientList("Bob Builder <bob@example.org>;carol@example.org"));
        m->AddRecipient("hidden@example.org", "Hidden", vc::mail::kBcc);
        return MimeFormatted(*m);
    };
    // Holds the folder by reference, so the folder must outlive the returned map.
    messages["attachment of 108 bytes"] = [&folder] {
        auto m = MimeTestMessage("Report", "See attached.");
        m->AddRecipient("bob@example.org", "Bob");
        m->AddBodyPart(MimeAttachmentFile(folder), vc::mail::kAttachmentPart);
        return MimeFormatted(*m);
    };
    messages["UTF-8 body, subject and names"] = [] {
        // The literal is split after \x9F because a hex escape takes in every hex digit that
        // follows, and the 'e' would become part of it.
        auto m = MimeTestMessage("Gr\xC3\xBC\xC3\x9F"
                                 "e aus K\xC3\xB6ln",
                                 "Liebe Gr\xC3\xBC\xC3\x9F"
                                 "e,\r\nZo\xC3\xAB = Z");
        // Replaces the sender that MimeTestMessage has set.
        m->SetSender("zoe@example.org", "Zo\xC3\xAB M\xC3\xBCller");
        m->AddRecipient("juergen@example.org", "J\xC3\xBCrgen");
        return MimeFormatted(*m);
    };
    messages["body holding the boundary"] = [] {
        auto m = MimeTestMessage("Boundary", "before\r\n--ZQ_MAIL_PaRt_BoUnDaRy_05151998\r\n"
                                             "--ZQ_MAIL_PaRt_BoUnDaRy_05151998_1--\r\nafter");
        m->AddRecipient("bob@example.org", "Bob");
        return MimeFormatted(*m);
    };
    return messages;
}

// Only the outermost blanks need the escape, because trimming stops at the first other character:
// "  x" becomes "\s x". A line of one blank is both first and last and gives a single "\s".
std::string MimeEscapedLine(const std::string& line)
{
    std::string escaped;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Backslashes are doubled so that a line really holding "\s" does not come back as a
        // blank.
        if (c == '\\')
            escaped += "\\\\";
        else if (c == ' ' && (i == 0 || i + 1 == line.size()))
            escaped += "\\s";
        else
            escaped += c;
    }
    return escaped;
}

// Undoes MimeEscapedLine, reading left to right and taking each escape as a pair. In "\\s" the two
// backslashes give one and the 's' is then plain text, not a blank. A single backslash at the very
// end is kept as it is.
std::string MimeUnescapedLine(const std::string& value)
{
    std::string line;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            line += value[i + 1] == 's' ? ' ' : value[i + 1];
            ++i;
        } else {
            line += value[i];
        }
    }
    return line;
}

// Unlike a split that drops the tail, this keeps what follows the last CR LF, even when empty:
// "a\r\n" gives "a" and "". Joining the lines with CR LF therefore restores the message exactly,
// and an empty message gives one empty line.
std::vector<std::string> MimeLinesOf(const std::string& message)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = message.find("\r\n", start);
        lines.push_back(message.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 2;
    }
}

void WriteMimeVectors(const vc::test::TempDir& folder)
{
    vc::test::VectorWriter writer(
        "Mail messages as the SMTP client sends them (header and body), built under a fixed clock.\n"
        "One `line` per text line, joined with CR LF; '\\' is written \"\\\\\" and a blank at either\n"
        "end of a line \"\\s\". Made by tests/ui/messages/mail/mime_message_vectors_test.cpp.");
    // The map hands out its cases sorted by name, so the file keeps a stable order wherever a case
    // is added above.
    for (const auto& [name, build] : MimeNamedMessages(folder)) {
        writer.begin_case(name);
        for (const std::string& line : MimeLinesOf(build()))
            writer.text("line", MimeEscapedLine(line));
    }
    writer.save(vc::test::vector_file(kMimeVectorFile));
}

TEST(MailMessageVectors, MessagesMatchTheirKnownText)
{
    const vc::test::TempDir folder;
    // Writing comes before reading, so in that mode the comparison below runs against the text
    // just written.
    if (vc::test::writing_vectors())
        WriteMimeVectors(folder);
    auto messages = MimeNamedMessages(folder);
    const auto cases = vc::test::read_vector_cases(kMimeVectorFile, {"name", "line"});
    // The loop below walks the file's cases only; this count is what notices a message that has no
    // case in the file.
    EXPECT_EQ(cases.size(), messages.size());
    for (const vc::test::VectorCase& c : cases) {
        const auto found = messages.find(c.text("name"));
        // Must stop the test, as the iterator is dereferenced below.
        ASSERT_NE(found, messages.end()) << c.label();
        std::string expected;
        const std::vector<std::string> lines = c.texts("line");
        // CR LF goes before each line but the first, so no line end is added after the last one.
        for (std::size_t i = 0; i < lines.size(); ++i)
            expected += (i == 0 ? "" : "\r\n") + MimeUnescapedLine(lines[i]);
        EXPECT_EQ(found->second(), expected) << c.label();
    }
}

} // namespace
