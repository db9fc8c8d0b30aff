/*
 * Turns a user's key sets into display rows in one pass over their indexes, taking the status
 * cells from the position and the lost mark.
 */
#include "ui/security/keys/manage_keys_rows.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/users/vellumcrest_user.h"

namespace vc::security {

std::vector<ManageKeysRow> ManageKeysRows(const vellumcrest_user& user, std::int32_t key_expiry_months)
{
    const std::int32_t count = user.get_key_set_count();
    if (count == 0)
        VC_FATAL("CManageKeysDialog::LoadList");
    const QString active = QStringLiteral("Active");
    std::vector<ManageKeysRow> rows;
    for (std::int32_t index = 0; index < count; ++index) {
        const vellumcrest_key_set& key_set = user.get_key_set(index);
        // With three key sets, index 2 is the newest and shows as key number 3.
        const bool newest = index == count - 1;
        std::int64_t expiry = 0;
        const QString expires = key_set.get_expiry_date(key_expiry_months, expiry)
                                    ? QString::fromStdString(DateFormat(expiry))
                                    : QStringLiteral("Does not expire");
        // The lost mark is tested first, so the newest key set can read "Lost" here while its
        // other two keys still read "Active".
        const QString signing = key_set.signing_key_lost ? QStringLiteral("Lost")
                                : newest                 ? active
                                                         : QString();
        const QString in_use = newest ? active : QString();
        // The cells follow the order of kManageKeysColumns; key_index stays zero-based, unlike the
        // number shown.
        rows.push_back(
            {{QString::number(index + 1), QString::fromStdString(DateFormat(key_set.creation_time)), expires,
              signing, in_use, in_use},
             index});
    }
    return rows;
}

} // namespace vc::security
