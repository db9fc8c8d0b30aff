/*
 * Runs the agent's wizard behind a pass-phrase check. Both pages work on the one results_ of the
 * wizard: the target from the first decides what the second shows, and the second adds the
 * coordinators and signatures. DoAccountRecoveryAgentWizard calls GetResults just after Finish;
 * with another result, chosen and target_name come back empty.
 */
#include "ui/security/account_recovery/account_recovery_agent_wizard.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/security/account_recovery/account_recovery_agent_page_coordinators.h"
#include "ui/security/account_recovery/account_recovery_agent_page_users.h"
#include "ui/security/passphrase/password_check_dialog.h"

#include <utility>

namespace vc::security {

// results_ must stay declared before the page pointers, because the pages are created in the
// initialiser list and are handed references to it.
AccountRecoveryAgentWizard::AccountRecoveryAgentWizard(SecuritySession& session,
                                                       const vellumcrest_user_info& users, QWidget* parent)
    : PropertySheet(QString(), parent), RegisteredPropertySheet(this),
      users_page_(new AccountRecoveryAgentPageUsers(session, users, results_)),
      coordinators_page_(new AccountRecoveryAgentPageCoordinators(session, users, results_))
{
    FindControl(this, kIdApplyNow)->hide();
    AddPage(users_page_);
    AddPage(coordinators_page_);
    SetWizardMode();
    setWindowTitle(QString::fromLatin1(kAgentWizardTitle));
}

AccountRecoveryAgentWizard::~AccountRecoveryAgentWizard() = default;

void AccountRecoveryAgentWizard::OnInitDialog()
{
    PropertySheet::OnInitDialog();
    // A wizard already marked as killed ends at once with kKilledResult, so the caller fetches
    // nothing.
    if (GetKilled())
        EndDialog(kKilledResult);
}

void AccountRecoveryAgentWizard::GetResults(QStringList& chosen, QString& target_name, QStringList& earlier,
                                            vc::shell::KeySignatures& signatures)
{
    if (results_.target_name.isEmpty() || !chosen.isEmpty())
        VC_FATAL("AccountRecoveryAgentWizard::GetResults");
    chosen = results_.chosen_coordinators;
    target_name = results_.target_name;
    earlier = results_.earlier_coordinators;
    // Signatures are moved to the end of the caller's list, which keeps what it held; the emptied
    // entries are then cleared.
    for (auto& signature : results_.signatures)
        signatures.push_back(std::move(signature));
    results_.signatures.clear();
}

int DoAccountRecoveryAgentWizard(SecuritySession& session, QStringList& chosen,
                                 const vellumcrest_user_info& users, QWidget* parent, QString& target_name,
                                 QStringList& earlier, vc::shell::KeySignatures& signatures)
{
    // Cleared before the check can return early, and because GetResults is fatal when chosen is
    // not empty.
    target_name.clear();
    chosen.clear();
    PasswordCheckDialog check(session, parent);
    if (const int checked = check.DoModal(); checked != kIdOk)
        return checked;
    AccountRecoveryAgentWizard wizard(session, users, parent);
    const int result = wizard.DoModal();
    if (result == kIdWizFinish)
        wizard.GetResults(chosen, target_name, earlier, signatures);
    return result;
}

} // namespace vc::security
