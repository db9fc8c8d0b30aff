#pragma once
// The interim forms of two security dialogs, which QtSecurityDialogs runs
// until the full ones land: the policy wizard (wizard mode 1) and the user
// security wizard of a first login or a recovered key come from
// first_login_wizards.h; every other dialog tells the user it is not
// available and answers Cancel, so a login that needs one is disconnected
// by the login-time checks.
#include "ui/shell/ports/unavailable_dialogs.h"

class Prompter;
class QWidget;

namespace vc::security {

class FirstLoginSecurityDialogs final : public vc::shell::UnavailableSecurityDialogs
{
public:
    explicit FirstLoginSecurityDialogs(Prompter& prompter, QWidget* parent = nullptr)
        : UnavailableSecurityDialogs(prompter, parent), prompter_(prompter), parent_(parent)
    {}

    int EditOfficeOptions(COfficeOptions& policy, int wizard_mode) override;
    int UserSecurityWizard(bool key_recovered, vellumcrest_user& user, COfficeOptions& policy,
                           vellumcrest_digital_signature& signature, ObfuscatedString& new_passphrase,
                           std::vector<ObfuscatedString>& questions,
                           std::vector<ObfuscatedString>& answers) override;

private:
    Prompter& prompter_;
    QWidget* parent_;
};

} // namespace vc::security
