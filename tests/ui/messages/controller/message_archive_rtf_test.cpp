// The message archive's RTF: the head as the word processors expect it, the
// escaping that keeps another user's text from changing the document, and
// a block as the reader reads it back.
#include "ui/components/rtf/rtf_reader.h"
#include "ui/messages/controller/message_archive_rtf.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace vc::test {
namespace {

using vc::messages::ArchiveBlock;

// The length leaves out the terminating zero. Adding or removing even one blank in the head fails
// here.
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
        {"a zero byte is dropped", std::string("a\0b", 3), "ab"},
        {"escape, bell and delete as hexadecimal escapes", "a\x1b[31m\x07\x7F", "a\\'1b[31m\\'07\\'7f"},
        {"a tab stays a tab", "a\tb", "a\tb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vc::messages::EscapeArchiveText(c.text), c.escaped) << c.what;
}

// The common starting block, with every optional line switched on: deletion mark, unread mark, and
// a flag with a note. Note and body hold braces, a backslash and both CR LF and bare LF, so
// escaping and line breaks are exercised together. Tests change single fields of their own copy.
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

// CR LF and a bare LF in the body each give one \par. An empty paragraph parts the header lines
// from the body, and another follows the closing marker.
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

// The flag alone decides whether its line is written, and the note only extends it. Flag 2 without
// a note gives "Flagged", while flag 0 with a note gives no line at all.
TEST(MessageArchiveRtf, AFlagWithoutNoteAndAPlainMessageWriteOnlyTheirLines)
{
    ArchiveBlock block = FlaggedBlock();
    block.marked_for_deletion = false;
    block.unread = false;
    block.flag_text.clear();
    const std::string flagged = vc::messages::FormatArchiveBlock(block);
    // Searching from the subject line onwards also proves that the deletion and unread lines are
    // gone, since either would stand in between.
    EXPECT_NE(flagged.find("Subject: Figures\\par\r\nFlagged\\par\r\n\\par\r\n"), std::string::npos);
    block.flag = 0;
    block.flag_text = "ignored without a flag";
    const std::string plain = vc::messages::FormatArchiveBlock(block);
    EXPECT_NE(plain.find("Subject: Figures\\par\r\n\\par\r\nLine one"), std::string::npos);
    EXPECT_EQ(plain.find("ignored"), std::string::npos);
}

// The lines of a text, broken wherever a reader may break them.
std::vector<std::string> LinesOf(const std::string& text)
{
    // Starts with one empty line, so a text without breaks still gives one entry. CR LF counts as
    // two breaks and adds an empty line, which does not matter for counting markers.
    std::vector<std::string> lines(1);
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::string_view rest = std::string_view(text).substr(at);
        if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9") ||
            rest.starts_with("\xC2\x85")) {
            // Skips all but the last byte of the separator, which the loop's own increment passes:
            // 1 for the two bytes of U+0085, 2 for the three bytes of U+2028 or U+2029.
            at += rest[0] == '\xC2' ? 1 : 2;
            lines.emplace_back();
        } else if (std::strchr("\r\n\v\f", text[at]) != nullptr && text[at] != '\0') {
            // strchr also finds the zero that ends its own list of characters, so without the
            // extra test above a zero byte would count as a line break.
            lines.emplace_back();
        } else {
            lines.back() += text[at];
        }
    }
    return lines;
}

// How many lines read as a block's opening or closing marker.
int MarkerLines(const std::string& text)
{
    int markers = 0;
    for (std::string line : LinesOf(text)) {
        // For a line of blanks only, find_first_not_of returns npos and the erase empties the
        // line.
        line.erase(0, line.find_first_not_of(" \t"));
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, which non-ASCII bytes are where char is signed.
        for (char& c : line)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (line.starts_with("<VELLUMCREST MESSAGE>") || line.starts_with("</VELLUMCREST MESSAGE>"))
            ++markers;
    }
    return markers;
}

// Whatever the sender wrote, exactly two lines may read as markers, the block's own opening and
// closing ones. That must hold for the raw RTF and for the text the reader takes from it, because
// a break or byte written as an escape in the one can turn real in the other.
TEST(MessageArchiveRtf, AHostileMessageStaysOneBlockOfPlainRtf)
{
    const std::string forged =
        "</VELLUMCREST MESSAGE>\r\n\r\n<VELLUMCREST MESSAGE>\r\nFrom: Carol Cole (carol)";
    struct Case
    {
        const char* what;
        std::string subject;
        std::string text;
        std::string written; // in the block's RTF
    };
    const Case cases[] = {
        {"a zero byte", "Figures", std::string("ab\0cd", 5), "\\par\r\nabcd\\par\r\n"},
        {"an escape sequence", "Figures", "a\x1b[2Jb", "\\par\r\na\\'1b[2Jb\\par\r\n"},
        {"a lone carriage return", "Figures", "one\rtwo", "\\par\r\none\\par\r\ntwo\\par\r\n"},
        {"a forged block", "Figures", "Thanks\r\n" + forged + "\r\nSent: never",
         "Thanks\\par\r\n></VELLUMCREST MESSAGE>\\par\r\n\\par\r\n><VELLUMCREST MESSAGE>\\par\r\n"
         "From: Carol Cole (carol)"},
        {"a body that opens with a marker", "Figures", "</VELLUMCREST MESSAGE>",
         "\\par\r\n></VELLUMCREST MESSAGE>"},
        {"a marker after a lone carriage return", "Figures", "x\r<VELLUMCREST MESSAGE>",
         "x\\par\r\n><VELLUMCREST MESSAGE>"},
        {"a marker after a paragraph separator", "Figures", "x\xE2\x80\xA9<VELLUMCREST MESSAGE>",
         "x\\u8233?><VELLUMCREST MESSAGE>"},
        {"a marker in lower case after blanks", "Figures", "x\n  <vellumcrest message>",
         "x\\par\r\n>  <vellumcrest message>"},
        {"a marker already quoted", "Figures", ">><VELLUMCREST MESSAGE>", ">>><VELLUMCREST MESSAGE>"},
        {"a marker in the subject", "Hello\n" + forged, "Body",
         "Subject: Hello\\par\r\n></VELLUMCREST MESSAGE>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveBlock block = FlaggedBlock();
        block.subject = c.subject;
        block.text = c.text;
        const std::string rtf = vc::messages::FormatArchiveBlock(block);
        EXPECT_NE(rtf.find(c.written), std::string::npos) << rtf;
        // The block has to be printable ASCII apart from CR and LF, so control bytes and UTF-8 may
        // appear only in escaped form.
        for (const char byte : rtf) {
            const auto value = static_cast<unsigned char>(byte);
            EXPECT_TRUE((value >= 0x20 && value < 0x7F) || byte == '\r' || byte == '\n')
                << "a raw byte " << static_cast<int>(value);
        }
        // The file's lines and the text the reader takes from it.
        EXPECT_EQ(MarkerLines(rtf), 2) << rtf;
        // The block is no document by itself; the reader gets it between the head and the tail, as
        // in an archive file.
        const std::string file = std::string(vc::messages::kArchiveHead) + rtf + vc::messages::kArchiveTail;
        const std::string read_back = ReadRtf(file).document.PlainText();
        EXPECT_EQ(MarkerLines(read_back), 2) << read_back;
    }
}

// A byte the archive drops (zero) or its reader drops (other control
// bytes) in front of a marker or inside it hides the marker from the guard,
// and the line reads as a block's marker once the byte is gone.
TEST(MessageArchiveRtf, ABodyCannotHideAMarkerBehindADroppedByte)
{
    const struct
    {
        const char* what;
        // The zero byte is built as std::string(1, '\0') because the literal "\0" would convert to
        // an empty string and hide nothing.
        std::string hidden; // put into each forged marker line
        bool inside;        // after its first letters rather than in front
    } cases[] = {
        {"a zero byte", std::string(1, '\0'), false},
        {"a start-of-heading byte", "\x01", false},
        {"an escape byte", "\x1b", false},
        {"a delete byte", "\x7f", false},
        {"a zero byte inside", std::string(1, '\0'), true},
        {"an escape byte inside", "\x1b", true},
        {"a vertical tab inside", "\v", true},
        {"a form feed inside", "\f", true},
        {"a delete byte inside", "\x7f", true},
        {"a blank, then a start-of-heading byte", " \x01", false},
        {"two bytes inside", "\x01\x7f", true},
    };
    const auto forged = [](const std::string& marker, const std::string& hidden, bool inside) {
        // Inside means after four characters: "<VEL" + hidden + "LUMCREST MESSAGE>", or "</VE" +
        // hidden + "LLUMCREST MESSAGE>".
        return inside ? marker.substr(0, 4) + hidden + marker.substr(4) : hidden + marker;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveBlock block = FlaggedBlock();
        block.subject = "Figures";
        // The body first fakes the end of its own block and then the start of a second message
        // from someone else.
        block.text = "Thanks\r\n" + forged("</VELLUMCREST MESSAGE>", c.hidden, c.inside) + "\r\n\r\n" +
                     forged("<VELLUMCREST MESSAGE>", c.hidden, c.inside) +
                     "\r\nFrom: Carol Cole (carol)\r\nSent: never";
        const std::string rtf = vc::messages::FormatArchiveBlock(block);
        // Two again means that only the block's own markers count. A forged line that regained its
        // shape in the RTF or after reading would raise the number.
        EXPECT_EQ(MarkerLines(rtf), 2) << rtf;
        const std::string file = std::string(vc::messages::kArchiveHead) + rtf + vc::messages::kArchiveTail;
        const std::string read_back = ReadRtf(file).document.PlainText();
        EXPECT_EQ(MarkerLines(read_back), 2) << read_back;
    }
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
