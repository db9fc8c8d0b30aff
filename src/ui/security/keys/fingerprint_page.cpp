/*
 * Keeps the user, session and key index for the derived pages; the index is stored without being
 * checked.
 */
#include "ui/security/keys/fingerprint_page.h"

#include <QString>

namespace vc::security {

FingerprintPage::FingerprintPage(const QString& title, const vellumcrest_user& user, SecuritySession& session,
                                 std::int32_t key_index)
    : PropertyPage(title), user_(user), session_(session), key_index_(key_index)
{}

} // namespace vc::security
