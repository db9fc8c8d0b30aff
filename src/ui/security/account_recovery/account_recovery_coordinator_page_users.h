#pragma once
// The coordinator wizard's first page: the users this officer may recover,
// in snapshot order: users the officer is a security officer for, not the
// officer, whose newest key set has not expired under the policy, enrolled
// in account recovery. The tree is disabled without any. Next is offered
// only on a user; it makes that user the target.
#include "ui/security/account_recovery/recovery_target_page.h"

class vellumcrest_user_info;

namespace vc::security {

class AccountRecoveryCoordinatorPageUsers : public RecoveryTargetPage
{
    Q_OBJECT

public:
    // Session, snapshot and target name outlive the page; the candidates
    // borrow the snapshot's records.
    AccountRecoveryCoordinatorPageUsers(SecuritySession& session, const vellumcrest_user_info& users,
                                        QString& target_name);

private:
    void CollectCandidates(const vellumcrest_user_info& users);
};

} // namespace vc::security
