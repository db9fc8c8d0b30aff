#pragma once
// A client core without a connection for the tests of notifications, parked
// data, request ids and parameters: its state is set directly, its office
// data and the user's options are what the test puts there, and a session
// end only counts the disconnects it asks for.
#include "engine/protocol/client/vellumcrest_client_core.h"
#include "support/test_front_end.h"

#include <memory>
#include <string>

namespace vc::test {

class TestCore : public vellumcrest_client_core
{
public:
    explicit TestCore(MessageTarget* target = nullptr) { set_callbacks(front::callbacks(target)); }

    using vellumcrest_client_core::reset_session;
    using vellumcrest_client_core::set_online_substate;
    using vellumcrest_client_core::set_state;

    void make_ready_online()
    {
        set_state(kOnline);
        set_online_substate(kAuthenticated);
    }

    int disconnects = 0;
    // What read_local_office_data answers; no policy makes it refuse, with
    // office_refusal as the reason.
    std::int32_t security_level = 1;
    std::unique_ptr<front::OfficePolicy> policy = std::make_unique<front::OfficePolicy>();
    int office_reads = 0;
    std::string office_refusal = "the policy does not read";
    // The user's stored options; none makes the engine take the defaults.
    std::unique_ptr<front::UserOptions> options;

protected:
    void disconnect_for_session_end() override { ++disconnects; }
    vc::Status read_local_office_data(std::int32_t& level,
                                      std::unique_ptr<vellumcrest_serialized_object>& out) override
    {
        ++office_reads;
        if (!policy)
            return vc::Status::refused(office_refusal);
        level = security_level;
        out = std::make_unique<front::OfficePolicy>(*policy);
        return vc::Status::ok();
    }
    std::unique_ptr<vellumcrest_serialized_object> read_current_user_private_data() override
    {
        return options ? std::make_unique<front::UserOptions>(*options) : nullptr;
    }
};

} // namespace vc::test
