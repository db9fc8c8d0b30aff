#pragma once
// The dialogs the users trees open, as the security dialogs provide them:
// Fingerprint shows the sheet for the user's newest key set; details open the
// user details dialog (CUserManagerDetailsDlg) on the tree's record.
#include "ui/components/users_tree/ports/users_tree_dialogs.h"

namespace vc::security {

class SecuritySession;

class SecurityUsersTreeDialogs final : public UsersTreeDialogs
{
public:
    // The session outlives this object.
    explicit SecurityUsersTreeDialogs(SecuritySession& session) : session_(session) {}

    void DoFingerprintDialog(QWidget* parent, vellumcrest_user& user) override;
    bool DoUserDetailsDialog(QWidget* parent, vellumcrest_user& user, const QString& office_label,
                             const CUsersTreeCtrl& tree, bool lock_security_officer_fields,
                             bool read_only) override;

private:
    SecuritySession& session_;
};

} // namespace vc::security
