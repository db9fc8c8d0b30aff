/*
 * Asks for the name of one section or subsection, for a new folder as well as for a rename. The
 * parent section given to the constructor decides which kind it is, and with it which existing
 * names count as taken. OK passes the typed text through CheckSectionName and either stays open
 * with a balloon at the field or closes; kIdOk means that name_ now holds a new, accepted name.
 */
#include "ui/users/manager/user_manager_section_dlg.h"

#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/users/manager/section_name_checks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The label and the edit are created in the initializer list and the buttons here, with the dialog
// as their parent, so Qt deletes them with it.
CUserManagerSectionDlg::CUserManagerSectionDlg(const QString& label, const QString& name,
                                               const CUsersTreeCtrl& users_tree, HTREEITEM parent_section,
                                               QWidget* owner)
    : Dialog(owner), RegisteredDialog(this, false), name_(name), users_tree_(users_tree),
      parent_section_(parent_section), label_(new QLabel(label, this)), edit_(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Vellumcrest - User Manager"));
    SetControlId(label_, kIdSectionNameLabel);
    SetControlId(edit_, kIdSectionNameEdit);
    edit_->setObjectName(QStringLiteral("section_name"));
    label_->setBuddy(edit_);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, kIdOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, kIdCancel);
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(label_);
    column->addWidget(edit_);
    column->addLayout(buttons);
}

void CUserManagerSectionDlg::OnInitDialog()
{
    edit_->setText(name_);
    // Selecting the old name lets typing replace it at once; for a new folder the text is empty.
    edit_->selectAll();
    edit_->setFocus();
}

void CUserManagerSectionDlg::OnOK()
{
    const bool subsection = parent_section_ != nullptr;
    // Subsection names are looked up within the parent section, section names without one.
    const SectionNameTaken taken = [this, subsection](const std::string& name) {
        return subsection ? users_tree_.IsKnownSubsectionName(name, parent_section_)
                          : users_tree_.IsKnownSectionName(name);
    };
    const SectionNameCheck check = CheckSectionName(edit_->text(), name_, subsection, taken);
    switch (check.verdict) {
    case SectionNameVerdict::Refused:
        ShowFieldHint(edit_, check.title, check.text);
        return;
    case SectionNameVerdict::Unchanged:
        // An unchanged name closes as Cancel, so the caller neither renames nor counts a change.
        EndDialog(kIdCancel);
        return;
    case SectionNameVerdict::Accepted:
        break;
    }
    // Replaced only after acceptance, because name_ is the old name each further attempt is
    // compared with. The text is kept as typed.
    name_ = edit_->text();
    EndDialog(kIdOk);
}

void CUserManagerSectionDlg::ShowFieldHint(QLineEdit* field, const QString& title, const QString& text)
{
    ShowBalloonAtControl(field, title, text, this);
    field->setFocus();
}
