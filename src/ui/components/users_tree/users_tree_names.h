#pragma once
// Helpers of the users tree: ordering without ASCII case, the key of a
// subsection folder (the pair of its section's name and its own, so that no
// name, whatever it holds, can stand for another section's subsection), and
// key validity that also holds for a record whose newest key set is not
// filled in.
#include <cstdint>
#include <string>
#include <utility>

class vellumcrest_user;

int CompareNoCase(const std::string& first, const std::string& second);
using SubsectionKeyPair = std::pair<std::string, std::string>;
SubsectionKeyPair SubsectionKey(const std::string& section, const std::string& subsection);

struct UserKeyState
{
    // The newest key set exists, is filled in, has its signing key and has not
    // expired at the policy's period in months.
    bool usable = false;
    // No key set, an empty newest one, or an expired one.
    bool lacking = true;
};
// Reads the calendar once (expiry checks are not cheap).
UserKeyState KeyStateOfUser(const vellumcrest_user& user, std::int32_t months);
