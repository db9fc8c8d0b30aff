#pragma once
// Writing a secret into the one text that has to carry it in clear (a mail
// that tells a user a temporary pass phrase). The secret stays obfuscated up
// to here; its characters go through a self-clearing ClearString straight
// into the text's own storage, decoded as UTF-8, and never pass through a
// string of their own. The text is grown by moving it to a larger block and
// zeroing the old one, so no copy of an earlier secret is left behind.
//
// Whoever made the text zeroes it with ZeroText once it has been handed on.
// A text still shared with another holder is left to that holder (it cannot
// be zeroed without changing the other copy); the holder's own copy then
// ends with it.
#include <QString>

class ObfuscatedString;

// Makes room for at least capacity characters without leaving the old block
// unzeroed.
void ReserveSecretText(QString& text, qsizetype capacity);
// Appends the secret's characters (UTF-8; each byte of an invalid or
// unfinished sequence becomes U+FFFD).
void AppendSecret(QString& text, const ObfuscatedString& secret);
// Overwrites the characters with zeros and empties the text.
void ZeroText(QString& text);
