#pragma once
// The user security wizard a first login needs, in its least form: one page
// that takes the new pass phrase twice. It is a registered pop-up (a
// PopupRegistry must be installed), so the end of a session closes it with
// -2; it answers the Finish result 0x3025 when finished, and Cancel only
// after the user confirmed kCancelFirstLoginText.
//
// The pass phrase is typed into CObfuscatedEdit fields, checked (not empty,
// equal to its confirmation, at least the policy's minimum length), then
// kept in a ProtectedBuffer until the caller takes it; the fields are
// emptied when the page closes.
#include "engine/foundation/memory/vellumcrest_protected_buffer.h"
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"

#include <cstdint>

class CObfuscatedEdit;
class ObfuscatedString;
class Prompter;

namespace vc::security {

inline constexpr int kWizardFinish = 0x3025;
inline constexpr const char* kCancelFirstLoginText =
    "If you cancel now you will not be able to connect to Vellumcrest at this time.\n"
    "Are you sure you want to cancel?";
inline constexpr const char* kInvalidPasswordCaption = "Invalid Password";
inline constexpr const char* kEmptyPasswordText = "Your new password cannot be empty";
inline constexpr const char* kMismatchedPasswordText = "Your new password did not match the confirmation";
// %1: the policy's minimum length.
inline constexpr const char* kShortPasswordText = "Your new password must be at least %1 characters long";

// The shared frame: a title, a text, the page, then Finish and Cancel.
class FirstLoginWizardPage : public Dialog, public RegisteredDialog
{
    Q_OBJECT

public:
    FirstLoginWizardPage(Prompter& prompter, QWidget* parent);

protected:
    // Finish: true when the page may close.
    virtual bool OnFinish() = 0;
    void OnOK() override;
    void OnCancel() override;
    Prompter& prompter() { return prompter_; }

private:
    Prompter& prompter_;
};

class UserSecurityWizardPage final : public FirstLoginWizardPage
{
    Q_OBJECT

public:
    static constexpr const char* kNewPassphraseField = "new_passphrase";
    static constexpr const char* kConfirmationField = "confirm_passphrase";

    UserSecurityWizardPage(bool key_recovered, std::int32_t minimum_length, Prompter& prompter,
                           QWidget* parent = nullptr);
    ~UserSecurityWizardPage() override;

    // Moves the accepted pass phrase into out (empty unless finished) and
    // empties the protected copy.
    void TakePassphrase(ObfuscatedString& out);

protected:
    bool OnFinish() override;

private:
    void Refuse(const QString& text);
    void ClearFields();

    std::int32_t minimum_length_;
    CObfuscatedEdit* passphrase_;
    CObfuscatedEdit* confirmation_;
    ProtectedBuffer accepted_;
};

} // namespace vc::security
