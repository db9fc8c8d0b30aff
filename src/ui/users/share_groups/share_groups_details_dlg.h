#pragma once
// "Share Groups": the prompt for a share group's name. It shows the current
// name (empty for a new group) and accepts what was typed unless it is empty
// or one of the taken names, compared exactly (names differing in letter
// case are different groups). A refusal shows a balloon at the field, which
// gets the focus back, and the prompt stays open. Registered as a pop-up:
// the end of the session ends it with -2.
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"

#include <set>
#include <string>

class QLineEdit;

namespace vc::users {

class CShareGroupsDetailsDlg : public Dialog, public RegisteredDialog
{
    Q_OBJECT

public:
    // The taken names outlive the prompt.
    CShareGroupsDetailsDlg(const QString& name, const std::set<std::string>& taken_names, QWidget* parent);

    // After OK: the accepted name.
    const QString& GetName() const { return name_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    // The refusal balloon at the field; a seam for tests.
    virtual void ShowFieldHint(QLineEdit* field, const QString& title, const QString& text);

private:
    QString name_;
    const std::set<std::string>& taken_names_;
    QLineEdit* field_ = nullptr;
};

} // namespace vc::users
