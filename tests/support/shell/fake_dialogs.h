#pragma once
// Scripted dialogs for shell tests: each call is recorded by name and takes
// the next scripted result (a call beyond the script fails the test and
// answers Cancel). The pass-phrase check answers passphrase_rule_bits.
#include "support/shell/call_log.h"
#include "ui/shell/ports/account_dialogs.h"
#include "ui/shell/ports/secure_delete_dialogs.h"
#include "ui/shell/ports/security_dialogs.h"

#include <cstdint>

namespace vc::test {

class FakeSecurityDialogs : public vc::shell::SecurityDialogs, public CallLog, public ScriptedResults
{
public:
    std::uint32_t passphrase_rule_bits = 0;

    std::uint32_t CheckPassphraseValidity(const COfficeOptions&, const ObfuscatedString&,
                                          const vc::shell::PassphraseContext&) override
    {
        Record("CheckPassphraseValidity");
        return passphrase_rule_bits;
    }
    int ChangePassword(int, vellumcrest_user&, COfficeOptions&, vellumcrest_digital_signature&) override
    {
        Record("ChangePassword");
        return NextResult("ChangePassword");
    }
    int ManageKeys(int, ObfuscatedString&, vellumcrest_user&) override
    {
        Record("ManageKeys");
        return NextResult("ManageKeys");
    }
    int KeySigning(const vellumcrest_user_info&, const QString&, const QString&,
                   vc::shell::KeySignatures&) override
    {
        Record("KeySigning");
        return NextResult("KeySigning");
    }
    int KeySigningOnDemand(const vellumcrest_user_info&, const vellumcrest_object_share_list&,
                           vc::shell::KeySignatures&) override
    {
        Record("KeySigningOnDemand");
        return NextResult("KeySigningOnDemand");
    }
    int PasswordResetEnrollment(int, vellumcrest_user&, ObfuscatedString&) override
    {
        Record("PasswordResetEnrollment");
        return NextResult("PasswordResetEnrollment");
    }
    int AccountRecoveryEnrollment(int, vellumcrest_user&, const vellumcrest_user_info&,
                                  vc::shell::KeySignatures&) override
    {
        Record("AccountRecoveryEnrollment");
        return NextResult("AccountRecoveryEnrollment");
    }
    int EditOfficeOptions(COfficeOptions&, int) override
    {
        Record("EditOfficeOptions");
        return NextResult("EditOfficeOptions");
    }
    int ViewOfficeOptions(const COfficeOptions&, const vellumcrest_digital_signature&) override
    {
        Record("ViewOfficeOptions");
        return NextResult("ViewOfficeOptions");
    }
    int UserSecurityWizard(bool, vellumcrest_user&, COfficeOptions&, vellumcrest_digital_signature&,
                           ObfuscatedString&, std::vector<ObfuscatedString>&,
                           std::vector<ObfuscatedString>&) override
    {
        Record("UserSecurityWizard");
        return NextResult("UserSecurityWizard");
    }
    int PasswordResetCoordinatorTargetSelection(const vellumcrest_user_info&, QString&) override
    {
        Record("PasswordResetCoordinatorTargetSelection");
        return NextResult("PasswordResetCoordinatorTargetSelection");
    }
    int PasswordResetCoordinatorWizard(ObfuscatedString&, const vellumcrest_user_info&,
                                       vellumcrest_user&) override
    {
        Record("PasswordResetCoordinatorWizard");
        return NextResult("PasswordResetCoordinatorWizard");
    }
    int AccountRecoveryCoordinatorWizard(ObfuscatedString&, const vellumcrest_user_info&, QString&, bool&,
                                         QStringList&, bool&) override
    {
        Record("AccountRecoveryCoordinatorWizard");
        return NextResult("AccountRecoveryCoordinatorWizard");
    }
    int AccountRecoveryAgentWizard(QStringList&, const vellumcrest_user_info&, QString&, QStringList&,
                                   vc::shell::KeySignatures&) override
    {
        Record("AccountRecoveryAgentWizard");
        return NextResult("AccountRecoveryAgentWizard");
    }
};

class FakeAccountDialogs : public vc::shell::AccountDialogs, public CallLog, public ScriptedResults
{
public:
    int Options(COptions&, const COfficeOptions&) override
    {
        Record("Options");
        return NextResult("Options");
    }
    int ShareGroups(const QString&, const vellumcrest_user_info&, vellumcrest_share_groups&,
                    const QString&) override
    {
        Record("ShareGroups");
        return NextResult("ShareGroups");
    }
    int UserManager(const QString&, vellumcrest_user_info&, const QString&, vc::shell::NewUserEmailMode&,
                    bool, const QString&) override
    {
        Record("UserManager");
        return NextResult("UserManager");
    }
};

class FakeSecureDeleteFlushDialog : public vc::shell::SecureDeleteFlushDialog
{
public:
    explicit FakeSecureDeleteFlushDialog(CallLog& log) : log_(log) {}
    bool UpdateProgress(int files_remaining, int per_mille) override
    {
        log_.Record("UpdateProgress " + std::to_string(files_remaining) + " " + std::to_string(per_mille));
        return true;
    }
    void SetFinished() override { finished_ = true; }
    bool IsFinished() const override { return finished_; }
    bool IsOpen() const override { return open_; }
    int Run() override
    {
        log_.Record("Run");
        return vc::shell::kResultOk;
    }
    void End(int result) override { log_.Record("End " + std::to_string(result)); }

private:
    CallLog& log_;
    bool finished_ = false;
    bool open_ = false;
};

class FakeSecureDeleteDialogs : public vc::shell::SecureDeleteDialogs, public CallLog, public ScriptedResults
{
public:
    std::unique_ptr<vc::shell::SecureDeleteFlushDialog> MakeFlushDialog(bool skip_allowed) override
    {
        Record(skip_allowed ? "MakeFlushDialog skip" : "MakeFlushDialog");
        return std::make_unique<FakeSecureDeleteFlushDialog>(*this);
    }
    int ConfirmPaths(const QString&, const QString&, const QString&, const QStringList& paths, bool) override
    {
        confirmed_paths = paths;
        Record("ConfirmPaths");
        return NextResult("ConfirmPaths");
    }
    QStringList confirmed_paths;
};

} // namespace vc::test
