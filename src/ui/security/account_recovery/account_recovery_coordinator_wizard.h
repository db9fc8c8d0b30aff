#pragma once
// "Vellumcrest - Account Recovery Coordinator Wizard": a security officer
// picks a user enrolled in account recovery (users page), sees which of the
// user's agents have disclosed their splits to the officer (agents page) and
// then either chooses whether the others are asked to participate (request
// page) or, once enough have disclosed, gets the temporary pass phrase the
// recovered user logs in with (recover page). The caller does the work.
//
// Finish on the recover page is only offered with a pass phrase, so enough
// never leaves the wizard without one.
//
// Fatal: an empty target in GetResults, enough without a pass phrase.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/popups/registered_popup.h"

#include <QString>
#include <QStringList>

class vellumcrest_user_info;

namespace vc::security {

class AccountRecoveryCoordinatorPageAgents;
class AccountRecoveryCoordinatorPageRecover;
class AccountRecoveryCoordinatorPageRequest;
class AccountRecoveryCoordinatorPageUsers;
class SecuritySession;

// What the pages share with the wizard.
struct CoordinatorWizardState
{
    QString target_name;
    // The disclosures to this officer reach the target's threshold.
    bool enough = false;
    // The target's agents who have not disclosed to this officer.
    QStringList agents_to_ask;
    bool send_requests = false;
    ObfuscatedString temporary_passphrase;
};

class AccountRecoveryCoordinatorWizard : public PropertySheet, public RegisteredPropertySheet
{
    Q_OBJECT

public:
    // Session and snapshot outlive the wizard.
    AccountRecoveryCoordinatorWizard(SecuritySession& session, const vellumcrest_user_info& users,
                                     QWidget* parent = nullptr);
    ~AccountRecoveryCoordinatorWizard() override;

    // The pass phrase only goes out with enough: without it nothing is recovered.
    void GetResults(ObfuscatedString& temporary_passphrase, QString& target_name, bool& enough,
                    QStringList& agents_to_ask, bool& send_requests) const;

    AccountRecoveryCoordinatorPageUsers& UsersPage() const { return *users_page_; }
    AccountRecoveryCoordinatorPageAgents& AgentsPage() const { return *agents_page_; }
    AccountRecoveryCoordinatorPageRequest& RequestPage() const { return *request_page_; }
    AccountRecoveryCoordinatorPageRecover& RecoverPage() const { return *recover_page_; }
    const CoordinatorWizardState& State() const { return state_; }

protected:
    void OnInitDialog() override;

private:
    CoordinatorWizardState state_;
    AccountRecoveryCoordinatorPageUsers* users_page_;
    AccountRecoveryCoordinatorPageAgents* agents_page_;
    AccountRecoveryCoordinatorPageRequest* request_page_;
    AccountRecoveryCoordinatorPageRecover* recover_page_;
};

// Empties the outputs, runs the pass-phrase check, then the wizard; answers
// kIdWizFinish with all outputs set, or the check's or the wizard's result.
int DoAccountRecoveryCoordinatorWizard(ObfuscatedString& temporary_passphrase, QWidget* parent,
                                       SecuritySession& session, const vellumcrest_user_info& users,
                                       QString& target_name, bool& enough, QStringList& agents_to_ask,
                                       bool& send_requests);

} // namespace vc::security
