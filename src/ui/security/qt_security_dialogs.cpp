/*
 * Carries out the shell's requests for security dialogs: each call builds a dialog and runs it
 * modally, or hands over to a launcher function, and returns a result code. Data other than that
 * code goes through the caller's references, which must stay valid until the call returns. Mode
 * numbers are checked before a dialog is built, and one out of range is a fatal error. The user
 * security wizard and the password-reset coordinator's wizard have their codes translated into the
 * shell's finish, killed and cancel results; the other codes are returned as they come.
 */
#include "ui/security/qt_security_dialogs.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/prompter.h"
#include "ui/security/account_recovery/account_recovery_agent_wizard.h"
#include "ui/security/account_recovery/account_recovery_coordinator_wizard.h"
#include "ui/security/account_recovery/account_recovery_enrollment_dialog.h"
#include "ui/security/account_recovery/account_recovery_ids.h"
#include "ui/security/first_login/user_security_dlg.h"
#include "ui/security/key_signing/key_signing_dialog.h"
#include "ui/security/key_signing/key_signing_on_demand_dialog.h"
#include "ui/security/keys/manage_keys_dialog.h"
#include "ui/security/keys/signature_dialog.h"
#include "ui/security/passphrase/change_password_dialog.h"
#include "ui/security/passphrase/passphrase_rules.h"
#include "ui/security/password_reset/password_reset_enrollment_dialog.h"
#include "ui/security/password_reset/reset_coordinator_target_dialog.h"
#include "ui/security/password_reset/reset_coordinator_wizard.h"
#include "ui/security/policy_editor/office_options_launchers.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/port_results.h"

#include <utility>

namespace vc::security {

// Keeps a reference and a plain pointer and owns neither. Nothing here follows the parent's
// lifetime, so a parent that is given must still exist whenever a dialog is opened.
QtSecurityDialogs::QtSecurityDialogs(SecuritySession& session, QWidget* parent)
    : session_(session), parent_(parent)
{}

std::uint32_t QtSecurityDialogs::CheckPassphraseValidity(const COfficeOptions& policy,
                                                         const ObfuscatedString& passphrase,
                                                         const vc::shell::PassphraseContext& context)
{
    // The leading :: reaches the free function of the global namespace. Without it the name would
    // find this member, whose three parameters do not fit the call. The context's texts are passed
    // as UTF-8.
    return ::CheckPassphraseValidity(policy, passphrase, context.user_name.toStdString(),
                                     context.full_name.toStdString(), context.office_name.toStdString(),
                                     context.email.toStdString(), context.description.toStdString(),
                                     context.telephone.toStdString(), session_.GetSpellChecker());
}

int QtSecurityDialogs::KeySigning(vellumcrest_user_info& users, const QString& user_name,
                                  const QString& office_name, vc::shell::KeySignatures& signatures)
{
    CKeySigningDialog dialog(users, session_, user_name, office_name, signatures, parent_);
    return dialog.DoModal();
}

int QtSecurityDialogs::KeySigningOnDemand(const vellumcrest_user_info& users,
                                          vellumcrest_object_share_list& share_list, bool removal_allowed,
                                          vc::shell::KeySignatures& signatures, QWidget* parent)
{
    // A caller's own parent puts the dialog over the window that asked for it; null falls back to
    // the parent given at construction. ShowSignature follows the same rule.
    CKeySigningOnDemandDialog dialog(session_, users, removal_allowed, share_list, signatures,
                                     parent != nullptr ? parent : parent_);
    return dialog.DoModal();
}

int QtSecurityDialogs::EditOfficeOptions(COfficeOptions& policy, int wizard_mode)
{
    // 1 asks for the wizard and 0 for the tabbed editor. The number becomes a bool in the call
    // below, so without this check a 2 would quietly open the tabbed form.
    if (wizard_mode != 0 && wizard_mode != 1)
        VC_FATAL("QtSecurityDialogs::EditOfficeOptions");
    return DoEditOfficeOptionsDlg(&session_, &policy, wizard_mode == 1, parent_);
}

int QtSecurityDialogs::ViewOfficeOptions(const COfficeOptions& policy,
                                         const vellumcrest_digital_signature& signature)
{
    // Policy and signature go over as pointers to const: the summary reads the caller's objects,
    // and both must live until it closes.
    return DoViewOfficeOptionsDlg(&session_, parent_, &policy, &signature, false);
}

int QtSecurityDialogs::UserSecurityWizard(bool, vellumcrest_user& user, COfficeOptions& policy,
                                          vellumcrest_digital_signature& signature,
                                          ObfuscatedString& new_passphrase,
                                          std::vector<ObfuscatedString>& questions,
                                          std::vector<ObfuscatedString>& answers)
{
    // A first login and a login after a recovery take the same wizard.
    const int result = DoUserSecurityWizard(user, policy, signature, session_, parent_, support_web_address_,
                                            new_passphrase, questions, answers);
    // The wizard ends with codes of its own, which must not leak to the shell's callers. Finish
    // and killed are told apart; whatever else comes back, a code added later included, counts as
    // cancel.
    if (result == kIdWizFinish)
        return vc::shell::kResultFinish;
    if (result == kKilledResult)
        return vc::shell::kResultKilled;
    return vc::shell::kResultCancel;
}

int QtSecurityDialogs::ShowSignature(QWidget* parent, const QString& note, const vellumcrest_user& signer,
                                     const vellumcrest_digital_signature& signature,
                                     std::function<bool()> check)
{
    // The check is moved into the dialog's constructor, so the parameter must not be called after
    // this line.
    CSignatureDialog dialog(parent != nullptr ? parent : parent_, session_, note, signer, signature,
                            std::move(check));
    return dialog.DoModal();
}

int QtSecurityDialogs::ChangePassword(int mode, vellumcrest_user& user, COfficeOptions& policy,
                                      vellumcrest_digital_signature& signature)
{
    // The accepted modes are the closed range between these two constants. A new mode must get a
    // number inside it, or one of the bounds has to move with it.
    if (mode < CChangePasswordDlg::kModeRequest || mode > CChangePasswordDlg::kModeNotCompliant)
        VC_FATAL("QtSecurityDialogs::ChangePassword");
    CChangePasswordDlg dialog(mode, user, policy, signature, session_, parent_);
    return dialog.DoModal();
}

int QtSecurityDialogs::PasswordResetEnrollment(int mode, vellumcrest_user& user, ObfuscatedString& passphrase)
{
    // Refused here, before the dialog sees the user record or the pass phrase.
    if (mode != 0 && mode != 1)
        VC_FATAL("QtSecurityDialogs::PasswordResetEnrollment");
    PasswordResetEnrollmentDialog dialog(mode, user, passphrase, session_, parent_);
    return dialog.DoModal();
}

int QtSecurityDialogs::ManageKeys(int mode, ObfuscatedString& passphrase,
                                  std::unique_ptr<vellumcrest_user>& user,
                                  vc::shell::KeySignatures& signatures)
{
    // The pointer must already hold a user on entry; an empty one is treated like a bad mode, as a
    // caller's fault.
    if ((mode != 0 && mode != 1) || !user)
        VC_FATAL("QtSecurityDialogs::ManageKeys");
    // Given to the key dialog so that it can start the account-recovery enrolment without knowing
    // this class. The user list is fetched anew at each call, not once when the key dialog opens.
    // The callback captures this object and must not be called after it is gone.
    const auto account_recovery = [this](vellumcrest_user& record, vc::shell::KeySignatures& made) {
        std::unique_ptr<vellumcrest_user_info> users;
        // A failed call and a success without a list both end as cancel, because the list is
        // dereferenced below.
        if (!session_.Engine().get_local_users_info(users) || !users)
            return vc::shell::kResultCancel;
        // The local list stays alive for the whole enrolment, since the call returns only after
        // its modal dialog has closed.
        return AccountRecoveryEnrollment(0, record, *users, made);
    };
    CManageKeysDialog dialog(mode, session_, passphrase, user, signatures, account_recovery, parent_);
    return dialog.DoModal();
}

int QtSecurityDialogs::PasswordResetCoordinatorTargetSelection(const vellumcrest_user_info& users,
                                                               QString& user_name)
{
    PasswordResetCoordinatorTargetSelectionDialog dialog(users, parent_, user_name, session_);
    return dialog.DoModal();
}

int QtSecurityDialogs::PasswordResetCoordinatorWizard(ObfuscatedString& temporary_passphrase,
                                                      const vellumcrest_user_info&,
                                                      vellumcrest_user& recovered_user)
{
    const int result =
        DoPasswordResetCoordinatorWizard(temporary_passphrase, parent_, session_, recovered_user);
    // The same translation as in UserSecurityWizard; a change to one mapping belongs in the other
    // too.
    if (result == kIdWizFinish)
        return vc::shell::kResultFinish;
    if (result == kKilledResult)
        return vc::shell::kResultKilled;
    return vc::shell::kResultCancel;
}

int QtSecurityDialogs::AccountRecoveryEnrollment(int mode, vellumcrest_user& user,
                                                 const vellumcrest_user_info& users,
                                                 vc::shell::KeySignatures& signatures)
{
    if (mode != 0 && mode != 1)
        VC_FATAL("QtSecurityDialogs::AccountRecoveryEnrollment");
    // Asked before the dialog is built, so that nobody faces an empty choice of agents. The name
    // to compare with is the session's current user, not the user argument. The caller gets a
    // plain cancel and cannot tell this case from a dialog the user cancelled. The callback of
    // ManageKeys comes through here as well.
    if (!AccountRecoveryEnrollmentDialog::HasCandidates(users, session_.GetCurrentUserName())) {
        session_.GetPrompter().Prompt(
            parent_, QStringLiteral("There are no other users in this office to choose as agents."),
            QString::fromLatin1(kRecoveryCaption), PromptIcon::Information, PromptButtons::Ok);
        return vc::shell::kResultCancel;
    }
    AccountRecoveryEnrollmentDialog dialog(mode, user, session_, users, signatures, parent_);
    return dialog.DoModal();
}

int QtSecurityDialogs::AccountRecoveryAgentWizard(QStringList& user_names, const vellumcrest_user_info& users,
                                                  QString& target_name, QStringList& second_user_names,
                                                  vc::shell::KeySignatures& signatures)
{
    // This wizard's code is returned untranslated, so a change to its codes reaches the shell's
    // callers directly.
    return DoAccountRecoveryAgentWizard(session_, user_names, users, parent_, target_name, second_user_names,
                                        signatures);
}

int QtSecurityDialogs::AccountRecoveryCoordinatorWizard(ObfuscatedString& recovery_passphrase,
                                                        const vellumcrest_user_info& users,
                                                        QString& target_name, bool& retrieve_now,
                                                        QStringList& agent_names, bool& ask_agents)
{
    // Also untranslated. The references are passed straight on, so whatever the wizard writes to
    // them is seen by the caller whatever the result is.
    return DoAccountRecoveryCoordinatorWizard(recovery_passphrase, parent_, session_, users, target_name,
                                              retrieve_now, agent_names, ask_agents);
}

} // namespace vc::security
