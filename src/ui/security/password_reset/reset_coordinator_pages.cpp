/*
 * Builds and runs the two pages of the reset wizard, which work on strings and lists owned by the
 * caller. The first page loads the target's questions, gathers the typed answers and lets the
 * wizard go on only when the engine calls them correct. The second page has a temporary pass
 * phrase made and shows it beside the user's name. What the pages leave in the shared lists and
 * string is what the caller uses once the wizard has closed.
 */
#include "ui/security/password_reset/reset_coordinator_pages.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/secure_input/caps_button.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/components/text/plain_tool_tip.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/security/passphrase/temporary_passphrase_field.h"
#include "ui/security/password_reset/password_reset_ids.h"
#include "ui/security/password_reset/reset_coordinator_ids.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vc::security {

namespace {

// Gives the control the same number as control id and as object name, so it can be found either
// way. Returning the pointer with its own type lets creation and assignment stand in one
// expression.
template <typename Control> Control* IdentifiedResetControl(Control* control, int id)
{
    SetControlId(control, id);
    control->setObjectName(QString::number(id));
    return control;
}

QLineEdit* ReadOnlyField(QWidget* parent, int id)
{
    auto* field = IdentifiedResetControl(new QLineEdit(parent), id);
    field->setReadOnly(true);
    return field;
}

} // namespace

// --- questions ---------------------------------------------------------------

PasswordResetCoordinatorPageQuestions::PasswordResetCoordinatorPageQuestions(
    SecuritySession& session, const vellumcrest_user& target, std::vector<ObfuscatedString>& questions,
    std::vector<ObfuscatedString>& answers)
    : PropertyPage(QString::fromLatin1(kResetCoordinatorWizardTitle)), session_(session), target_(target),
      questions_(questions), answers_(answers)
{
    resize(520, 300);
    auto* layout = new QVBoxLayout(this);
    auto* text =
        new QLabel(QStringLiteral("To reset the password, the user must privately review and provide "
                                  "the correct answers to these questions."),
                   this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* rows = new QGridLayout;
    // The row number ties everything together: it picks the control ids, the two fields and later
    // the entries of both lists. The id arrays must therefore hold at least kResetQuestionCount
    // entries.
    for (int row = 0; row < kResetQuestionCount; ++row) {
        rows->addWidget(new QLabel(QStringLiteral("%1.").arg(row + 1), this), row, 0);
        question_fields_[row] = ReadOnlyField(this, kIdResetQuestions[row]);
        question_fields_[row]->setMinimumWidth(260);
        rows->addWidget(question_fields_[row], row, 1);
        answer_fields_[row] = IdentifiedResetControl(new CObfuscatedEdit(this), kIdResetAnswers[row]);
        rows->addWidget(answer_fields_[row], row, 2);
    }
    layout->addLayout(rows);
    auto* buttons = new QHBoxLayout;
    mask_ = IdentifiedResetControl(new QPushButton(QStringLiteral("&Mask"), this), kIdResetMask);
    mask_->setCheckable(true);
    // Keeps Qt from making Mask the default button when it has the focus, so that Enter does not
    // switch the display of the answers.
    mask_->setAutoDefault(false);
    caps_lock_ = IdentifiedResetControl(new CcapsButton(QStringLiteral("Caps Lock"), this), kIdResetCapsLock);
    buttons->addWidget(mask_);
    buttons->addWidget(caps_lock_);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    connect(mask_, &QPushButton::toggled, this, [this] { OnMask(); });
    KeepDesignedSize();
}

// Loads the questions into the caller's list as well as into the fields, because the same list
// goes back to the engine with the answers. The answer fields start in plain text, which matches
// the unpressed Mask button.
void PasswordResetCoordinatorPageQuestions::OnInitDialog()
{
    caps_lock_->Refresh();
    for (CObfuscatedEdit* answer : answer_fields_)
        answer->ShowPlainText(true);
    questions_.clear();
    // On failure the list is emptied again, so no partial set stays behind, and the question
    // fields remain blank.
    if (!session_.Engine().get_password_reset_questions(target_, questions_)) {
        questions_.clear();
        return;
    }
    // The loop below indexes the list by row without a further test, so a shorter list would be
    // read past its end.
    if (questions_.size() != static_cast<std::size_t>(kResetQuestionCount))
        VC_FATAL("PasswordResetCoordinatorPageQuestions::OnInitDialog");
    for (int row = 0; row < kResetQuestionCount; ++row) {
        // Declared inside the loop, so each readable text lives for one row only. A null text is
        // shown as an empty one.
        ClearString text;
        questions_[row].GetClearString(text);
        const QString question = QString::fromUtf8(text.GetText() != nullptr ? text.GetText() : "");
        // Another user's question: shown by the rule for outside text.
        question_fields_[row]->setText(ShownOutsideText(question));
        // setText leaves the cursor at the end, which would scroll a long question to its last
        // words. Position 0 shows its beginning.
        question_fields_[row]->setCursorPosition(0);
        // A question may be longer than its field: its tool tip shows all of it.
        question_fields_[row]->setToolTip(PlainToolTip(question));
    }
}

// Only Next is offered, as there is no page before this one.
bool PasswordResetCoordinatorPageQuestions::OnSetActive()
{
    if (PropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(PropertySheet::kWizNext);
    return true;
}

void PasswordResetCoordinatorPageQuestions::OnMask()
{
    const bool masked = mask_->isChecked();
    for (CObfuscatedEdit* answer : answer_fields_)
        answer->ShowPlainText(!masked);
}

// Each text is emptied before the list drops it, so the wiping does not depend on what clear()
// does to its elements.
void PasswordResetCoordinatorPageQuestions::EmptyAnswers()
{
    for (ObfuscatedString& answer : answers_)
        answer.Empty();
    answers_.clear();
}

// Collects the answers in row order, so that each has the same index as its question, and asks the
// engine about the whole set. Returning 0 lets the wizard move on, while kStayOnPage holds it
// here.
int PasswordResetCoordinatorPageQuestions::OnWizardNext()
{
    const WaitCursor wait(session_.GetWaitIndicator());
    last_balloon_.clear();
    // A refused attempt leaves its five answers in the list. Without this, a second Next would
    // send ten.
    EmptyAnswers();
    for (CObfuscatedEdit* field : answer_fields_) {
        if (field->SecureText().IsEmpty()) {
            // If the third field is empty, the two answers already collected are dropped, so the
            // caller never holds part of a set.
            EmptyAnswers();
            last_balloon_ = QStringLiteral("All answers must be filled in.");
            ShowBalloonAtControl(field, QStringLiteral("Invalid Answer"), last_balloon_, this);
            field->setFocus();
            return kStayOnPage;
        }
        answers_.push_back(field->SecureText());
    }
    // Two results come back: the return value says whether the engine could judge at all, and this
    // flag holds the verdict. It is read only after a successful call.
    bool correct = false;
    if (!session_.Engine().check_password_reset_questions_and_answers(target_, questions_, answers_, correct))
        return kStayOnPage;
    // The accepted answers stay in the caller's list, since the recovery needs them again after
    // the wizard has closed.
    if (correct)
        return 0;
    // The box does not say which answer was wrong. The fields keep their texts, so the user can
    // correct one and press Next again.
    session_.GetPrompter().Prompt(this, QStringLiteral("One or more of the answers entered are incorrect."),
                                  QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::Ok);
    return kStayOnPage;
}

// --- final -------------------------------------------------------------------

PasswordResetCoordinatorPageFinal::PasswordResetCoordinatorPageFinal(SecuritySession& session,
                                                                     const QString& user_name,
                                                                     ObfuscatedString& temporary_passphrase)
    : PropertyPage(QString::fromLatin1(kResetCoordinatorWizardTitle)), session_(session),
      user_name_(user_name), temporary_passphrase_(temporary_passphrase)
{
    resize(520, 300);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        QStringLiteral(
            "The user's password has been reset.  The user's private signing keys are lost in the "
            "recovery process.  The user will be prompted to generate new keys at the start of the "
            "next session.  The user must enter the following temporary password to log in."),
        this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* rows = new QGridLayout;
    rows->addWidget(new QLabel(QStringLiteral("Username:"), this), 0, 0);
    name_field_ = ReadOnlyField(this, kIdResetFinalUserName);
    rows->addWidget(name_field_, 0, 1);
    rows->addWidget(new QLabel(QStringLiteral("Password:"), this), 1, 0);
    passphrase_field_ = NewTemporaryPassphraseField(this, kIdResetFinalPassphrase);
    rows->addWidget(passphrase_field_, 1, 1);
    layout->addLayout(rows);
    layout->addStretch();
    KeepDesignedSize();
}

// Has the pass phrase made straight into the caller's string. This must happen before OnSetActive,
// which looks at that string to decide whether Finish is available.
void PasswordResetCoordinatorPageFinal::OnInitDialog()
{
    const WaitCursor wait(session_.GetWaitIndicator());
    name_field_->setText(user_name_);
    MakeTemporaryPassphrase(session_.Engine(), temporary_passphrase_, *passphrase_field_);
}

bool PasswordResetCoordinatorPageFinal::OnSetActive()
{
    // No way back: the answers were accepted. Without a pass phrase there is
    // nothing to finish with.
    if (PropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(temporary_passphrase_.IsEmpty() ? 0 : PropertySheet::kWizFinish);
    return true;
}

} // namespace vc::security
