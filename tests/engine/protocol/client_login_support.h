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
#include <thread>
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

    // The users step in one round with alice alone (the office's security
    // officer if asked: she then signs office data).
    bool answer_users_with_alice(bool security_officer = false)
    {
        msg_sr_sync_users users;
        users.success = true;
        users.complete = true;
        users.users.push_back(office_user(keys_.crypto, "alice", 10));
        users.users.back()->set_security_officer(security_officer);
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
    bool first_login(std::uint64_t magic = 77, bool security_officer = false)
    {
        return start() && office_->login(magic) && answer_users_with_alice(security_officer) &&
               answer_complete<msg_cr_sync_objects, msg_sr_sync_objects>() &&
               answer_complete<msg_cr_sync_object_private_data, msg_sr_sync_object_private_data>() &&
               target_.wait_for(0x0f);
    }
    // The first login, its held notifications released and the events so
    // far forgotten: the start of the tests of requests.
    bool first_login_ready(bool security_officer = false)
    {
        if (!first_login(77, security_officer))
            return false;
        client_.unblock_notifications();
        target_.clear();
        return true;
    }

    // The first event of the code with argument a (a request id), waited
    // for; an empty event on time-out.
    front::Event wait_for_event(std::int32_t code, std::int32_t a)
    {
        for (int i = 0; i < 400; ++i) {
            for (const front::Event& e : target_.events())
                if (e.code == code && e.a == a)
                    return e;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return front::Event{};
    }

    // Answers the outstanding creation of count objects with fresh ids and
    // timestamps.
    msg_sr_create_objects accept_create(std::size_t count)
    {
        msg_sr_create_objects accepted;
        accepted.success = true;
        for (std::size_t i = 0; i < count; ++i) {
            accepted.object_ids.push_back(next_object_id_++);
            accepted.object_timestamps.push_back(next_timestamp_);
            accepted.private_data_timestamps.push_back(0);
        }
        accepted.last_known_object_timestamp = next_timestamp_++;
        accepted.audit_time.value = 5000;
        EXPECT_NE(office_->answer<msg_cr_create_objects>(accepted), nullptr);
        return accepted;
    }
    // Answers the outstanding modify request with fresh timestamps.
    std::unique_ptr<msg_cr_modify_objects> accept_modify()
    {
        auto request = office_->receive<msg_cr_modify_objects>();
        if (!request)
            return nullptr;
        msg_sr_modify_objects accepted;
        accepted.success = true;
        accepted.request_id = request->request_id;
        accepted.object_timestamps.assign(request->objects.size(), next_timestamp_);
        accepted.private_data_timestamps.assign(request->objects.size(), next_timestamp_);
        accepted.last_known_object_timestamp = next_timestamp_++;
        accepted.audit_time.value = 6000;
        office_->send(accepted);
        return request;
    }

    TempDir temp_;
    KeySession keys_;
    front::RecordingTarget target_;
    vellumcrest_client client_;
    std::unique_ptr<scripted_office> office_;
    std::uint64_t next_object_id_ = 100;
    std::uint64_t next_timestamp_ = 50;
};

} // namespace vc::test
