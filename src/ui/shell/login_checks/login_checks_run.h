#pragma once
// What one run of the login-time checks keeps from check to check: the key
// states, the copies of the policy and its signature the checks change and
// hand to the dialogs, and whether this run configured the policy.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/session_ports/office_options.h"
#include "ui/shell/login_checks/login_time_checks.h"
#include "ui/shell/ports/engine_port.h"

#include <memory>

namespace vc::shell {

struct LoginTimeChecks::Run
{
    bool null_key = false;
    bool recovered = false;
    std::unique_ptr<COfficeOptions> policy;
    vellumcrest_digital_signature signature;
    bool configured_here = false;

    // A copy of the current user's record; null when the engine has none to give.
    static std::unique_ptr<vellumcrest_user> FetchUser(EnginePort& engine)
    {
        std::unique_ptr<vellumcrest_user> user;
        if (!engine.get_current_user(user))
            return nullptr;
        return user;
    }
};

} // namespace vc::shell
