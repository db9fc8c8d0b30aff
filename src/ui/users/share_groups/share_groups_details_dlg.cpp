/*
 * Asks for one group name and checks it before closing. The constructor lays out the field and
 * buttons, OnInitDialog fills in the current name, and OnOK runs its checks in order, stopping at
 * the first that fails. A refusal goes through ShowFieldHint and leaves the prompt open.
 */
#include "ui/users/share_groups/share_groups_details_dlg.h"

#include "engine/objects/users/vellumcrest_user_name_rules.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/users/share_groups/share_groups_ids.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vc::users {

CShareGroupsDetailsDlg::CShareGroupsDetailsDlg(const QString& name, const std::set<std::string>& taken_names,
                                               QWidget* parent)
    : Dialog(parent), RegisteredDialog(this, false), name_(name), taken_names_(taken_names)
{
    using vc::security::AddButton;
    auto* label = new QLabel(QStringLiteral("Share Group Name:"), this);
    SetControlId(label, kIdGroupNameLabel);
    label->setGeometry(QRect(10, 12, 260, 18));
    field_ = new QLineEdit(this);
    SetControlId(field_, kIdGroupNameField);
    field_->setObjectName(QStringLiteral("name"));
    field_->setGeometry(QRect(10, 34, 260, 24));
    label->setBuddy(field_);
    auto* ok = AddButton(this, kIdOk, QStringLiteral("OK"), QRect(285, 10, 90, 24));
    ok->setDefault(true);
    auto* cancel = AddButton(this, kIdCancel, QStringLiteral("Cancel"), QRect(285, 40, 90, 24));
    resize(385, 72);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

void CShareGroupsDetailsDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    setWindowTitle(QString::fromLatin1(kShareGroupNameCaption));
    field_->setText(name_);
    // With the old name selected, typing replaces it at once.
    field_->selectAll();
    field_->setFocus();
}

void CShareGroupsDetailsDlg::OnOK()
{
    const QString typed = field_->text();
    const QString title = QString::fromLatin1(kInvalidGroupNameTitle);
    if (typed.isEmpty()) {
        ShowFieldHint(field_, title, QString::fromLatin1(kEmptyGroupNameText));
        return;
    }
    // Every member's program lists the groups by name: the office refuses a
    // set holding a name with a control character, so it is refused here.
    if (vc::users::contains_control_character(typed.toStdString())) {
        ShowFieldHint(field_, title, QString::fromLatin1(kControlGroupNameText));
        return;
    }
    // The set is searched for the exact text: with "Sales" taken, "Sales" is refused and "sales"
    // passes. When renaming, the caller must leave the group's current name out of the set, or
    // pressing OK without a change would be refused.
    if (taken_names_.count(typed.toStdString()) != 0) {
        ShowFieldHint(field_, title, QString::fromLatin1(kTakenGroupNameText));
        return;
    }
    // Stored after the last check, so until a name is accepted GetName still returns the one
    // passed in.
    name_ = typed;
    EndDialog(kIdOk);
}

void CShareGroupsDetailsDlg::ShowFieldHint(QLineEdit* field, const QString& title, const QString& text)
{
    ShowBalloonAtControl(field, title, text, this);
    field->setFocus();
}

} // namespace vc::users
