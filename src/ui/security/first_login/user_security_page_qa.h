#pragma once
// The wizard's password-reset page, present when the policy makes password
// reset compulsory: five personal questions, each chosen from the policy's
// list or typed, with a secret answer. The five boxes offer the list in one
// random order that the engine draws (all five the same); when the engine
// refuses, they offer nothing and the user types the questions. Empty
// questions of the policy's list (the office's data) are left out with a
// trace-log line. A box's tool tip shows its whole text.
//
// Answers show in plain text; "&Mask" masks them while checked. Next checks
// the questions and answers against each other and against the accepted pass
// phrase (question_checks.h); the first failure shows a balloon at its
// control. After a successful Next the output arrays hold the five questions
// and the five answers exactly as typed, in row order; each Next empties
// them first. Each activation empties the boxes' texts and the answers.
//
// Fatal (the engine's own fault): a permutation of the wrong length or one
// that names an index twice or out of range.
#include "ui/security/first_login/user_security_input_page.h"

#include <array>
#include <vector>

class CcapsButton;
class CObfuscatedEdit;
class ObfuscatedString;
class ProtectedBuffer;
class QAbstractButton;
class QComboBox;
class QuestionToolTips;

namespace vc::security {

class SecuritySession;

class CUserSecurityPageQA final : public CUserSecurityInputPage
{
    Q_OBJECT

public:
    static constexpr int kRows = 5;

    // Everything given outlives the page; the buffer holds the accepted pass
    // phrase by the time this page is shown.
    CUserSecurityPageQA(const COfficeOptions& policy, SecuritySession& session,
                        const ProtectedBuffer& accepted, std::vector<ObfuscatedString>& questions,
                        std::vector<ObfuscatedString>& answers, QWidget* parent = nullptr);

    void OnSetActive() override;
    bool validatePage() override;

    QComboBox& QuestionBox(int row) const { return *boxes_[row]; }
    CObfuscatedEdit& AnswerField(int row) const { return *answers_fields_[row]; }
    const QString& LastRefusalTitle() const { return refusal_title_; }
    const QString& LastRefusalText() const { return refusal_text_; }

protected:
    void OnAdviceRead(bool first) override;

private:
    void OnInitDialog();
    void FillQuestionBoxes();
    void EnableInput(bool enabled);

    SecuritySession& session_;
    const ProtectedBuffer& accepted_;
    std::vector<ObfuscatedString>& questions_;
    std::vector<ObfuscatedString>& answers_;
    bool initialized_ = false;
    std::array<QComboBox*, kRows> boxes_{};
    std::array<CObfuscatedEdit*, kRows> answers_fields_{};
    QAbstractButton* mask_;
    CcapsButton* caps_lock_;
    QuestionToolTips* tool_tips_;
    QString refusal_title_;
    QString refusal_text_;
};

} // namespace vc::security
