/*
 * Runs the enrolment in password reset, from filling the fields to storing the result in the
 * user's record. The constructor only builds the controls; OnInitDialog does the checks, loads the
 * stored enrolment and the policy's questions, and posts kReadyMessage as its last step. From then
 * on the flags ready_, locked_ and modified_ decide whether a change notification counts as an
 * edit by the user, and the first such edit enables OK. OnOK checks the questions, then the
 * answers, and only then lets the engine alter the record.
 */
#include "ui/security/password_reset/password_reset_enrollment_dialog.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/secure_input/caps_button.h"
#include "ui/components/secure_input/edit_notifications.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/components/warnings/warning_dlg_no_hide.h"
#include "ui/security/office_options.h"
#include "ui/security/passphrase/password_check_dialog.h"
#include "ui/security/password_reset/password_reset_ids.h"
#include "ui/security/question_tool_tips.h"
#include "ui/security/read_me_enter_gate.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vc::security {

namespace {

constexpr const char* kEnrollmentCaption = "Vellumcrest";

void IdentifyResetControl(QWidget* control, int id)
{
    SetControlId(control, id);
    control->setObjectName(QString::number(id));
}

ObfuscatedString SecureQuestionCopy(const QString& text)
{
    return ObfuscatedString(text.toUtf8().constData());
}

} // namespace

// The reason is not checked here but in OnInitDialog. User and pass phrase are held as references:
// OnOK changes the caller's own record, and the rules compare against the caller's pass phrase.
PasswordResetEnrollmentDialog::PasswordResetEnrollmentDialog(int reason, vellumcrest_user& user,
                                                             const ObfuscatedString& passphrase,
                                                             SecuritySession& session, QWidget* parent)
    : Dialog(parent), RegisteredDialog(this, false), reason_(reason), user_(user), passphrase_(passphrase),
      session_(session)
{
    setWindowTitle(QStringLiteral("Vellumcrest - Password Reset Enrollment"));
    Build();
}

PasswordResetEnrollmentDialog::~PasswordResetEnrollmentDialog() = default;

// Called once, from the constructor. Qt's default tab order follows the order in which widgets are
// created, so moving a creation line also moves the control in the tab order.
void PasswordResetEnrollmentDialog::Build()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Select a set of personal questions and secret answers that may "
                                  "be used to help you recover a forgotten password."),
                   this));
    auto* advice = new QHBoxLayout;
    advice->addWidget(new QLabel(
        QStringLiteral("Please review the following advice before selecting your questions:"), this));
    read_me_ = new QPushButton(QStringLiteral("&Read Me..."), this);
    // Push buttons in a dialog are auto-default unless told otherwise and take over Enter while
    // they have the focus. Switching that off here and on the other side buttons leaves OK as the
    // default.
    read_me_->setAutoDefault(false);
    IdentifyResetControl(read_me_, kIdResetReadMe);
    advice->addWidget(read_me_);
    attention_ = new QLabel(this);
    attention_->setPixmap(VellumcrestImageList(0).Image(kResetAttentionImage));
    IdentifyResetControl(attention_, kIdResetAttention);
    advice->addWidget(attention_);
    layout->addLayout(advice);

    tool_tips_ = new QuestionToolTips(this);
    auto* rows = new QGridLayout;
    for (int row = 0; row < kResetQuestionCount; ++row) {
        rows->addWidget(new QLabel(QStringLiteral("%1.").arg(row + 1), this), row, 0);
        auto* question = new QComboBox(this);
        question->setEditable(true);
        // Without NoInsert, pressing Enter in an editable box would add the user's own question to
        // its list.
        question->setInsertPolicy(QComboBox::NoInsert);
        question->setMinimumWidth(280);
        IdentifyResetControl(question, kIdResetQuestions[row]);
        rows->addWidget(question, row, 1);
        auto* answer = new CObfuscatedEdit(this);
        IdentifyResetControl(answer, kIdResetAnswers[row]);
        rows->addWidget(answer, row, 2);
        questions_[row] = question;
        answers_[row] = answer;
        tool_tips_->Watch(*question);
        // editTextChanged also fires when the code sets the text, which is why OnChange has to
        // ignore calls made before ready_. The answer fields are not connected here; their changes
        // arrive as kEnChange notifications in customEvent.
        connect(question, &QComboBox::editTextChanged, this, [this] { OnChange(); });
        connect(question, &QComboBox::activated, this, [this] { OnChange(); });
    }
    layout->addLayout(rows);

    auto* buttons = new QHBoxLayout;
    mask_ = new QPushButton(QStringLiteral("&Mask"), this);
    mask_->setCheckable(true);
    mask_->setAutoDefault(false);
    IdentifyResetControl(mask_, kIdResetMask);
    caps_lock_ = new CcapsButton(QStringLiteral("Caps Lock"), this);
    IdentifyResetControl(caps_lock_, kIdResetCapsLock);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    IdentifyResetControl(ok_, kIdOk);
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    IdentifyResetControl(cancel, kIdCancel);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setAutoDefault(false);
    IdentifyResetControl(help, kIdHelp);
    ConnectHelpButton(*help, &session_.GetPrompter(), HelpTopic::SecurityPolicy);
    buttons->addWidget(mask_);
    buttons->addWidget(caps_lock_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);

    connect(read_me_, &QPushButton::clicked, this, [this] { OnReadMe(); });
    // clicked comes after the checkable button has changed state, so LockModify reads the new
    // state. setChecked does not emit clicked, so setting the button in OnInitDialog does not
    // start a lock.
    connect(mask_, &QPushButton::clicked, this, [this] { LockModify(); });
    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // The condition is evaluated at each call, so it turns false as soon as OnReadMe has set
    // read_me_seen_.
    new ReadMeEnterGate(
        *this, [this] { return !read_me_seen_; }, [this] { OnReadMe(); });
}

// Each early return follows a step that has already ended the dialog or left it to the session's
// end, so nothing more may be done with the fields. kReadyMessage is then never posted and ready_
// stays false.
void PasswordResetEnrollmentDialog::OnInitDialog()
{
    bool enabled = false;
    if (reason_ == 0) {
        if (CheckPassphraseFirst(*this, session_, "PasswordResetEnrollmentDialog::OnInitDialog") !=
            PassphraseCheck::kGiven)
            return;
        enabled = true;
    } else if (reason_ != 1 && reason_ != 2) {
        VC_FATAL("PasswordResetEnrollmentDialog::OnInitDialog");
    }
    caps_lock_->Refresh();

    std::vector<ObfuscatedString> stored_questions;
    std::vector<ObfuscatedString> stored_answers;
    // Loaded before the question lists are built, but put into the boxes afterwards. A user who is
    // not enrolled skips the call and leaves both arrays empty.
    if (user_.is_enrolled_in_password_reset() && !FillStoredEnrollment(stored_questions, stored_answers))
        return;
    EnableFields(enabled);
    attention_->setVisible(reason_ != 0);
    // Must come before the stored questions are shown, because it finishes by blanking the text of
    // every box.
    if (!FillQuestionLists())
        return;
    // The index stays within questions_ because FillStoredEnrollment has refused larger arrays.
    // With three stored questions, rows 0 to 2 are filled and the last two stay blank.
    for (std::size_t row = 0; row < stored_questions.size(); ++row) {
        ClearString text;
        stored_questions[row].GetClearString(text);
        questions_[row]->setEditText(QString::fromUtf8(text.GetText() != nullptr ? text.GetText() : ""));
    }
    // Stored answers are secrets the user did not just type: they start
    // masked, one Mask click away from showing.
    const bool masked = !stored_answers.empty();
    for (int row = 0; row < kResetQuestionCount; ++row) {
        CObfuscatedEdit& answer = *answers_[row];
        if (!masked)
            answer.ShowPlainText(true);
        // Fewer stored answers than rows is allowed; the remaining answer fields are left as they
        // are.
        if (static_cast<std::size_t>(row) < stored_answers.size())
            answer.SetText(stored_answers[row]);
    }
    // The fields have their text now, so the local copies are wiped before the boxes below can
    // keep this method waiting.
    for (ObfuscatedString& text : stored_answers)
        text.Empty();
    mask_->setChecked(masked);
    // OK waits for the first edit, so a stored enrolment cannot be submitted unchanged. OnChange
    // enables it.
    ok_->setEnabled(false);

    Prompter& prompter = session_.GetPrompter();
    if (reason_ == 1)
        prompter.Prompt(
            this,
            QStringLiteral("A Security Officer has enabled the Password Reset feature.  You must enroll "
                           "at this time."),
            QString::fromLatin1(kEnrollmentCaption), PromptIcon::Information, PromptButtons::Ok);
    else if (reason_ == 2)
        prompter.Prompt(this,
                        QStringLiteral("Generating new keys requires that you re-enroll in Password Reset."),
                        QString::fromLatin1(kEnrollmentCaption), PromptIcon::Information, PromptButtons::Ok);
    // Posted after the prompts, so ready_ is set only once the event loop delivers it and not
    // while a box is still open. Changes caused by filling the fields above find ready_ false and
    // do not mark the dialog as modified.
    PostWindowMessage(this, kReadyMessage, 0, 0);
}

// False means that the dialog has already been ended and the caller must return. The arrays may
// hold fewer entries than there are rows, and each is checked on its own: five pass, six are
// fatal.
bool PasswordResetEnrollmentDialog::FillStoredEnrollment(std::vector<ObfuscatedString>& questions,
                                                         std::vector<ObfuscatedString>& answers)
{
    if (!session_.Engine().get_password_reset_questions_and_answers(user_, questions, answers)) {
        EndForSessionGone("get_password_reset_questions_and_answers");
        return false;
    }
    if (questions.size() > kResetQuestionCount || answers.size() > kResetQuestionCount)
        VC_FATAL("PasswordResetEnrollmentDialog::OnInitDialog");
    return true;
}

// One permutation is drawn per opening and all boxes get the same list in that order. False means
// that the engine refused and the dialog has been ended.
bool PasswordResetEnrollmentDialog::FillQuestionLists()
{
    std::vector<std::string> policy_questions;
    session_.GetOfficeOptions().GetPasswordResetQuestions(policy_questions);
    std::vector<std::int32_t> permutation;
    if (!session_.Engine().make_pseudorandom_permutation(static_cast<std::int32_t>(policy_questions.size()),
                                                         permutation)) {
        EndForSessionGone("make_pseudorandom_permutation");
        return false;
    }
    std::vector<std::string> offered;
    if (!PermutedResetQuestions(policy_questions, permutation, offered))
        VC_FATAL("PasswordResetEnrollmentDialog::OnInitDialog");
    for (QComboBox* box : questions_)
        for (const std::string& question : offered)
            box->addItem(QString::fromStdString(question));
    // Adding items to an empty editable box makes the first its text.
    for (QComboBox* box : questions_)
        box->setEditText(QString());
    return true;
}

// Ends the dialog directly instead of through OnCancel, so the user is not asked to confirm a
// cancel that was not theirs.
void PasswordResetEnrollmentDialog::EndForSessionGone(const char* call)
{
    LogMessage(std::string("PasswordResetEnrollmentDialog::OnInitDialog: ") + call +
               " was refused; the dialog closes");
    EndDialog(kIdCancel);
}

// Covers only the questions and answers. Read Me, Mask, Cancel and Help stay usable while the
// fields wait.
void PasswordResetEnrollmentDialog::EnableFields(bool enabled)
{
    for (QComboBox* box : questions_)
        box->setEnabled(enabled);
    for (CObfuscatedEdit* answer : answers_)
        answer->setEnabled(enabled);
}

// Receives the dialog's own posted messages and the edit fields' notifications. Events that are
// not window messages go to the base class; window messages with other numbers are dropped. The
// kEnChange branch does not look at which control sent it, so a change in any answer counts.
void PasswordResetEnrollmentDialog::customEvent(QEvent* event)
{
    WindowMessageEvent* message = AsWindowMessage(event);
    if (message == nullptr) {
        Dialog::customEvent(event);
        return;
    }
    if (message->number() == kReadyMessage) {
        ready_ = true;
        read_me_->setFocus();
    } else if (message->number() == kUnlockMessage) {
        OnUnlockModify();
    } else if (message->number() == kWmCommand && CommandNotification(message->first()) == kEnChange) {
        OnChange();
    }
}

void PasswordResetEnrollmentDialog::OnReadMe()
{
    CWarningDlgNoHide read_me(15, &session_.GetOfficeOptions(), this);
    // When killed, the fields stay as they were and the Read Me does not count as seen. Any other
    // way of closing the warning counts.
    if (read_me.DoModal() == kKilledResult)
        return;
    // Enabling comes first because a disabled widget cannot take the keyboard focus.
    EnableFields(true);
    questions_[0]->setFocus();
    attention_->hide();
    read_me_seen_ = true;
}

// Acts once per dialog: modified_ is never reset, so the title gets a single " *" however many
// edits follow. Changes before kReadyMessage, or while the mask is being switched, are not the
// user's edits and are ignored.
void PasswordResetEnrollmentDialog::OnChange()
{
    if (!ready_ || modified_ || locked_)
        return;
    modified_ = true;
    setWindowTitle(windowTitle() + QStringLiteral(" *"));
    ok_->setEnabled(true);
}

// Switches all answers between masked and plain display. The lock is set before the first field is
// redrawn, so change notifications from the redraw do not reach modified_.
void PasswordResetEnrollmentDialog::LockModify()
{
    if (locked_)
        VC_FATAL("PasswordResetEnrollmentDialog::LockModify");
    locked_ = true;
    const bool masked = mask_->isChecked();
    for (CObfuscatedEdit* answer : answers_)
        answer->ShowPlainText(!masked);
    // The lock is released by a posted message rather than at the end of this method, so it still
    // holds when control returns to the event loop. Until that message is handled, another call is
    // fatal.
    PostWindowMessage(this, kUnlockMessage, 0, 0);
}

void PasswordResetEnrollmentDialog::OnUnlockModify()
{
    if (!locked_)
        VC_FATAL("PasswordResetEnrollmentDialog::OnUnlockModify");
    locked_ = false;
}

// Shared by both loops of OnOK. It leaves the dialog open with the focus on the offending control,
// so the user can correct it and press OK again.
void PasswordResetEnrollmentDialog::Refuse(QWidget* control, const ResetRuleFailure& failure)
{
    last_refusal_ = failure;
    ShowBalloonAtControl(control, QString::fromLatin1(failure.title), QString::fromLatin1(failure.text),
                         this);
    control->setFocus();
}

// Nothing in the record is touched until every question and answer has passed. A rule failure
// stops at the first offending control, with questions checked before answers.
void PasswordResetEnrollmentDialog::OnOK()
{
    const WaitCursor wait(session_.GetWaitIndicator());
    std::vector<ObfuscatedString> questions;
    std::vector<ObfuscatedString> answers;
    for (QComboBox* box : questions_) {
        ObfuscatedString question = SecureQuestionCopy(box->currentText());
        // questions holds only the ones accepted so far, so the third box is checked against the
        // first two. A refused question is never added.
        if (const auto failure = CheckResetQuestion(question, questions, passphrase_)) {
            Refuse(box, *failure);
            return;
        }
        questions.push_back(question);
    }
    for (int row = 0; row < kResetQuestionCount; ++row) {
        const ObfuscatedString& answer = answers_[row]->SecureText();
        // Each answer is checked against its own question, the answers before it and the pass
        // phrase. If the fourth fails, the array holds copies of the first three, and these are
        // wiped before the balloon is shown.
        if (const auto failure = CheckResetAnswer(answer, questions[row], answers, passphrase_)) {
            for (ObfuscatedString& text : answers)
                text.Empty();
            Refuse(answers_[row], *failure);
            return;
        }
        answers.push_back(answer);
    }
    vc::shell::EnginePort& engine = session_.Engine();
    bool changed = false;
    // The && keeps the order: the data is redistributed only after the split has succeeded. If
    // either call fails, the dialog stays open.
    const bool enrolled =
        engine.split_user_encryption_master_key_for_password_reset(user_, questions, answers) &&
        engine.redistribute_password_reset_data(user_, changed);
    // Wiped whether or not the engine succeeded, and before the dialog can close.
    for (ObfuscatedString& text : answers)
        text.Empty();
    if (enrolled)
        EndDialog(kIdOk);
}

// The reason takes precedence over edits: reasons 1 and 2 ask even when nothing was changed, and
// with reason 1 an edited dialog still gets the warning about connecting, not the one about
// discarding changes. For reason 0 an untouched dialog has an empty question and closes at once.
void PasswordResetEnrollmentDialog::OnCancel()
{
    QString question;
    PromptIcon icon = PromptIcon::Question;
    if (reason_ == 1) {
        question = QStringLiteral("If you cancel now you will not be able to connect to Vellumcrest at this "
                                  "time.\nAre you sure you want to cancel?");
        icon = PromptIcon::Warning;
    } else if (reason_ == 2) {
        question = QStringLiteral(
            "If you cancel, new keys will not be generated.\nAre you sure you want to cancel?");
    } else if (modified_) {
        question = QStringLiteral("Are you sure you want to discard your changes?");
    }
    // Only a clear Yes closes the dialog; any other answer returns to it with the fields
    // unchanged.
    if (!question.isEmpty() &&
        session_.GetPrompter().Prompt(this, question, QString::fromLatin1(kEnrollmentCaption), icon,
                                      PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    EndDialog(kIdCancel);
}

} // namespace vc::security
