/*
 * Runs the modal question that ends a lockout and turns each way out into a result code for the
 * caller. OnInitDialog fills in the names and starts the engine check, which starts its timer
 * again after each pass while the session runs. OK, Quit and that check all test the engine's
 * state and leave with kIdCancel when it is neither online nor offline. OnOK then compares the
 * pass phrase and ends the dialog, shows a hint or hands over to OnCancel.
 */
#include "ui/shell/lockout/lockout_dialog.h"

#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/secure_input/caps_button.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/shell/frame/frame_window_port.h"
#include "ui/shell/ports/documents_area.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vc::shell {
namespace {

const QString kCaption = QStringLiteral("Vellumcrest");
const QString kExplanation = QStringLiteral(
    "This Vellumcrest session is locked out.  The lockout security feature protects your data while "
    "you are away from your PC.  It is activated manually or after a period of inactivity.");
// The text spells out the number five, so it has to change together with kMaximumAttempts.
const QString kFifthWrongText = QStringLiteral(
    "The password entered is incorrect.\n\nAs you have failed to enter the correct password after "
    "five attempts, this Vellumcrest session will be terminated.");

// The note appears only when something is locked: 0 gives no note, 1 gives "1 document still
// locked", 3 gives "3 documents still locked".
QString QuitQuestion(std::size_t locked_documents)
{
    QString note;
    if (locked_documents > 0)
        note = QStringLiteral("Note that you have %1 document%2 still locked.\n\n")
                   .arg(locked_documents)
                   .arg(locked_documents == 1 ? QString() : QStringLiteral("s"));
    return QStringLiteral(
               "Quitting the application in this manner may result in loss of data.\n\n%1Are you sure you "
               "wish to quit?")
        .arg(note);
}

} // namespace

// The initialisers depend on the order of the members in the class: own_timer_ is declared before
// engine_check_, so the timer already exists when the reference is bound to it. With the two
// swapped, the reference would be taken from a pointer not yet set.
LockoutDialog::LockoutDialog(QWidget* main_window, MainFramePort& frame, FrameWindowPort& window,
                             EnginePort& engine, DocumentsArea& documents, const QString& user_name,
                             const QString& office_name, Services services)
    : Dialog(main_window), RegisteredDialog(this, false), frame_(frame), window_(window), engine_(engine),
      documents_(documents), user_name_(user_name), office_name_(office_name), prompter_(services.prompter),
      waits_(services.waits),
      own_timer_(services.engine_check == nullptr ? std::make_unique<QtDelayTimer>() : nullptr),
      engine_check_(services.engine_check == nullptr ? *own_timer_ : *services.engine_check),
      passphrase_(new CObfuscatedEdit(this)), caps_lock_(new CcapsButton(tr("Caps Lock"), this)),
      user_name_text_(new QLabel(this)), office_name_text_(new QLabel(this))
{
    setWindowTitle(tr("Vellumcrest - Inactivity Lockout"));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);

    auto* explanation = new QLabel(kExplanation, this);
    explanation->setWordWrap(true);
    // The user's and the office's names as the office knows them, shown as
    // written.
    user_name_text_->setTextFormat(Qt::PlainText);
    office_name_text_->setTextFormat(Qt::PlainText);
    SetControlId(user_name_text_, kIdUserName);
    SetControlId(office_name_text_, kIdOfficeName);
    passphrase_->setObjectName(QStringLiteral("passphrase"));
    SetControlId(passphrase_, kIdPassphrase);
    SetControlId(caps_lock_, kIdCapsLock);

    auto* form = new QFormLayout;
    form->addRow(tr("Username:"), user_name_text_);
    form->addRow(tr("Office Name:"), office_name_text_);
    form->addRow(tr("Enter your password to resume:"), passphrase_);
    form->addRow(QString(), caps_lock_);

    auto* ok = new QPushButton(tr("OK"), this);
    SetControlId(ok, kIdOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    auto* quit = new QPushButton(tr("Quit"), this);
    SetControlId(quit, kIdQuit);
    connect(quit, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* help = new QPushButton(tr("Help"), this);
    SetControlId(help, kIdHelp);
    ConnectHelpButton(*help, &prompter_, HelpTopic::Connecting);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    buttons->addWidget(help);

    auto* column = new QVBoxLayout(this);
    column->addWidget(explanation);
    column->addLayout(form);
    column->addLayout(buttons);
}

LockoutDialog::~LockoutDialog()
{
    // The timer may belong to the caller and outlive the dialog, while its callback holds this; a
    // pending check must not be left behind.
    engine_check_.Stop();
}

void LockoutDialog::OnInitDialog()
{
    user_name_text_->setText(user_name_);
    office_name_text_->setText(office_name_);
    caps_lock_->Refresh();
    passphrase_->setFocus();
    engine_check_.Start(kEngineCheckMilliseconds, [this] { CheckEngine(); });
}

void LockoutDialog::done(int result)
{
    engine_check_.Stop();
    // The field is cleared here, whatever the result, before the base class ends the dialog.
    passphrase_->ClearText();
    Dialog::done(result);
}

bool LockoutDialog::EngineRunsSession() const
{
    const std::int32_t state = engine_.get_state();
    return state == EnginePort::kOnline || state == EnginePort::kOffline;
}

void LockoutDialog::CheckEngine()
{
    if (!EngineRunsSession()) {
        EndDialog(kIdCancel);
        return;
    }
    // The next check is started only after a good one, so once the session is found gone no
    // further check is set up here.
    engine_check_.Start(kEngineCheckMilliseconds, [this] { CheckEngine(); });
}

void LockoutDialog::OnOK()
{
    // Counted before the engine's state is tested, so an attempt whose comparison fails also uses
    // up one of the five. If the user then answers No to the Quit question, the dialog stays open
    // with the higher count.
    ++attempts_;
    // The session is gone: nothing to resume.
    if (!EngineRunsSession()) {
        EndDialog(kIdCancel);
        return;
    }
    // Two separate answers: compared says whether the engine could do the comparison, equal what
    // came of it. A failed call is therefore not treated as a wrong entry.
    bool equal = false;
    bool compared = false;
    {
        const WaitCursor wait(waits_);
        ObfuscatedString typed(passphrase_->SecureText());
        compared = engine_.check_current_user_passphrase(typed, equal);
        typed.Empty();
    }
    if (!compared) {
        OnCancel();
        return;
    }
    if (equal) {
        EndDialog(kIdOk);
        return;
    }
    // Wrong entries 1 to 4 go on to the hint below; the fifth shows this prompt and then ends the
    // dialog.
    if (attempts_ >= kMaximumAttempts) {
        prompter_.Prompt(this, kFifthWrongText, kCaption, PromptIcon::None, PromptButtons::Ok);
        EndDialog(kQuitResult);
        return;
    }
    OnWrongPassphrase();
}

void LockoutDialog::OnWrongPassphrase()
{
    last_hint_.Show(*passphrase_, tr("Incorrect Password"), tr("Please enter the correct password"), *this);
    // This text has to stay equal to kIncorrectText in main_frame_lockout.cpp:
    // StatusMessageReachesStatusBar lets only that exact text through during a lockout.
    frame_.ShowStatusMessage(QStringLiteral("Lockout password incorrect"), {});
}

void LockoutDialog::OnCancel()
{
    if (!EngineRunsSession()) {
        EndDialog(kIdCancel);
        return;
    }
    // The locked documents are asked for again at each Quit, so the number in the question is
    // current. Any answer but Yes returns without ending the dialog.
    DocumentsArea::Ids locked;
    documents_.GetLocallyLockedDocumentIDs(locked);
    if (prompter_.Prompt(this, QuitQuestion(locked.size()), kCaption, PromptIcon::Warning,
                         PromptButtons::YesNo) == PromptAnswer::Yes)
        EndDialog(kQuitResult);
}

void LockoutDialog::changeEvent(QEvent* event)
{
    Dialog::changeEvent(event);
    // The same event type also comes when the dialog is restored; isMinimized() is false then, so
    // the main window is not minimised again.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        window_.MinimizeWindow();
}

void LockoutDialog::ShowAgain()
{
    showNormal();
    raise();
    activateWindow();
}

} // namespace vc::shell
