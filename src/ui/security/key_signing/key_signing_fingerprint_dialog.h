#pragma once
// "Vellumcrest - Sign Key": the confirmation before one key signature. It
// shows the other user's newest key set with its fingerprint, as the
// fingerprint key page does, and asks Yes or No. The box "Allow transitive
// trust through this user's key" is checked for a security officer and
// otherwise unchecked and disabled, so that a signature on anybody else's
// key is plain; while the engine gives no fingerprint the key fields stay
// empty and the box stays as designed (unchecked, enabled). "My
// &Fingerprint..." shows the signing user's own newest key, which the other
// user should sign at the same time. Registered as a pop-up: the end of the
// session ends it with -2.
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"

#include <cstdint>

class QCheckBox;
class vellumcrest_user;

namespace vc::security {

class SecuritySession;

class CKeySigningFingerprintDialog : public Dialog, public RegisteredDialog
{
public:
    // Session and both users outlive the dialog.
    CKeySigningFingerprintDialog(SecuritySession& session, const vellumcrest_user& current_user,
                                 const vellumcrest_user& other_user, QWidget* parent);
    ~CKeySigningFingerprintDialog() override;

    // After the run: 1 when the user answered Yes with the box checked, else 0.
    std::int32_t Transitive() const { return transitive_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    SecuritySession& session_;
    const vellumcrest_user& current_user_;
    const vellumcrest_user& other_user_;
    std::int32_t transitive_ = 0;
    QCheckBox* transitive_box_ = nullptr;
};

} // namespace vc::security
