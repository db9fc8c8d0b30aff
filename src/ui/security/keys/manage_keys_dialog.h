#pragma once
// "Vellumcrest - Manage Keys": the current user's key sets with their dates
// and which keys are in use, the office's cryptographic security level, the
// fingerprint sheet of any key set, and one new key set per run. Mode 0 is
// the user's command (the current pass phrase is asked first, generating
// asks for confirmation); mode 1 opens at login on an expired key set (a
// box explains; Cancel asks first, and the caller then disconnects).
//
// The dialog works on the caller's record in the slot and sends nothing: a
// generation builds a clone with the new key set and, once complete, the
// clone replaces the record in the slot. Under a policy that requires
// password reset the clone is re-enrolled first (not enrolled: the clone is
// dropped). New keys end every other enrolment the record held; the dialog
// says so and offers it again where the policy allows it. Signatures an
// account-recovery enrolment makes are added to the caller's list; they
// leave with the record.
//
// Results: 1 a new key set is in the slot, 2 cancelled, -2 killed.
// Fatal: a mode other than 0 or 1, a check result other than 1, 2 or -2,
// and a record without key sets.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/shell/ports/security_dialogs.h"

#include <functional>
#include <memory>

class CszListCtrl;
class QLineEdit;
class QPushButton;
class vellumcrest_user;

namespace vc::security {

class SecuritySession;

// Enrols the record in account recovery (the port's mode 0), adding the
// signatures it makes; answers the dialog's result.
using AccountRecoveryEnrollmentRun =
    std::function<int(vellumcrest_user& user, vc::shell::KeySignatures& signatures)>;

class CManageKeysDialog : public Dialog, public RegisteredDialog
{
public:
    // Everything outlives the dialog; the slot holds a record.
    CManageKeysDialog(int mode, SecuritySession& session, const ObfuscatedString& passphrase,
                      std::unique_ptr<vellumcrest_user>& user_slot, vc::shell::KeySignatures& signatures,
                      AccountRecoveryEnrollmentRun account_recovery_enrollment, QWidget* parent = nullptr);
    ~CManageKeysDialog() override;

    void LoadList();
    void OnGenerate();
    bool IsChanged() const { return changed_; }

protected:
    void OnInitDialog() override;
    void OnCancel() override;

private:
    void OnFingerprint();
    void RenewEndedEnrollments(bool password_reset_ended, bool account_recovery_ended);
    bool OfferEnrollment(const char* name, bool allowed);

    int mode_;
    SecuritySession& session_;
    const ObfuscatedString& passphrase_;
    std::unique_ptr<vellumcrest_user>& user_slot_;
    vc::shell::KeySignatures& signatures_;
    AccountRecoveryEnrollmentRun account_recovery_enrollment_;
    QLineEdit* level_ = nullptr;
    CszListCtrl* key_list_ = nullptr;
    QPushButton* generate_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool changed_ = false;
};

} // namespace vc::security
