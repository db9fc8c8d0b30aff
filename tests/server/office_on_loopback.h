#pragma once
// The office server in process on a loopback port, its transport without
// encryption, for tests that speak to it through office_test_client: the
// server, its settings (apply() serves a change) and the users a test adds.
#include "engine/protocol/messages/vellumcrest_messages_chat.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "office_store_fixtures.h"
#include "server/net/office_server.h"
#include "support/office_chat_shape.h"
#include "support/office_test_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace vc::test {

// True once the condition holds, polled every 5 ms; false when it did not
// within the time-out.
inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class OfficeOnLoopback : public ::testing::Test
{
protected:
    explicit OfficeOnLoopback(const vc::office::office_server_options& options = {})
    {
        EXPECT_TRUE(IsOk(vc::office::office_server::start_in_memory("office", options, server_)));
        settings_ = server_->settings();
        settings_.greeting.transport_security_level = 0;
        apply();
    }

    void apply() { ASSERT_TRUE(IsOk(server_->set_settings(settings_))); }

    void add_office_user(const char* name, const char* passphrase)
    {
        auto user = make_office_user(keys_.crypto, name, passphrase);
        EXPECT_TRUE(IsOk(server_->store().add_user(*user)));
    }

    std::unique_ptr<office_test_client> login(const char* user, const char* passphrase)
    {
        auto client = std::make_unique<office_test_client>(server_->port());
        EXPECT_TRUE(client->handshake_and_login("office", user, passphrase)) << user;
        return client;
    }

    // The opener's chat with alice and bob, sent; the office's answer (null
    // when it sent none or the send failed).
    static std::unique_ptr<msg_sr_open_chat> open_chat_of_alice_and_bob(office_test_client& client,
                                                                        const char* opener)
    {
        msg_cr_open_chat open;
        open.request_id = client.next_request_id();
        open.session = unsigned_chat(opener, {"alice", "bob"});
        if (!client.send(open))
            return nullptr;
        return client.receive_as<msg_sr_open_chat>();
    }

    // One complete users step; true when it worked.
    static bool synchronise(office_test_client& client)
    {
        msg_cr_sync_users request;
        request.request_id = client.next_request_id();
        if (!client.send(request))
            return false;
        std::unique_ptr<msg_sr_sync_users> response = client.receive_as<msg_sr_sync_users>();
        return response != nullptr && response->success && response->complete;
    }

    KeySession keys_;
    std::unique_ptr<vc::office::office_server> server_;
    vc::office::office_session_settings settings_;
};

} // namespace vc::test
