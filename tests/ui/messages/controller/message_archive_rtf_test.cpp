// The message archive's RTF: the head as the word processors expect it, the
// escaping that keeps another user's text from changing the document, and
// a block as the reader reads it back.
#include "ui/components/rtf/rtf_reader.h"
#include "ui/messages/controller/message_archive_rtf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vc::test {
namespace {

using vc::messages::ArchiveBlock;

TEST(MessageArchiveRtf, TheHeadIsTheFixed115Bytes)
{
    EXPECT_EQ(std::strlen(vc::messages::kArchiveHead), 115u);
    EXPECT_EQ(std::string(vc::messages::kArchiveHead).find('\n'), std::string::npos);
}

TEST(MessageArchiveRtf, BracesBackslashesAndNonAsciiAreEscaped)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string escaped;
    };
    const Case cases[] = {
        {"plain ASCII", "Totals: 12 (final)", "Totals: 12 (final)"},
        {"braces", "{\\b bold}", "\\{\\\\b bold\\}"},
        {"a group closer alone", "}}", "\\}\\}"},
        {"Latin-1", "caf\xC3\xA9", "caf\\u233?"},
        {"above 0x7FFF is a negative unit", "\xEF\xBC\xA1", "\\u-223?"},
        {"beyond the basic plane: a surrogate pair", "\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},
        {"a stray continuation byte", "a\x80z", "a\\u-3?z"},
        {"a truncated sequence at the end", "a\xC3", "a\\u-3?"},
        {"an overlong slash", "\xC0\xAF", "\\u-3?\\u-3?"},
        {"line breaks stay for the paragraph marks", "a\r\nb", "a\r\nb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vc::messages::EscapeArchiveText(c.text), c.escaped) << c.what;
}

ArchiveBlock FlaggedBlock()
{
    ArchiveBlock block;
    block.sender_full_name = "Bob Brown";
    block.sender = "bob";
    block.sent = "Monday, 1 June 2026, 09:30";
    block.recipients = "Alice Ames (alice)";
    block.subject = "Figures";
    block.marked_for_deletion = true;
    block.unread = true;
    block.flag = 2;
    block.flag_text = "Call {bob}";
    block.text = "Line one\r\nLine two\nC:\\totals";
    return block;
}

TEST(MessageArchiveRtf, ABlockHasItsLinesInOrderAndEveryBreakAsAParagraph)
{
    EXPECT_EQ(vc::messages::FormatArchiveBlock(FlaggedBlock()), "<VELLUMCREST MESSAGE>\\par\r\n"
                                                                "From: Bob Brown (bob)\\par\r\n"
                                                                "Sent: Monday, 1 June 2026, 09:30\\par\r\n"
                                                                "To: Alice Ames (alice)\\par\r\n"
                                                                "Subject: Figures\\par\r\n"
                                                                "Marked as deleted\\par\r\n"
                                                                "Unread\\par\r\n"
                                                                "Flagged: Call \\{bob\\}\\par\r\n"
                                                                "\\par\r\n"
                                                                "Line one\\par\r\n"
                                                                "Line two\\par\r\n"
                                                                "C:\\\\totals\\par\r\n"
                                                                "</VELLUMCREST MESSAGE>\\par\r\n"
                                                                "\\par\r\n");
}

TEST(MessageArchiveRtf, AFlagWithoutNoteAndAPlainMessageWriteOnlyTheirLines)
{
    ArchiveBlock block = FlaggedBlock();
    block.marked_for_deletion = false;
    block.unread = false;
    block.flag_text.clear();
    const std::string flagged = vc::messages::FormatArchiveBlock(block);
    EXPECT_NE(flagged.find("Subject: Figures\\par\r\nFlagged\\par\r\n\\par\r\n"), std::string::npos);
    block.flag = 0;
    block.flag_text = "ignored without a flag";
    const std::string plain = vc::messages::FormatArchiveBlock(block);
    EXPECT_NE(plain.find("Subject: Figures\\par\r\n\\par\r\nLine one"), std::string::npos);
    EXPECT_EQ(plain.find("ignored"), std::string::npos);
}

TEST(MessageArchiveRtf, TheReaderReadsBackWhatAnotherUserWrote)
{
    ArchiveBlock block = FlaggedBlock();
    block.subject = "{\\rtf1 injected}";
    block.text = "Caf\xC3\xA9 {x} \\par not a mark \xF0\x9F\x98\x80";
    const std::string file = std::string(vc::messages::kArchiveHead) +
                             vc::messages::FormatArchiveBlock(block) + vc::messages::kArchiveTail;
    const std::string text = ReadRtf(file).document.PlainText();
    EXPECT_NE(text.find("Subject: {\\rtf1 injected}"), std::string::npos) << text;
    EXPECT_NE(text.find("Caf\xC3\xA9 {x} \\par not a mark \xF0\x9F\x98\x80"), std::string::npos) << text;
    EXPECT_NE(text.find("Flagged: Call {bob}"), std::string::npos) << text;
}

} // namespace
} // namespace vc::test
