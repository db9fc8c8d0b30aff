/*
 * Runs the security dialogs for the users controller, passing on the session and the users it is
 * given and keeping no state between calls.
 */
#include "ui/users/directory/security_user_dir_dialogs.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/security/key_signing/key_signing_fingerprint_dialog.h"
#include "ui/security/keys/fingerprint_dialog.h"

namespace vc::users {

namespace {

// The newest key set.
constexpr std::int32_t kNewestKey = -1;

} // namespace

std::optional<std::int32_t> SecurityUserDirDialogs::ConfirmKeySignature(const vellumcrest_user& current_user,
                                                                        const vellumcrest_user& other_user,
                                                                        QWidget* parent)
{
    vc::security::CKeySigningFingerprintDialog confirmation(session_, current_user, other_user, parent);
    // A result other than OK comes back as an empty optional, which the caller must tell apart
    // from an answer of 0.
    if (confirmation.DoModal() != kIdOk)
        return std::nullopt;
    return confirmation.Transitive();
}

void SecurityUserDirDialogs::ShowFingerprint(const vellumcrest_user& user, QWidget* parent)
{
    vc::security::DoFingerprintDialog(session_, parent, user, kNewestKey);
}

} // namespace vc::users
