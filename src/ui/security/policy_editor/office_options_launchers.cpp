/*
 * Both functions check the caller's pointers, build a modal dialog on the stack over the caller's
 * own objects, and pass DoModal's result back unchanged. The dialog is gone when they return.
 */
#include "ui/security/policy_editor/office_options_launchers.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/security/policy_editor/office_options_dlg.h"
#include "ui/security/policy_editor/office_options_summary_dlg.h"

namespace vc::security {

int DoEditOfficeOptionsDlg(SecuritySession* session, COfficeOptions* policy, bool wizard, QWidget* parent)
{
    VC_CHECK(session != nullptr && policy != nullptr && parent != nullptr, "DoEditOfficeOptionsDlg");
    COfficeOptionsDlg sheet(*policy, wizard, *session, parent);
    return sheet.DoModal();
}

int DoViewOfficeOptionsDlg(SecuritySession* session, QWidget* parent, const COfficeOptions* policy,
                           const vellumcrest_digital_signature* signature, bool password_only)
{
    // The signature is not checked because null is a valid value here and goes to the dialog as it
    // is.
    VC_CHECK(session != nullptr && parent != nullptr && policy != nullptr, "DoViewOfficeOptionsDlg");
    COfficeOptionsSummaryDlg dialog(password_only, *policy, signature, *session, parent);
    return dialog.DoModal();
}

} // namespace vc::security
