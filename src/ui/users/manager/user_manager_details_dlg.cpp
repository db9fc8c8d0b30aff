/*
 * Shows one user's directory entry in a form and writes the edits back into the caller's record.
 * The constructor builds the controls, OnInitDialog fills them from the record, and OnOK reads
 * them, has CheckUserDetails judge the names and the address, and calls UpdateRecord only when
 * nothing was refused. The record is held by reference, so it must outlive the dialog, and it
 * stays untouched until that point. Each text field has a kept text beside it, passed both when
 * the field is filled and when it is read, so that text too long to show whole survives.
 */
#include "ui/users/manager/user_manager_details_dlg.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/text/outside_text_views.h"
#include "ui/components/users_tree/users_tree_ctrl.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Decodes as UTF-8. Bytes that are not valid UTF-8 become U+FFFD, and such a field would then
// differ from the record when UpdateRecord compares them.
QString DetailsText(const std::string& text)
{
    return QString::fromStdString(text);
}

// The label's text without the star that marks a required field.
QString WithoutStar(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char('*'));
    return plain;
}

} // namespace

CUserManagerDetailsDlg::CUserManagerDetailsDlg(vellumcrest_user& user, const QString& office_name,
                                               const CUsersTreeCtrl* users_tree, bool locked, bool read_only,
                                               QWidget* parent, Prompter* prompter)
    : Dialog(parent), RegisteredDialog(this, true), user_(user), office_name_(office_name),
      users_tree_(users_tree), locked_(locked), read_only_(read_only), prompter_(prompter),
      user_name_label_(AddLabel(kIdDetailsUserNameLabel, QStringLiteral("&Username*:"))),
      full_name_label_(AddLabel(kIdDetailsFullNameLabel, QStringLiteral("Full &Name*:"))),
      email_label_(AddLabel(kIdDetailsEmailLabel, QStringLiteral("&Email*:"))),
      user_name_(AddEdit(kIdDetailsUserNameEdit, QStringLiteral("user_name"))),
      full_name_(AddEdit(kIdDetailsFullNameEdit, QStringLiteral("full_name"))),
      description_(AddEdit(kIdDetailsDescriptionEdit, QStringLiteral("description"))),
      email_(AddEdit(kIdDetailsEmailEdit, QStringLiteral("email"))),
      phone_(AddEdit(kIdDetailsPhoneEdit, QStringLiteral("phone"))),
      account_disabled_(new QCheckBox(QStringLiteral("Account Disa&bled"), this)),
      security_officer_(new QCheckBox(QStringLiteral("&Security Officer"), this)),
      ok_(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("Vellumcrest - User Details"));
    SetControlId(account_disabled_, kIdDetailsAccountDisabled);
    SetControlId(security_officer_, kIdDetailsSecurityOfficer);

    auto* form = new QGridLayout;
    int row = 0;
    const auto add_row = [&](QLabel* label, QLineEdit* edit) {
        // The buddy makes the label's "&" shortcut move the focus to the edit field, so Alt+U
        // reaches the user name.
        label->setBuddy(edit);
        form->addWidget(label, row, 0);
        form->addWidget(edit, row, 1);
        ++row;
    };
    add_row(user_name_label_, user_name_);
    add_row(full_name_label_, full_name_);
    add_row(new QLabel(QStringLiteral("&Description:"), this), description_);
    add_row(email_label_, email_);
    add_row(new QLabel(QStringLiteral("&Phone:"), this), phone_);
    // The five text rows take rows 0 to 4, so the boxes land in rows 5 and 6, under the edit
    // fields in column 1.
    form->addWidget(account_disabled_, row++, 1);
    form->addWidget(security_officer_, row++, 1);

    SetControlId(ok_, kIdOk);
    // Enter in a text field then works as a click on OK.
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, kIdCancel);
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    SetControlId(help, kIdDetailsHelp);
    // Depends only on the guide being there, so help stays available in a read-only dialog.
    help->setEnabled(ProgramUsersGuide().IsAvailable());
    connect(help, &QPushButton::clicked, this,
            [this] { OpenHelpTopic(this, ProgramUsersGuide(), HelpTopic::Users, prompter_); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    buttons->addWidget(help);

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(buttons);
}

QLineEdit* CUserManagerDetailsDlg::AddEdit(int id, const QString& name)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    SetControlId(edit, id);
    return edit;
}

QLabel* CUserManagerDetailsDlg::AddLabel(int id, const QString& text)
{
    auto* label = new QLabel(text, this);
    SetControlId(label, id);
    return label;
}

// The order matters: the general read-only state first, then the texts, then the user name's own
// lock.
void CUserManagerDetailsDlg::OnInitDialog()
{
    // The box shows the opposite of the stored flag; UpdateRecord inverts it again.
    account_disabled_->setChecked(!user_.is_enabled());
    security_officer_->setChecked(user_.is_security_officer());

    // Must run before the texts are shown. Afterwards, with read_only_ false, it would make a
    // field editable again that was locked for being too long.
    for (QLineEdit* edit : {user_name_, full_name_, description_, email_, phone_})
        edit->setReadOnly(read_only_);
    // The office's record, shown by the rule for outside text: a field too
    // long to show whole is read-only and stays as stored.
    ShowOutsideText(*user_name_, user_name_kept_, DetailsText(user_.get_username()));
    ShowOutsideText(*full_name_, full_name_kept_, DetailsText(user_.get_full_name()));
    ShowOutsideText(*description_, description_kept_, DetailsText(user_.get_description()));
    ShowOutsideText(*email_, email_kept_, DetailsText(user_.get_email()));
    ShowOutsideText(*phone_, phone_kept_, DetailsText(user_.get_phone()));
    // locked_ freezes only the two flags; the text fields and OK stay usable unless the dialog is
    // read-only.
    account_disabled_->setEnabled(!read_only_ && !locked_);
    security_officer_->setEnabled(!read_only_ && !locked_);
    ok_->setEnabled(!read_only_);
    // Nothing can be entered here, so the marks for required fields are removed from the three
    // labels that carry them.
    if (read_only_)
        for (QLabel* label : {user_name_label_, full_name_label_, email_label_})
            label->setText(WithoutStar(label->text()));

    // A user name can be typed only while the record has none, that is for a new user. An existing
    // name is fixed, and the focus starts at the full name instead.
    if (!user_.get_username().empty()) {
        user_name_->setReadOnly(true);
        full_name_->setFocus();
    } else {
        user_name_->setFocus();
    }
}

// Maps a refusal to the field its balloon points at. Email leaves the switch and shares the final
// return, which also gives the function a result for a value outside the enumeration.
QLineEdit* CUserManagerDetailsDlg::FieldOf(UserDetailsField field) const
{
    switch (field) {
    case UserDetailsField::UserName:
        return user_name_;
    case UserDetailsField::FullName:
        return full_name_;
    case UserDetailsField::Email:
        break;
    }
    return email_;
}

void CUserManagerDetailsDlg::OnOK()
{
    // OK is disabled in this state, but a call that still arrives ends as Cancel and writes
    // nothing.
    if (read_only_) {
        OnCancel();
        return;
    }
    // The two names are trimmed and the address is not, as UserDetailsInput requires; the same
    // input is later stored, so what was checked is what is written.
    const UserDetailsInput input{OutsideText(*user_name_, user_name_kept_).trimmed(),
                                 OutsideText(*full_name_, full_name_kept_).trimmed(),
                                 OutsideText(*email_, email_kept_)};
    // Without a users tree no name counts as taken.
    const UserNameTaken taken = [this](const std::string& name) {
        return users_tree_ != nullptr && users_tree_->IsKnownUserName(name);
    };
    // For a new user the own name is empty, so whatever valid name is typed differs from it and
    // goes through the rules for new names. A refusal leaves the dialog open and the record as it
    // was.
    if (const std::optional<UserDetailsRefusal> refusal =
            CheckUserDetails(input, user_.get_username(), taken)) {
        ShowFieldHint(FieldOf(refusal->field), refusal->title, refusal->text);
        return;
    }
    // kIdOk means that UpdateRecord changed something. Pressing OK with nothing edited ends as
    // Cancel, so the caller need not mark its data modified.
    EndDialog(UpdateRecord(input) ? kIdOk : kIdCancel);
}

// Writes only the values that differ and returns whether there were any. It expects input that has
// passed CheckUserDetails.
bool CUserManagerDetailsDlg::UpdateRecord(const UserDetailsInput& input)
{
    bool changed = false;
    // Compares before setting, so an equal value neither calls the setter nor counts. Trimming can
    // make a difference by itself: a stored full name "Ann " read back as "Ann" is set and
    // counted.
    const auto update = [&changed](const std::string& current, const std::string& wanted, auto&& set) {
        if (current != wanted) {
            set(wanted);
            changed = true;
        }
    };
    vellumcrest_user& user = user_;
    update(user.get_username(), input.user_name.toStdString(),
           [&user](const std::string& value) { user.set_username(value); });
    // Set without a comparison and not counted, so a new office name alone does not make the
    // result true.
    user.set_officename(office_name_.toStdString());
    update(user.get_full_name(), input.full_name.toStdString(),
           [&user](const std::string& value) { user.set_full_name(value); });
    update(user.get_email(), input.email.toStdString(),
           [&user](const std::string& value) { user.set_email(value); });
    // Phone and description are not part of the checked input, so they are read from their fields
    // here, untrimmed.
    update(user.get_phone(), OutsideText(*phone_, phone_kept_).toStdString(),
           [&user](const std::string& value) { user.set_phone(value); });
    update(user.get_description(), OutsideText(*description_, description_kept_).toStdString(),
           [&user](const std::string& value) { user.set_description(value); });
    // When the boxes are disabled they still hold what OnInitDialog put in them, so neither flag
    // is seen as changed.
    if (user.is_security_officer() != security_officer_->isChecked()) {
        user.set_security_officer(security_officer_->isChecked());
        changed = true;
    }
    const bool enabled = !account_disabled_->isChecked();
    if (user.is_enabled() != enabled) {
        user.set_enabled(enabled);
        changed = true;
    }
    return changed;
}

// Puts the balloon at the refused field and the focus into it, so the user can correct the entry
// at once.
void CUserManagerDetailsDlg::ShowFieldHint(QLineEdit* field, const QString& title, const QString& text)
{
    ShowBalloonAtControl(field, title, text, this);
    field->setFocus();
}
