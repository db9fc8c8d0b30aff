#pragma once
// Shows and edits one user's directory entry in place: user name, full name,
// e-mail address, phone, description, and the boxes "Account Disa&bled" and
// "&Security Officer". The user manager opens it for a new user (an empty
// record), the users tree for an existing one: editable in the user manager,
// read-only everywhere else. It sends nothing itself.
//
// Opening: read-only makes the five fields read-only, disables both boxes
// and OK and takes the required-field stars off the three labels; locked
// disables both boxes only; a record that has a user name keeps it
// read-only (names never change) and puts the focus on the full name.
//
// OK runs every check (user_details_checks.h) before it writes anything; a
// failed check shows a balloon at its field, which gets the focus, and the
// dialog stays. Then the record takes the values in this order: the trimmed
// user name and the dialog's office name (the office name never counts as a
// change), the trimmed full name, e-mail address, phone and description as
// typed, the security-officer flag, the enabled flag. The result is kIdOk
// when anything changed (the enabled flag alone included), else kIdCancel;
// a read-only dialog's OK acts as Cancel. Registered: it closes with the
// session (-2), and it can be deleted through either base.
//
// The record's texts are shown by the rule for outside text
// (outside_text_views.h): a field too long to show whole is shown cut and
// read-only, and keeps its stored value.
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/components/text/outside_text_views.h"
#include "ui/users/manager/user_details_checks.h"

#include <QString>

class CUsersTreeCtrl;
class Prompter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class vellumcrest_user;

// Dialog template 88; the edit ids are those of the shell's user details.
inline constexpr int kIdDetailsUserNameEdit = 1054;
inline constexpr int kIdDetailsFullNameEdit = 1447;
inline constexpr int kIdDetailsEmailEdit = 1056;
inline constexpr int kIdDetailsPhoneEdit = 1451;
inline constexpr int kIdDetailsDescriptionEdit = 1053;
inline constexpr int kIdDetailsAccountDisabled = 1106;
inline constexpr int kIdDetailsSecurityOfficer = 1108;
inline constexpr int kIdDetailsUserNameLabel = 1332;
inline constexpr int kIdDetailsFullNameLabel = 1333;
inline constexpr int kIdDetailsEmailLabel = 1334;
inline constexpr int kIdDetailsHelp = 57670;

class CUserManagerDetailsDlg : public Dialog, public RegisteredDialog
{
    Q_OBJECT

public:
    // The record and the tree outlive the dialog; the tree (may be null)
    // answers which user names are taken. The prompter (may be null) reports
    // a guide that does not open.
    CUserManagerDetailsDlg(vellumcrest_user& user, const QString& office_name,
                           const CUsersTreeCtrl* users_tree, bool locked, bool read_only, QWidget* parent,
                           Prompter* prompter = nullptr);

protected:
    void OnInitDialog() override;
    void OnOK() override;
    // The refusal balloon at the field; a seam for tests.
    virtual void ShowFieldHint(QLineEdit* field, const QString& title, const QString& text);

private:
    QLineEdit* AddEdit(int id, const QString& name);
    QLabel* AddLabel(int id, const QString& text);
    QLineEdit* FieldOf(UserDetailsField field) const;
    // Writes the checked values; answers whether anything changed.
    bool UpdateRecord(const UserDetailsInput& input);

    vellumcrest_user& user_;
    QString office_name_;
    const CUsersTreeCtrl* users_tree_;
    bool locked_;
    bool read_only_;
    Prompter* prompter_;
    QLabel* user_name_label_;
    QLabel* full_name_label_;
    QLabel* email_label_;
    QLineEdit* user_name_;
    QLineEdit* full_name_;
    QLineEdit* description_;
    QLineEdit* email_;
    QLineEdit* phone_;
    KeptWholeText user_name_kept_;
    KeptWholeText full_name_kept_;
    KeptWholeText description_kept_;
    KeptWholeText email_kept_;
    KeptWholeText phone_kept_;
    QCheckBox* account_disabled_;
    QCheckBox* security_officer_;
    QPushButton* ok_;
};
