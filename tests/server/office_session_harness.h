#pragma once
// Sessions for the server tests: an office in memory with three users (alice
// and bob enabled, carol disabled), and a scripted client whose bytes go
// straight into one socket-free office_session and back.
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "office_store_fixtures.h"
#include "server/session/office_chat_table.h"
#include "server/session/office_session.h"
#include "support/office_test_client.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vc::test {

inline constexpr const char* kAlicePassphrase = "alice pass phrase";
inline constexpr const char* kBobPassphrase = "bob pass phrase";

// The client's side of a session without a socket: what the client writes is
// received by the session at once; a read takes whatever the session has
// produced, and fails when there is nothing (the session never waits).
class session_channel final : public office_client_channel
{
public:
    explicit session_channel(vc::office::office_session& session) : session_(session) {}
    bool write(const std::uint8_t* bytes, std::size_t size) override
    {
        session_.receive(bytes, size);
        return true;
    }
    bool read(std::vector<std::uint8_t>& out, std::chrono::milliseconds) override
    {
        if (session_.output_size() == 0)
            return false;
        out.insert(out.end(), session_.output_data(), session_.output_data() + session_.output_size());
        session_.consume_output(session_.output_size());
        session_.resume();
        return true;
    }

private:
    vc::office::office_session& session_;
};

// The server's registry of logged-in sessions without sockets: a newer login
// of a user ends the older session, a disabled user's session ends, notices
// go to the other sessions, and the chats of the sessions are kept. The notices of a login or of the end of
// a connection (35 with equal login and activity time, or offline) reach the
// others only with tell_presence: most tests look at what one request tells.
class session_registry final : public vc::office::office_session_host
{
public:
    bool on_user_authenticated(vc::office::office_session& session, const std::string& user_name) override
    {
        vc::office::office_session*& slot = logged_in_[user_name];
        const bool ended = slot != nullptr && slot != &session;
        if (ended)
            slot->end_for_newer_login();
        slot = &session;
        return ended;
    }
    void fan_out(vc::office::office_session& from, msg& notice,
                 const std::vector<std::string>* only_users) override
    {
        if (!tell_presence && is_presence(notice))
            return;
        for (const auto& [user, session] : logged_in_) {
            if (session == &from || session->closing())
                continue;
            if (only_users != nullptr &&
                std::find(only_users->begin(), only_users->end(), user) == only_users->end())
                continue;
            session->deliver(notice);
        }
    }
    void end_sessions_of(vc::office::office_session& from, const std::string& user_name) override
    {
        for (const auto& [user, session] : logged_in_)
            if (user == user_name && session != &from)
                session->end_for_disabled_user();
    }
    vc::office::office_chat_table* chats() override { return &chats_; }
    vc::office::office_session* session_of(const std::string& user_name) override
    {
        const auto found = logged_in_.find(user_name);
        return found == logged_in_.end() || found->second->closing() ? nullptr : found->second;
    }
    // The connection of the session is gone: as the server does, the
    // session is told (whether its user is still logged in elsewhere) and
    // leaves the registry.
    void disconnect(vc::office::office_session& session)
    {
        const auto found = logged_in_.find(session.user_name());
        session.connection_ended(found != logged_in_.end() && found->second != &session);
        forget(session);
    }
    void forget(const vc::office::office_session& session)
    {
        for (auto it = logged_in_.begin(); it != logged_in_.end();)
            it = it->second == &session ? logged_in_.erase(it) : std::next(it);
    }

    const vc::office::office_chat_table& chat_table() const { return chats_; }
    bool tell_presence = false;

private:
    static bool is_presence(const msg& notice)
    {
        if (notice.get_class_tag() != msg_sn_user_activity::kClassTag)
            return false;
        const auto& activity = static_cast<const msg_sn_user_activity&>(notice).activity;
        return activity != nullptr && (!activity->online || activity->last_activity == activity->last_login);
    }

    vc::office::office_chat_table chats_;
    std::map<std::string, vc::office::office_session*> logged_in_;
};

// Public members, so that tables of cases can reach them.
class OfficeSessionTest : public ::testing::Test
{
public:
    OfficeSessionTest()
    {
        settings_.greeting = store_->settings();
        settings_.greeting.transport_security_level = 0;
        add_user("alice", kAlicePassphrase);
        add_user("bob", kBobPassphrase);
        auto carol = make_office_user(keys_.crypto, "carol");
        carol->set_enabled(false);
        EXPECT_TRUE(IsOk(store_->add_user(*carol)));
    }

    void add_user(const std::string& name, const char* passphrase)
    {
        auto user = make_office_user(keys_.crypto, name, passphrase);
        EXPECT_TRUE(IsOk(store_->add_user(*user)));
    }

public:
    // A started session and a client talking to it.
    struct connection
    {
        connection() = default;
        connection(connection&& other) noexcept { *this = std::move(other); }
        // The session records what it receives into this connection's own
        // list, so a move points it at the list's new home; a session this
        // connection held before leaves the registry first.
        connection& operator=(connection&& other) noexcept
        {
            if (this == &other)
                return *this;
            leave();
            session = std::move(other.session);
            client = std::move(other.client);
            received = std::move(other.received);
            registry = std::exchange(other.registry, nullptr);
            if (session != nullptr)
                session->record_received(&received);
            return *this;
        }
        ~connection() { leave(); }

        std::unique_ptr<vc::office::office_session> session;
        std::unique_ptr<office_test_client> client;
        std::vector<vc::office::received_message> received;
        session_registry* registry = nullptr; // the session leaves it when the connection ends

    private:
        void leave()
        {
            if (registry != nullptr && session != nullptr)
                registry->disconnect(*session);
            registry = nullptr;
        }
    };
    connection connect(vc::office::office_session_host* host = nullptr)
    {
        connection c;
        c.session = std::make_unique<vc::office::office_session>(*store_, settings_, host);
        c.session->record_received(&c.received);
        c.session->start();
        c.client = std::make_unique<office_test_client>(std::make_unique<session_channel>(*c.session));
        return c;
    }
    connection logged_in(const char* user = "alice", const char* passphrase = kAlicePassphrase)
    {
        connection c = connect();
        EXPECT_TRUE(c.client->handshake_and_login("office", user, passphrase));
        return c;
    }

    // Logged in through the fixture's registry, which hands every notice of
    // this session to the others logged in so.
    connection joined(const char* user = "alice", const char* passphrase = kAlicePassphrase)
    {
        connection c = connect(&registry_);
        c.registry = &registry_;
        EXPECT_TRUE(c.client->handshake_and_login("office", user, passphrase));
        return c;
    }

    session_registry registry_;
    KeySession keys_;
    std::unique_ptr<vc::office::office_store> store_ = make_memory_store();
    vc::office::office_session_settings settings_;
};

} // namespace vc::test
