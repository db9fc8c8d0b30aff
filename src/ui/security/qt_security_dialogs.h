#pragma once
// The program's security dialogs, each with its own form: the pass-phrase
// check runs the policy's rules with the session's spell checker (no
// history: the login-time checks examine the pass phrase in use); the
// security policy editor (tabbed for the command, the wizard for a first
// configuration) and its summary (policy_editor/), the user security wizard
// of a first login or a recovered key (first_login/), key signing, on demand
// too (key_signing/), the signature and key management dialogs (keys/), the
// change-password dialog (passphrase/), the password-reset enrolment with the
// coordinator's target selection and wizard (password_reset/), and the
// account-recovery enrolment with the agent's and the coordinator's wizards
// (account_recovery/). A mode no caller of the program passes is a fault of
// ours.
#include "ui/shell/ports/security_dialogs.h"

#include <QString>

class QWidget;

namespace vc::security {

class SecuritySession;

class QtSecurityDialogs final : public vc::shell::SecurityDialogs
{
public:
    // The session outlives this object.
    explicit QtSecurityDialogs(SecuritySession& session, QWidget* parent = nullptr);

    std::uint32_t CheckPassphraseValidity(const COfficeOptions& policy, const ObfuscatedString& passphrase,
                                          const vc::shell::PassphraseContext& context) override;
    int KeySigning(vellumcrest_user_info& users, const QString& user_name, const QString& office_name,
                   vc::shell::KeySignatures& signatures) override;
    int KeySigningOnDemand(const vellumcrest_user_info& users, vellumcrest_object_share_list& share_list,
                           bool removal_allowed, vc::shell::KeySignatures& signatures,
                           QWidget* parent) override;
    int EditOfficeOptions(COfficeOptions& policy, int wizard_mode) override;
    int ViewOfficeOptions(const COfficeOptions& policy,
                          const vellumcrest_digital_signature& signature) override;
    int UserSecurityWizard(bool key_recovered, vellumcrest_user& user, COfficeOptions& policy,
                           vellumcrest_digital_signature& signature, ObfuscatedString& new_passphrase,
                           std::vector<ObfuscatedString>& questions,
                           std::vector<ObfuscatedString>& answers) override;
    int ShowSignature(QWidget* parent, const QString& note, const vellumcrest_user& signer,
                      const vellumcrest_digital_signature& signature, std::function<bool()> check) override;
    int ChangePassword(int mode, vellumcrest_user& user, COfficeOptions& policy,
                       vellumcrest_digital_signature& signature) override;
    int PasswordResetEnrollment(int mode, vellumcrest_user& user, ObfuscatedString& passphrase) override;
    int ManageKeys(int mode, ObfuscatedString& passphrase, std::unique_ptr<vellumcrest_user>& user,
                   vc::shell::KeySignatures& signatures) override;
    int PasswordResetCoordinatorTargetSelection(const vellumcrest_user_info& users,
                                                QString& user_name) override;
    int PasswordResetCoordinatorWizard(ObfuscatedString& temporary_passphrase,
                                       const vellumcrest_user_info& users,
                                       vellumcrest_user& recovered_user) override;
    int AccountRecoveryEnrollment(int mode, vellumcrest_user& user, const vellumcrest_user_info& users,
                                  vc::shell::KeySignatures& signatures) override;
    int AccountRecoveryAgentWizard(QStringList& user_names, const vellumcrest_user_info& users,
                                   QString& target_name, QStringList& second_user_names,
                                   vc::shell::KeySignatures& signatures) override;
    int AccountRecoveryCoordinatorWizard(ObfuscatedString& recovery_passphrase,
                                         const vellumcrest_user_info& users, QString& target_name,
                                         bool& retrieve_now, QStringList& agent_names,
                                         bool& ask_agents) override;

    // The support web site the user security wizard links to (none while empty).
    void SetSupportWebAddress(const QString& address) { support_web_address_ = address; }

private:
    SecuritySession& session_;
    QWidget* parent_;
    QString support_web_address_;
};

} // namespace vc::security
