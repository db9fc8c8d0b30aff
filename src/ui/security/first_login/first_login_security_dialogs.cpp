/*
 * Runs the one-page wizard modally for a first login or a recovered key and maps its ending onto
 * the port's result codes; the pass phrase is the only thing it hands back, and the question and
 * answer vectors stay as the caller gave them.
 */
#include "ui/security/first_login/first_login_security_dialogs.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/session_ports/office_options.h"
#include "ui/security/first_login/first_login_wizards.h"

namespace vc::security {

namespace {

// The page's answer as the port gives it.
int PortResult(int page_result)
{
    if (page_result == kWizardFinish)
        return vc::shell::kResultFinish;
    if (page_result == vc::shell::kResultKilled)
        return vc::shell::kResultKilled;
    // Whatever is neither finished nor killed counts as cancelled, kIdCancel included.
    return vc::shell::kResultCancel;
}

} // namespace

int FirstLoginSecurityDialogs::UserSecurityWizard(bool key_recovered, vellumcrest_user&,
                                                  COfficeOptions& policy, vellumcrest_digital_signature&,
                                                  ObfuscatedString& new_passphrase,
                                                  std::vector<ObfuscatedString>&,
                                                  std::vector<ObfuscatedString>&)
{
    UserSecurityWizardPage wizard(key_recovered, policy.MinimumPasswordLength, prompter_, parent_);
    const int result = PortResult(wizard.DoModal());
    // Taken while the page still exists, because the accepted copy is a member of it.
    if (result == vc::shell::kResultFinish)
        wizard.TakePassphrase(new_passphrase);
    return result;
}

} // namespace vc::security
