#pragma once
// A client engine against a scripted office on loopback: the fixture of the
// login and synchronisation tests. The client hashes with the test clock
// (minimum rounds) and accepts round counts up to a fixed ceiling.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "support/key_session.h"
#include "support/scripted_office.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

inline constexpr const char* kLoginPassphrase = "alice pass phrase";
inline constexpr std::uint32_t kTestRoundCeiling = 1u << 20;

// alice as the office stores her: key sets open with her pass phrase.
inline std::unique_ptr<vellumcrest_user> office_user(vellumcrest_crypto_manager& crypto,
                                                     const std::string& name, std::int64_t timestamp)
{
    auto user = make_user_with_keys(crypto, name, kLoginPassphrase);
    if (!user->change_passphrase(crypto, -1, 0, ObfuscatedString(kLoginPassphrase)))
        throw std::runtime_error("pass phrase not set");
    user->set_timestamp(timestamp);
    return user;
}

class ClientOnScriptedOffice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        front::reset_session_ends();
        vellumcrest_crypto_manager::set_passphrase_round_ceiling(kTestRoundCeiling);
        FakeClock::start(0, 1000);
        client_.get_crypto_manager().set_passphrase_hash_clock(&FakeClock::tick);
        client_.set_callbacks(front::callbacks(&target_));
    }
    void TearDown() override { end(); }

    std::string base() const { return temp_.path().string(); }

    // Opens the client's database, starts the session and takes the
    // connection on the office's side.
    bool start(const std::string& user = "alice", const std::string& office_name = "office")
    {
        office_ = std::make_unique<scripted_office>(kLoginPassphrase);
        if (!client_.open(0, "", 0, "", "", "127.0.0.1", office_->port(), 30, base(), false, user,
                          office_name, ObfuscatedString(kLoginPassphrase)))
            return false;
        return client_.start_online() && office_->accept();
    }

    // Waits for the end of the session (0x03) and the transport's thread.
    bool wait_for_end()
    {
        // The session may block notifications again after an unblock (its
        // login completes meanwhile): unblock until its end shows.
        bool ended = false;
        for (int i = 0; i < 200 && !ended; ++i) {
            client_.unblock_notifications();
            ended = target_.wait_for(0x03, nullptr, std::chrono::milliseconds(50));
        }
        if (!ended)
            return false;
        client_.wait_for_event_thread();
        return client_.get_state() == vellumcrest_client::kClosed;
    }

    void end()
    {
        if (client_.get_state() == vellumcrest_client::kOnline) {
            client_.unblock_notifications();
            client_.stop_online();
            wait_for_end();
        }
        client_.wait_for_event_thread();
        office_.reset();
    }

    // The codes posted so far without the byte counts and progress.
    std::vector<std::int32_t> codes() const
    {
        std::vector<std::int32_t> out;
        for (const std::int32_t code : target_.codes())
            if (code != 0x2e && code != 0x2f && code != 0x30)
                out.push_back(code);
        return out;
    }

    // The users step in one round with alice alone.
    bool answer_users_with_alice()
    {
        msg_sr_sync_users users;
        users.success = true;
        users.complete = true;
        users.users.push_back(office_user(keys_.crypto, "alice", 10));
        return office_->answer<msg_cr_sync_users>(users) != nullptr;
    }
    template <class Request, class Response> bool answer_complete()
    {
        Response response;
        response.success = true;
        response.complete = true;
        return office_->answer<Request>(response) != nullptr;
    }
    // Login and a synchronisation with nothing but alice.
    bool first_login(std::uint64_t magic = 77)
    {
        return start() && office_->login(magic) && answer_users_with_alice() &&
               answer_complete<msg_cr_sync_objects, msg_sr_sync_objects>() &&
               answer_complete<msg_cr_sync_object_private_data, msg_sr_sync_object_private_data>() &&
               target_.wait_for(0x0f);
    }

    TempDir temp_;
    KeySession keys_;
    front::RecordingTarget target_;
    vellumcrest_client client_;
    std::unique_ptr<scripted_office> office_;
};

} // namespace vc::test
