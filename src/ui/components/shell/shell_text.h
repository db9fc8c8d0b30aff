#pragma once
// Small text helpers of the shell utilities that need no Qt, so that the
// document and message search workers can call them off the user-interface
// thread. They keep no state.
#include <string>
#include <string_view>
#include <vector>

// Appends the terms of a search text: blanks, commas and semicolons separate
// terms; a double or single quote ends the current term and switches quoting
// on or off (either kind closes either), and inside quotes separators belong to
// the term. Quotes belong to no term, empty terms are dropped, nothing is
// trimmed or lower-cased; bytes with the high bit set are ordinary characters.
void ParseSearchString(std::string_view text, std::vector<std::string>& terms);

// A syntax test only: not empty, the first at sign is not the first
// character, and the first full stop after it is at least two characters on
// and leaves at least one character behind it.
bool IsValidEmailAddress(std::string_view text);

// The decimal text of the value.
std::string IntToString(int value);
