/*
 * Holds a trust level together with the ordered chain of signatures behind it, and turns levels
 * into display text. A path owns its entries through unique pointers, and add_entry appends to the
 * end, so the chain keeps the order of the calls. The copy constructor and assignment both go
 * through copy, which clones the entries, so changing one path leaves the other alone.
 */
#include "engine/objects/users/vellumcrest_user_trust_path.h"

#include "engine/foundation/containers/vellumcrest_clone_owned.h"

#include <utility>

const char* vellumcrest_trust_level_name(std::int32_t level)
{
    // The level is a plain integer, so a value outside the enum is possible; 7 ends in the default
    // case just as kTrustUnknown does.
    switch (level) {
    case kTrustUntrusted:
        return "Untrusted";
    case kTrustIndirect:
        return "Indirectly trusted";
    case kTrustFull:
        return "Fully trusted";
    default:
        return "Unknown";
    }
}

vellumcrest_user_trust_path_entry::vellumcrest_user_trust_path_entry(std::string name, bool passes_trust_on,
                                                                     std::int32_t signature_key_index,
                                                                     std::int64_t signature_time)
    : user_name(std::move(name)), link(passes_trust_on), key_index(signature_key_index), time(signature_time)
{}

vellumcrest_user_trust_path::vellumcrest_user_trust_path(const vellumcrest_user_trust_path& other)
{
    copy(other);
}

vellumcrest_user_trust_path& vellumcrest_user_trust_path::operator=(const vellumcrest_user_trust_path& other)
{
    if (this != &other)
        copy(other);
    return *this;
}

void vellumcrest_user_trust_path::add_entry(const std::string& user_name, bool link, std::int32_t key_index,
                                            std::int64_t time)
{
    entries.push_back(std::make_unique<vellumcrest_user_trust_path_entry>(user_name, link, key_index, time));
}

void vellumcrest_user_trust_path::copy(const vellumcrest_user_trust_path& other)
{
    // A direct call to copy does not pass through the check in operator=, so it needs its own.
    if (this == &other)
        return;
    level = other.level;
    entries = vc::clone_owned(other.entries);
}

void vellumcrest_user_trust_path::reset()
{
    level = kTrustUntrusted;
    entries.clear();
}
