#pragma once
// A user's online session of the engine against the stand-in office in
// process over loopback, for the benchmarks that drive the engine through
// the test front end: its login, the answers and notices as they happen on
// the transport thread, and its end.
#include "bench_support.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_client_callbacks.h"
#include "server/store/office_store.h"
#include "support/key_session.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_users.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vc::bench {

// A user with keys and her pass phrase (passphrase_of), added to the
// office's store.
inline std::unique_ptr<vellumcrest_user> add_office_user(vellumcrest_crypto_manager& crypto,
                                                         vc::office::office_store& store,
                                                         const std::string& name,
                                                         bool security_officer = false)
{
    const std::string passphrase = passphrase_of(name);
    auto user = vc::test::make_user_with_keys(crypto, name, passphrase.c_str());
    require(static_cast<bool>(user->change_passphrase(crypto, -1, 0, ObfuscatedString(passphrase.c_str()))),
            "a pass phrase");
    if (security_officer)
        user->set_security_officer(true);
    require(static_cast<bool>(store.add_user(*user)), "a user");
    return user;
}

// The test front end's callbacks with the notifications going to the
// recorder's static notify, which gets the recorder's address.
template <typename Recorder> vellumcrest_client_callbacks callbacks_to(Recorder& recorder)
{
    vellumcrest_client_callbacks callbacks = vc::test::front::callbacks(nullptr);
    callbacks.notification = &Recorder::notify;
    callbacks.user_data = reinterpret_cast<std::uintptr_t>(&recorder);
    return callbacks;
}

// Opens the user's session from the data folder against the office on
// loopback, with her pass phrase (passphrase_of), ready for start_online;
// the timeout is the connection's, in seconds.
inline void open_for_login(vellumcrest_client& client, const vellumcrest_client_callbacks& callbacks,
                           std::uint16_t port, const std::string& base, const std::string& user,
                           const char* office = "office", int timeout = 60)
{
    client.get_crypto_manager().set_passphrase_hash_clock(&vc::test::FakeClock::tick);
    client.set_callbacks(callbacks);
    require(client.open(0, "", 0, "", "", "127.0.0.1", port, timeout, base, true, user, office,
                        ObfuscatedString(passphrase_of(user).c_str())),
            "open failed");
}

// The notices of one session as they happen (transport thread): the end of
// the login (0x0f), the end of the session (0x03), and the last answer
// among the codes given, with its request id and data record.
class SessionAnswers
{
public:
    SessionAnswers(std::vector<std::int32_t> answer_codes, std::chrono::minutes patience)
        : answer_codes_(std::move(answer_codes)), patience_(patience)
    {}
    virtual ~SessionAnswers() = default;
    SessionAnswers(const SessionAnswers&) = delete;
    SessionAnswers& operator=(const SessionAnswers&) = delete;

    // The test front end's callbacks with the notifications coming here.
    vellumcrest_client_callbacks callbacks()
    {
        vellumcrest_client_callbacks callbacks = vc::test::front::callbacks(nullptr);
        callbacks.notification = &SessionAnswers::notify;
        callbacks.user_data = reinterpret_cast<std::uintptr_t>(this);
        return callbacks;
    }

    // True once done holds, false when the session ended first or the
    // patience ran out.
    bool wait(const std::function<bool()>& done)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, patience_, [&] { return done() || ended; }) && !ended;
    }
    // True once the request's last answer came with the code.
    bool wait_answer(std::int32_t id, std::int32_t code = 0x11)
    {
        return wait([&] { return last_id == id; }) && last_code == code;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool synchronised = false;
    bool ended = false;
    std::int32_t last_code = 0;
    std::int32_t last_id = -1;
    std::int32_t last_data = -1;

protected:
    // Any notice, under the lock, for what a benchmark keeps beside.
    virtual void noticed(std::int32_t /*code*/, std::int32_t /*a*/, std::int32_t /*b*/) {}

private:
    static void notify(std::int32_t code, std::uintptr_t user_data, std::int32_t a, std::int32_t b)
    {
        auto* self = reinterpret_cast<SessionAnswers*>(user_data);
        std::lock_guard lock(self->mutex);
        if (code == 0x0f)
            self->synchronised = true;
        if (code == 0x03)
            self->ended = true;
        if (std::find(self->answer_codes_.begin(), self->answer_codes_.end(), code) !=
            self->answer_codes_.end()) {
            self->last_code = code;
            self->last_id = a;
            self->last_data = b;
        }
        self->noticed(code, a, b);
        self->changed.notify_all();
    }

    std::vector<std::int32_t> answer_codes_;
    std::chrono::minutes patience_;
};

// One user's online session from its own data folder, started online at
// once and ended at its end; Answers is a SessionAnswers.
template <typename Answers> struct OfficeSession
{
    OfficeSession(std::uint16_t port, const std::string& user)
    {
        open_for_login(client, answers.callbacks(), port, folder.path().string(), user);
        require(client.start_online(), "start_online failed");
    }
    ~OfficeSession()
    {
        client.stop_online();
        answers.wait([] { return false; });
        client.wait_for_event_thread();
    }
    OfficeSession(const OfficeSession&) = delete;
    OfficeSession& operator=(const OfficeSession&) = delete;

    // The login's end; the notices held back until then come.
    void wait_synchronised()
    {
        require(answers.wait([this] { return answers.synchronised; }), "login did not complete");
        client.unblock_notifications();
    }

    vc::test::TempDir folder;
    Answers answers;
    vellumcrest_client client;
};

} // namespace vc::bench
