/*
 * Shows a kind's text from the given policy or the default one, with the check box hidden and no
 * handling of OK added here.
 */
#include "ui/components/warnings/warning_dlg_no_hide.h"

#include "ui/components/session_ports/central_interface.h"

#include <string>

CWarningDlgNoHide::CWarningDlgNoHide(int kind, const COfficeOptions* policy, QWidget* parent)
    : WarningDialogBase(kind, parent), policy_(policy)
{}

void CWarningDlgNoHide::OnInitDialog()
{
    HideBox();
    const COfficeOptions& policy = policy_ != nullptr ? *policy_ : CCentralInterface::DefaultOfficeOptions();
    std::string text;
    policy.GetWarningText(kind(), text);
    ShowKind(text);
}
