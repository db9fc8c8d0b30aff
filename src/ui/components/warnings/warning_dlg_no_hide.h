#pragma once
// A warning or read-me that the user cannot hide: the text of the kind from
// the given policy (its custom text, or the built-in one; the built-in policy
// when none is given), never a box. The policy editor previews custom texts
// with it; the password and recovery wizards show their read-me texts.
#include "ui/components/warnings/warning_dialog_base.h"

class COfficeOptions;

class CWarningDlgNoHide : public WarningDialogBase
{
    Q_OBJECT

public:
    // The policy, when given, outlives the dialog.
    CWarningDlgNoHide(int kind, const COfficeOptions* policy, QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;

private:
    const COfficeOptions* policy_;
};
