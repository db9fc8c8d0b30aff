#pragma once
// "Vellumcrest - Password Check": asks for the current pass phrase again
// before a sensitive operation and ends with OK only when the typed pass
// phrase is the one the session logged in with.
//
// Results: kIdOk the pass phrase matched; kIdCancel cancelled; kKilledResult
// killed by the session's end. OK while the engine runs no session does
// nothing; a wrong pass phrase shows the "Incorrect Password" balloon, empties
// the field and gives it the focus. The copy made for the comparison is wiped
// at once; the field is emptied when the dialog ends.
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/components/secure_input/refused_passphrase_hint.h"
#include "ui/security/passphrase/passphrase_dialog_buttons.h"

#include <QString>

class CObfuscatedEdit;
class CcapsButton;

namespace vc::security {

class SecuritySession;

class PasswordCheckDialog : public Dialog, public RegisteredDialog
{
    Q_OBJECT

public:
    static constexpr int kIdPassphrase = 1437;
    static constexpr int kIdCapsLock = 1112;
    static constexpr int kIdHelpButton = kPassphraseHelpButtonId;

    // The session outlives the dialog.
    PasswordCheckDialog(SecuritySession& session, QWidget* parent);
    ~PasswordCheckDialog() override;

    CObfuscatedEdit& PassphraseField() const { return *passphrase_; }
    CcapsButton& CapsLockButton() const { return *caps_lock_; }
    // The balloon of the last wrong pass phrase: its title and text.
    QString LastHintTitle() const { return last_hint_.Title(); }
    QString LastHintText() const { return last_hint_.Text(); }

    void done(int result) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    SecuritySession& session_;
    CObfuscatedEdit* passphrase_;
    CcapsButton* caps_lock_;
    RefusedPassphraseHint last_hint_;
};

// For the dialogs that ask the current pass phrase before they open, from
// their OnInitDialog: shows the check over `dialog`. On Cancel it ends
// `dialog` with Cancel; when killed it leaves `dialog` to the session's end.
// Any other result of the check is fatal, naming `caller`.
enum class PassphraseCheck { kGiven, kCancelled, kKilled };
PassphraseCheck CheckPassphraseFirst(Dialog& dialog, SecuritySession& session, const char* caller);

} // namespace vc::security
