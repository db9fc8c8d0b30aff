#pragma once
// One user's client engine with its own data folder, recording what it
// posts, for code that drives engines directly (the end-to-end tests and the
// benchmarks beside them). Hashing runs on the test clock (minimum rounds).
// Plain code: no GoogleTest.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "support/key_session.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

// The pass phrase of a user, whatever the case the name is typed in.
inline std::string passphrase_of(std::string name)
{
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name + " pass phrase";
}

// A recording target with a hook that sees each notification at once, on
// the engine's thread with its lock held (the posted copies arrive only
// once the engine lets go of its locks).
class HookedTarget : public front::RecordingTarget
{
public:
    std::function<void(std::int32_t code, std::int32_t a)> immediate;

    static void notify(std::int32_t code, std::uintptr_t user_data, std::int32_t a, std::int32_t b)
    {
        auto* target = dynamic_cast<HookedTarget*>(reinterpret_cast<MessageTarget*>(user_data));
        if (target != nullptr && target->immediate)
            target->immediate(code, a);
        PostEngineNotification(code, user_data, a, b);
    }
};

// One user interface with its engine and data folder.
struct Engine
{
    Engine()
    {
        client.get_crypto_manager().set_passphrase_hash_clock(&FakeClock::tick);
        vellumcrest_client_callbacks callbacks = front::callbacks(&target);
        callbacks.notification = &HookedTarget::notify;
        client.set_callbacks(callbacks);
    }
    ~Engine() { end(); }

    bool open(std::uint16_t port, const std::string& user, const std::string& office = "office")
    {
        return client.open(0, "", 0, "", "", "127.0.0.1", port, 30, folder.path().string(), false, user,
                           office, ObfuscatedString(passphrase_of(user).c_str()));
    }
    // Opens and starts the session; the login runs on the transport thread.
    bool start(std::uint16_t port, const std::string& user, const std::string& office = "office")
    {
        target.clear();
        return open(port, user, office) && client.start_online();
    }
    // Logs in and waits for the end of the synchronisation.
    bool login(std::uint16_t port, const std::string& user)
    {
        return start(port, user) && target.wait_for(0x0f);
    }
    // Waits for the end of the session and its thread.
    bool wait_for_end()
    {
        // The session may block notifications again after an unblock (its
        // login completes meanwhile): unblock until its end shows.
        bool ended = false;
        for (int i = 0; i < 200 && !ended; ++i) {
            client.unblock_notifications();
            ended = target.wait_for(0x03, nullptr, std::chrono::milliseconds(50));
        }
        if (!ended)
            return false;
        client.wait_for_event_thread();
        return client.get_state() == vellumcrest_client::kClosed;
    }
    void end()
    {
        if (client.get_state() == vellumcrest_client::kOnline) {
            client.unblock_notifications();
            client.stop_online();
            wait_for_end();
        }
        client.wait_for_event_thread();
    }
    // The codes so far without byte counts and progress.
    std::vector<std::int32_t> codes() const
    {
        std::vector<std::int32_t> out;
        for (const std::int32_t code : target.codes())
            if (code != 0x2e && code != 0x2f && code != 0x30)
                out.push_back(code);
        return out;
    }
    // The summary of the last synchronisation, its ids sorted.
    std::unique_ptr<vellumcrest_client_notification_data> summary()
    {
        front::Event done;
        if (!target.wait_for(0x0f, &done))
            return nullptr;
        std::unique_ptr<vellumcrest_client_notification_data> out;
        if (!client.pop_notification_data(done.b, out))
            return nullptr;
        std::sort(out->object_ids.begin(), out->object_ids.end());
        return out;
    }
    std::string database_folder(const std::string& user, const std::string& office = "office") const
    {
        return (folder.path() / user / office).string();
    }

    TempDir folder;
    HookedTarget target;
    vellumcrest_client client;
};

} // namespace vc::test
