/*
 * Asks the central interface's office options at each call and keeps no copy.
 */
#include "ui/components/users_tree/ports/users_tree_policy.h"

#include "ui/components/session_ports/central_interface.h"

std::int32_t SessionUsersTreePolicy::KeyExpiryMonths() const
{
    return central_.GetOfficeOptions().GetKeyExpiryMonths();
}
