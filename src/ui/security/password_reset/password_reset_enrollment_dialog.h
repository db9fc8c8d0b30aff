#pragma once
// "Vellumcrest - Password Reset Enrollment": five personal questions with a
// secret answer each, from which the engine splits the user's encryption
// master key for password reset, handing the other half to the security
// officers responsible for the user. It changes the caller's copy of the
// user record in place and sends nothing; the caller queues the record.
//
// Reasons: 0 the user's own command (the current pass phrase is asked
// first, the fields start enabled), 1 required at login and 2 after a new
// key set (a box explains; the fields wait for Read Me; Cancel asks first).
// A stored enrolment is shown and may be changed; its answers start masked.
// Results: 1 enrolled, 2 cancelled (record unchanged), -2 killed. When the
// engine cannot hand out the stored enrolment or a permutation of the
// questions (the session ended), the dialog ends with 2 and logs why.
//
// Fatal: a reason other than 0, 1 or 2, a check result other than 1, 2 or
// -2, more than five stored questions or answers, a permutation that is not
// one of the questions' indices, Mask while the answers are being redrawn
// and an unlock while they are not.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/security/password_reset/password_reset_rules.h"

#include <array>
#include <optional>

class CcapsButton;
class CObfuscatedEdit;
class QComboBox;
class QLabel;
class QPushButton;
class QuestionToolTips;
class vellumcrest_user;

namespace vc::security {

class SecuritySession;

class PasswordResetEnrollmentDialog : public Dialog, public RegisteredDialog
{
public:
    static constexpr std::uint32_t kReadyMessage = 1024 + 1;
    static constexpr std::uint32_t kUnlockMessage = 1024 + 2;

    // User, pass phrase and session outlive the dialog.
    PasswordResetEnrollmentDialog(int reason, vellumcrest_user& user, const ObfuscatedString& passphrase,
                                  SecuritySession& session, QWidget* parent = nullptr);
    ~PasswordResetEnrollmentDialog() override;

    bool IsModified() const { return modified_; }
    bool IsReady() const { return ready_; }
    bool ReadMeSeen() const { return read_me_seen_; }
    // The last rule a question or answer broke, as its balloon showed it.
    const std::optional<ResetRuleFailure>& LastRefusal() const { return last_refusal_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void customEvent(QEvent* event) override;

private:
    void Build();
    bool FillStoredEnrollment(std::vector<ObfuscatedString>& questions,
                              std::vector<ObfuscatedString>& answers);
    bool FillQuestionLists();
    void EnableFields(bool enabled);
    void OnReadMe();
    void OnChange();
    void LockModify();
    void OnUnlockModify();
    void EndForSessionGone(const char* call);
    void Refuse(QWidget* control, const ResetRuleFailure& failure);

    bool modified_ = false;
    bool locked_ = false;
    bool ready_ = false;
    bool read_me_seen_ = false;
    int reason_;
    vellumcrest_user& user_;
    const ObfuscatedString& passphrase_;
    SecuritySession& session_;
    QPushButton* mask_ = nullptr;
    CcapsButton* caps_lock_ = nullptr;
    QLabel* attention_ = nullptr;
    QPushButton* read_me_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::array<QComboBox*, kResetQuestionCount> questions_{};
    std::array<CObfuscatedEdit*, kResetQuestionCount> answers_{};
    QuestionToolTips* tool_tips_ = nullptr;
    std::optional<ResetRuleFailure> last_refusal_;
};

} // namespace vc::security
