#pragma once
// The agent wizard's first page (template 232): the users whose
// account-recovery enrolment names the signed-in user as an agent. Next is
// offered only on a user; it makes that user the target.
#include "ui/security/account_recovery/recovery_target_page.h"

class vellumcrest_user_info;

namespace vc::security {

struct AgentWizardResults;

class AccountRecoveryAgentPageUsers : public RecoveryTargetPage
{
    Q_OBJECT

public:
    static constexpr int kTemplate = 232;

    // Session, snapshot and results outlive the page.
    AccountRecoveryAgentPageUsers(SecuritySession& session, const vellumcrest_user_info& users,
                                  AgentWizardResults& results);
};

} // namespace vc::security
