#pragma once
// What outside text becomes inside a header line (RFC 5322, RFC 2047): a
// display name or subject never breaks its line, and text beyond ASCII goes
// as encoded words, since a header carries no character set of its own.
#include <string>
#include <string_view>

namespace vc::mail {

// CR and LF (and every other control character) as blanks.
std::string WithoutLineBreaks(std::string_view text);

bool IsAscii(std::string_view text);

// UTF-8 text as "=?UTF-8?B?...?=" words of at most 75 characters, joined by
// a folding line break ("\r\n "); characters are never cut in two.
std::string EncodedWords(std::string_view text);

// A subject ready for "Subject: ": line breaks gone, encoded words when it is
// not ASCII or too long to stand on one line.
std::string SubjectText(std::string_view subject);

// A display name for the From line: in quotes (with '"' and '\' escaped) as
// written, or as encoded words when it is not ASCII.
std::string QuotedDisplayName(std::string_view name);

// A display name for the To and Cc lists: as written (a blank it ends with
// stays), in quotes when it holds a character that would end the name or the
// entry early, or as encoded words when it is not ASCII.
std::string ListDisplayName(std::string_view name);

} // namespace vc::mail
