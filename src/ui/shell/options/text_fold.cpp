/*
 * Folds case byte by byte without asking the locale, so lower-casing, comparing and sorting agree
 * on which texts are equal.
 */
#include "ui/shell/options/text_fold.h"

#include <algorithm>

namespace {

char Fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool LessWithoutCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
        return static_cast<unsigned char>(Fold(x)) < static_cast<unsigned char>(Fold(y));
    });
}

} // namespace

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), Fold);
    return text;
}

bool EqualWithoutCase(const std::string& a, const std::string& b)
{
    // The size test must come first: std::equal with three iterators would read past the end of a
    // shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

void SortWithoutCase(std::vector<std::string>& texts)
{
    std::stable_sort(texts.begin(), texts.end(), LessWithoutCase);
}
