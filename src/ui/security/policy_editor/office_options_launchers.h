#pragma once
// The two ways the rest of the program opens the security policy dialogs.
// Neither sends anything: the caller decides what leaves for the server.
//
// DoEditOfficeOptionsDlg runs the editor over the caller's policy (tabbed
// mode for a policy in force, wizard mode for the first configuration) and
// answers the sheet's result: kIdOk, kIdWizFinish, kIdCancel, or -2 when the
// end of the session closed it. The edited values are in the policy, its
// Modified flag set when anything really changed.
//
// DoViewOfficeOptionsDlg shows the summary of the policy with its signature
// (null or unset: none) and answers kIdCancel, or -2 when the end of the
// session closed it; it never changes the policy.
//
// Fatal: a missing session, policy or parent.
class COfficeOptions;
class QWidget;
class vellumcrest_digital_signature;

namespace vc::security {

class SecuritySession;

int DoEditOfficeOptionsDlg(SecuritySession* session, COfficeOptions* policy, bool wizard, QWidget* parent);
int DoViewOfficeOptionsDlg(SecuritySession* session, QWidget* parent, const COfficeOptions* policy,
                           const vellumcrest_digital_signature* signature, bool password_only);

} // namespace vc::security
