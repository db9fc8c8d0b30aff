/*
 * Orders names, builds subsection keys and judges a user's newest key set, without keeping any
 * state.
 */
#include "ui/components/users_tree/users_tree_names.h"

#include "engine/objects/users/vellumcrest_user.h"

#include <algorithm>

namespace {

unsigned char LowerAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

} // namespace

// Bytes are compared unsigned, so those outside ASCII sort after it. "ANN" equals "ann", and "Ann"
// comes before "anna" because a prefix sorts first.
int CompareNoCase(const std::string& first, const std::string& second)
{
    const std::size_t common = std::min(first.size(), second.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char a = LowerAscii(static_cast<unsigned char>(first[i]));
        const unsigned char b = LowerAscii(static_cast<unsigned char>(second[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (first.size() == second.size())
        return 0;
    return first.size() < second.size() ? -1 : 1;
}

SubsectionKeyPair SubsectionKey(const std::string& section, const std::string& subsection)
{
    return {section, subsection};
}

UserKeyState KeyStateOfUser(const vellumcrest_user& user, std::int32_t months)
{
    const auto& key_sets = user.get_key_sets();
    // The defaults mean not usable and lacking.
    if (key_sets.empty() || key_sets.back() == nullptr || !key_sets.back()->is_set)
        return {};
    const bool expired = key_sets.back()->is_expired(months);
    // An unexpired set whose signing key is lost is neither usable nor lacking.
    return {!key_sets.back()->signing_key_lost && !expired, expired};
}
