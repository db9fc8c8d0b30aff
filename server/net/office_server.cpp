#include "server/net/office_server.h"

#include "engine/foundation/diagnostics/vellumcrest_printable_text.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "server/net/office_socket.h"
#include "server/session/office_chat_table.h"
#include "server/session/office_login_throttle.h"
#include "server/store/office_store.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace vc::office {

namespace {

using clock_type = std::chrono::steady_clock;

// The most bytes of a close reason the log line holds.
constexpr std::size_t kMostReasonBytes = 1024;
using vc::platform::IoResult;

constexpr std::size_t kReadChunk = 64 * 1024;
// Bytes taken from one connection per pass, so that one busy client cannot
// starve the others.
constexpr std::size_t kReadPerPass = 1024 * 1024;
// Greetings made per pass: each makes a transport key on the loop thread, so
// a flood of new connections must not hold up the sessions already served.
constexpr std::size_t kGreetingsPerPass = 4;

std::string duration_text(std::chrono::milliseconds duration)
{
    if (duration.count() % 1000 == 0)
        return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

// The address of a peer written "a.b.c.d:port".
std::string peer_address_of(const std::string& peer)
{
    return peer.substr(0, peer.rfind(':'));
}

vc::Status check_settings(const office_session_settings& settings)
{
    static constexpr const char* kFunction = "office_server::set_settings";
    if (settings.greeting.transport_security_level < 0 || settings.greeting.transport_security_level > 2)
        return vc::refuse(kFunction, "transport security level " +
                                         std::to_string(settings.greeting.transport_security_level) +
                                         " is not 0, 1 or 2");
    if (settings.greeting.keep_alive_seconds < 0)
        return vc::refuse(kFunction, "negative keep-alive interval");
    if (settings.batch_byte_limit == 0 || settings.batch_record_limit == 0 || settings.output_limit == 0)
        return vc::refuse(kFunction, "a batch or output limit of 0");
    if (settings.pending_connection_limit == 0)
        return vc::refuse(kFunction, "a pending-connection limit of 0");
    if (settings.pending_connections_per_address == 0)
        return vc::refuse(kFunction, "a pending-connection limit per address of 0");
    if (settings.login_deadline.count() <= 0)
        return vc::refuse(kFunction, "a login deadline that is not positive");
    if (settings.login_input_limit == 0)
        return vc::refuse(kFunction, "a login input limit of 0");
    if (settings.accept_backoff.count() <= 0)
        return vc::refuse(kFunction, "an accept back-off that is not positive");
    if (settings.store_busy_timeout.count() < 0)
        return vc::refuse(kFunction, "a negative store busy timeout");
    return vc::Status::ok();
}

// Nobody is connected to a server that starts: users the store still shows
// online (a server that ended without closing its connections) go offline,
// logged out at their last activity.
void mark_everyone_offline(office_store& store)
{
    std::vector<std::unique_ptr<vellumcrest_user_activity>> all;
    if (vc::Status status = store.activities(all); !status) {
        LogMessage("office_server: activities left as stored: " + status.reason());
        return;
    }
    for (const auto& activity : all) {
        if (activity == nullptr || !activity->online)
            continue;
        activity->online = false;
        activity->last_logout = std::max(activity->last_activity, activity->last_login);
        if (vc::Status status = store.put_activity(*activity); !status)
            LogMessage("office_server: " + activity->username + " left online: " + status.reason());
    }
}

} // namespace

// One accepted connection: its socket, its session (started, and so greeted,
// by the loop when its turn comes) and its keep-alive clock.
struct office_connection final : office_session_host
{
    office_connection(office_server::impl& server, vc::platform::UniqueFd socket, std::string peer,
                      const office_session_settings& settings, std::size_t index);

    bool on_user_authenticated(office_session& session, const std::string& user_name) override;
    void fan_out(office_session& from, msg& notice, const std::vector<std::string>* only_users) override;
    office_chat_table* chats() override;
    office_login_throttle* login_throttle() override;
    std::string peer_address() const override;
    office_session* session_of(const std::string& user_name) override;
    void deliver_to(office_session& from, office_session& to, msg& notice) override;
    void end_sessions_of(office_session& from, const std::string& user_name) override;

    office_server::impl& server;
    vc::platform::UniqueFd fd;
    std::string peer;
    // The peer without its port: connections not logged in are counted by it.
    std::string address;
    std::size_t index;
    office_session session;
    std::chrono::milliseconds keep_alive{0};
    std::chrono::milliseconds login_deadline{0};
    std::size_t login_input_limit = 0;
    // Bytes the client sent while it had not logged in.
    std::size_t input_before_login = 0;
    clock_type::time_point accepted_at;
    clock_type::time_point last_receive;
    clock_type::time_point next_probe;
    bool dead = false;
    std::string end_reason;
};

class office_server::impl
{
public:
    impl(std::unique_ptr<office_store> store, office_listener listener, const office_server_options& options)
        : store_(std::move(store)), listener_(std::move(listener)), record_(options.record_client_messages),
          login_throttle_(options.login_throttle)
    {
        settings_.greeting = store_->settings();
        store_->set_busy_timeout(settings_.store_busy_timeout);
        wake_.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    }
    ~impl() { stop(); }

    vc::Status run()
    {
        if (vc::Status status = check_settings(settings_); !status)
            return status;
        if (!wake_.valid())
            return vc::refuse("office_server::start",
                              std::string("eventfd failed - ") + std::strerror(errno));
        thread_ = std::thread([this] { loop(); });
        return vc::Status::ok();
    }

    void stop()
    {
        if (!thread_.joinable())
            return;
        stopping_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
        thread_.join();
    }

    // Called on the loop thread by a connection whose session just logged in.
    bool register_login(office_connection& connection, const std::string& user_name)
    {
        bool ended = false;
        const auto found = logged_in_.find(user_name);
        if (found != logged_in_.end() && found->second != &connection && !found->second->dead &&
            !found->second->session.closing()) {
            office_connection& older = *found->second;
            older.session.end_for_newer_login();
            flush(older);
            ended = true;
        }
        logged_in_[user_name] = &connection;
        return ended;
    }

    // Called on the loop thread: the notice goes to every other logged-in
    // connection (of the listed users only, when given) and is written out
    // as far as the socket takes it.
    void fan_out(const office_connection& from, msg& notice, const std::vector<std::string>* only_users)
    {
        for (const auto& [user, connection] : logged_in_) {
            if (connection == &from || connection->dead || connection->session.closing())
                continue;
            if (only_users != nullptr &&
                std::find(only_users->begin(), only_users->end(), user) == only_users->end())
                continue;
            connection->session.deliver(notice);
            flush(*connection);
        }
    }

    // Called on the loop thread: the notice goes to the one connection of
    // the session, when it is still alive.
    void deliver_to(office_session& to, msg& notice)
    {
        for (const auto& connection : connections_) {
            if (&connection->session != &to)
                continue;
            if (!connection->dead && !connection->session.closing()) {
                connection->session.deliver(notice);
                flush(*connection);
            }
            return;
        }
    }

    // Called on the loop thread: every live session of the disabled user
    // but the asking one ends now, its goodbye written as far as the socket
    // takes it.
    void end_sessions_of(const office_connection& from, const std::string& user_name)
    {
        for (const auto& connection : connections_) {
            if (connection.get() == &from || connection->dead || connection->session.user_name() != user_name)
                continue;
            connection->session.end_for_disabled_user();
            flush(*connection);
        }
    }

    office_session* session_of(const std::string& user_name)
    {
        const auto found = logged_in_.find(user_name);
        if (found == logged_in_.end() || found->second->dead || found->second->session.closing())
            return nullptr;
        return &found->second->session;
    }

    office_chat_table& chats() { return chats_; }
    office_login_throttle& login_throttle() { return login_throttle_; }
    office_store& store() { return *store_; }
    std::uint16_t port() const { return listener_.port(); }

    office_session_settings settings() const
    {
        std::lock_guard<std::mutex> hold(settings_lock_);
        return settings_;
    }
    vc::Status set_settings(const office_session_settings& settings)
    {
        if (vc::Status status = check_settings(settings); !status)
            return status;
        std::lock_guard<std::mutex> hold(settings_lock_);
        settings_ = settings;
        store_->set_busy_timeout(settings.store_busy_timeout);
        return vc::Status::ok();
    }
    void set_fault(office_fault fault)
    {
        std::lock_guard<std::mutex> hold(settings_lock_);
        settings_.fault = fault;
    }

    std::size_t live_connections() const { return live_.load(); }
    std::size_t buffered_bytes() const { return buffered_.load(); }
    std::uint64_t accepted_connections() const { return accepted_.load(); }
    std::vector<std::vector<received_message>> received_messages() const
    {
        std::lock_guard<std::mutex> hold(received_lock_);
        return received_;
    }

private:
    void loop();
    void accept_all(clock_type::time_point now);
    // Closes a silent connection when the new one from `address` would pass
    // a limit of connections not logged in; false (and `refusal` says why)
    // when the new one is to be closed instead, as nobody is silent.
    bool make_room_for(const std::string& address, const office_session_settings& current,
                       std::string& refusal);
    // The oldest silent connection of `address` (empty: of the address with
    // the most connections not logged in that has a silent one, the older
    // one between equals); null when there is none.
    office_connection* silent_victim(const std::string& address) const;
    void accept_failed(int error, clock_type::time_point now, const office_session_settings& current);
    void greet_newest();
    bool has_ungreeted() const;
    void read(office_connection& connection);
    void flush(office_connection& connection);
    void keep_alive(office_connection& connection, clock_type::time_point now);
    void remove_finished();
    int poll_timeout(clock_type::time_point now) const;

    std::unique_ptr<office_store> store_;
    office_listener listener_;
    const bool record_;
    vc::platform::UniqueFd wake_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};

    mutable std::mutex settings_lock_;
    office_session_settings settings_;

    // Before the connections: a session leaves its chats when it goes.
    office_chat_table chats_;
    office_login_throttle login_throttle_;
    std::vector<std::unique_ptr<office_connection>> connections_;
    std::map<std::string, office_connection*> logged_in_;
    std::atomic<std::size_t> live_{0};
    std::atomic<std::size_t> buffered_{0};
    // While accept fails for want of descriptors: the listening socket is
    // not polled before this point, and the failures since the first.
    clock_type::time_point listener_rests_until_{};
    std::uint64_t failed_accepts_ = 0;
    std::atomic<std::uint64_t> accepted_{0};

    mutable std::mutex received_lock_;
    std::vector<std::vector<received_message>> received_;
    // Per connection index while the connection lives; moved into received_
    // under the lock as messages arrive.
    std::map<std::size_t, std::vector<received_message>> receiving_;
};

office_connection::office_connection(office_server::impl& server, vc::platform::UniqueFd socket,
                                     std::string peer, const office_session_settings& settings,
                                     std::size_t index)
    : server(server), fd(std::move(socket)), peer(std::move(peer)), address(peer_address_of(this->peer)),
      index(index), session(server.store(), settings, this)
{
    const std::int32_t seconds = settings.greeting.keep_alive_seconds;
    if (seconds > 0)
        keep_alive = std::chrono::milliseconds(static_cast<std::int64_t>(seconds) * 1000);
    login_deadline = settings.login_deadline;
    login_input_limit = settings.login_input_limit;
    accepted_at = clock_type::now();
    last_receive = accepted_at;
    next_probe = last_receive + keep_alive / 3;
}

bool office_connection::on_user_authenticated(office_session&, const std::string& user_name)
{
    return server.register_login(*this, user_name);
}

void office_connection::fan_out(office_session&, msg& notice, const std::vector<std::string>* only_users)
{
    server.fan_out(*this, notice, only_users);
}

void office_connection::end_sessions_of(office_session&, const std::string& user_name)
{
    server.end_sessions_of(*this, user_name);
}

office_chat_table* office_connection::chats()
{
    return &server.chats();
}

office_login_throttle* office_connection::login_throttle()
{
    return &server.login_throttle();
}

std::string office_connection::peer_address() const
{
    // "address:port": the port changes with every connection.
    return peer.substr(0, peer.rfind(':'));
}

office_session* office_connection::session_of(const std::string& user_name)
{
    return server.session_of(user_name);
}

void office_connection::deliver_to(office_session&, office_session& to, msg& notice)
{
    server.deliver_to(to, notice);
}

void office_server::impl::loop()
{
    std::vector<pollfd> entries;
    while (!stopping_) {
        const clock_type::time_point now = clock_type::now();
        entries.clear();
        entries.push_back({wake_.get(), POLLIN, 0});
        // A resting listener is left out (poll skips a negative descriptor).
        entries.push_back({now < listener_rests_until_ ? -1 : listener_.fd(), POLLIN, 0});
        for (const auto& connection : connections_) {
            // A session holding back requests until its output drains is
            // not read from meanwhile; one not greeted yet is only watched
            // for its client going away (its client has nothing to say yet).
            const office_session& session = connection->session;
            short events = 0;
            if (!session.started())
                events = POLLRDHUP;
            else if (!session.has_waiting_input() && !session.output_over_limit())
                events = POLLIN;
            if (session.output_size() > 0)
                events |= POLLOUT;
            entries.push_back({connection->fd.get(), events, 0});
        }
        const int ready = ::poll(entries.data(), entries.size(), poll_timeout(now));
        if (ready < 0 && errno != EINTR) {
            LogMessage(std::string("office_server: poll failed - ") + std::strerror(errno));
            break;
        }
        if (stopping_)
            break;
        if (entries[1].revents & POLLIN)
            accept_all(clock_type::now());
        // Connections accepted in this pass have no entry yet.
        for (std::size_t i = 2; i < entries.size(); ++i) {
            office_connection& connection = *connections_[i - 2];
            if (connection.dead)
                continue;
            if (!connection.session.started()) {
                if (entries[i].revents & (POLLRDHUP | POLLHUP | POLLERR)) {
                    connection.dead = true;
                    connection.end_reason = "closed by the client before its greeting";
                }
                continue;
            }
            if (entries[i].revents & (POLLIN | POLLHUP | POLLERR))
                read(connection);
            if (!connection.dead)
                flush(connection);
        }
        // After the sessions already served, so that they keep being served
        // however many connections wait for their greeting.
        greet_newest();
        const clock_type::time_point after = clock_type::now();
        for (const auto& connection : connections_)
            if (!connection->dead)
                keep_alive(*connection, after);
        remove_finished();
        std::size_t buffered = 0;
        for (const auto& connection : connections_)
            buffered += connection->session.input_size() + connection->session.output_size();
        buffered_ = buffered;
    }
    for (auto& connection : connections_)
        connection->dead = true;
    remove_finished();
}

int office_server::impl::poll_timeout(clock_type::time_point now) const
{
    if (has_ungreeted())
        return 0;
    std::chrono::milliseconds wait(-1);
    const auto consider = [&](clock_type::time_point due) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
        const auto bounded = std::max(left, std::chrono::milliseconds(0)) + std::chrono::milliseconds(1);
        if (wait.count() < 0 || bounded < wait)
            wait = bounded;
    };
    if (now < listener_rests_until_)
        consider(listener_rests_until_);
    for (const auto& connection : connections_) {
        if (connection->keep_alive.count() > 0)
            consider(std::min(connection->next_probe, connection->last_receive + connection->keep_alive));
        if (!connection->session.authenticated())
            consider(connection->accepted_at + connection->login_deadline);
    }
    return static_cast<int>(wait.count());
}

bool office_server::impl::has_ungreeted() const
{
    return std::any_of(connections_.begin(), connections_.end(), [](const auto& connection) {
        return !connection->dead && !connection->session.started();
    });
}

// Connections not logged in are limited in all and per address: one more
// first closes a silent one (see silent_victim), so that connections that
// stall cannot keep a client out until their deadline; a client in the
// middle of its login is never closed for a newer one. No more are
// accepted in one pass than the limit.
void office_server::impl::accept_all(clock_type::time_point now)
{
    const office_session_settings current = settings();
    for (std::size_t accepted = 0; accepted < current.pending_connection_limit; ++accepted) {
        std::string peer;
        int error = current.accept_failure ? current.accept_failure() : 0;
        vc::platform::UniqueFd fd;
        if (error == 0)
            fd = listener_.accept(peer, error);
        if (!fd.valid()) {
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;
            // The connection went away before it was taken: the next one.
            if (error == ECONNABORTED || error == EINTR || error == EPROTO || error == EPERM)
                continue;
            accept_failed(error, now, current);
            return;
        }
        if (failed_accepts_ > 0) {
            LogMessage("office_server: accepting again after " + std::to_string(failed_accepts_) +
                       " failed accepts");
            failed_accepts_ = 0;
        }
        std::string refusal;
        if (!make_room_for(peer_address_of(peer), current, refusal)) {
            LogMessage("office_server: connection " + peer + " closed: " + refusal);
            continue;
        }
        const std::size_t index = accepted_.fetch_add(1);
        auto connection = std::make_unique<office_connection>(*this, std::move(fd), peer, current, index);
        if (record_) {
            std::lock_guard<std::mutex> hold(received_lock_);
            received_.emplace_back();
            connection->session.record_received(&receiving_[index]);
        }
        ++live_;
        connections_.push_back(std::move(connection));
    }
}

// At the descriptor limit the listening socket stays readable: polled again
// at once it would keep the loop busy and log a line per pass. So the
// listener rests, and the oldest silent connection gives its descriptor
// back.
void office_server::impl::accept_failed(int error, clock_type::time_point now,
                                        const office_session_settings& current)
{
    if (failed_accepts_++ == 0)
        LogMessage(std::string("office_server: accept failed - ") + std::strerror(error) +
                   "; new connections wait " + duration_text(current.accept_backoff) +
                   " at a time, and the oldest silent connection is closed, until an accept works");
    listener_rests_until_ = now + current.accept_backoff;
    if (office_connection* victim = silent_victim({})) {
        victim->dead = true;
        victim->end_reason =
            "the oldest silent connection, closed while accept fails - " + std::string(std::strerror(error));
    }
}

bool office_server::impl::make_room_for(const std::string& address, const office_session_settings& current,
                                        std::string& refusal)
{
    std::size_t in_all = 0;
    std::size_t from_address = 0;
    for (const auto& connection : connections_) {
        if (connection->dead || connection->session.authenticated())
            continue;
        ++in_all;
        if (connection->address == address)
            ++from_address;
    }
    std::string limit;
    office_connection* victim = nullptr;
    if (from_address >= current.pending_connections_per_address) {
        limit = std::to_string(from_address) + " connections not logged in from " + address;
        victim = silent_victim(address);
    } else if (in_all >= current.pending_connection_limit) {
        limit = std::to_string(in_all) + " connections not logged in";
        victim = silent_victim({});
    } else {
        return true;
    }
    if (victim == nullptr) {
        refusal = limit + ", none of them silent";
        return false;
    }
    victim->dead = true;
    victim->end_reason = "the oldest silent one of " + limit + ", closed for a new connection";
    return true;
}

namespace {

// How long a client in the middle of its login may go without a word and
// still be kept for a newcomer: a real client answers its login challenge
// at once.
constexpr std::chrono::seconds kLoginAnswerAllowance{5};

bool answering(const office_connection& connection, clock_type::time_point now)
{
    return connection.session.logging_in() && now - connection.last_receive < kLoginAnswerAllowance;
}

} // namespace

office_connection* office_server::impl::silent_victim(const std::string& address) const
{
    struct peer_count
    {
        std::size_t not_logged_in = 0;
        std::size_t oldest_silent = 0; // position in connections_ + 1; 0: none
    };
    std::map<std::string, peer_count> peers;
    const clock_type::time_point now = clock_type::now();
    for (std::size_t i = 0; i < connections_.size(); ++i) {
        const office_connection& connection = *connections_[i];
        if (connection.dead || connection.session.authenticated())
            continue;
        if (!address.empty() && connection.address != address)
            continue;
        peer_count& count = peers[connection.address];
        ++count.not_logged_in;
        // Connections are kept in accept order: the first silent one seen is
        // the oldest. Silent: anything but a client in the middle of its
        // login (it sent its login request and is being answered, and sent
        // something in the last few seconds). Answering the greeting alone
        // does not count: a flood can do that and then stall.
        if (count.oldest_silent == 0 && !answering(connection, now))
            count.oldest_silent = i + 1;
    }
    const peer_count* chosen = nullptr;
    for (const auto& [peer_address, count] : peers) {
        if (count.oldest_silent == 0)
            continue;
        if (chosen == nullptr || count.not_logged_in > chosen->not_logged_in ||
            (count.not_logged_in == chosen->not_logged_in && count.oldest_silent < chosen->oldest_silent))
            chosen = &count;
    }
    return chosen == nullptr ? nullptr : connections_[chosen->oldest_silent - 1].get();
}

// The newest first: a client that has just connected is the likeliest to be
// waiting still, and the oldest of a flood are the next to be closed.
void office_server::impl::greet_newest()
{
    std::size_t greeted = 0;
    for (auto it = connections_.rbegin(); it != connections_.rend() && greeted < kGreetingsPerPass; ++it) {
        office_connection& connection = **it;
        if (connection.dead || connection.session.started())
            continue;
        connection.session.start();
        ++greeted;
        flush(connection);
    }
}

void office_server::impl::read(office_connection& connection)
{
    std::uint8_t bytes[kReadChunk];
    std::size_t taken = 0;
    while (!connection.dead && taken < kReadPerPass && !connection.session.has_waiting_input()) {
        const IoResult result = receive_some(connection.fd.get(), bytes, sizeof bytes);
        if (result.kind == IoResult::Kind::would_block)
            break;
        if (result.kind == IoResult::Kind::closed) {
            connection.dead = true;
            connection.end_reason = "closed by the client";
            break;
        }
        if (result.kind == IoResult::Kind::failed) {
            connection.dead = true;
            connection.end_reason = std::string("receive failed - ") + std::strerror(result.error);
            break;
        }
        taken += result.count;
        connection.last_receive = clock_type::now();
        if (!connection.session.authenticated()) {
            // Whole login messages are a few kilobytes: more is a client
            // making the office hold its bytes.
            connection.input_before_login += result.count;
            if (connection.input_before_login > connection.login_input_limit) {
                connection.dead = true;
                connection.end_reason = "sent more than " + std::to_string(connection.login_input_limit) +
                                        " bytes before logging in";
                break;
            }
        }
        if (!connection.session.closing())
            connection.session.receive(bytes, result.count);
    }
    if (record_) {
        std::lock_guard<std::mutex> hold(received_lock_);
        received_[connection.index] = receiving_[connection.index];
    }
}

void office_server::impl::flush(office_connection& connection)
{
    while (connection.session.output_size() > 0) {
        const IoResult result = send_some(connection.fd.get(), connection.session.output_data(),
                                          connection.session.output_size());
        if (result.kind == IoResult::Kind::would_block)
            return;
        if (result.kind != IoResult::Kind::transferred) {
            connection.dead = true;
            connection.end_reason = std::string("send failed - ") + std::strerror(result.error);
            return;
        }
        connection.session.consume_output(result.count);
        if (connection.session.has_waiting_input() && !connection.session.output_over_limit())
            connection.session.resume();
    }
    if (connection.session.closing() && !connection.dead) {
        connection.dead = true;
        connection.end_reason = connection.session.close_reason();
    }
}

void office_server::impl::keep_alive(office_connection& connection, clock_type::time_point now)
{
    if (!connection.session.authenticated() && now - connection.accepted_at >= connection.login_deadline) {
        connection.dead = true;
        connection.end_reason = "not logged in within " + duration_text(connection.login_deadline);
        return;
    }
    if (connection.keep_alive.count() <= 0)
        return;
    if (now - connection.last_receive >= connection.keep_alive) {
        connection.dead = true;
        connection.end_reason =
            "client silent for " + std::to_string(connection.keep_alive.count() / 1000) + " s";
        return;
    }
    if (now >= connection.next_probe) {
        connection.session.send_probe();
        connection.next_probe = now + connection.keep_alive / 3;
        flush(connection);
    }
}

void office_server::impl::remove_finished()
{
    for (auto it = connections_.begin(); it != connections_.end();) {
        office_connection& connection = **it;
        if (!connection.dead) {
            ++it;
            continue;
        }
        const std::string& user = connection.session.user_name();
        bool still_logged_in = false;
        if (!user.empty()) {
            const auto found = logged_in_.find(user);
            if (found != logged_in_.end() && found->second == &connection)
                logged_in_.erase(found);
            else if (found != logged_in_.end())
                still_logged_in = true; // on a newer connection
        }
        connection.session.connection_ended(still_logged_in);
        // The reason may hold text a peer sent: kept to one plain line.
        LogMessage("office_server: connection " + connection.peer + (user.empty() ? "" : " (" + user + ")") +
                   " closed: " + vc::printable_text(connection.end_reason, kMostReasonBytes));
        if (record_) {
            std::lock_guard<std::mutex> hold(received_lock_);
            received_[connection.index] = receiving_[connection.index];
            receiving_.erase(connection.index);
        }
        it = connections_.erase(it);
        --live_;
    }
}

// --- office_server -------------------------------------------------------------

office_server::office_server(std::unique_ptr<impl> state) : impl_(std::move(state)) {}

office_server::~office_server()
{
    stop();
}

vc::Status office_server::start(std::unique_ptr<office_store> store, const office_server_options& options,
                                std::unique_ptr<office_server>& out)
{
    office_listener listener;
    if (vc::Status status = office_listener::open(options.listen_address, options.port, listener); !status)
        return status;
    auto state = std::make_unique<impl>(std::move(store), std::move(listener), options);
    mark_everyone_offline(state->store());
    if (vc::Status status = state->run(); !status)
        return status;
    out.reset(new office_server(std::move(state)));
    return vc::Status::ok();
}

vc::Status office_server::start_on_folder(const std::filesystem::path& folder,
                                          const office_server_options& options,
                                          std::unique_ptr<office_server>& out)
{
    std::unique_ptr<office_store> store;
    if (vc::Status status = office_store::open_for_serving(folder, store); !status)
        return status;
    return start(std::move(store), options, out);
}

vc::Status office_server::start_in_memory(std::string_view office_name, const office_server_options& options,
                                          std::unique_ptr<office_server>& out)
{
    std::unique_ptr<office_store> store;
    if (vc::Status status = office_store::create_in_memory(office_name, store); !status)
        return status;
    return start(std::move(store), options, out);
}

void office_server::stop()
{
    impl_->stop();
    impl_->store().end_serving();
}

std::uint16_t office_server::port() const
{
    return impl_->port();
}

office_store& office_server::store()
{
    return impl_->store();
}

office_session_settings office_server::settings() const
{
    return impl_->settings();
}

vc::Status office_server::set_settings(const office_session_settings& settings)
{
    return impl_->set_settings(settings);
}

void office_server::set_fault(office_fault fault)
{
    impl_->set_fault(fault);
}

std::size_t office_server::live_connections() const
{
    return impl_->live_connections();
}

std::size_t office_server::buffered_bytes() const
{
    return impl_->buffered_bytes();
}

std::uint64_t office_server::accepted_connections() const
{
    return impl_->accepted_connections();
}

std::vector<std::vector<received_message>> office_server::received_messages() const
{
    return impl_->received_messages();
}

} // namespace vc::office
