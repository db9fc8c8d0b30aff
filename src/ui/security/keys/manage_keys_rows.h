#pragma once
// The rows of the key management list: one per key set of the user, oldest
// first, with its number as users see it (plus 1), its creation and expiry
// dates under the policy's key lifetime, and which of its keys are in use.
// Only the newest key set's keys are "Active"; a signing key that did not
// come back with a recovered encryption master key reads "Lost" on every
// key set that carries the mark.
#include <QStringList>

#include <cstdint>
#include <vector>

class vellumcrest_user;

namespace vc::security {

struct ManageKeysRow
{
    QStringList cells;
    std::int32_t key_index = 0;
};

inline const QStringList kManageKeysColumns = {
    QStringLiteral("Key Number"),  QStringLiteral("Creation Date"),  QStringLiteral("Expiry Date"),
    QStringLiteral("Signing Key"), QStringLiteral("Encryption Key"), QStringLiteral("Secret Key")};
inline constexpr int kManageKeysColumnWidths[] = {95, 135, 135, 120, 120, 110};

// Fatal when the user holds no key set.
std::vector<ManageKeysRow> ManageKeysRows(const vellumcrest_user& user, std::int32_t key_expiry_months);

} // namespace vc::security
