/*
 * Assembles the wizard's pages, runs them modally and hands out what was entered only if the
 * wizard was finished. The pages share the accepted buffer and the two vectors, which belong to
 * DoUserSecurityWizard and are passed down by reference. Each page change goes through
 * OnPageActive, which sets the title and lets the page prepare itself. DoUserSecurityWizard
 * translates the ending into its own result, moves the entries to the caller and wipes the buffer.
 */
#include "ui/security/first_login/user_security_dlg.h"

#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/memory/vellumcrest_protected_buffer.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/prompter.h"
#include "ui/security/first_login/user_security_ids.h"
#include "ui/security/first_login/user_security_images.h"
#include "ui/security/first_login/user_security_page_first.h"
#include "ui/security/first_login/user_security_page_password.h"
#include "ui/security/first_login/user_security_page_qa.h"
#include "ui/security/first_login/user_security_page_welcome.h"
#include "ui/security/office_options.h"
#include "ui/security/security_session.h"

namespace vc::security {

CUserSecurityDlg::CUserSecurityDlg(ProtectedBuffer& accepted, const vellumcrest_user& user,
                                   const COfficeOptions& policy,
                                   const vellumcrest_digital_signature& signature, SecuritySession& session,
                                   const QString& support_address, std::vector<ObfuscatedString>& questions,
                                   std::vector<ObfuscatedString>& answers, QWidget* parent)
    : CbmpPropertySheetFixedSize(QString(), UserSecurityWizardImage, kFixedSize, parent), session_(session),
      password_page_(new CUserSecurityPagePassword(accepted, user, policy, signature, session)),
      registration_(this)
{
    setOption(QWizard::NoBackButtonOnStartPage);
    AddPage(new CUserSecurityPageFirst);
    AddPage(password_page_);
    // In any other mode questions_page_ stays null and the typed vectors stay empty, so a finished
    // wizard hands out no questions or answers.
    if (policy.PasswordResetMode == 1) {
        questions_page_ = new CUserSecurityPageQA(policy, session, accepted, questions, answers);
        AddPage(questions_page_);
    }
    AddPage(new CUserSecurityPageWelcome(policy, signature, session, support_address));
    // Back does not run a page's initialisation; every page acts on each
    // activation, whichever way it became current.
    connect(this, &QWizard::currentIdChanged, this, &CUserSecurityDlg::OnPageActive);
}

void CUserSecurityDlg::OnPageActive(int id)
{
    auto* current = qobject_cast<CUserSecurityPage*>(page(id));
    // QWizard reports the id -1 when no page is current; page() then gives null and there is
    // nothing to activate.
    if (current == nullptr)
        return;
    setWindowTitle(current->Caption());
    current->OnSetActive();
}

void CUserSecurityDlg::reject()
{
    if (session_.GetPrompter().Prompt(this, QString::fromLatin1(kCancelFirstLoginText),
                                      QString::fromLatin1(kMessageCaption), PromptIcon::Warning,
                                      PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // The end of the session may have killed the wizard while it asked.
    if (isVisible())
        CbmpPropertySheetFixedSize::reject();
}

int DoUserSecurityWizard(const vellumcrest_user& user, const COfficeOptions& policy,
                         const vellumcrest_digital_signature& signature, SecuritySession& session,
                         QWidget* parent, const QString& support_address, ObfuscatedString& new_passphrase,
                         std::vector<ObfuscatedString>& questions, std::vector<ObfuscatedString>& answers)
{
    // These are declared outside the inner block because the wizard and its pages refer to them;
    // the block destroys the wizard before the results are handed out.
    ProtectedBuffer accepted;
    std::vector<ObfuscatedString> typed_questions;
    std::vector<ObfuscatedString> typed_answers;
    // Stands for every ending that is neither killed nor accepted.
    int result = kIdCancel;
    {
        CUserSecurityDlg wizard(accepted, user, policy, signature, session, support_address, typed_questions,
                                typed_answers, parent);
        const int ended = wizard.DoModal();
        if (ended == kKilledResult)
            result = kKilledResult;
        else if (ended == QDialog::Accepted)
            result = kIdWizFinish;
    }
    // On cancel or kill the caller's three outputs keep their former values. On finish both
    // vectors are replaced as a whole, even by empty ones.
    if (result == kIdWizFinish) {
        new_passphrase.GetFromProtectedBuffer(accepted);
        questions = std::move(typed_questions);
        answers = std::move(typed_answers);
    }
    // Runs on every result, and only after the copy above, which would otherwise find nothing to
    // hand out.
    accepted.Set(0, nullptr);
    return result;
}

} // namespace vc::security
