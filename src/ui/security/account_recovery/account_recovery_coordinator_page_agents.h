#pragma once
// The coordinator wizard's second page: the target's agents with their full
// names and whether each disclosed its split to this officer, the total,
// the threshold and the count disclosed. Recomputed at every activation, so
// the officer may go back and pick another user. Next leads to the recover
// page when enough agents disclosed, else to the request page.
//
// An agent the snapshot does not hold (the enrolment comes from the office)
// is listed with an empty full name and counts as any other. The officer's
// own split, when the officer is one of the agents, counts as disclosed and
// the officer is never among the agents to ask.
//
// Fatal: a target the snapshot does not hold or that is not enrolled.
#include "ui/components/dialogs/property_page.h"

class CszListCtrl;
class QLineEdit;
class vellumcrest_user_info;

namespace vc::security {

class SecuritySession;
struct CoordinatorWizardState;

class AccountRecoveryCoordinatorPageAgents : public PropertyPage
{
    Q_OBJECT

public:
    // Session, snapshot and state outlive the page.
    AccountRecoveryCoordinatorPageAgents(SecuritySession& session, const vellumcrest_user_info& users,
                                         CoordinatorWizardState& state);

    CszListCtrl& List() const { return *list_; }
    QString Total() const;
    QString Threshold() const;
    QString Disclosed() const;

    bool OnSetActive() override;
    int OnWizardNext() override;

protected:
    void OnInitDialog() override;

private:
    SecuritySession& session_;
    const vellumcrest_user_info& users_;
    CoordinatorWizardState& state_;
    CszListCtrl* list_ = nullptr;
    QLineEdit* total_ = nullptr;
    QLineEdit* threshold_ = nullptr;
    QLineEdit* disclosed_ = nullptr;
};

} // namespace vc::security
