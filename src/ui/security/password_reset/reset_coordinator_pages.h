#pragma once
// The two pages of the password-reset coordinator wizard.
//
// Questions: the target's five questions, read from the other half the
// officer holds, and five answer fields the user fills in privately (shown
// plain unless Mask is pressed). Next asks the engine whether the answers
// are right: an empty answer is refused at its field without asking, wrong
// answers are told in a box, and an engine that refuses (the session is
// ending) keeps the page without a word. Fatal: a question count other than
// five.
//
// Final: the target's name and a new temporary pass phrase from the engine,
// shown in a read-only secure field. Finish stays disabled when the engine
// cannot make one, so that no recovery runs with an empty pass phrase.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/dialogs/property_page.h"
#include "ui/security/password_reset/password_reset_rules.h"

#include <array>
#include <vector>

class CcapsButton;
class CObfuscatedEdit;
class QLineEdit;
class QPushButton;
class vellumcrest_user;

namespace vc::security {

class SecuritySession;

class PasswordResetCoordinatorPageQuestions : public PropertyPage
{
    Q_OBJECT

public:
    // Everything given outlives the page; the page fills both arrays.
    PasswordResetCoordinatorPageQuestions(SecuritySession& session, const vellumcrest_user& target,
                                          std::vector<ObfuscatedString>& questions,
                                          std::vector<ObfuscatedString>& answers);

    bool OnSetActive() override;
    int OnWizardNext() override;

    // The text of the last balloon Next showed (empty: none).
    QString LastBalloon() const { return last_balloon_; }

protected:
    void OnInitDialog() override;

private:
    void OnMask();
    void EmptyAnswers();

    SecuritySession& session_;
    const vellumcrest_user& target_;
    std::vector<ObfuscatedString>& questions_;
    std::vector<ObfuscatedString>& answers_;
    std::array<QLineEdit*, kResetQuestionCount> question_fields_{};
    std::array<CObfuscatedEdit*, kResetQuestionCount> answer_fields_{};
    QPushButton* mask_ = nullptr;
    CcapsButton* caps_lock_ = nullptr;
    QString last_balloon_;
};

class PasswordResetCoordinatorPageFinal : public PropertyPage
{
    Q_OBJECT

public:
    // Everything given outlives the page; the pass phrase is the caller's.
    PasswordResetCoordinatorPageFinal(SecuritySession& session, const QString& user_name,
                                      ObfuscatedString& temporary_passphrase);

    bool OnSetActive() override;

protected:
    void OnInitDialog() override;

private:
    SecuritySession& session_;
    const QString& user_name_;
    ObfuscatedString& temporary_passphrase_;
    QLineEdit* name_field_ = nullptr;
    CObfuscatedEdit* passphrase_field_ = nullptr;
};

} // namespace vc::security
