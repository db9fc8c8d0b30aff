/*
 * Shows a warning with the default policy's text and, on OK, hands the answer to a bool of the
 * caller. OnInitDialog accepts three kinds and hides the box for two of them.
 */
#include "ui/components/warnings/warning_dlg_no_options.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/session_ports/central_interface.h"
#include "ui/components/warnings/warning_kinds.h"

#include <QCheckBox>

#include <string>

CWarningDlgNoOptions::CWarningDlgNoOptions(bool* show_flag, int kind, QWidget* parent)
    : WarningDialogBase(kind, parent), show_flag_(show_flag)
{}

void CWarningDlgNoOptions::OnInitDialog()
{
    if (kind() != kWarningTrustList && kind() != kWarningRememberPassword && kind() != kWarningDatabasePath)
        VC_FATAL_TEXT("CWarningDlgNoOptions::OnInitDialog", "unknown warning kind");
    std::string text;
    CCentralInterface::DefaultOfficeOptions().GetWarningText(kind(), text);
    ShowKind(text);
    if (kind() != kWarningDatabasePath)
        HideBox();
}

void CWarningDlgNoOptions::OnOK()
{
    // A null flag means the answer is dropped. A hidden box that was not ticked writes true.
    if (show_flag_ != nullptr)
        *show_flag_ = !DoNotShowAgainBox().isChecked();
    EndDialog(kIdOk);
}
