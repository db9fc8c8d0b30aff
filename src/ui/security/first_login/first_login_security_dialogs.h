#pragma once
// The interim form of the user security wizard, which QtSecurityDialogs runs
// until the full one lands: the wizard of a first login or a recovered key
// comes from first_login_wizards.h; every other dialog tells the user it is
// not available and answers Cancel, so a login that needs one is
// disconnected by the login-time checks.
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

    int UserSecurityWizard(bool key_recovered, vellumcrest_user& user, COfficeOptions& policy,
                           vellumcrest_digital_signature& signature, ObfuscatedString& new_passphrase,
                           std::vector<ObfuscatedString>& questions,
                           std::vector<ObfuscatedString>& answers) override;

private:
    Prompter& prompter_;
    QWidget* parent_;
};

} // namespace vc::security
