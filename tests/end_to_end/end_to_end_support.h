#pragma once
// Client engines against the stand-in office in process on 127.0.0.1 port 0:
// an office in memory with users that have key sets, objects by bob shared
// with everyone, and one engine per data folder recording its notifications
// (support/recording_engine.h). Hashing runs on the test clock (minimum
// rounds).
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "server/net/office_server.h"
#include "server/store/office_store.h"
#include "support/document_unique_ids.h"
#include "support/key_session.h"
#include "support/office_objects.h"
#include "support/recording_engine.h"
#include "support/share_list_samples.h"
#include "support/status_assertions.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_user_source.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vc::test {

inline constexpr std::uint32_t kEndToEndRoundCeiling = 1u << 20;

class EndToEnd : public ::testing::Test
{
protected:
    // The record parked with the first event of the code and request id (an
    // empty record for an event that parked none); null, with a failure, when
    // no such event came within the rounds of 10 ms.
    static std::unique_ptr<vellumcrest_client_request_data>
    wait_request_event(Engine& engine, std::int32_t code, std::int32_t request_id, int rounds = 1000)
    {
        for (int i = 0; i < rounds; ++i) {
            for (const front::Event& e : engine.target.events())
                if (e.code == code && e.a == request_id) {
                    std::unique_ptr<vellumcrest_client_request_data> data;
                    if (e.b >= 0)
                        engine.client.pop_request_data(e.b, data);
                    return data ? std::move(data) : std::make_unique<vellumcrest_client_request_data>();
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no event " << code << " for request " << request_id;
        return nullptr;
    }

    // A message of alice's, locked by her after its creation, with the share
    // list; its id (0, with a failure, when the creation was not answered).
    static std::int64_t create_locked_message(Engine& alice, const std::string& name,
                                              const share_entries& members)
    {
        constexpr std::uint32_t kMessageKind = 2;
        return create_locked_object(alice, name, members, kMessageKind);
    }

    // As create_locked_message, for an object of any kind (its first
    // version's value is the kind too), waiting `rounds` of 10 ms at most.
    static std::int64_t create_locked_object(Engine& alice, const std::string& name,
                                             const share_entries& members, std::uint32_t kind,
                                             int rounds = 1000)
    {
        front::Header header(name);
        front::Metadata metadata("metadata");
        vellumcrest_client::create_parameters parameters(1);
        auto& p = parameters[0];
        p.user_directory_timestamp = kOfficeKeyTimestamp;
        p.object_kind = kind;
        p.lock_after_creation = true;
        p.header = &header;
        p.metadata = &metadata;
        p.unique_id.reset();
        p.share_list = make_share_list(members);
        p.first_version_value = kind;
        std::int32_t id = -1;
        EXPECT_TRUE(alice.client.enqueue_create_objects(parameters, id));
        const auto created = wait_request_event(alice, 0x11, id, rounds);
        return created && !created->object_ids.empty() ? created->object_ids[0] : 0;
    }

    void SetUp() override
    {
        front::reset_session_ends();
        if (std::getenv("VC_E2E_LOG"))
            SetLogHook([](const char* line) { std::fprintf(stderr, "%s\n", line); });
        vellumcrest_crypto_manager::set_passphrase_round_ceiling(kEndToEndRoundCeiling);
        FakeClock::start(0, 1000);
        vc::office::office_server_options options;
        options.record_client_messages = true;
        ASSERT_TRUE(IsOk(vc::office::office_server::start_in_memory("office", options, server_)));
        vc::office::office_session_settings settings = server_->settings();
        settings.greeting.transport_security_level = 0;
        ASSERT_TRUE(IsOk(server_->set_settings(settings)));
        for (const char* name : {"alice", "bob", "carol"})
            add_user(name);
    }
    void TearDown() override
    {
        engines_.clear();
        if (server_)
            server_->stop();
        // The ceiling is the process's: a program test after this one logs in
        // to the office program, whose full-strength hashes may take more
        // rounds than this test's ceiling allows. 0 measures it again.
        vellumcrest_crypto_manager::set_passphrase_round_ceiling(0);
    }

    void add_user(const std::string& name)
    {
        auto user = make_user_with_keys(keys_.crypto, name, passphrase_of(name).c_str());
        ASSERT_TRUE(IsOk(
            user->change_passphrase(keys_.crypto, -1, 0, ObfuscatedString(passphrase_of(name).c_str()))));
        ASSERT_TRUE(IsOk(server_->store().add_user(*user)));
        users_.add(*user);
        records_[name] = std::move(user);
    }

    // A security officer as the office makes one before her first login: a
    // name, a pass phrase, officer at office level, no security level and no
    // keys yet.
    void add_new_officer(const std::string& name)
    {
        auto officer = std::make_unique<vellumcrest_user>();
        officer->set_username(name);
        officer->set_officename("office");
        officer->set_enabled(true);
        officer->set_security_officer(true);
        ASSERT_TRUE(IsOk(
            officer->change_passphrase(keys_.crypto, -1, 0, ObfuscatedString(passphrase_of(name).c_str()))));
        ASSERT_TRUE(IsOk(server_->store().add_user(*officer)));
    }

    // An engine of the user's, logged in, its held notifications released.
    Engine& logged_in(const std::string& name)
    {
        Engine& made = engine();
        EXPECT_TRUE(made.login(port(), name)) << name;
        made.client.unblock_notifications();
        return made;
    }

    // As logged_in, for an engine that names documents by their unique ids,
    // as the program does, and hands its notifications to the hooks.
    Engine& logged_in_naming_documents(const std::string& name)
    {
        Engine& made = engine();
        vellumcrest_client_callbacks callbacks = front::callbacks(&made.target);
        callbacks.notification = &HookedTarget::notify;
        callbacks.unique_id = &unique_id_of_header;
        made.client.set_callbacks(callbacks);
        EXPECT_TRUE(made.login(port(), name)) << name;
        made.client.unblock_notifications();
        return made;
    }

    // The answer to the request id: 0x11 (done), 0x12 (refused), 0x13 (a
    // duplicate unique id) or 0x14 (refused with the office's text); an
    // empty event when none came within 10 s.
    static front::Event answer_to(Engine& engine, std::int32_t request_id)
    {
        for (int i = 0; i < 400; ++i) {
            for (const front::Event& e : engine.target.events())
                if (e.code >= 0x11 && e.code <= 0x14 && e.a == request_id)
                    return e;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return front::Event{};
    }

    // count objects by bob that alice, bob and carol may read; their ids.
    std::vector<std::int64_t> put_objects(int count)
    {
        std::vector<std::int64_t> ids;
        for (int i = 0; i < count; ++i) {
            auto object = make_office_object(keys_.crypto, *records_.at("bob"), users_, {"alice", "carol"}, 0,
                                             kOfficeKeyTimestamp + 1, "object " + std::to_string(i));
            object->set_object_id(0);
            EXPECT_TRUE(IsOk(server_->store().put_object(*object)));
            ids.push_back(static_cast<std::int64_t>(object->get_object_id()));
        }
        return ids;
    }

    void set_batch_limit(std::uint32_t records)
    {
        vc::office::office_session_settings settings = server_->settings();
        settings.batch_record_limit = records;
        ASSERT_TRUE(IsOk(server_->set_settings(settings)));
    }
    void set_fault(vc::office::office_fault fault) { server_->set_fault(fault); }

    Engine& engine()
    {
        engines_.push_back(std::make_unique<Engine>());
        return *engines_.back();
    }
    std::uint16_t port() const { return server_->port(); }

    KeySession keys_;
    TestUserSource users_;
    std::map<std::string, std::unique_ptr<vellumcrest_user>> records_;
    std::unique_ptr<vc::office::office_server> server_;
    std::vector<std::unique_ptr<Engine>> engines_;
};

} // namespace vc::test
