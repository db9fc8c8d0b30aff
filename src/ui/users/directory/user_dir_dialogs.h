#pragma once
// The dialogs the users controller opens, as a port: the confirmation
// before a key signature and the fingerprint sheet of a user's newest key.
// The program's answers run the security dialogs; tests script them.
#include <cstdint>
#include <optional>

class QWidget;
class vellumcrest_user;

namespace vc::users {

class UserDirDialogs
{
public:
    virtual ~UserDirDialogs() = default;

    // Asks the current user to confirm the other user's newest key. The
    // answer on Yes: 1 when trust may pass on through the key, else 0;
    // nothing on No or a dialog the session closed.
    virtual std::optional<std::int32_t> ConfirmKeySignature(const vellumcrest_user& current_user,
                                                            const vellumcrest_user& other_user,
                                                            QWidget* parent) = 0;
    // The fingerprint sheet of the user's newest key set; the user holds one.
    virtual void ShowFingerprint(const vellumcrest_user& user, QWidget* parent) = 0;
};

} // namespace vc::users
