/*
 * Leads the officer from picking a user to either asking more agents or getting a temporary pass
 * phrase, and returns the outcome to the caller. The pages write into one state struct owned by
 * the wizard: first the target, then the agents' verdict and the names to ask, then the send
 * choice or the pass phrase. The entry function checks the password first and copies the state out
 * only after Finish.
 */
#include "ui/security/account_recovery/account_recovery_coordinator_wizard.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/security/account_recovery/account_recovery_coordinator_ids.h"
#include "ui/security/account_recovery/account_recovery_coordinator_page_agents.h"
#include "ui/security/account_recovery/account_recovery_coordinator_page_recover.h"
#include "ui/security/account_recovery/account_recovery_coordinator_page_request.h"
#include "ui/security/account_recovery/account_recovery_coordinator_page_users.h"
#include "ui/security/passphrase/password_check_dialog.h"

namespace vc::security {

// The state is declared before the page pointers and so is constructed first; the pages take
// references into it while the initialiser list runs.
AccountRecoveryCoordinatorWizard::AccountRecoveryCoordinatorWizard(SecuritySession& session,
                                                                   const vellumcrest_user_info& users,
                                                                   QWidget* parent)
    : PropertySheet(QString(), parent), RegisteredPropertySheet(this),
      users_page_(new AccountRecoveryCoordinatorPageUsers(session, users, state_.target_name)),
      agents_page_(new AccountRecoveryCoordinatorPageAgents(session, users, state_)),
      request_page_(new AccountRecoveryCoordinatorPageRequest(state_.send_requests)),
      recover_page_(
          new AccountRecoveryCoordinatorPageRecover(session, state_.target_name, state_.temporary_passphrase))
{
    FindControl(this, kIdApplyNow)->hide();
    // The agents page picks one of the last two pages by template number, so they are alternatives
    // and not steps that follow each other.
    AddPage(users_page_);
    AddPage(agents_page_);
    AddPage(request_page_);
    AddPage(recover_page_);
    SetWizardMode();
    // The sheet has no caption of its own: it shows its pages' title.
    setWindowTitle(QString::fromLatin1(kCoordinatorWizardTitle));
}

// Clears the wizard's own copy of the pass phrase; after Finish the caller already has what
// GetResults gave out.
AccountRecoveryCoordinatorWizard::~AccountRecoveryCoordinatorWizard()
{
    state_.temporary_passphrase.Empty();
}

void AccountRecoveryCoordinatorWizard::OnInitDialog()
{
    PropertySheet::OnInitDialog();
    // The killed result differs from kIdWizFinish, so the entry function reads no results from a
    // wizard ended here.
    if (GetKilled())
        EndDialog(kKilledResult);
}

void AccountRecoveryCoordinatorWizard::GetResults(ObfuscatedString& temporary_passphrase,
                                                  QString& target_name, bool& enough,
                                                  QStringList& agents_to_ask, bool& send_requests) const
{
    // Tested before the first output is written.
    if (state_.target_name.isEmpty() || (state_.enough && state_.temporary_passphrase.IsEmpty()))
        VC_FATAL("AccountRecoveryCoordinatorWizard::GetResults");
    target_name = state_.target_name;
    // If the officer saw a pass phrase for one user, went back and picked another with 1
    // disclosure of 3 needed, enough is false here while the state still holds that pass phrase;
    // the last step then empties the output.
    enough = state_.enough;
    agents_to_ask = state_.agents_to_ask;
    send_requests = state_.send_requests;
    // A pass phrase made before the officer turned to another user recovers nobody.
    if (state_.enough)
        temporary_passphrase.Set(state_.temporary_passphrase);
    else
        temporary_passphrase.Empty();
}

int DoAccountRecoveryCoordinatorWizard(ObfuscatedString& temporary_passphrase, QWidget* parent,
                                       SecuritySession& session, const vellumcrest_user_info& users,
                                       QString& target_name, bool& enough, QStringList& agents_to_ask,
                                       bool& send_requests)
{
    // The two flags, enough and send_requests, are not reset here; they are written only after
    // Finish.
    target_name.clear();
    agents_to_ask.clear();
    temporary_passphrase.Empty();
    // A check that does not end in OK passes its own result to the caller, and the wizard is never
    // constructed.
    PasswordCheckDialog check(session, parent);
    if (const int checked = check.DoModal(); checked != kIdOk)
        return checked;
    AccountRecoveryCoordinatorWizard wizard(session, users, parent);
    const int result = wizard.DoModal();
    if (result == kIdWizFinish)
        wizard.GetResults(temporary_passphrase, target_name, enough, agents_to_ask, send_requests);
    return result;
}

} // namespace vc::security
