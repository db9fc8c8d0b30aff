#pragma once
// The dialogs the program offers until the parts that build them land: each
// tells the user "This command is not available in this version." and
// answers Cancel. The pass-phrase check refuses every pass phrase, so that
// nothing is accepted against rules no one checks.
#include "ui/components/ports/prompter.h"
#include "ui/shell/ports/account_dialogs.h"
#include "ui/shell/ports/port_results.h"
#include "ui/shell/ports/secure_delete_dialogs.h"
#include "ui/shell/ports/security_dialogs.h"

#include <cstdint>

namespace vc::shell {

inline constexpr const char* kUnavailableCommandText = "This command is not available in this version.";
inline constexpr std::uint32_t kEveryRuleBroken = 0xFFFFFFFFu;

// Shows the text and answers kResultCancel.
int ShowUnavailable(Prompter& prompter, QWidget* parent);

class UnavailableSecurityDialogs : public SecurityDialogs
{
public:
    explicit UnavailableSecurityDialogs(Prompter& prompter, QWidget* parent = nullptr)
        : prompter_(prompter), parent_(parent)
    {}

    std::uint32_t CheckPassphraseValidity(const COfficeOptions&, const ObfuscatedString&,
                                          const PassphraseContext&) override;
    int ChangePassword(int, vellumcrest_user&, COfficeOptions&, vellumcrest_digital_signature&) override;
    int ManageKeys(int, ObfuscatedString&, std::unique_ptr<vellumcrest_user>&, KeySignatures&) override;
    int KeySigning(vellumcrest_user_info&, const QString&, const QString&, KeySignatures&) override;
    int KeySigningOnDemand(const vellumcrest_user_info&, vellumcrest_object_share_list&, bool, KeySignatures&,
                           QWidget*) override;
    int PasswordResetEnrollment(int, vellumcrest_user&, ObfuscatedString&) override;
    int AccountRecoveryEnrollment(int, vellumcrest_user&, const vellumcrest_user_info&,
                                  KeySignatures&) override;
    int EditOfficeOptions(COfficeOptions&, int) override;
    int ViewOfficeOptions(const COfficeOptions&, const vellumcrest_digital_signature&) override;
    int UserSecurityWizard(bool, vellumcrest_user&, COfficeOptions&, vellumcrest_digital_signature&,
                           ObfuscatedString&, std::vector<ObfuscatedString>&,
                           std::vector<ObfuscatedString>&) override;
    int PasswordResetCoordinatorTargetSelection(const vellumcrest_user_info&, QString&) override;
    int PasswordResetCoordinatorWizard(ObfuscatedString&, const vellumcrest_user_info&,
                                       vellumcrest_user&) override;
    int AccountRecoveryCoordinatorWizard(ObfuscatedString&, const vellumcrest_user_info&, QString&, bool&,
                                         QStringList&, bool&) override;
    int AccountRecoveryAgentWizard(QStringList&, const vellumcrest_user_info&, QString&, QStringList&,
                                   KeySignatures&) override;
    int ShowSignature(QWidget*, const QString&, const vellumcrest_user&, const vellumcrest_digital_signature&,
                      std::function<bool()>) override;

private:
    Prompter& prompter_;
    QWidget* parent_;
};

class UnavailableAccountDialogs : public AccountDialogs
{
public:
    explicit UnavailableAccountDialogs(Prompter& prompter, QWidget* parent = nullptr)
        : prompter_(prompter), parent_(parent)
    {}

    int Options(COptions&, const COfficeOptions&) override;
    int ShareGroups(const QString&, const vellumcrest_user_info&, vellumcrest_share_groups&,
                    const QString&) override;
    int UserManager(const QString&, vellumcrest_user_info&, const QString&, NewUserEmailMode&, bool,
                    const QString&) override;
    int ShareList(const QString&, const QString&, vellumcrest_object_share_list&, vellumcrest_user_info&,
                  const vellumcrest_share_groups&, const std::vector<std::string>*, int,
                  const QString&) override;
    int ConfirmShareGroup(const vellumcrest_share_groups&, std::int32_t, vellumcrest_user_info&,
                          vellumcrest_object_share_list&) override;
    int ConfirmShareGroup(const vellumcrest_object_share_list&, vellumcrest_user_info&,
                          vellumcrest_object_share_list&) override;

protected:
    Prompter& prompter() const { return prompter_; }
    QWidget* parent() const { return parent_; }

private:
    Prompter& prompter_;
    QWidget* parent_;
};

// No flush dialog to show: the queue empties in the background.
class HiddenSecureDeleteFlushDialog : public SecureDeleteFlushDialog
{
public:
    bool UpdateProgress(int, int) override { return true; }
    void SetFinished() override { finished_ = true; }
    bool IsFinished() const override { return finished_; }
    bool IsOpen() const override { return false; }
    int Run() override { return kResultOk; }
    void End(int) override {}

private:
    bool finished_ = false;
};

class UnavailableSecureDeleteDialogs : public SecureDeleteDialogs
{
public:
    explicit UnavailableSecureDeleteDialogs(Prompter& prompter, QWidget* parent = nullptr)
        : prompter_(prompter), parent_(parent)
    {}

    std::unique_ptr<SecureDeleteFlushDialog> MakeFlushDialog(bool) override
    {
        return std::make_unique<HiddenSecureDeleteFlushDialog>();
    }
    // Not "Yes".
    int ConfirmPaths(const QString&, const QString&, const QString&, const QStringList&, bool) override
    {
        ShowUnavailable(prompter_, parent_);
        return 1;
    }

private:
    Prompter& prompter_;
    QWidget* parent_;
};

} // namespace vc::shell
