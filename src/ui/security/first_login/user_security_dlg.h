#pragma once
// The user security wizard of a first login and of a login after the
// account's key was recovered: the opening page, the pass phrase, the
// password-reset questions (only when the policy makes password reset
// compulsory) and the closing page. It sends nothing: DoUserSecurityWizard
// hands the pass phrase, questions and answers to its caller.
//
// Results of DoUserSecurityWizard: kIdWizFinish (then the pass phrase is
// handed out, and five questions and five answers exactly as typed when the
// questions page was part of the wizard; none otherwise), kIdCancel after
// the user confirmed cancelling, or -2 when the end of the session killed
// the wizard (before or while it was open) - with nothing handed out. The
// wizard's own protected copy of the pass phrase is wiped before it returns.
//
// The wizard is a registered pop-up: a PopupRegistry must be installed.
#include "ui/components/popups/registered_popup.h"
#include "ui/components/wizard/banner_wizard.h"

#include <vector>

class COfficeOptions;
class ObfuscatedString;
class ProtectedBuffer;
class vellumcrest_digital_signature;
class vellumcrest_user;

namespace vc::security {

class CUserSecurityPage;
class CUserSecurityPagePassword;
class CUserSecurityPageQA;
class SecuritySession;

class CUserSecurityDlg final : public CbmpPropertySheetFixedSize
{
    Q_OBJECT

public:
    static constexpr QSize kFixedSize{600, 520};

    // Everything given outlives the wizard; support_address may be empty.
    CUserSecurityDlg(ProtectedBuffer& accepted, const vellumcrest_user& user, const COfficeOptions& policy,
                     const vellumcrest_digital_signature& signature, SecuritySession& session,
                     const QString& support_address, std::vector<ObfuscatedString>& questions,
                     std::vector<ObfuscatedString>& answers, QWidget* parent = nullptr);

    int PageCount() const { return static_cast<int>(pageIds().size()); }
    CUserSecurityPagePassword& PasswordPage() const { return *password_page_; }
    // Null unless password reset is compulsory.
    CUserSecurityPageQA* QuestionsPage() const { return questions_page_; }

    // Cancel, Escape and closing the window ask first; only Yes cancels.
    void reject() override;

private:
    void OnPageActive(int id);

    SecuritySession& session_;
    CUserSecurityPagePassword* password_page_;
    CUserSecurityPageQA* questions_page_ = nullptr;
    RegisteredWizard registration_;
};

// kIdWizFinish, kIdCancel or -2, as above.
int DoUserSecurityWizard(const vellumcrest_user& user, const COfficeOptions& policy,
                         const vellumcrest_digital_signature& signature, SecuritySession& session,
                         QWidget* parent, const QString& support_address, ObfuscatedString& new_passphrase,
                         std::vector<ObfuscatedString>& questions, std::vector<ObfuscatedString>& answers);

} // namespace vc::security
