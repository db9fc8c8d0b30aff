#pragma once
// The security, key and policy dialogs the application shell opens. Each is
// modal and answers kResultOk (dialogs) or kResultFinish (wizards) when the
// copies it was given hold what is to be sent, kResultCancel otherwise, and
// kResultKilled when the pop-up registry closed it. Copies are the caller's.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class COfficeOptions;
class QWidget;
class vellumcrest_digital_signature;
class vellumcrest_object_share_list;
class vellumcrest_user;
class vellumcrest_user_info;
class vellumcrest_user_key_signature;

namespace vc::shell {

using KeySignatures = std::vector<std::unique_ptr<vellumcrest_user_key_signature>>;

// What the user typed besides the pass phrase, for the policy's rules.
struct PassphraseContext
{
    QString user_name;
    QString full_name;
    QString office_name;
    QString email;
    QString description;
    QString telephone;
};

class SecurityDialogs
{
public:
    virtual ~SecurityDialogs() = default;

    // 0 when the pass phrase satisfies the policy, else the broken rules' bits.
    virtual std::uint32_t CheckPassphraseValidity(const COfficeOptions& policy,
                                                  const ObfuscatedString& passphrase,
                                                  const PassphraseContext& context) = 0;

    // Mode 0 command, 1 expired, 2 obsolete.
    virtual int ChangePassword(int mode, vellumcrest_user& user, COfficeOptions& policy,
                               vellumcrest_digital_signature& signature) = 0;
    // Mode 0 command, 1 at login. The slot holds the record; kResultOk leaves
    // the record with the new key set in it, and the signatures an enrolment
    // made on the way in the list: they are sent before the record.
    virtual int ManageKeys(int mode, ObfuscatedString& passphrase, std::unique_ptr<vellumcrest_user>& user,
                           KeySignatures& signatures) = 0;
    // Signatures change the snapshot's records and trust; they are added to
    // the list whatever the result.
    virtual int KeySigning(vellumcrest_user_info& users, const QString& user_name, const QString& office_name,
                           KeySignatures& signatures) = 0;
    // Before sharing with, sending to or disclosing to the share list's users
    // when one of them is untrusted over the snapshot. Only kResultOk adds
    // the signatures made and replaces the share list with the one the user
    // left (without removed users); removal is offered when allowed. A null
    // parent stands for the main window.
    virtual int KeySigningOnDemand(const vellumcrest_user_info& users,
                                   vellumcrest_object_share_list& share_list, bool removal_allowed,
                                   KeySignatures& signatures, QWidget* parent) = 0;
    // Mode 0 command, 1 at login.
    virtual int PasswordResetEnrollment(int mode, vellumcrest_user& user, ObfuscatedString& passphrase) = 0;
    virtual int AccountRecoveryEnrollment(int mode, vellumcrest_user& user,
                                          const vellumcrest_user_info& users, KeySignatures& signatures) = 0;
    // Wizard mode 1 answers kResultFinish when finished.
    virtual int EditOfficeOptions(COfficeOptions& policy, int wizard_mode) = 0;
    virtual int ViewOfficeOptions(const COfficeOptions& policy,
                                  const vellumcrest_digital_signature& signature) = 0;
    virtual int UserSecurityWizard(bool key_recovered, vellumcrest_user& user, COfficeOptions& policy,
                                   vellumcrest_digital_signature& signature, ObfuscatedString& new_passphrase,
                                   std::vector<ObfuscatedString>& questions,
                                   std::vector<ObfuscatedString>& answers) = 0;
    virtual int PasswordResetCoordinatorTargetSelection(const vellumcrest_user_info& users,
                                                        QString& user_name) = 0;
    virtual int PasswordResetCoordinatorWizard(ObfuscatedString& temporary_passphrase,
                                               const vellumcrest_user_info& users,
                                               vellumcrest_user& recovered_user) = 0;
    virtual int AccountRecoveryCoordinatorWizard(ObfuscatedString& recovery_passphrase,
                                                 const vellumcrest_user_info& users, QString& target_name,
                                                 bool& retrieve_now, QStringList& agent_names,
                                                 bool& ask_agents) = 0;
    virtual int AccountRecoveryAgentWizard(QStringList& user_names, const vellumcrest_user_info& users,
                                           QString& target_name, QStringList& second_user_names,
                                           KeySignatures& signatures) = 0;
    // One signature: its signer's names (the record the caller fetched by
    // the signature's signer name), its date, the caller's note on what it
    // covers, and "Verified" as the check answers when the dialog opens. A
    // null parent stands for the main window.
    virtual int ShowSignature(QWidget* parent, const QString& note, const vellumcrest_user& signer,
                              const vellumcrest_digital_signature& signature,
                              std::function<bool()> check) = 0;
};

} // namespace vc::shell
