#pragma once
// The password-reset coordinator wizard: the target user's questions and
// answers, then the new temporary pass phrase.
//
// DoPasswordResetCoordinatorWizard runs it over questions and answers of its
// own, wiped when it returns. On Finish it has the engine recover the
// target's encryption master key under the temporary pass phrase, changing
// the caller's record: kIdWizFinish when that was done, kIdCancel when the
// engine refused; otherwise the wizard's own result (kIdCancel, -2 killed).
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/popups/registered_popup.h"

#include <vector>

class vellumcrest_user;

namespace vc::security {

class PasswordResetCoordinatorPageFinal;
class PasswordResetCoordinatorPageQuestions;
class SecuritySession;

class PasswordResetCoordinatorWizard : public PropertySheet, public RegisteredPropertySheet
{
    Q_OBJECT

public:
    // Everything given outlives the wizard.
    PasswordResetCoordinatorWizard(SecuritySession& session, const vellumcrest_user& target,
                                   std::vector<ObfuscatedString>& questions,
                                   std::vector<ObfuscatedString>& answers,
                                   ObfuscatedString& temporary_passphrase, QWidget* parent = nullptr);
    ~PasswordResetCoordinatorWizard() override;

    PasswordResetCoordinatorPageQuestions& QuestionsPage() const { return *questions_page_; }
    PasswordResetCoordinatorPageFinal& FinalPage() const { return *final_page_; }

private:
    QString user_name_;
    PasswordResetCoordinatorPageQuestions* questions_page_;
    PasswordResetCoordinatorPageFinal* final_page_;
};

int DoPasswordResetCoordinatorWizard(ObfuscatedString& temporary_passphrase, QWidget* parent,
                                     SecuritySession& session, vellumcrest_user& target);

} // namespace vc::security
