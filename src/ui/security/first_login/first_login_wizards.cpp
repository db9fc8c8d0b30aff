/*
 * Collects a new pass phrase twice on one modal page and keeps it protected until the caller
 * fetches it. OnOK closes the page only when OnFinish accepts both fields; a refusal shows a
 * message and leaves the page open. Acceptance moves the text from the fields into accepted_, so
 * the caller runs DoModal first and then calls TakePassphrase, which empties accepted_ again.
 */
#include "ui/security/first_login/first_login_wizards.h"

#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/secure_input/obfuscated_edit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vc::security {

namespace {

// The Finish and Cancel buttons under the page.
QHBoxLayout* FinishAndCancel(Dialog& page)
{
    auto* finish = new QPushButton(QObject::tr("&Finish"), &page);
    SetControlId(finish, kIdOk);
    finish->setDefault(true);
    // The lambda may hold the page by reference because the button is its child and is destroyed
    // with it.
    QObject::connect(finish, &QPushButton::clicked, &page, [&page] { page.accept(); });
    auto* cancel = new QPushButton(QObject::tr("Cancel"), &page);
    SetControlId(cancel, kIdCancel);
    QObject::connect(cancel, &QPushButton::clicked, &page, [&page] { page.reject(); });
    // Created without a parent; the caller's addLayout takes ownership.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(finish);
    buttons->addWidget(cancel);
    return buttons;
}

QLabel* WrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

FirstLoginWizardPage::FirstLoginWizardPage(Prompter& prompter, QWidget* parent)
    : Dialog(parent), RegisteredDialog(this, true), prompter_(prompter)
{}

void FirstLoginWizardPage::OnOK()
{
    if (OnFinish())
        EndDialog(kWizardFinish);
}

void FirstLoginWizardPage::OnCancel()
{
    const PromptAnswer answer =
        prompter_.Prompt(this, QString::fromLatin1(kCancelFirstLoginText), QStringLiteral("Vellumcrest"),
                         PromptIcon::Question, PromptButtons::YesNo);
    // Any other answer leaves the page open with both fields as they were.
    if (answer == PromptAnswer::Yes)
        EndDialog(kIdCancel);
}

UserSecurityWizardPage::UserSecurityWizardPage(bool key_recovered, std::int32_t minimum_length,
                                               Prompter& prompter, QWidget* parent)
    : FirstLoginWizardPage(prompter, parent), minimum_length_(minimum_length),
      passphrase_(new CObfuscatedEdit(this)), confirmation_(new CObfuscatedEdit(this))
{
    setWindowTitle(tr("Vellumcrest - Security Wizard"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(
        WrappedLabel(key_recovered ? tr("Your keys were recovered. Choose a new password to protect them.")
                                   : tr("Welcome to Vellumcrest. Choose the password that will protect your "
                                        "keys."),
                     this));
    passphrase_->setObjectName(QString::fromLatin1(kNewPassphraseField));
    confirmation_->setObjectName(QString::fromLatin1(kConfirmationField));
    auto* fields = new QFormLayout;
    fields->addRow(tr("&New password:"), passphrase_);
    fields->addRow(tr("&Confirm new password:"), confirmation_);
    column->addLayout(fields);
    column->addLayout(FinishAndCancel(*this));
    passphrase_->setFocus();
}

UserSecurityWizardPage::~UserSecurityWizardPage()
{
    // The body runs before Qt deletes the child fields, so both pointers are still valid here. It
    // matters when the page was cancelled or killed, as OnFinish has then not emptied them.
    ClearFields();
}

void UserSecurityWizardPage::TakePassphrase(ObfuscatedString& out)
{
    out.GetFromProtectedBuffer(accepted_);
    // Emptied after the copy is made, so the pass phrase can be taken once.
    accepted_.Set(0, nullptr);
}

bool UserSecurityWizardPage::OnFinish()
{
    const ObfuscatedString& typed = passphrase_->SecureText();
    // The order decides which message appears: two empty fields are equal and also too short, but
    // are reported as empty. With a minimum of 8, "abc" against "abd" is a mismatch, and "abc"
    // typed twice is too short.
    if (typed.IsEmpty()) {
        Refuse(tr(kEmptyPasswordText));
        return false;
    }
    if (typed.Compare(confirmation_->SecureText()) != 0) {
        Refuse(tr(kMismatchedPasswordText));
        return false;
    }
    // The minimum itself is enough: with 8, seven characters are refused and eight pass. A minimum
    // of 0 refuses nothing.
    if (passphrase_->DisplayedCharacterCount() < minimum_length_) {
        Refuse(tr(kShortPasswordText).arg(minimum_length_));
        return false;
    }
    // Must come before ClearFields, which empties the field that typed was read from.
    typed.SetToProtectedBuffer(accepted_);
    ClearFields();
    return true;
}

void UserSecurityWizardPage::Refuse(const QString& text)
{
    prompter().Prompt(this, text, QString::fromLatin1(kInvalidPasswordCaption), PromptIcon::Error,
                      PromptButtons::Ok);
    // The first entry stays so that it can be corrected, but the confirmation has to be typed
    // again after every refusal.
    confirmation_->ClearText();
    passphrase_->setFocus();
}

void UserSecurityWizardPage::ClearFields()
{
    passphrase_->ClearText();
    confirmation_->ClearText();
}

} // namespace vc::security
