// The office under floods from peers that never log in: one deadline for the
// whole login, the limits of connections not logged in (in all and per peer
// address) and of what they may send, the choice of the connection closed for
// a new one, accept at the descriptor limit, and a receiver that never reads
// its notices. Checked by counts and by the office's own figures.
#include "engine/protocol/messages/vellumcrest_messages_chat.h"
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "engine/protocol/messages/vellumcrest_msg_catalogue.h"
#include "office_on_loopback.h"
#include "office_store_fixtures.h"
#include "server/net/office_server.h"
#include "support/log_capture.h"
#include "support/office_chat_shape.h"
#include "support/office_test_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace session_floods_test {

using vc::test::IsOk;
using vc::test::office_test_client;
using vc::test::wait_until;
using bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr const char* kAlice = "alice pass phrase";
constexpr const char* kBob = "bob pass phrase";

std::size_t count_logged(const vc::test::LogCapture& log, const std::string& fragment)
{
    const std::vector<std::string> messages = log.messages();
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(),
                      [&](const std::string& m) { return m.find(fragment) != std::string::npos; }));
}

// A connection that never sends a byte, from a loopback address of its own
// choosing (the office tells peers apart by address).
class silent_peer
{
public:
    silent_peer(const char* from, std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in office{};
        office.sin_family = AF_INET;
        office.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &office.sin_addr);
        connected_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                     ::connect(fd_, reinterpret_cast<sockaddr*>(&office), sizeof office) == 0;
    }
    ~silent_peer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    silent_peer(const silent_peer&) = delete;
    silent_peer& operator=(const silent_peer&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    // Reads (and drops) what the office sends until it closes.
    bool wait_for_close(std::chrono::milliseconds timeout = 20s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                return true;
        }
        return false;
    }
    // Not closed by the office: what is there to read is data, or nothing.
    bool open_now()
    {
        for (;;) {
            char buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0)
                continue;
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// A client's channel from a loopback address of the test's choosing.
class bound_channel final : public vc::test::office_client_channel
{
public:
    bound_channel(const char* from, std::uint16_t port) : peer_(from, port) {}
    bool write(const std::uint8_t* bytes, std::size_t size) override
    {
        while (size > 0) {
            const ssize_t sent = ::send(peer_.fd(), bytes, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }
    bool read(std::vector<std::uint8_t>& out, std::chrono::milliseconds timeout) override
    {
        pollfd entry{peer_.fd(), POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(timeout.count())) != 1)
            return false;
        std::uint8_t buffer[65536];
        const ssize_t got = ::recv(peer_.fd(), buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        out.insert(out.end(), buffer, buffer + got);
        return true;
    }

private:
    silent_peer peer_;
};

// The answer of the given type, past the notices that came before it (of
// a receiver that left, say); null when something else came or nothing.
template <class Answer> std::unique_ptr<Answer> answer_past_notices(office_test_client& client)
{
    for (;;) {
        std::unique_ptr<msg> next = client.receive();
        if (next == nullptr || next->get_class_tag() == Answer::kClassTag)
            return std::unique_ptr<Answer>(static_cast<Answer*>(next.release()));
        if (classify_server_message(next->get_class_tag()) != server_message_use::notification)
            return nullptr;
    }
}

class OfficeFloods : public vc::test::OfficeOnLoopback
{
protected:
    OfficeFloods()
    {
        add_office_user("alice", kAlice);
        add_office_user("bob", kBob);
        settings_.greeting.keep_alive_seconds = 600;
        apply();
    }

    // Connects from `from` and waits until the office has taken the
    // connection, so that connections are accepted in the order made.
    std::unique_ptr<silent_peer> connect_silent(const char* from)
    {
        const std::uint64_t before = server_->accepted_connections();
        auto peer = std::make_unique<silent_peer>(from, server_->port());
        EXPECT_TRUE(peer->connected()) << from;
        EXPECT_TRUE(wait_until([&] { return server_->accepted_connections() > before; }));
        return peer;
    }

    // Handshakes and sends the login request: the client is in the middle
    // of its login, waiting to send its proof.
    static bool start_login(office_test_client& client, const char* user)
    {
        if (!client.handshake())
            return false;
        msg_cr_login request;
        request.request_id = client.next_request_id();
        request.office_name = "office";
        request.user_name = user;
        return client.send(request) && client.receive_as<msg_sr_login>() != nullptr;
    }
};

TEST_F(OfficeFloods, AConnectionThatDoesNotLogInIsClosedAtTheLoginDeadlineWhateverItSends)
{
    // Bob logs in first: a pass phrase's proof on a busy machine can take
    // longer than the short deadline, which holds only for later connections.
    auto served = login("bob", kBob);
    settings_.login_deadline = 1s;
    apply();
    vc::test::LogCapture log;
    office_test_client lingering(server_->port());
    ASSERT_TRUE(lingering.handshake());
    // A keep-alive packet every few milliseconds: activity, but no login.
    const auto only_bob_left = [&] { return server_->live_connections() == 1; };
    bool closed = false;
    for (int i = 0; i < 1000 && !closed; ++i) {
        lingering.send_raw({0, 0, 0, 0});
        closed = wait_until(only_bob_left, 20ms);
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(lingering.wait_for_close());
    EXPECT_TRUE(wait_until([&] { return count_logged(log, "not logged in within 1 s") == 1; }));
    EXPECT_TRUE(synchronise(*served)) << "logged in before the deadline was set: served";
}

TEST_F(OfficeFloods, APartialMessageBeyondTheLoginInputLimitClosesTheConnection)
{
    settings_.login_input_limit = 16 * 1024;
    apply();
    vc::test::LogCapture log;
    office_test_client client(server_->port());
    ASSERT_TRUE(client.handshake());
    // The first packets of a message far larger than the limit; it
    // compresses to a few bytes a packet, so what counts is what the office
    // holds, not what came over the wire.
    const bytes message(64 * 1024, 7);
    client.codec().send(message.data(), static_cast<std::uint32_t>(message.size()));
    const auto send_packets = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ClearBuffer packet;
            ASSERT_TRUE(client.codec().take_packet(packet));
            client.send_raw(bytes(packet.GetData(), packet.GetData() + packet.GetSize()));
        }
    };
    send_packets(2);
    EXPECT_TRUE(wait_until([&] { return server_->buffered_bytes() >= 8000; }))
        << "below the limit the office holds the part";
    send_packets(3);
    EXPECT_TRUE(client.wait_for_close());
    EXPECT_TRUE(wait_until([&] { return count_logged(log, "before logging in") == 1; }));
    EXPECT_TRUE(wait_until([&] { return server_->live_connections() == 0; }));
    EXPECT_EQ(server_->buffered_bytes(), 0u);
}

// One silent connection from 127.0.0.1, then three from 127.0.0.2 that
// fill a limit; a new one closes the flooding address's oldest silent
// connection, never the older one of the other address.
TEST_F(OfficeFloods, AtALimitTheFloodingAddresssOldestSilentConnectionIsClosed)
{
    struct limit_case
    {
        const char* label;
        std::size_t in_all;
        std::size_t per_address;
        const char* newcomer;
    };
    const limit_case cases[] = {
        {"in all, a newcomer of the other address", 4, 100, "127.0.0.1"},
        {"per address, a newcomer of the flooding address", 100, 3, "127.0.0.2"},
    };
    for (const limit_case& test : cases) {
        SCOPED_TRACE(test.label);
        settings_.pending_connection_limit = test.in_all;
        settings_.pending_connections_per_address = test.per_address;
        apply();
        vc::test::LogCapture log;
        {
            auto other = connect_silent("127.0.0.1");
            std::vector<std::unique_ptr<silent_peer>> flood;
            for (int i = 0; i < 3; ++i)
                flood.push_back(connect_silent("127.0.0.2"));
            auto newcomer = connect_silent(test.newcomer);
            EXPECT_TRUE(flood[0]->wait_for_close());
            EXPECT_TRUE(wait_until([&] { return server_->live_connections() == 4; }));
            EXPECT_TRUE(other->open_now());
            EXPECT_TRUE(flood[1]->open_now());
            EXPECT_TRUE(flood[2]->open_now());
            EXPECT_TRUE(newcomer->open_now());
            EXPECT_EQ(count_logged(log, "127.0.0.2"), 1u);
        }
        EXPECT_TRUE(wait_until([&] { return server_->live_connections() == 0; }));
    }
}

TEST_F(OfficeFloods, AClientInTheMiddleOfItsLoginIsNeverClosedForANewConnection)
{
    settings_.pending_connection_limit = 2;
    apply();
    vc::test::LogCapture log;
    office_test_client alice(server_->port());
    office_test_client bob(server_->port());
    ASSERT_TRUE(start_login(alice, "alice"));
    ASSERT_TRUE(start_login(bob, "bob"));
    // At the limit with nobody silent: the newcomer is the one closed.
    auto newcomer = std::make_unique<silent_peer>("127.0.0.2", server_->port());
    EXPECT_TRUE(newcomer->wait_for_close());
    EXPECT_TRUE(wait_until([&] { return count_logged(log, "none of them silent") == 1; }));
    EXPECT_EQ(server_->live_connections(), 2u);
}

// A flood that answers its greeting and then stalls holds no slot against a
// real client: its oldest connection is closed for the newcomer.
TEST_F(OfficeFloods, ConnectionsThatAnsweredTheirGreetingAndStallDoNotKeepARealClientOut)
{
    settings_.pending_connection_limit = 4;
    settings_.pending_connections_per_address = 2;
    apply();
    std::vector<std::unique_ptr<office_test_client>> flood;
    for (const char* from : {"127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.3"}) {
        flood.push_back(
            std::make_unique<office_test_client>(std::make_unique<bound_channel>(from, server_->port())));
        ASSERT_TRUE(flood.back()->handshake()) << from;
    }
    ASSERT_TRUE(wait_until([&] { return server_->live_connections() == 4; }));
    office_test_client alice(server_->port());
    EXPECT_TRUE(alice.handshake_and_login("office", "alice", kAlice));
    EXPECT_TRUE(flood[0]->wait_for_close());
}

// Settings reach the accepts of the server's next pass, so they are set
// before anyone connects.
TEST_F(OfficeFloods, AFloodFromAnAnsweringClientsOwnAddressClosesOnlyItsOwnSilentConnections)
{
    settings_.pending_connections_per_address = 3;
    apply();
    office_test_client alice(server_->port());
    office_test_client bob(server_->port());
    ASSERT_TRUE(start_login(alice, "alice"));
    ASSERT_TRUE(start_login(bob, "bob"));
    // Each one after the first closes the one before it.
    std::vector<std::unique_ptr<silent_peer>> flood;
    flood.push_back(std::make_unique<silent_peer>("127.0.0.1", server_->port()));
    EXPECT_TRUE(wait_until([&] { return server_->live_connections() == 3; }));
    for (int i = 1; i < 5; ++i) {
        flood.push_back(std::make_unique<silent_peer>("127.0.0.1", server_->port()));
        EXPECT_TRUE(flood[i - 1]->wait_for_close()) << i;
        EXPECT_TRUE(wait_until([&] { return server_->live_connections() == 3; })) << i;
    }
    // The three left: the last of the flood, alice and bob.
    EXPECT_TRUE(flood[4]->open_now());
    EXPECT_EQ(server_->live_connections(), 3u);
}

TEST_F(OfficeFloods, AFloodFromOneAddressDoesNotCloseAClientWaitingForItsGreeting)
{
    settings_.pending_connection_limit = 4;
    apply();
    const std::uint64_t before = server_->accepted_connections();
    office_test_client client(server_->port());
    ASSERT_TRUE(wait_until([&] { return server_->accepted_connections() > before; }));
    std::vector<std::unique_ptr<silent_peer>> flood;
    for (int i = 0; i < 10; ++i)
        flood.push_back(connect_silent("127.0.0.2"));
    EXPECT_TRUE(client.handshake_and_login("office", "alice", kAlice));
    EXPECT_TRUE(synchronise(client));
}

// Accept fails as at the descriptor limit: logged once, the listening
// socket left alone until the back-off passes, the oldest silent connection
// closed to free a descriptor.
TEST_F(OfficeFloods, AnAcceptAtTheDescriptorLimitIsLoggedOnceAndDoesNotSpin)
{
    auto served = login("bob", kBob);
    auto oldest = connect_silent("127.0.0.1");
    auto newer = connect_silent("127.0.0.2");
    // Bob's answer comes after the pass that took `newer` has ended, so the
    // seam reaches the next accept.
    ASSERT_TRUE(synchronise(*served));
    auto calls = std::make_shared<std::atomic<int>>(0);
    settings_.accept_backoff = 1h;
    settings_.accept_failure = [calls] {
        ++*calls;
        return EMFILE;
    };
    vc::test::LogCapture log;
    apply();
    silent_peer waiting("127.0.0.1", server_->port());
    ASSERT_TRUE(waiting.connected());
    EXPECT_TRUE(wait_until([&] { return calls->load() >= 1; }));
    EXPECT_TRUE(oldest->wait_for_close());
    // Passes of the loop that serve bob do not touch the listener again.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(synchronise(*served));
    EXPECT_EQ(calls->load(), 1);
    EXPECT_EQ(count_logged(log, "accept failed"), 1u);
    EXPECT_TRUE(newer->open_now());
}

TEST_F(OfficeFloods, AcceptingResumesAfterTheBackOffWithOneLineForTheFailures)
{
    auto calls = std::make_shared<std::atomic<int>>(0);
    settings_.accept_backoff = 10ms;
    settings_.accept_failure = [calls] { return ++*calls <= 3 ? ENFILE : 0; };
    vc::test::LogCapture log;
    apply();
    office_test_client client(server_->port());
    EXPECT_TRUE(client.handshake_and_login("office", "alice", kAlice));
    EXPECT_EQ(count_logged(log, "accept failed"), 1u);
    EXPECT_EQ(count_logged(log, "accepting again after 3 failed accepts"), 1u);
}

TEST_F(OfficeFloods, AReceiverThatNeverReadsIsDroppedPastItsOutputLimitAndTheSenderGoesOn)
{
    settings_.output_limit = 64 * 1024;
    apply();
    vc::test::LogCapture log;
    auto alice = login("alice", kAlice);
    auto bob = login("bob", kBob);
    ASSERT_TRUE(alice->receive_as<msg_sn_user_activity>()) << "bob's login";

    auto opened = open_chat_of_alice_and_bob(*alice, "alice");
    ASSERT_TRUE(opened && opened->success);

    // Bob reads nothing from here on; the socket buffers fill first. The
    // lines do not compress, as sealed lines would not.
    bytes text(60 * 1024);
    std::mt19937 noise(194);
    std::generate(text.begin(), text.end(), [&] { return static_cast<std::uint8_t>(noise()); });
    bool dropped = false;
    for (int i = 0; i < 600 && !dropped; ++i) {
        msg_cr_chat_message line;
        line.request_id = alice->next_request_id();
        line.chat_id = opened->chat_id;
        line.message = ClearBuffer(static_cast<std::uint32_t>(text.size()), text.data());
        ASSERT_TRUE(alice->send(line));
        auto answer = answer_past_notices<msg_sr_chat_message>(*alice);
        ASSERT_TRUE(answer) << i;
        ASSERT_TRUE(answer->success) << i;
        dropped = count_logged(log, "over its output limit") > 0;
    }
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(wait_until([&] { return server_->live_connections() == 1; }));
    EXPECT_LT(server_->buffered_bytes(), 4u * 64 * 1024);
    msg_cr_sync_users request;
    request.request_id = alice->next_request_id();
    ASSERT_TRUE(alice->send(request));
    auto synchronised = answer_past_notices<msg_sr_sync_users>(*alice);
    EXPECT_TRUE(synchronised && synchronised->success);
}

} // namespace session_floods_test
