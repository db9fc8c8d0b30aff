#pragma once
// The text side of the document search: the terms of the typed text and the
// case folding every comparison uses. Only ASCII letters fold, like every
// case fold of the program, so two clients of an office agree and no locale
// is read off the user-interface thread.
#include <string>
#include <string_view>
#include <vector>

namespace vc::documents::search {

std::string FoldAscii(std::string_view text);

// Whether the text holds the folded term, comparing the text folded letter
// by letter. The text is often another user's clear text: it is compared
// where it lies, never copied into a plain buffer that would be freed
// without being zeroed.
bool ContainsFolded(std::string_view text, std::string_view folded_term);

// The terms of a search text: '*' and '?' count as blanks (a text of wild
// cards alone has no terms), then the text splits as ParseSearchString
// splits it. Folded unless the search is case-sensitive.
std::vector<std::string> SearchTerms(std::string_view text, bool case_sensitive);

// Removes, visiting them from the last to the first, every term that occurs
// in the field (folded first unless the search is case-sensitive; the terms
// come folded already).
void RemoveFoundTerms(std::string_view field, bool case_sensitive, std::vector<std::string>& terms);

} // namespace vc::documents::search
