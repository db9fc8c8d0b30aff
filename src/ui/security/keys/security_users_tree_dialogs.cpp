/*
 * Opens the fingerprint and user details dialogs for the users trees, giving them the caller's
 * user record and what they need from the shared session.
 */
#include "ui/security/keys/security_users_tree_dialogs.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/security/keys/fingerprint_dialog.h"
#include "ui/security/security_session.h"
#include "ui/users/manager/user_manager_details_dlg.h"

namespace vc::security {

void SecurityUsersTreeDialogs::DoFingerprintDialog(QWidget* parent, vellumcrest_user& user)
{
    // The tree opens it only for a user with a usable key.
    static_cast<void>(DoHeldSignerFingerprintDialog(session_, parent, user, -1));
}

bool SecurityUsersTreeDialogs::DoUserDetailsDialog(QWidget* parent, vellumcrest_user& user,
                                                   const QString& office_label, const CUsersTreeCtrl& tree,
                                                   bool lock_security_officer_fields, bool read_only)
{
    CUserManagerDetailsDlg dialog(user, office_label, &tree, lock_security_officer_fields, read_only, parent,
                                  &session_.GetPrompter());
    // Only the OK code yields true; every other return code counts as not confirmed.
    return dialog.DoModal() == kIdOk;
}

} // namespace vc::security
