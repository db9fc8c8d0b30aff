#pragma once
// The pass-phrase question of a locked session ("Vellumcrest - Inactivity
// Lockout"): the user and office names, the pass phrase in a secure field
// with the Caps Lock mark, OK, "Quit" and Help.
//
// Results: kIdOk resumed; kQuitResult (1416) quit, or the fifth wrong pass
// phrase; kIdCancel the engine's session is gone (seen every 500 ms, or at
// OK or Quit); kKilledResult killed by the session's end.
//
// OK counts the attempt and compares the typed pass phrase with the current
// user's; the copy made for the comparison is wiped when the attempt ends,
// and a wrong entry wipes the field. A comparison that cannot be made takes
// the Quit path. Quit asks first, naming the documents still checked out.
//
// Minimising the dialog minimises the main window with it; the dialog's
// modal loop goes on (a hidden Qt dialog would end it), and the window's
// "restore" brings both back (ShowAgain).
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/components/secure_input/refused_passphrase_hint.h"
#include "ui/shell/dialogs/delay_timer.h"

#include <QString>

#include <memory>

class CObfuscatedEdit;
class CcapsButton;
class Prompter;
class QLabel;
class WaitIndicator;

namespace vc::shell {

class DocumentsArea;
class EnginePort;
class FrameWindowPort;
class MainFramePort;

class LockoutDialog : public Dialog, public RegisteredDialog
{
    Q_OBJECT

public:
    static constexpr int kIdPassphrase = 1437;
    static constexpr int kIdCapsLock = 1112;
    static constexpr int kIdUserName = 1327;
    static constexpr int kIdOfficeName = 1328;
    static constexpr int kIdQuit = 1416;
    static constexpr int kIdHelp = 57670;
    static constexpr int kQuitResult = 1416;
    static constexpr int kEngineCheckMilliseconds = 500;
    static constexpr int kMaximumAttempts = 5;

    struct Services
    {
        Prompter& prompter;
        WaitIndicator& waits;
        // The 500 ms engine check; null: the dialog's own timer.
        DelayTimer* engine_check;
    };

    LockoutDialog(QWidget* main_window, MainFramePort& frame, FrameWindowPort& window, EnginePort& engine,
                  DocumentsArea& documents, const QString& user_name, const QString& office_name,
                  Services services);
    ~LockoutDialog() override;

    int Attempts() const { return attempts_; }
    // The hint of the last wrong pass phrase: its title and text.
    QString LastHintTitle() const { return last_hint_.Title(); }
    QString LastHintText() const { return last_hint_.Text(); }
    CObfuscatedEdit& PassphraseField() const { return *passphrase_; }
    // Back from minimised, in front.
    void ShowAgain();

    void done(int result) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void changeEvent(QEvent* event) override;

private:
    bool EngineRunsSession() const;
    void CheckEngine();
    void OnWrongPassphrase();

    MainFramePort& frame_;
    FrameWindowPort& window_;
    EnginePort& engine_;
    DocumentsArea& documents_;
    QString user_name_;
    QString office_name_;
    int attempts_ = 0;
    Prompter& prompter_;
    WaitIndicator& waits_;
    std::unique_ptr<QtDelayTimer> own_timer_;
    DelayTimer& engine_check_;
    CObfuscatedEdit* passphrase_;
    CcapsButton* caps_lock_;
    QLabel* user_name_text_;
    QLabel* office_name_text_;
    RefusedPassphraseHint last_hint_;
};

} // namespace vc::shell
