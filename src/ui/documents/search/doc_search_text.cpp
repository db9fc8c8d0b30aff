/*
 * Splits the typed text into terms and looks for them in a document's fields. The worker passes
 * one list of terms from field to field; found terms drop out, and an empty list means a match.
 */
#include "ui/documents/search/doc_search_text.h"

#include "ui/components/shell/shell_text.h"

#include <algorithm>

namespace vc::documents::search {

namespace {

char FoldedLetter(char c)
{
    // Other bytes, those of multi-byte UTF-8 letters included, stay as they are.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string FoldAscii(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        c = FoldedLetter(c);
    return folded;
}

bool ContainsFolded(std::string_view text, std::string_view folded_term)
{
    const auto found = std::search(text.begin(), text.end(), folded_term.begin(), folded_term.end(),
                                   [](char a, char b) { return FoldedLetter(a) == b; });
    // An empty term counts as found even in an empty text, where the search returns the end.
    return found != text.end() || folded_term.empty();
}

std::vector<std::string> SearchTerms(std::string_view text, bool case_sensitive)
{
    std::string blanked(text);
    std::replace_if(
        blanked.begin(), blanked.end(), [](char c) { return c == '*' || c == '?'; }, ' ');
    std::vector<std::string> terms;
    ParseSearchString(blanked, terms);
    if (!case_sensitive)
        for (std::string& term : terms)
            term = FoldAscii(term);
    return terms;
}

void RemoveFoundTerms(std::string_view field, bool case_sensitive, std::vector<std::string>& terms)
{
    if (terms.empty() || field.empty())
        return;
    // Going backwards, an erase moves only terms already visited.
    for (std::size_t i = terms.size(); i > 0; --i)
        if (case_sensitive ? field.find(terms[i - 1]) != std::string_view::npos
                           : ContainsFolded(field, terms[i - 1]))
            terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(i - 1));
}

} // namespace vc::documents::search
