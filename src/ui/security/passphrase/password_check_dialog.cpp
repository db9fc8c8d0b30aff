/*
 * Asks for the current pass phrase in a modal dialog and closes with OK only after the engine has
 * confirmed it. The constructor builds the secure field and its buttons, OnOK hands a short-lived
 * copy of the typed text to the engine, and done empties the field for whichever result closes the
 * dialog. CheckPassphraseFirst wraps one run of the dialog for other dialogs and turns its result
 * into a PassphraseCheck.
 */
#include "ui/security/passphrase/password_check_dialog.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/secure_input/caps_button.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/passphrase/passphrase_dialog_buttons.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vc::security {

PasswordCheckDialog::PasswordCheckDialog(SecuritySession& session, QWidget* parent)
    : Dialog(parent), RegisteredDialog(this, false), session_(session),
      passphrase_(new CObfuscatedEdit(this)), caps_lock_(new CcapsButton(tr("Caps Lock"), this))
{
    setWindowTitle(tr("Vellumcrest - Password Check"));
    passphrase_->setObjectName(QStringLiteral("passphrase"));
    SetControlId(passphrase_, kIdPassphrase);
    SetControlId(caps_lock_, kIdCapsLock);

    auto* field_row = new QHBoxLayout;
    field_row->addWidget(passphrase_, 1);
    field_row->addWidget(caps_lock_);
    QHBoxLayout* buttons =
        AddPassphraseButtonRow(*this, *new QPushButton(tr("OK"), this), session_.GetPrompter());
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(tr("You must enter your password in order to continue:"), this));
    column->addLayout(field_row);
    column->addLayout(buttons);
}

PasswordCheckDialog::~PasswordCheckDialog() = default;

void PasswordCheckDialog::OnInitDialog()
{
    caps_lock_->Refresh();
    passphrase_->setFocus();
}

void PasswordCheckDialog::done(int result)
{
    // The field is emptied before the base class ends the dialog, so the typed text is gone by the
    // time DoModal returns to the caller.
    passphrase_->ClearText();
    Dialog::done(result);
}

void PasswordCheckDialog::OnOK()
{
    // Two flags are needed: compared says whether the engine made the comparison at all, equal
    // what it found. Only compared true with equal false counts as a wrong pass phrase.
    bool equal = false;
    bool compared = false;
    {
        // The inner block ends the wait cursor and the copy's life before the dialog closes or the
        // balloon appears.
        const WaitCursor wait(session_.GetWaitIndicator());
        ObfuscatedString typed(passphrase_->SecureText());
        compared = session_.Engine().check_current_user_passphrase(typed, equal);
        typed.Empty();
    }
    // No session to compare with: the dialog stays as it is.
    if (!compared)
        return;
    if (equal) {
        EndDialog(kIdOk);
        return;
    }
    last_hint_.Show(*passphrase_, tr("Incorrect Password"), tr("Please enter the correct password"), *this);
}

PassphraseCheck CheckPassphraseFirst(Dialog& dialog, SecuritySession& session, const char* caller)
{
    PasswordCheckDialog check(session, &dialog);
    const int checked = check.DoModal();
    // The killed case returns without touching the calling dialog. A caller may go on only with
    // kGiven, since after kCancelled its own dialog has already been ended here.
    if (checked == kKilledResult)
        return PassphraseCheck::kKilled;
    if (checked == kIdCancel) {
        dialog.EndDialog(kIdCancel);
        return PassphraseCheck::kCancelled;
    }
    if (checked != kIdOk)
        VC_FATAL(caller);
    return PassphraseCheck::kGiven;
}

} // namespace vc::security
