#include "ui/security/keys/security_users_tree_dialogs.h"

#include "ui/security/keys/fingerprint_dialog.h"

namespace vc::security {

void SecurityUsersTreeDialogs::DoFingerprintDialog(QWidget* parent, vellumcrest_user& user)
{
    // The tree opens it only for a user with a usable key.
    static_cast<void>(DoHeldSignerFingerprintDialog(session_, parent, user, -1));
}

bool SecurityUsersTreeDialogs::DoUserDetailsDialog(QWidget* /*parent*/, vellumcrest_user& /*user*/,
                                                   const QString& /*office_label*/,
                                                   const CUsersTreeCtrl& /*tree*/,
                                                   bool /*lock_security_officer_fields*/, bool /*read_only*/)
{
    return false;
}

} // namespace vc::security
