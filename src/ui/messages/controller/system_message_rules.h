#pragma once
// Who the system's notices go to, and how they name a user.
#include <cstdint>
#include <string>
#include <vector>

class vellumcrest_user;
class vellumcrest_user_info;

namespace vc::messages {

// Enabled, with a newest key set that is not marked null and has not
// expired under the office's key expiry period (months, -1: never). A user
// without key sets is not valid.
bool IsValidRecipient(const vellumcrest_user& user, std::int32_t key_expiry_months);

// The snapshot's valid recipients, by user name, in snapshot order.
std::vector<std::string> ValidRecipients(const vellumcrest_user_info& users, std::int32_t key_expiry_months);

// "user (full name)".
std::string UserNamePair(const vellumcrest_user& user);

} // namespace vc::messages
