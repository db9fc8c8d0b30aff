#pragma once
// Helpers of the users tree: ordering without ASCII case, the key of a
// subsection folder (its section, ";", its name), and key validity that
// also holds for a record whose newest key set is not filled in.
#include <cstdint>
#include <string>

class vellumcrest_user;

int CompareNoCase(const std::string& first, const std::string& second);
std::string SubsectionKey(const std::string& section, const std::string& subsection);

// The user's newest key set exists, is filled in and is valid at the policy's
// expiry period in months.
bool HasUsableKey(const vellumcrest_user& user, std::int32_t months);
// No key set, an empty newest one, or an expired one.
bool LacksCurrentKey(const vellumcrest_user& user, std::int32_t months);
