#pragma once
// The user manager's name prompt for a new or renamed section or subsection
// (template 90). OK keeps the typed name when it passes the checks of
// section_name_checks.h against the users tree; a refusal shows a balloon at
// the field, which gets the focus, and the prompt stays. An unchanged name
// closes as Cancel. Registered: it closes with the session (-2).
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/components/treelist/sec_tree_defs.h"

#include <QString>

class CUsersTreeCtrl;
class QLabel;
class QLineEdit;

inline constexpr int kIdSectionNameLabel = 1105;
inline constexpr int kIdSectionNameEdit = 1023;

class CUserManagerSectionDlg : public Dialog, public RegisteredDialog
{
    Q_OBJECT

public:
    // The tree outlives the prompt. A null parent section asks for a section
    // name, any other for a subsection name under that section.
    CUserManagerSectionDlg(const QString& label, const QString& name, const CUsersTreeCtrl& users_tree,
                           HTREEITEM parent_section, QWidget* owner);

    // After OK: the accepted name.
    const QString& GetName() const { return name_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    // The refusal balloon at the field; a seam for tests.
    virtual void ShowFieldHint(QLineEdit* field, const QString& title, const QString& text);

private:
    QString name_;
    const CUsersTreeCtrl& users_tree_;
    HTREEITEM parent_section_;
    QLabel* label_;
    QLineEdit* edit_;
};
