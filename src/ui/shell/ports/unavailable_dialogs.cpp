#include "ui/shell/ports/unavailable_dialogs.h"

#include "ui/shell/ports/port_results.h"

namespace vc::shell {

int ShowUnavailable(Prompter& prompter, QWidget* parent)
{
    prompter.Prompt(parent, QString::fromLatin1(kUnavailableCommandText), QStringLiteral("Vellumcrest"),
                    PromptIcon::Information, PromptButtons::Ok);
    return kResultCancel;
}

std::uint32_t UnavailableSecurityDialogs::CheckPassphraseValidity(const COfficeOptions&,
                                                                  const ObfuscatedString&,
                                                                  const PassphraseContext&)
{
    // Nothing can satisfy a policy no one checks.
    return kEveryRuleBroken;
}

int UnavailableSecurityDialogs::ChangePassword(int, vellumcrest_user&, COfficeOptions&,
                                               vellumcrest_digital_signature&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableSecurityDialogs::ManageKeys(int, ObfuscatedString&, std::unique_ptr<vellumcrest_user>&,
                                           KeySignatures&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableSecurityDialogs::KeySigning(vellumcrest_user_info&, const QString&, const QString&,
                                           KeySignatures&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableSecurityDialogs::KeySigningOnDemand(const vellumcrest_user_info&,
                                                   vellumcrest_object_share_list&, bool, KeySignatures&,
                                                   QWidget* parent)
{
    return ShowUnavailable(prompter_, parent != nullptr ? parent : parent_);
}

int UnavailableSecurityDialogs::PasswordResetEnrollment(int, vellumcrest_user&, ObfuscatedString&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableSecurityDialogs::AccountRecoveryEnrollment(int, vellumcrest_user&,
                                                          const vellumcrest_user_info&, KeySignatures&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableSecurityDialogs::EditOfficeOptions(COfficeOptions&, int)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableSecurityDialogs::ViewOfficeOptions(const COfficeOptions&, const vellumcrest_digital_signature&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableSecurityDialogs::UserSecurityWizard(bool, vellumcrest_user&, COfficeOptions&,
                                                   vellumcrest_digital_signature&, ObfuscatedString&,
                                                   std::vector<ObfuscatedString>&,
                                                   std::vector<ObfuscatedString>&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableSecurityDialogs::PasswordResetCoordinatorTargetSelection(const vellumcrest_user_info&,
                                                                        QString&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableSecurityDialogs::PasswordResetCoordinatorWizard(ObfuscatedString&,
                                                               const vellumcrest_user_info&,
                                                               vellumcrest_user&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableSecurityDialogs::AccountRecoveryCoordinatorWizard(ObfuscatedString&,
                                                                 const vellumcrest_user_info&, QString&,
                                                                 bool&, QStringList&, bool&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableSecurityDialogs::AccountRecoveryAgentWizard(QStringList&, const vellumcrest_user_info&,
                                                           QString&, QStringList&, KeySignatures&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableSecurityDialogs::ShowSignature(QWidget* parent, const QString&, const vellumcrest_user&,
                                              const vellumcrest_digital_signature&, std::function<bool()>)
{
    return ShowUnavailable(prompter_, parent != nullptr ? parent : parent_);
}

int UnavailableAccountDialogs::Options(COptions&, const COfficeOptions&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableAccountDialogs::ShareGroups(const QString&, const vellumcrest_user_info&,
                                           vellumcrest_share_groups&, const QString&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableAccountDialogs::UserManager(const QString&, vellumcrest_user_info&, const QString&,
                                           NewUserEmailMode&, bool, const QString&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableAccountDialogs::ShareList(const QString&, const QString&, vellumcrest_object_share_list&,
                                         vellumcrest_user_info&, const vellumcrest_share_groups&,
                                         const std::vector<std::string>*, int, const QString&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableAccountDialogs::ConfirmShareGroup(const vellumcrest_share_groups&, std::int32_t,
                                                 vellumcrest_user_info&, vellumcrest_object_share_list&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableAccountDialogs::ConfirmShareGroup(const vellumcrest_object_share_list&, vellumcrest_user_info&,
                                                 vellumcrest_object_share_list&)
{
    return ShowUnavailable(prompter_, parent_);
}

} // namespace vc::shell
