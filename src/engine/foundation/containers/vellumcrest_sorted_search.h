#pragma once
// Binary searches over sorted arrays that return either the index of a match
// (the lowest among equal elements) or -1 and the position where the key
// belongs (after every element that is not greater), so that callers can
// insert without a second search.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// compare_at(i) < 0, 0 or > 0 as element i is smaller than, equal to or
// greater than the key.
template <class CompareAt>
int vellumcrest_sorted_search(int count, CompareAt&& compare_at, int* insertion_index)
{
    int insertion = 0;
    int result = -1;
    if (count <= 0 || compare_at(0) > 0) {
        insertion = 0;
    } else if (compare_at(count - 1) < 0) {
        insertion = count;
    } else {
        int low = 0;
        int high = count - 1;
        for (;;) {
            const int mid = low + (high - low) / 2;
            if (compare_at(mid) > 0) {
                if (high == mid)
                    break;
                high = mid;
            } else {
                if (low == mid)
                    break;
                low = mid;
            }
        }
        int found = -1;
        if (compare_at(low) == 0)
            found = low;
        else if (compare_at(high) == 0)
            found = high;
        if (found >= 0) {
            while (found > 0 && compare_at(found - 1) == 0)
                --found;
            result = found;
            insertion = -1;
        } else {
            insertion = low + 1;
        }
    }
    if (insertion_index)
        *insertion_index = insertion;
    return result;
}

using SortedArrayCompare = int (*)(const void* element, const void* key);

// Searches count elements of element_size bytes each.
int SortedArraySearch(int count, const void* key, std::size_t element_size, const void* array,
                      SortedArrayCompare compare, int* insertion_index);

// Byte-wise order of names, each byte taken as unsigned (so "B" < "a").
inline int vellumcrest_compare_names(std::string_view left, std::string_view right)
{
    const int c = left.compare(right); // char_traits<char> compares as unsigned char
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Searches an array of pointers to records sorted by name; get_name(element)
// returns the element's name.
template <class Array, class GetName>
int vellumcrest_find_sorted_name(const Array& array, std::string_view name, int* insertion_index,
                                 GetName&& get_name)
{
    const auto count = static_cast<int>(std::size(array));
    return vellumcrest_sorted_search(
        count,
        [&](int i) {
            const auto& element = *(std::begin(array) + i);
            return vellumcrest_compare_names(get_name(*element), name);
        },
        insertion_index);
}

// The same for records that expose their name through get_name().
template <class Array>
int vellumcrest_find_sorted_name(const Array& array, std::string_view name, int* insertion_index)
{
    return vellumcrest_find_sorted_name(array, name, insertion_index,
                                        [](const auto& record) -> std::string { return record.get_name(); });
}
