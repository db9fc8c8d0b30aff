#pragma once
// The wizard's last page: the account is secured; a link to the support web
// site (the help pages' index when the program names none) and the whole
// policy on request.
// Back and Finish.
#include "ui/security/first_login/user_security_page.h"

class COfficeOptions;
class vellumcrest_digital_signature;

namespace vc::security {

class SecuritySession;

class CUserSecurityPageWelcome final : public CUserSecurityPage
{
    Q_OBJECT

public:
    // Policy, signature and session outlive the page.
    CUserSecurityPageWelcome(const COfficeOptions& policy, const vellumcrest_digital_signature& signature,
                             SecuritySession& session, const QString& support_address,
                             QWidget* parent = nullptr);

private:
    void OnViewPolicy();

    const COfficeOptions& policy_;
    const vellumcrest_digital_signature& signature_;
    SecuritySession& session_;
};

} // namespace vc::security
