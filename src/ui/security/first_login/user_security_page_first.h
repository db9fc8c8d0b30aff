#pragma once
// The wizard's opening page: what the wizard is for; Next only.
#include "ui/security/first_login/user_security_page.h"

namespace vc::security {

class CUserSecurityPageFirst final : public CUserSecurityPage
{
    Q_OBJECT

public:
    explicit CUserSecurityPageFirst(QWidget* parent = nullptr);
};

} // namespace vc::security
