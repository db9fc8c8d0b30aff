#pragma once
// The users controller's dialogs in the program: the key-signing
// confirmation and the fingerprint sheet over the session's security
// services.
#include "ui/users/directory/user_dir_dialogs.h"

namespace vc::security {
class SecuritySession;
}

namespace vc::users {

class SecurityUserDirDialogs final : public UserDirDialogs
{
public:
    // The session outlives this object.
    explicit SecurityUserDirDialogs(vc::security::SecuritySession& session) : session_(session) {}

    std::optional<std::int32_t> ConfirmKeySignature(const vellumcrest_user& current_user,
                                                    const vellumcrest_user& other_user,
                                                    QWidget* parent) override;
    void ShowFingerprint(const vellumcrest_user& user, QWidget* parent) override;

private:
    vc::security::SecuritySession& session_;
};

} // namespace vc::users
