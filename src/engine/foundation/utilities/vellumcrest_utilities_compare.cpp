/*
 * Orders C strings and integers for sorting and zeroes the contents of vectors. Both text
 * comparisons work on unsigned bytes, and the four integer-array overloads share one template.
 * Wiping leaves every vector's size as it was.
 */
#include "engine/foundation/utilities/vellumcrest_utilities_compare.h"

#include <cstring>
#include <string.h>

namespace {

unsigned char fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

template <typename T> void wipe(std::vector<T>& values)
{
    // An empty vector may have a null data(). explicit_bzero is used because a plain memset before
    // a free may be optimised away.
    if (!values.empty())
        explicit_bzero(values.data(), values.size() * sizeof(T));
}

} // namespace

int CompareStrings(const char* first, const char* second)
{
    return std::strcmp(first, second);
}

int CompareStringsNoCase(const char* first, const char* second)
{
    const auto* a = reinterpret_cast<const unsigned char*>(first);
    const auto* b = reinterpret_cast<const unsigned char*>(second);
    for (;; ++a, ++b) {
        const unsigned char x = fold(*a);
        const unsigned char y = fold(*b);
        // Folding goes to lower case, so "_" (95) sorts before both "A" and "a" (97).
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

int CompareIntegers(std::int32_t first, std::int32_t second)
{
    // Compared rather than subtracted, because INT32_MIN - 1 would overflow.
    return first > second ? 1 : (first < second ? -1 : 0);
}

void ClearStringArray(std::vector<std::string>& strings)
{
    for (auto& text : strings)
        if (!text.empty())
            explicit_bzero(text.data(), text.size());
}

void ClearIntArray(std::vector<std::int32_t>& values)
{
    wipe(values);
}
void ClearIntArray(std::vector<std::uint32_t>& values)
{
    wipe(values);
}
void ClearInt64Array(std::vector<std::int64_t>& values)
{
    wipe(values);
}
void ClearInt64Array(std::vector<std::uint64_t>& values)
{
    wipe(values);
}
