/*
 * Stands in for the shell's modal dialogs, so a test can drive a flow without showing a window.
 * The test scripts results and sets the public fields, runs the shell code, then reads the call
 * log and the captured values. Security dialogs that have a mode follow one order: the mode is
 * noted, the open hook runs, outputs are filled, the call is recorded and the scripted result is
 * taken last. The secure-delete factory makes flush dialogs that write into the factory's own log,
 * so calls on both form one sequence and the factory must outlive the dialogs it made.
 */
#pragma once
// Scripted dialogs for shell tests: each call is recorded by name and takes
// the next scripted result (a call beyond the script fails the test and
// answers Cancel). The pass-phrase check answers passphrase_rule_bits.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "support/shell/call_log.h"
#include "ui/shell/ports/account_dialogs.h"
#include "ui/shell/ports/secure_delete_dialogs.h"
#include "ui/shell/ports/security_dialogs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

// The overrides with a mode go through Opened before they fill outputs, so while_open may still
// change signatures_made or new_passphrase and the same call picks the change up. Outputs do not
// depend on the scripted result: a ManageKeys call scripted to cancel still hands back its
// signatures, and a test can see whether the caller drops them.
class FakeSecurityDialogs : public vc::shell::SecurityDialogs, public CallLog, public ScriptedResults
{
public:
    // Returned unchanged by CheckPassphraseValidity, whatever pass phrase it is given; the default
    // 0 has no rule bit set.
    std::uint32_t passphrase_rule_bits = 0;
    // "Name mode" of each dialog opened with a mode (the security wizard:
    // its key-recovered flag), in order.
    std::vector<std::string> opened_modes;
    // Runs inside each of those dialogs before it answers (its modal loop).
    std::function<void()> while_open;
    // How many key signatures AccountRecoveryEnrollment and ManageKeys hand back.
    int signatures_made = 0;
    // The pass phrase the user security wizard hands back, and how many
    // password-reset questions with their answers.
    std::string new_passphrase = "a new pass phrase";
    // With 2, the wizard appends "question 0" and "question 1" together with "answer 0" and
    // "answer 1"; with 0 both lists stay as the caller passed them.
    int reset_question_count = 0;

    // Takes nothing from the result script, so a test does not queue an entry for this call.
    std::uint32_t CheckPassphraseValidity(const COfficeOptions&, const ObfuscatedString&,
                                          const vc::shell::PassphraseContext&) override
    {
        Record("CheckPassphraseValidity");
        return passphrase_rule_bits;
    }
    // The user, the options and the signature are left as passed in. A test that needs them
    // changed by the dialog does that work itself in while_open, which runs before the result is
    // taken.
    int ChangePassword(int mode, vellumcrest_user&, COfficeOptions&, vellumcrest_digital_signature&) override
    {
        Opened("ChangePassword", mode);
        Record("ChangePassword");
        return NextResult("ChangePassword");
    }
    int ManageKeys(int mode, ObfuscatedString&, std::unique_ptr<vellumcrest_user>&,
                   vc::shell::KeySignatures& signatures) override
    {
        Opened("ManageKeys", mode);
        // Appends default-constructed signatures without clearing the list first: with
        // signatures_made at 2 and one entry already there, the caller ends up with three.
        for (int i = 0; i < signatures_made; ++i)
            signatures.push_back(std::make_unique<vellumcrest_user_key_signature>());
        Record("ManageKeys");
        return NextResult("ManageKeys");
    }
    // Has no mode, so while_open does not run here, and signatures_made has no effect on the list
    // it is given.
    int KeySigning(vellumcrest_user_info&, const QString&, const QString&, vc::shell::KeySignatures&) override
    {
        Record("KeySigning");
        return NextResult("KeySigning");
    }
    // Stores the removal flag before asking for a result, so the flag is there even when the
    // script has run out and the answer is Cancel. The share list and the signatures are not
    // touched.
    int KeySigningOnDemand(const vellumcrest_user_info&, vellumcrest_object_share_list&, bool removal_allowed,
                           vc::shell::KeySignatures&, QWidget*) override
    {
        on_demand_removal_allowed = removal_allowed;
        Record("KeySigningOnDemand");
        return NextResult("KeySigningOnDemand");
    }
    // Whether the last on-demand key signing offered removal.
    bool on_demand_removal_allowed = false;
    int PasswordResetEnrollment(int mode, vellumcrest_user&, ObfuscatedString&) override
    {
        Opened("PasswordResetEnrollment", mode);
        Record("PasswordResetEnrollment");
        return NextResult("PasswordResetEnrollment");
    }
    // Shares signatures_made with ManageKeys. A flow that opens both and needs different numbers
    // can change the count in while_open, since the loop reads it after the hook has run.
    int AccountRecoveryEnrollment(int mode, vellumcrest_user&, const vellumcrest_user_info&,
                                  vc::shell::KeySignatures& signatures) override
    {
        Opened("AccountRecoveryEnrollment", mode);
        for (int i = 0; i < signatures_made; ++i)
            signatures.push_back(std::make_unique<vellumcrest_user_key_signature>());
        Record("AccountRecoveryEnrollment");
        return NextResult("AccountRecoveryEnrollment");
    }
    int EditOfficeOptions(COfficeOptions&, int wizard_mode) override
    {
        Opened("EditOfficeOptions", wizard_mode);
        Record("EditOfficeOptions");
        return NextResult("EditOfficeOptions");
    }
    int ViewOfficeOptions(const COfficeOptions&, const vellumcrest_digital_signature&) override
    {
        Record("ViewOfficeOptions");
        return NextResult("ViewOfficeOptions");
    }
    // The recovered flag becomes the mode, so opened_modes shows "UserSecurityWizard 1" or
    // "UserSecurityWizard 0". The outputs are written after the hook and before the result, also
    // when that result is a cancel.
    int UserSecurityWizard(bool key_recovered, vellumcrest_user&, COfficeOptions&,
                           vellumcrest_digital_signature&, ObfuscatedString& passphrase,
                           std::vector<ObfuscatedString>& questions,
                           std::vector<ObfuscatedString>& answers) override
    {
        Opened("UserSecurityWizard", key_recovered ? 1 : 0);
        passphrase.Set(new_passphrase.c_str());
        // Both lists grow in step, so a question and its answer share an index as long as the
        // caller passed lists of equal length.
        for (int i = 0; i < reset_question_count; ++i) {
            questions.emplace_back(("question " + std::to_string(i)).c_str());
            answers.emplace_back(("answer " + std::to_string(i)).c_str());
        }
        Record("UserSecurityWizard");
        return NextResult("UserSecurityWizard");
    }
    // The QString is not filled in, so a scripted OK reaches the caller with the text it passed.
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
    // What each signature dialog showed: the note, the signer record's name,
    // the signature's signer and the check's answer as the dialog opened
    // (false without a check).
    struct ShownSignature
    {
        std::string note;
        std::string signer;
        std::string signed_by;
        bool verified = false;
    };
    std::vector<ShownSignature> shown_signatures;
    // Keeps copies of what was shown, because the signer and the signature are references that may
    // be gone when the test looks.
    int ShowSignature(QWidget*, const QString& note, const vellumcrest_user& signer,
                      const vellumcrest_digital_signature& signature, std::function<bool()> check) override
    {
        // The braces are evaluated left to right, so the check runs last and at most once. It runs
        // before Record, so calls it makes on this log come ahead of "ShowSignature". An empty
        // check is skipped and leaves verified false.
        shown_signatures.push_back(
            {note.toStdString(), signer.get_username(), signature.signer_user_name, check && check()});
        Record("ShowSignature");
        return NextResult("ShowSignature");
    }

private:
    // Called before Record, so calls logged from while_open stand ahead of the dialog's own name
    // in the log, while opened_modes already holds the dialog when the hook starts. The hook is
    // tested first because calling an empty std::function throws.
    void Opened(const std::string& name, int mode)
    {
        opened_modes.push_back(name + " " + std::to_string(mode));
        if (while_open)
            while_open();
    }
};

// None of these overrides writes to its reference arguments or keeps what it was shown; a flow
// under test sees just the scripted result code.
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
    int ShareList(const QString&, const QString&, vellumcrest_object_share_list&, vellumcrest_user_info&,
                  const vellumcrest_share_groups&, const std::vector<std::string>*, int,
                  const QString&) override
    {
        Record("ShareList");
        return NextResult("ShareList");
    }
    int ConfirmShareGroup(const vellumcrest_share_groups&, std::int32_t, vellumcrest_user_info&,
                          vellumcrest_object_share_list&) override
    {
        Record("ConfirmShareGroup");
        return NextResult("ConfirmShareGroup");
    }
    // Logs and scripts under the same name as the overload above, so both draw on the same results
    // and the log does not tell them apart.
    int ConfirmShareGroup(const vellumcrest_object_share_list&, vellumcrest_user_info&,
                          vellumcrest_object_share_list&) override
    {
        Record("ConfirmShareGroup");
        return NextResult("ConfirmShareGroup");
    }
};

// Has no result script of its own: the outcome of Run is a plain field, and its calls go to the
// log it was built with.
class FakeSecureDeleteFlushDialog : public vc::shell::SecureDeleteFlushDialog
{
public:
    // Keeps a reference and not a copy, so the log has to live at least as long as the dialog.
    explicit FakeSecureDeleteFlushDialog(CallLog& log) : log_(log) {}
    // Puts the numbers into the log entry itself: 3 files left at 250 per mille is found as
    // "UpdateProgress 3 250".
    bool UpdateProgress(int files_remaining, int per_mille) override
    {
        log_.Record("UpdateProgress " + std::to_string(files_remaining) + " " + std::to_string(per_mille));
        return true;
    }
    void SetFinished() override { finished_ = true; }
    bool IsFinished() const override { return finished_; }
    bool IsOpen() const override { return open_; }
    // Does not loop: it runs the hook once and returns. run_result is read after the hook, so
    // while_running may still decide how the dialog ends.
    int Run() override
    {
        log_.Record("Run");
        if (while_running)
            while_running();
        return run_result;
    }
    // Just logs the value, for example "End 1"; what Run returns stays with run_result.
    void End(int result) override { log_.Record("End " + std::to_string(result)); }

    // What happens while the dialog is up (the queue running empty, the
    // user skipping), and how it ends.
    std::function<void()> while_running;
    int run_result = vc::shell::kResultOk;

private:
    CallLog& log_;
    bool finished_ = false;
    bool open_ = false;
};

class FakeSecureDeleteDialogs : public vc::shell::SecureDeleteDialogs, public CallLog, public ScriptedResults
{
public:
    // Passes itself as the log, which works because the class is also a CallLog. The new dialog's
    // entries follow "MakeFlushDialog" in the same sequence, and the skip choice is visible in the
    // entry's text.
    std::unique_ptr<vc::shell::SecureDeleteFlushDialog> MakeFlushDialog(bool skip_allowed) override
    {
        Record(skip_allowed ? "MakeFlushDialog skip" : "MakeFlushDialog");
        return std::make_unique<FakeSecureDeleteFlushDialog>(*this);
    }
    // Keeps the paths of the last call, replacing those of an earlier one; the other texts and the
    // flag are not kept.
    int ConfirmPaths(const QString&, const QString&, const QString&, const QStringList& paths, bool) override
    {
        confirmed_paths = paths;
        Record("ConfirmPaths");
        return NextResult("ConfirmPaths");
    }
    QStringList confirmed_paths;
};

} // namespace vc::test
