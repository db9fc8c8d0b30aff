#pragma once
// "Vellumcrest - Account Recovery Agent Wizard": an account-recovery agent
// chooses, on the first page, a user whose enrolment names the agent and, on
// the second, the security officers of that user it endorses as
// coordinators; the agent's split is then disclosed to exactly those (the
// caller's work). Finish without a change ends the wizard with 2 (nothing to
// do); an empty choice withdraws every earlier disclosure. Coordinators whose
// keys the agent does not trust go through key signing on demand (none may
// be removed); declining keeps the wizard on its page.
//
// Fatal: an empty target on Next or in GetResults, a non-empty out array in
// GetResults, a target the snapshot does not hold.
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/shell/ports/security_dialogs.h"

#include <QString>
#include <QStringList>

class vellumcrest_user_info;

namespace vc::security {

class AccountRecoveryAgentPageCoordinators;
class AccountRecoveryAgentPageUsers;
class SecuritySession;

inline constexpr const char* kAgentWizardTitle = "Vellumcrest - Account Recovery Agent Wizard";

// What both pages share with the wizard.
struct AgentWizardResults
{
    QString target_name;
    QStringList chosen_coordinators;
    QStringList earlier_coordinators;
    vc::shell::KeySignatures signatures;
};

class AccountRecoveryAgentWizard : public PropertySheet, public RegisteredPropertySheet
{
    Q_OBJECT

public:
    // Session and snapshot outlive the wizard.
    AccountRecoveryAgentWizard(SecuritySession& session, const vellumcrest_user_info& users,
                               QWidget* parent = nullptr);
    ~AccountRecoveryAgentWizard() override;

    void GetResults(QStringList& chosen, QString& target_name, QStringList& earlier,
                    vc::shell::KeySignatures& signatures);

    AccountRecoveryAgentPageUsers& UsersPage() const { return *users_page_; }
    AccountRecoveryAgentPageCoordinators& CoordinatorsPage() const { return *coordinators_page_; }
    const AgentWizardResults& Results() const { return results_; }

protected:
    void OnInitDialog() override;

private:
    AgentWizardResults results_;
    AccountRecoveryAgentPageUsers* users_page_;
    AccountRecoveryAgentPageCoordinators* coordinators_page_;
};

// Runs the pass-phrase check, then the wizard; answers kIdWizFinish with all
// outputs set, or the check's or the wizard's result.
int DoAccountRecoveryAgentWizard(SecuritySession& session, QStringList& chosen,
                                 const vellumcrest_user_info& users, QWidget* parent, QString& target_name,
                                 QStringList& earlier, vc::shell::KeySignatures& signatures);

} // namespace vc::security
