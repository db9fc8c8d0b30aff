#pragma once
// Comparing and ordering texts without case, as the options and the policy
// lists need it: ASCII letters are folded, every other byte stays as it is.
#include <string>
#include <vector>

std::string LowerCase(std::string text);
bool EqualWithoutCase(const std::string& a, const std::string& b);
// Ascending without case; entries equal without case keep their order.
void SortWithoutCase(std::vector<std::string>& texts);
