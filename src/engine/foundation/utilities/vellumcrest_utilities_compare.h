#pragma once
// Comparators for sorting functions that take a comparison, and the helpers
// that wipe arrays before they are freed.
#include <cstdint>
#include <string>
#include <vector>

// Byte-wise, byte values unsigned; negative, 0 or positive.
int CompareStrings(const char* first, const char* second);
// The same with ASCII letters folded (other bytes compare as they are).
int CompareStringsNoCase(const char* first, const char* second);
// 1 when first is greater, -1 when smaller, 0 when equal.
int CompareIntegers(std::int32_t first, std::int32_t second);

// Overwrite every character of every string with zeros (lengths stay).
void ClearStringArray(std::vector<std::string>& strings);
void ClearIntArray(std::vector<std::int32_t>& values);
void ClearIntArray(std::vector<std::uint32_t>& values);
void ClearInt64Array(std::vector<std::int64_t>& values);
void ClearInt64Array(std::vector<std::uint64_t>& values);
