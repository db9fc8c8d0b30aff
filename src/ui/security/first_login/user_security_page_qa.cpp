/*
 * Collects questions with secret answers and hands them to the caller's vectors once they pass the
 * checks. The first OnSetActive fills the boxes through FillQuestionBoxes, and each activation
 * clears what was entered; OnAdviceRead enables the rows. On Next, validatePage gathers the rows
 * into local vectors, passes them with the pass phrase from accepted_ to CheckQuestionsAndAnswers,
 * and moves them out only on success. The password page must therefore have filled accepted_
 * before Next is pressed here.
 */
#include "ui/security/first_login/user_security_page_qa.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/memory/vellumcrest_protected_buffer.h"
#include "platform/vc_secure_memory.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/secure_input/caps_button.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/first_login/question_checks.h"
#include "ui/security/first_login/user_security_ids.h"
#include "ui/security/office_options.h"
#include "ui/security/question_tool_tips.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace vc::security {

namespace {

ObfuscatedString MaskedQuestion(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    ObfuscatedString question(bytes.constData());
    // The plain UTF-8 copy is wiped once the masked string has been built from it; the order
    // matters, as the constructor reads these bytes.
    vc::platform::secure_zero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return question;
}

// The policy's question list, sorted by bytes, without empty entries.
std::vector<std::string> OfferedQuestions(const COfficeOptions& policy)
{
    std::vector<std::string> questions;
    policy.GetPasswordResetQuestions(questions);
    const auto empty = std::count_if(questions.begin(), questions.end(),
                                     [](const std::string& question) { return question.empty(); });
    if (empty != 0) {
        // The list is the office's data: an empty entry is left out, not fatal.
        LogMessageFormat("CUserSecurityPageQA::OnInitDialog: %d empty password-reset questions of the policy "
                         "left out",
                         static_cast<int>(empty));
        // FillQuestionBoxes uses an empty string to mark a question as already placed, so none may
        // be left in the list. For example "b", "", "a" is cut to "b", "a" here and sorted to "a",
        // "b" below.
        questions.erase(std::remove(questions.begin(), questions.end(), std::string()), questions.end());
    }
    std::sort(questions.begin(), questions.end());
    return questions;
}

} // namespace

CUserSecurityPageQA::CUserSecurityPageQA(const COfficeOptions& policy, SecuritySession& session,
                                         const ProtectedBuffer& accepted,
                                         std::vector<ObfuscatedString>& questions,
                                         std::vector<ObfuscatedString>& answers, QWidget* parent)
    : CUserSecurityInputPage(kUserSecurityQuestionsTemplate, kUserSecurityInputImage, kQuestionsPageTitle,
                             kPasswordResetReadMeWarning, policy, parent),
      session_(session), accepted_(accepted), questions_(questions), answers_(answers),
      mask_(new QPushButton(QString::fromLatin1(kMaskButton), this)),
      caps_lock_(new CcapsButton(QString::fromLatin1(kCapsLockButton), this)),
      tool_tips_(new QuestionToolTips(this))
{
    auto* intro = new QLabel(QString::fromLatin1(kQuestionsIntroText), this);
    intro->setWordWrap(true);
    Column().addWidget(intro);
    Column().addLayout(MakeReadMeRow(kQuestionsAdviceText));
    auto* rows = new QGridLayout;
    for (int row = 0; row < kRows; ++row) {
        auto* box = new QComboBox(this);
        box->setEditable(true);
        // NoInsert keeps a question that the user types and confirms with Enter from being added
        // to the box's list.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(20);
        SetControlId(box, kQuestionBoxIds[row]);
        tool_tips_->Watch(*box);
        auto* answer = new CObfuscatedEdit(this);
        SetControlId(answer, kAnswerFieldIds[row]);
        boxes_[row] = box;
        answers_fields_[row] = answer;
        rows->addWidget(new QLabel(QStringLiteral("%1.").arg(row + 1), this), row, 0);
        rows->addWidget(box, row, 1);
        rows->addWidget(answer, row, 2);
    }
    rows->setColumnStretch(1, 3);
    rows->setColumnStretch(2, 2);
    Column().addLayout(rows);
    SetControlId(mask_, kIdUnmask);
    SetControlId(caps_lock_, kIdCapsLock);
    mask_->setCheckable(true);
    connect(mask_, &QAbstractButton::toggled, this, [this](bool masked) {
        // Checked means masked here, the reverse of the password page's button, hence the
        // negation.
        for (CObfuscatedEdit* answer : answers_fields_)
            answer->ShowPlainText(!masked);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(caps_lock_);
    buttons->addWidget(mask_);
    Column().addLayout(buttons);
    Column().addStretch();
    WatchKeys();
}

void CUserSecurityPageQA::OnInitDialog()
{
    initialized_ = true;
    // Matches mask_ starting unchecked: toggled fires only on a change, so the initial state has
    // to be set by hand.
    for (CObfuscatedEdit* answer : answers_fields_)
        answer->ShowPlainText(true);
    EnableInput(false);
    FillQuestionBoxes();
}

void CUserSecurityPageQA::FillQuestionBoxes()
{
    std::vector<std::string> offered = OfferedQuestions(policy());
    const auto count = static_cast<std::int32_t>(offered.size());
    std::vector<std::int32_t> order;
    // Refused while the session is not ready: the user types the questions.
    if (!session_.Engine().make_pseudorandom_permutation(count, order))
        return;
    // Together with the tests in the loop this proves a true permutation: the right length, every
    // index in range, none used twice.
    if (order.size() != offered.size())
        VC_FATAL("CUserSecurityPageQA::OnInitDialog");
    for (const std::int32_t index : order) {
        // A used question is cleared at the end of its step, so a repeat shows up as an empty one.
        // With count 3, the order 2, 0, 2 places offered[2] and offered[0], then stops at the
        // third step.
        if (index < 0 || index >= count || offered[static_cast<std::size_t>(index)].empty())
            VC_FATAL("CUserSecurityPageQA::OnInitDialog");
        std::string& question = offered[static_cast<std::size_t>(index)];
        const QString text = QString::fromStdString(question);
        for (QComboBox* box : boxes_)
            box->addItem(text);
        question.clear();
    }
}

void CUserSecurityPageQA::OnSetActive()
{
    if (!initialized_)
        OnInitDialog();
    ActivateAdvice();
    for (QComboBox* box : boxes_) {
        // Adding the first item to an empty combo box selects it, so the index is reset to show no
        // question. When the index is already -1 that call changes nothing, and typed text needs
        // the setEditText to go.
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
    for (CObfuscatedEdit* answer : answers_fields_)
        answer->ClearText();
}

void CUserSecurityPageQA::OnAdviceRead(bool)
{
    EnableInput(true);
    boxes_[0]->setFocus();
}

bool CUserSecurityPageQA::validatePage()
{
    // Emptied before any check, so a refused Next cannot leave the rows of an earlier successful
    // one with the caller.
    questions_.clear();
    answers_.clear();
    std::vector<ObfuscatedString> questions;
    std::vector<ObfuscatedString> answers;
    for (int row = 0; row < kRows; ++row) {
        questions.push_back(MaskedQuestion(boxes_[row]->currentText()));
        answers.push_back(answers_fields_[row]->SecureText());
    }
    ObfuscatedString passphrase;
    // Read anew on each Next, so a pass phrase changed after going Back is the one compared.
    passphrase.GetFromProtectedBuffer(accepted_);
    const auto refusal = CheckQuestionsAndAnswers(questions, answers, passphrase);
    if (refusal) {
        // The refusal names a row counted from 0 and which half of it failed: row 2 with answer
        // set leads to the third answer field. The casts give both branches one type.
        QWidget* control = refusal->answer ? static_cast<QWidget*>(answers_fields_[refusal->row])
                                           : static_cast<QWidget*>(boxes_[refusal->row]);
        refusal_title_ = QString::fromLatin1(refusal->title);
        refusal_text_ = QString::fromLatin1(refusal->text);
        // Unlike on the password page, a refusal leaves the entries in place to be corrected.
        control->setFocus();
        ShowBalloonAtControl(control, refusal_title_, refusal_text_, this);
        return false;
    }
    questions_ = std::move(questions);
    answers_ = std::move(answers);
    return true;
}

void CUserSecurityPageQA::EnableInput(bool enabled)
{
    for (int row = 0; row < kRows; ++row) {
        boxes_[row]->setEnabled(enabled);
        answers_fields_[row]->setEnabled(enabled);
    }
}

} // namespace vc::security
