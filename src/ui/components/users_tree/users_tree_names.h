#pragma once
// Name helpers of the users tree: ordering without ASCII case, and the key of
// a subsection folder (its section, ";", its name).
#include <string>

int CompareNoCase(const std::string& first, const std::string& second);
std::string SubsectionKey(const std::string& section, const std::string& subsection);
