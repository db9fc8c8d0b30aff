#include "ui/documents/search/doc_search_text.h"

#include "ui/components/shell/shell_text.h"

#include <algorithm>

namespace vc::documents::search {

std::string FoldAscii(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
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
    const std::string folded = case_sensitive ? std::string() : FoldAscii(field);
    const std::string_view text = case_sensitive ? field : std::string_view(folded);
    for (std::size_t i = terms.size(); i > 0; --i)
        if (text.find(terms[i - 1]) != std::string_view::npos)
            terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(i - 1));
}

} // namespace vc::documents::search
