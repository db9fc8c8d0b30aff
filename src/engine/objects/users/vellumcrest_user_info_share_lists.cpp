// The two trust queries the user interface asks of a snapshot about a share
// list: the weakest trust among its names, and the names not trusted.
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user_info.h"

std::int32_t
vellumcrest_user_info::get_share_list_trust_level(const vellumcrest_object_share_list& share_list) const
{
    std::int32_t result = kTrustFull;
    for (int index = 0; index < share_list.get_entry_count(); ++index) {
        const std::int32_t level = trust_level_of(share_list.get_entry(index).get_name());
        if (level == kTrustUntrusted)
            return kTrustUntrusted;
        if (level == kTrustIndirect)
            result = kTrustIndirect;
    }
    return result;
}

void vellumcrest_user_info::get_untrusted_users(const vellumcrest_object_share_list& share_list,
                                                std::vector<std::string>& names) const
{
    names.clear();
    for (int index = share_list.get_entry_count() - 1; index >= 0; --index) {
        const std::string& name = share_list.get_entry(index).get_name();
        if (trust_level_of(name) == kTrustUntrusted)
            names.push_back(name);
    }
}
