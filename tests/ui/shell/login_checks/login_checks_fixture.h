#pragma once
// The login-time checks on the pump bench: an online session whose checks
// are not done yet, alice's record as the current user, a configured
// default policy, and readers for what a run queued and deferred.
#include "../actions/action_pump_bench.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/log_capture.h"
#include "ui/shell/login_checks/login_time_checks.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

inline std::unique_ptr<vellumcrest_user> MakeCheckedUser(const std::string& name, std::int32_t trust_level)
{
    auto user = std::make_unique<vellumcrest_user>();
    user->set_username(name);
    user->set_officename("office");
    user->trust_path.level = trust_level;
    return user;
}

struct LoginChecksBench : ActionPumpBench
{
    LoginChecksBench()
    {
        harness.frame.login_checks_done = false;
        harness.frame.policy.PolicySet = true;
        harness.frame.policy.SecurityLevel = 1;
        harness.engine.script.current_user = MakeCheckedUser("alice", kTrustFull);
    }

    // The queued records as "type owner", each checked for the login-sequence flag.
    std::vector<std::string> Queued() const
    {
        std::vector<std::string> records;
        for (std::size_t i = 0; i < pump.Queue().Count(); ++i) {
            const Action& action = pump.Queue().At(i);
            EXPECT_TRUE(action.login_sequence) << "record " << i;
            records.push_back(std::to_string(action.type) + " " + std::to_string(action.owner_id));
        }
        return records;
    }
    std::vector<std::int32_t> QueuedTypes() const
    {
        std::vector<std::int32_t> types;
        for (std::size_t i = 0; i < pump.Queue().Count(); ++i)
            types.push_back(pump.Queue().At(i).type);
        return types;
    }
    // Takes the deferred records: their types, each checked for the flag.
    std::vector<std::int32_t> TakeDeferredTypes()
    {
        std::vector<std::int32_t> types;
        for (const vc::shell::OwnedAction& action : harness.frame.TakeDeferredActions()) {
            EXPECT_TRUE(action->login_sequence);
            types.push_back(action->type);
        }
        return types;
    }
    // Users besides alice, trusted or not, as get_local_users_info hands them out.
    void SetOtherUsers(int trusted, int untrusted)
    {
        harness.engine.script.local_users_info = [trusted, untrusted] {
            auto users = std::make_unique<vellumcrest_user_info>();
            users->add(MakeCheckedUser("alice", kTrustFull));
            for (int i = 0; i < trusted; ++i)
                users->add(MakeCheckedUser("trusted" + std::to_string(i), kTrustFull));
            for (int i = 0; i < untrusted; ++i)
                users->add(MakeCheckedUser("untrusted" + std::to_string(i), kTrustUntrusted));
            return users;
        };
    }
    bool Disconnected() const { return harness.frame.Called("Disconnect"); }
    std::map<std::string, bool>& Answers() { return harness.engine.script.user_answers; }
    COfficeOptions& Policy() { return harness.frame.policy; }

    vc::shell::LoginTimeChecks checks{
        {harness.frame, harness.engine, harness.security_dialogs, pump, harness.prompter, harness.waits}};
};

} // namespace vc::test
