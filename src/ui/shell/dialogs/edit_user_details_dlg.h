#pragma once
// Edits the current user's full name, e-mail address, phone number and
// description on a copy of the user record (not owned; the caller sends it
// on). The user name shows read only.
//
// OK trims the full name and the e-mail address (phone and description are
// taken as typed); an empty full name or e-mail address is refused with a
// balloon at the field, which gets the focus, and the dialog stays. No other
// check is made on the address. When all four equal the copy's values the
// dialog ends with IDCANCEL; otherwise the copy takes the four and the
// dialog ends with IDOK. Registered, so that it brings the main window
// forward and closes with the session (-2). The record's texts are shown by
// the rule for outside text (outside_text_views.h): a field too long to show
// whole is shown cut and read-only, and keeps its stored value.
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/components/text/outside_text_views.h"

class QLabel;
class QLineEdit;
class vellumcrest_user;

inline constexpr int kIdUserNameText = 1054;
inline constexpr int kIdFullNameEdit = 1447;
inline constexpr int kIdEmailEdit = 1056;
inline constexpr int kIdPhoneEdit = 1451;
inline constexpr int kIdDescriptionEdit = 1053;

class CEditUserDetailsDlg : public Dialog, public RegisteredDialog
{
    Q_OBJECT

public:
    CEditUserDetailsDlg(vellumcrest_user& user, QWidget* main_window);

protected:
    void OnInitDialog() override;
    void OnOK() override;
    // The refusal hint at the field (a balloon); a seam for tests.
    virtual void ShowFieldHint(QLineEdit* field, const QString& title, const QString& text);

private:
    QLineEdit* AddEdit(int id, const QString& name);

    vellumcrest_user& user_;
    QLabel* user_name_;
    QLineEdit* full_name_;
    QLineEdit* email_;
    QLineEdit* phone_;
    QLineEdit* description_;
    KeptWholeText full_name_kept_;
    KeptWholeText email_kept_;
    KeptWholeText phone_kept_;
    KeptWholeText description_kept_;
};
