/*
 * Picks from a user snapshot those a system notice can go to, and formats a user's name for
 * display.
 */
#include "ui/messages/controller/system_message_rules.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"

namespace vc::messages {

bool IsValidRecipient(const vellumcrest_user& user, std::int32_t key_expiry_months)
{
    return user.is_enabled() && user.has_valid_key(key_expiry_months);
}

std::vector<std::string> ValidRecipients(const vellumcrest_user_info& users, std::int32_t key_expiry_months)
{
    std::vector<std::string> names;
    // Null entries are skipped. The result is empty when no user passes, so a caller must be ready
    // for a notice without readers.
    for (const auto& user : users.get_users())
        if (user != nullptr && IsValidRecipient(*user, key_expiry_months))
            names.push_back(user->get_username());
    return names;
}

std::string UserNamePair(const vellumcrest_user& user)
{
    return user.get_username() + " (" + user.get_full_name() + ")";
}

} // namespace vc::messages
