/*
 * Runs the coordinator's wizard and then carries out the reset. The pages fill the question and
 * answer lists and the temporary pass phrase by reference while the wizard is open. Only after it
 * has closed with Finish does the engine recover the target's key with them. On the way out the
 * questions and answers are wiped, and a failed recovery is reported and turned into a cancelled
 * result.
 */
#include "ui/security/password_reset/reset_coordinator_wizard.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/security/password_reset/reset_coordinator_ids.h"
#include "ui/security/password_reset/reset_coordinator_pages.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

namespace vc::security {

// The final page keeps a reference to user_name_, so the name is a member of the wizard and not a
// temporary, which would be gone before the page is shown.
PasswordResetCoordinatorWizard::PasswordResetCoordinatorWizard(
    SecuritySession& session, const vellumcrest_user& target, std::vector<ObfuscatedString>& questions,
    std::vector<ObfuscatedString>& answers, ObfuscatedString& temporary_passphrase, QWidget* parent)
    : PropertySheet(QString(), parent), RegisteredPropertySheet(this),
      user_name_(QString::fromStdString(target.get_username())),
      questions_page_(new PasswordResetCoordinatorPageQuestions(session, target, questions, answers)),
      final_page_(new PasswordResetCoordinatorPageFinal(session, user_name_, temporary_passphrase))
{
    AddPage(questions_page_);
    AddPage(final_page_);
    SetWizardMode();
    // The sheet has no caption of its own: it shows its pages' title.
    setWindowTitle(QString::fromLatin1(kResetCoordinatorWizardTitle));
}

PasswordResetCoordinatorWizard::~PasswordResetCoordinatorWizard() = default;

namespace {

void ReportResetRefused(SecuritySession& session, QWidget* parent, const std::string& name,
                        const std::string& reason)
{
    LogMessage("DoPasswordResetCoordinatorWizard: the password of " + name + " was not reset: " + reason);
    session.GetPrompter().Prompt(parent,
                                 QStringLiteral("The password of ") + QString::fromStdString(name) +
                                     QStringLiteral(" was not reset:\n\n") + QString::fromStdString(reason) +
                                     QStringLiteral("\n\nThe temporary password will not work."),
                                 QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::Ok);
}

// Empties each text before the list drops it, so the wiping does not depend on what clear() does
// to its elements.
void WipeAll(std::vector<ObfuscatedString>& texts)
{
    for (ObfuscatedString& text : texts)
        text.Empty();
    texts.clear();
}

} // namespace

// Returns kIdWizFinish only when the engine has accepted the recovery. Other wizard results are
// passed on unchanged.
int DoPasswordResetCoordinatorWizard(ObfuscatedString& temporary_passphrase, QWidget* parent,
                                     SecuritySession& session, vellumcrest_user& target)
{
    std::vector<ObfuscatedString> questions;
    std::vector<ObfuscatedString> answers;
    int result = kIdCancel;
    {
        // The inner block destroys the wizard, and with it the pages that refer to both lists,
        // before the recovery uses the lists and they are wiped.
        PasswordResetCoordinatorWizard wizard(session, target, questions, answers, temporary_passphrase,
                                              parent);
        result = wizard.DoModal();
    }
    if (result == kIdWizFinish) {
        // Finish is only enabled with a pass phrase: none here is our own fault.
        if (temporary_passphrase.IsEmpty())
            VC_FATAL("DoPasswordResetCoordinatorWizard");
        vc::Status status;
        {
            // Has its own block so that the wait cursor is gone before a failure is shown in a
            // box.
            const WaitCursor wait(session.GetWaitIndicator());
            status = session.Engine().recover_user_encryption_master_key_by_password_reset(
                target, questions, answers, temporary_passphrase);
        }
        if (!status) {
            // The officer has seen the temporary pass phrase: it must not be handed out.
            temporary_passphrase.Empty();
            ReportResetRefused(session, parent, target.get_username(), status.reason());
            // The caller must not take a refused recovery for a finished one, although the user
            // did press Finish.
            result = kIdCancel;
        }
    }
    // Reached after a cancelled wizard and a refused recovery too, since neither returns early.
    WipeAll(questions);
    WipeAll(answers);
    return result;
}

} // namespace vc::security
