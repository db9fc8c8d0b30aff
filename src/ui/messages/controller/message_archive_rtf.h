#pragma once
// The message archive file: an RTF document the user's word processor opens
// (Archive stores it as a document, Print hands it to the RTF application).
//
//   head    kArchiveHead, 115 bytes, no line break after it
//   blocks  one per message, in ascending order of object id
//   tail    "}"
//
// A block is the text
//   <VELLUMCREST MESSAGE>\r\nFrom: full (user)\r\nSent: date\r\nTo: recipients\r\n
//   Subject: subject\r\n[Marked as deleted\r\n][Unread\r\n][Flagged[: note]\r\n]\r\n
//   text\r\n</VELLUMCREST MESSAGE>\r\n\r\n
// with every field escaped for RTF, then every "\r\n" turned into "\n" and
// every "\n" and lone "\r" into "\par\r\n". The fields are other users'
// words: "{", "}" and "\" are escaped so that no text can change the
// document around it, and every character beyond ASCII is written as \uN?
// (the head sets \uc1, one fallback character), so UTF-8 text arrives intact
// whatever the reader's code page. Text that is not valid UTF-8 arrives with
// each bad byte replaced by U+FFFD. No control byte is written raw: a zero
// is dropped, the others but tab, CR and LF become \'hh. A line of a field
// that would read as a block's marker (after any blanks, tabs and '>', in
// any letter case) gets one '>' in front, so one message never reads as two.
#include "ui/documents/model/wiped_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vc::messages {

inline constexpr char kArchiveHead[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 "
    "Courier New;}}\\viewkind4\\uc1\\pard\\cf1\\f0\\fs20";
inline constexpr char kArchiveTail[] = "}";
inline constexpr char kArchiveFileName[] = "Vellumcrest Message Archive.rtf";

// What one block shows of a message, as UTF-8. Other users' text and names:
// every block that held them is zeroed before it is freed.
struct ArchiveBlock
{
    WipingString sender_full_name;
    WipingString sender;
    WipingString sent;
    // Each recipient as "full (user)", joined by "; ".
    WipingString recipients;
    WipingString subject;
    bool marked_for_deletion = false;
    bool unread = false;
    std::uint32_t flag = 0;
    WipingString flag_text;
    WipingString text;
};

// The text escaped for the archive: "{", "}" and "\" with a backslash, a
// zero dropped, other control bytes but tab, CR and LF as \'hh, every other
// ASCII byte as it is, each character beyond as \uN? (N the signed 16-bit
// UTF-16 unit, two for a character beyond the basic plane).
std::string EscapeArchiveText(std::string_view utf8);

// The block's bytes, ready to write; the caller wipes them. The text is
// built in blocks that are zeroed before they are freed.
std::string FormatArchiveBlock(const ArchiveBlock& block);

// "full (user)" for one recipient, appended.
void AppendArchiveNamePair(WipingString& out, std::string_view full_name, std::string_view user_name);

} // namespace vc::messages
