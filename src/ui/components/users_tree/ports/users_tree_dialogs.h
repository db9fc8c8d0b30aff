#pragma once
// The two dialogs the users tree opens for a user: the key fingerprint sheet
// and the user details dialog. The security and user-manager dialogs provide
// them (the program's are the security session's); NoUsersTreeDialogs opens
// nothing, for trees whose tests do not look at these dialogs.
#include <QString>

class QWidget;
class CUsersTreeCtrl;
class vellumcrest_user;

class UsersTreeDialogs
{
public:
    virtual ~UsersTreeDialogs() = default;

    // Shows the fingerprint of the user's current key (the user has one).
    virtual void DoFingerprintDialog(QWidget* parent, vellumcrest_user& user) = 0;

    // Modal; answers whether the user's details were changed (then written
    // into the record). The dialog refuses names the tree knows already
    // (CUsersTreeCtrl::IsKnownUserName).
    virtual bool DoUserDetailsDialog(QWidget* parent, vellumcrest_user& user, const QString& office_label,
                                     const CUsersTreeCtrl& tree, bool lock_security_officer_fields,
                                     bool read_only) = 0;
};

class NoUsersTreeDialogs : public UsersTreeDialogs
{
public:
    void DoFingerprintDialog(QWidget* /*parent*/, vellumcrest_user& /*user*/) override {}
    bool DoUserDetailsDialog(QWidget* /*parent*/, vellumcrest_user& /*user*/, const QString& /*office_label*/,
                             const CUsersTreeCtrl& /*tree*/, bool /*lock_security_officer_fields*/,
                             bool /*read_only*/) override
    {
        return false;
    }
};
