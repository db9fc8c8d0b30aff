/*
 * Moves four texts from a user record into edit fields and back. The constructor builds empty
 * fields, OnInitDialog fills them from the record, and OnOK reads them, checks them and writes
 * them to the same record. Each field has a KeptWholeText beside it that OnInitDialog and OnOK
 * both pass along, so OnOK relies on the fields having been filled first. The record is held by
 * reference and must outlive the dialog.
 */
#include "ui/shell/dialogs/edit_user_details_dlg.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/text/outside_text_views.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString TextOf(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// AddEdit is called from the initializer list; this works because the Dialog base is already built
// and AddEdit reads none of the members declared in this class.
CEditUserDetailsDlg::CEditUserDetailsDlg(vellumcrest_user& user, QWidget* main_window)
    : Dialog(main_window), RegisteredDialog(this, true), user_(user), user_name_(new QLabel(this)),
      full_name_(AddEdit(kIdFullNameEdit, QStringLiteral("full_name"))),
      email_(AddEdit(kIdEmailEdit, QStringLiteral("email"))),
      phone_(AddEdit(kIdPhoneEdit, QStringLiteral("phone"))),
      description_(AddEdit(kIdDescriptionEdit, QStringLiteral("description")))
{
    setWindowTitle(tr("Vellumcrest - Edit User Details"));
    // The name the office gave the account, shown as written.
    user_name_->setTextFormat(Qt::PlainText);
    SetControlId(user_name_, kIdUserNameText);

    auto* form = new QFormLayout;
    form->addRow(tr("Username:"), user_name_);
    form->addRow(tr("Full Name*:"), full_name_);
    form->addRow(tr("Email*:"), email_);
    form->addRow(tr("Phone:"), phone_);
    form->addRow(tr("Description:"), description_);

    auto* ok = new QPushButton(tr("OK"), this);
    SetControlId(ok, kIdOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    auto* cancel = new QPushButton(tr("Cancel"), this);
    SetControlId(cancel, kIdCancel);
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(buttons);
}

QLineEdit* CEditUserDetailsDlg::AddEdit(int id, const QString& name)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    SetControlId(edit, id);
    return edit;
}

void CEditUserDetailsDlg::OnInitDialog()
{
    // The record as the office holds it, shown by the rule for outside
    // text: a field too long to show whole is read-only and stays as stored.
    ShowOutsideText(*user_name_, TextOf(user_.get_username()));
    // Each edit is paired with its own kept text, and OnOK must use the same pairs when it reads
    // the fields back.
    ShowOutsideText(*full_name_, full_name_kept_, TextOf(user_.get_full_name()));
    ShowOutsideText(*email_, email_kept_, TextOf(user_.get_email()));
    ShowOutsideText(*phone_, phone_kept_, TextOf(user_.get_phone()));
    ShowOutsideText(*description_, description_kept_, TextOf(user_.get_description()));
}

void CEditUserDetailsDlg::OnOK()
{
    // Reading through the kept text gives a field that was shown cut its stored value, not the cut
    // one. Trimming comes before the checks, so a full name of three blanks becomes empty and is
    // refused.
    const std::string full_name = OutsideText(*full_name_, full_name_kept_).trimmed().toStdString();
    const std::string email = OutsideText(*email_, email_kept_).trimmed().toStdString();
    const std::string phone = OutsideText(*phone_, phone_kept_).toStdString();
    const std::string description = OutsideText(*description_, description_kept_).toStdString();

    // The full name is checked first; when both required fields are empty, the user sees its hint
    // alone and meets the e-mail hint on the next OK.
    if (full_name.empty()) {
        ShowFieldHint(full_name_, tr("Invalid Full Name"), tr("Your full name cannot be empty"));
        return;
    }
    if (email.empty()) {
        ShowFieldHint(email_, tr("Invalid Email"), tr("Your email address must be valid"));
        return;
    }
    // The trimmed texts are compared with the stored ones. A blank typed after "Ann" is therefore
    // no change, while a stored "Ann " differs from the trimmed "Ann" and is written back even if
    // the user typed nothing.
    if (full_name == user_.get_full_name() && email == user_.get_email() && phone == user_.get_phone() &&
        description == user_.get_description()) {
        EndDialog(kIdCancel);
        return;
    }
    // The record is first touched here, after both checks and the comparison, so a refused OK
    // leaves it as it was.
    user_.set_full_name(full_name);
    user_.set_email(email);
    user_.set_phone(phone);
    user_.set_description(description);
    EndDialog(kIdOk);
}

void CEditUserDetailsDlg::ShowFieldHint(QLineEdit* field, const QString& title, const QString& text)
{
    ShowBalloonAtControl(field, title, text, this);
    field->setFocus();
}
