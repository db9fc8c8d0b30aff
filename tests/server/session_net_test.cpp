// The office server on a loopback socket: login and synchronisation over the
// wire, a second login of one user, keep-alive probes and silent clients, and
// hostile clients that end only their own connection.
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/protocol/messages/vellumcrest_messages_chat.h"
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "engine/protocol/transport/vellumcrest_unencrypted_package.h"
#include "office_on_loopback.h"
#include "office_store_fixtures.h"
#include "server/net/office_serve.h"
#include "server/net/office_server.h"
#include "support/connection_flood.h"
#include "support/log_capture.h"
#include "support/office_chat_shape.h"
#include "support/office_test_client.h"
#include "support/open_file_limit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using vc::test::IsOk;
using vc::test::office_test_client;
using vc::test::wait_until;
using bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr const char* kAlice = "alice pass phrase";
constexpr const char* kBob = "bob pass phrase";

// Looks only at the messages captured up to this call, and the comparison is case-sensitive. A
// line that the server thread writes later is found only by calling again, as the keep-alive test
// does from inside wait_until.
bool logged(const vc::test::LogCapture& log, const std::string& fragment)
{
    for (const std::string& message : log.messages())
        if (message.find(fragment) != std::string::npos)
            return true;
    return false;
}

// Recording is chosen in the options handed to the fixture's base; the first test needs it to read
// the traffic back through received_messages().
vc::office::office_server_options recording_client_messages()
{
    vc::office::office_server_options options;
    options.record_client_messages = true;
    return options;
}

// GoogleTest constructs the fixture anew for each TEST_F, so alice and bob are added again before
// each test body runs.
class OfficeServer : public vc::test::OfficeOnLoopback
{
protected:
    OfficeServer() : OfficeOnLoopback(recording_client_messages())
    {
        add_office_user("alice", kAlice);
        add_office_user("bob", kBob);
    }
};

TEST_F(OfficeServer, ServesLoginAndSynchronisationOverTheWire)
{
    // Port 0 is what a program binds to when the system is to choose; the server has to report the
    // number chosen, since the clients connect to it.
    ASSERT_NE(server_->port(), 0);
    auto client = login("alice", kAlice);
    EXPECT_TRUE(synchronise(*client));
    EXPECT_EQ(server_->live_connections(), 1u);
    // There is one inner list per connection, and one client has connected, hence the outer size
    // of 1. Its first message carries the key exchange and so travels in the clear; from the
    // second on, each must arrive encrypted.
    const auto received = server_->received_messages();
    ASSERT_EQ(received.size(), 1u);
    // Init, login, authenticate and at least one synchronisation request make four. The minimum
    // also keeps the loop below from passing with nothing to check: with a single message it would
    // run zero times.
    ASSERT_GE(received[0].size(), 4u);
    EXPECT_FALSE(received[0][0].encrypted);
    for (std::size_t i = 1; i < received[0].size(); ++i)
        EXPECT_TRUE(received[0][i].encrypted) << i;

    // Destroying the client closes its socket. The server notices that in its own time, so the
    // count is polled instead of read once.
    client.reset();
    EXPECT_TRUE(wait_until([this] { return server_->live_connections() == 0; }));
}

TEST_F(OfficeServer, ASecondLoginOfOneUserEndsTheOlderSession)
{
    vc::test::LogCapture log;
    auto first = login("alice", kAlice);
    auto other_user = login("bob", kBob);
    EXPECT_TRUE(first->receive_as<msg_sn_user_activity>()) << "bob's login";

    auto second = std::make_unique<office_test_client>(server_->port());
    ASSERT_TRUE(second->handshake());
    // The name is sent in capitals although the user was added as "alice": both spellings must
    // reach the same user, or the older session would not be dropped.
    const office_test_client::login_result result = second->login("office", "ALICE", kAlice);
    EXPECT_TRUE(result.server_proof_ok);
    EXPECT_TRUE(result.other_session_dropped);

    std::unique_ptr<msg_sn_remote_disconnect> notice = first->receive_as<msg_sn_remote_disconnect>();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(first->wait_for_close());
    EXPECT_TRUE(logged(log, "office_session: session of alice ended by a newer login"));

    EXPECT_TRUE(synchronise(*second));
    // Bob is told of the new login with online set. If the dropped session also counted as a
    // logout, he would hear of alice going offline although she is still there.
    auto relogin = other_user->receive_as<msg_sn_user_activity>();
    ASSERT_TRUE(relogin && relogin->activity);
    EXPECT_TRUE(relogin->activity->online);
    EXPECT_TRUE(synchronise(*other_user)) << "another user's session goes on, told of no logout";

    // A third login drops the second in turn; bob's first login dropped nobody.
    auto third = std::make_unique<office_test_client>(server_->port());
    ASSERT_TRUE(third->handshake());
    EXPECT_TRUE(third->login("office", "alice", kAlice).other_session_dropped);
    EXPECT_TRUE(second->receive_as<msg_sn_remote_disconnect>());
}

TEST_F(OfficeServer, ProbesKeepAnAnsweringClientAndASilentOneIsDropped)
{
    // Settings are changed before either client connects, because a change is expected to reach
    // the connections made after it. One second keeps the wait for the silent client short.
    vc::office::office_session_settings settings = server_->settings();
    settings.greeting.keep_alive_seconds = 1;
    ASSERT_TRUE(IsOk(server_->set_settings(settings)));
    vc::test::LogCapture log;

    auto answering = login("alice", kAlice);
    // A client that connects and never sends a byte.
    vc::test::office_socket_channel silent(server_->port());
    ASSERT_TRUE(silent.connected());

    // Reading answers the probes; nothing else arrives meanwhile.
    EXPECT_TRUE(wait_until([&] {
        // Each poll spends up to 100 ms in receive. Waiting on the log alone would leave the
        // probes unanswered, and this client would then fall under the same one-second rule as the
        // silent one.
        EXPECT_EQ(answering->receive(100ms), nullptr);
        return logged(log, "closed: client silent for 1 s");
    }));
    // Two probes or more show that the connection lived on past the first one, so its answer was
    // accepted and the probing continued.
    EXPECT_GE(answering->codec().keep_alive_packets_received(), 2u);
    EXPECT_TRUE(synchronise(*answering)) << "answered probes kept the connection";
    bytes rest;
    // Discards what the server had sent to the silent client, such as its greeting, until a read
    // fails. After that the answering client is the one connection left.
    while (silent.read(rest, 5s)) {
    }
    EXPECT_EQ(server_->live_connections(), 1u);
}

TEST_F(OfficeServer, SettingsAndFaultsReachLaterConnections)
{
    // The handshake is finished before the fault is set. This connection must still log in
    // normally afterwards, while the one opened after set_fault gets the faulty bytes.
    auto before = std::make_unique<office_test_client>(server_->port());
    ASSERT_TRUE(before->handshake());
    server_->set_fault(vc::office::office_fault::size_2);
    office_test_client after(server_->port());
    bytes first;
    ASSERT_TRUE(after.receive_raw(first, 4));
    // A packet begins with its size as a little-endian 32-bit number, so four raw bytes are enough
    // to see the fault: the size reads 2, less than the size field itself takes up.
    EXPECT_EQ(vc::load_le32(first.data()), 2u);
    EXPECT_TRUE(before->login("office", "alice", kAlice).server_proof_ok);

    // Starting from the current settings leaves one field that can cause the refusal, the security
    // level.
    vc::office::office_session_settings bad = server_->settings();
    bad.greeting.transport_security_level = 3;
    EXPECT_TRUE(vc::test::IsRefused(server_->set_settings(bad)));
}

// Hostile clients: each ends its own connection with a log line while a
// logged-in connection and new connections go on.
struct HostileCase
{
    const char* label;
    // A fragment that must occur in a message logged after the case began, not the whole line.
    const char* logged;
    // Gets a client that is connected but has read and sent nothing. A case that needs the
    // encrypted channel performs the handshake itself.
    std::function<void(office_test_client&)> act;
};

// Returns 16 bytes whatever size is declared: the size field and 12 zero bytes. With 8193 the
// packet is therefore never completed, and the server has to refuse it on the declared size alone.
bytes packet_with_size(std::uint32_t size)
{
    bytes out(4);
    vc::store_le32(out.data(), size);
    out.resize(16, 0);
    return out;
}

// Serialises a message without sending it, by giving msg::send a sink that keeps the bytes. The
// replay case needs them to run the codec by hand.
bytes message_bytes(msg& message)
{
    struct capture final : msg_sink
    {
        // Each call replaces the content, so the result is the whole message only as long as
        // msg::send hands it over in one call.
        void send_message(const std::uint8_t* data, std::uint32_t length) override
        {
            out.assign(data, data + length);
        }
        bytes out;
    } sink;
    msg::send(message, sink);
    return sink.out;
}

// Wraps a chunk in a well-formed unencrypted package. The cases built on it fail for the chunk's
// content, or for a byte changed afterwards, and not for the framing.
bytes plain_packet(const bytes& chunk)
{
    ClearBuffer package;
    make_unencrypted_package(chunk.data(), static_cast<std::uint32_t>(chunk.size()), package);
    return bytes(package.GetData(), package.GetData() + package.GetSize());
}

TEST_F(OfficeServer, AHostileClientEndsOnlyItsOwnConnection)
{
    const HostileCase cases[] = {
        {"packet of 8193 bytes", "buffer overflow",
         [](office_test_client& c) { c.send_raw(packet_with_size(8193)); }},
        {"packet of 2 bytes", "invalid packet size",
         [](office_test_client& c) { c.send_raw(packet_with_size(2)); }},
        {"bad checksum", "invalid package checksum",
         [](office_test_client& c) {
             // The chunk is two little-endian words, 0x80000000 and the length 5, followed by
             // exactly five bytes, so nothing but the checksum is wrong with it.
             bytes packet = plain_packet({0, 0, 0, 0x80, 5, 0, 0, 0, 1, 2, 3, 4, 5});
             // Index 5 lies behind the four size bytes: the declared size stays right and the
             // packet is read in full before its checksum fails.
             packet[5] ^= 1;
             c.send_raw(packet);
         }},
        {"undecodable message", "invalid message format",
         [](office_test_client& c) {
             c.send_bytes({1, 2, 3, 4, 5, 6, 7, 8});
         }},
        {"a server response", "not a client request",
         [](office_test_client& c) {
             msg_sr_init response;
             c.send(response);
         }},
        {"request before login", "out of the login order",
         [](office_test_client& c) {
             msg_cr_sync_users request;
             c.send(request);
         }},
        {"length mismatch", "message_queue::receive",
         [](office_test_client& c) {
             // The length word declares 9 bytes but only 4 follow, while the package around the
             // chunk is intact.
             c.send_raw(plain_packet({0, 0, 0, 0x80, 9, 0, 0, 0, 1, 2, 3, 4}));
         }},
        {"partial-message flood", "message_queue::receive",
         [](office_test_client& c) {
             // First chunks of 1100 messages that declare 64 bytes and never
             // go on: more partial messages than a receiver holds.
             bytes flood;
             // Each id opens a different message, so no chunk completes another. A chunk brings 4
             // of its 64 declared bytes, which leaves 60 outstanding for each of the 1100
             // messages.
             for (std::uint32_t id = 0; id < 1100; ++id) {
                 bytes chunk(8);
                 vc::store_le32(chunk.data(), id);
                 vc::store_le32(chunk.data() + 4, 64);
                 chunk.insert(chunk.end(), {1, 2, 3, 4});
                 const bytes packet = plain_packet(chunk);
                 flood.insert(flood.end(), packet.begin(), packet.end());
             }
             c.send_raw(flood);
         }},
        {"session key that does not open", "session key does not open",
         [](office_test_client& c) {
             // Does by hand what handshake() would do, since that would send a valid key: the
             // greeting is read first, then the init goes out with key fields that are filled but
             // cannot be opened.
             c.receive_as<msg_sn_init>();
             msg_cr_init init;
             init.client_key_data = ClearBuffer("junk");
             init.session_key.one_time_public_value = ClearBuffer("not a point");
             init.session_key.wrapped_key = ClearBuffer("not a key");
             c.send(init);
         }},
        {"replayed packet", "package error",
         [](office_test_client& c) {
             // ASSERT_TRUE returns from this lambda only. After a failed handshake the test still
             // goes on to wait for the close and to check the log.
             ASSERT_TRUE(c.handshake());
             msg_cr_login login;
             login.office_name = "office";
             login.user_name = "alice";
             const bytes message = message_bytes(login);
             // The codec encrypts the message and take_packet hands over the finished packet in
             // place of the socket, so identical bytes can be sent twice. Two ordinary sends would
             // give two different packets.
             c.codec().send(message.data(), static_cast<std::uint32_t>(message.size()));
             ClearBuffer packet;
             ASSERT_TRUE(c.codec().take_packet(packet));
             const bytes wire(packet.GetData(), packet.GetData() + packet.GetSize());
             // The same packet twice: the second fails its sequence number.
             c.send_raw(wire);
             c.send_raw(wire);
         }},
        {"three wrong proofs", "too many failed proofs",
         [](office_test_client& c) {
             ASSERT_TRUE(c.handshake());
             // All three attempts use one connection, since the failures are counted there. Their
             // results are ignored; the closed connection and the log line are what the case
             // checks.
             for (int i = 0; i < 3; ++i)
                 c.login("office", "alice", "wrong");
         }},
    };
    // One capture for the whole table: the server thread may still be
    // logging the previous case while the next one starts.
    vc::test::LogCapture log;
    auto good = login("bob", kBob);
    for (const HostileCase& test : cases) {
        SCOPED_TRACE(test.label);
        // Only messages from this index on count for the case. Two cases expect
        // "message_queue::receive"; without the index the partial-message flood would be satisfied
        // by the line that the length mismatch had left.
        const std::size_t before = log.messages().size();
        {
            office_test_client hostile(server_->port());
            test.act(hostile);
            EXPECT_TRUE(hostile.wait_for_close());
        }
        EXPECT_TRUE(wait_until([&] {
            // One copy supplies both iterators, so lines logged during the search cannot disturb
            // it.
            const std::vector<std::string> messages = log.messages();
            return std::any_of(
                messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end(),
                [&](const std::string& m) { return m.find(test.logged) != std::string::npos; });
        }));
        EXPECT_TRUE(synchronise(*good));
        office_test_client fresh(server_->port());
        EXPECT_TRUE(fresh.handshake());
    }
}

// Counts messages, not occurrences: a message that holds the fragment twice counts once.
std::size_t count_logged(const vc::test::LogCapture& log, const std::string& fragment)
{
    const std::vector<std::string> messages = log.messages();
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(),
                      [&](const std::string& m) { return m.find(fragment) != std::string::npos; }));
}

// The flood makes 300 + 300 = 600 connections. With a socket at each end that is 1200 descriptors,
// and 256 more are left for everything else, 1456 in all. Where the system does not allow that
// many, the test is skipped, not failed.
TEST_F(OfficeServer, AFloodOfSilentAndGarbageConnectionsLeavesTheOfficeServingANewClient)
{
    // Both ends of every connection live in this process.
    if (!vc::test::raise_open_file_limit(2 * 600 + 256))
        GTEST_SKIP() << "the open-file limit cannot hold 600 connections at both ends";
    // Neither probes nor the idle timeout close a silent connection here:
    // only the pending limit can.
    vc::office::office_session_settings settings = server_->settings();
    // 600 s and 10 min are the same span, ten times the longest wait in this test, so neither
    // timer can run out before the checks are over.
    settings.greeting.keep_alive_seconds = 600;
    settings.login_deadline = 10min;
    ASSERT_TRUE(IsOk(server_->set_settings(settings)));
    // Logged in before the flood starts, so this session is not among the pending connections that
    // may be closed for newer ones.
    auto served = login("bob", kBob);
    vc::test::connection_flood flood(server_->port(), 300, 300);
    ASSERT_EQ(flood.failed_to_start(), 0u);
    ASSERT_TRUE(flood.wait_connected(60s));
    EXPECT_TRUE(synchronise(*served)) << "a logged-in session is served during the flood";

    // A new client gets in; it connects again should a late part of the
    // flood have closed it while it waited for its handshake.
    std::unique_ptr<office_test_client> fresh;
    EXPECT_TRUE(wait_until(
        [&] {
            // Each poll starts over with a new connection, because one that the server has closed
            // cannot be used again.
            fresh = std::make_unique<office_test_client>(server_->port());
            return fresh->handshake_and_login("office", "alice", kAlice);
        },
        60s));
    EXPECT_TRUE(synchronise(*fresh));
    EXPECT_TRUE(served->receive_as<msg_sn_user_activity>()) << "alice's login";
    // Served and fresh are both logged in and not pending: they are the 2 added to the limit in
    // the last check.
    EXPECT_TRUE(synchronise(*served));
    // No more than the limit wait at once, and each garbage connection not
    // closed for a newer one ends on its bytes.
    EXPECT_TRUE(wait_until(
        [&] { return server_->live_connections() <= server_->settings().pending_connection_limit + 2; },
        60s));
}

TEST_F(OfficeServer, ConnectionsBeyondThePendingLimitAndOnesNotLoggedInByTheDeadlineAreClosed)
{
    auto served = login("bob", kBob);
    vc::office::office_session_settings settings = server_->settings();
    settings.pending_connection_limit = 3;
    ASSERT_TRUE(IsOk(server_->set_settings(settings)));
    vc::test::LogCapture log;
    {
        // One at a time: the office takes them in this order, and each one
        // beyond three closes the oldest that has not answered its greeting.
        std::vector<std::unique_ptr<office_test_client>> waiting;
        for (int i = 0; i < 8; ++i)
            waiting.push_back(std::make_unique<office_test_client>(server_->port()));
        // Eight connections against a limit of three: the fourth closes number 0, the fifth number
        // 1, and so on until the eighth closes number 4. Numbers 5 to 7 remain, and with the
        // logged-in bob that makes four live connections.
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(waiting[i]->wait_for_close()) << i;
        EXPECT_TRUE(wait_until([&] { return count_logged(log, "closed for a new connection") == 5; }));
        EXPECT_TRUE(wait_until([&] { return server_->live_connections() == 4; }));
        // The newest three were kept; in the middle of their logins, they
        // are not closed for a newer connection, which is closed itself.
        for (int i = 5; i < 8; ++i) {
            EXPECT_TRUE(waiting[i]->handshake()) << i;
            // Only the first half of a login is sent. With no authenticate request to follow, the
            // connection has answered its greeting and still counts as pending.
            msg_cr_login request;
            request.request_id = waiting[i]->next_request_id();
            request.office_name = "office";
            request.user_name = "alice";
            EXPECT_TRUE(waiting[i]->send(request)) << i;
            EXPECT_TRUE(waiting[i]->receive_as<msg_sr_login>()) << i;
        }
        office_test_client one_more(server_->port());
        EXPECT_TRUE(one_more.wait_for_close());
        EXPECT_TRUE(wait_until([&] { return count_logged(log, "none of them silent") == 1; }));
        EXPECT_EQ(count_logged(log, "closed for a new connection"), 5u);
    }
    // The three logging in count against the limit until the office has
    // seen them go.
    EXPECT_TRUE(wait_until([&] { return server_->live_connections() == 1; }));

    // Logged in under the default deadline: a whole login may take longer
    // than the short one on a busy machine.
    auto logged_in = login("alice", kAlice);
    // The same settings object is used again, so the limit of three still holds. The two clients
    // below stay within it, which leaves the deadline as the reason for their closing.
    settings.login_deadline = 200ms;
    ASSERT_TRUE(IsOk(server_->set_settings(settings)));
    // Silent before the greeting's answer, and not logging in after the
    // handshake.
    office_test_client silent(server_->port());
    office_test_client no_login(server_->port());
    ASSERT_TRUE(no_login.handshake());
    EXPECT_TRUE(silent.wait_for_close());
    EXPECT_TRUE(no_login.wait_for_close());
    EXPECT_TRUE(wait_until([&] { return count_logged(log, "not logged in within 200 ms") == 2; }));
    // Silent longer than both, but logged in.
    EXPECT_TRUE(synchronise(*logged_in));
    EXPECT_TRUE(served->receive_as<msg_sn_user_activity>()) << "alice's login";
    EXPECT_TRUE(synchronise(*served));
}

TEST(OfficeServerFolder, ServesAStoreFolderAndRefusesAMissingOne)
{
    vc::test::KeySession keys;
    vc::test::TempDir dir;
    const std::filesystem::path folder = dir.path() / "office";
    {
        // The block releases the store before the server starts on the same folder.
        std::unique_ptr<vc::office::office_store> store;
        ASSERT_TRUE(IsOk(vc::office::office_store::create(folder, "office", store)));
        auto user = vc::test::make_office_user(keys.crypto, "alice", kAlice);
        ASSERT_TRUE(IsOk(store->add_user(*user)));
    }
    std::unique_ptr<vc::office::office_server> server;
    ASSERT_TRUE(IsOk(vc::office::office_server::start_on_folder(folder, {}, server)));
    office_test_client client(server->port());
    EXPECT_TRUE(client.handshake_and_login("office", "alice", kAlice));
    server->stop();
    EXPECT_TRUE(client.wait_for_close());

    // The stop told alice offline; a server that ended without closing its
    // connections would have left her online, and the next one starts with
    // nobody online.
    {
        std::unique_ptr<vc::office::office_store> store;
        ASSERT_TRUE(IsOk(vc::office::office_store::open(folder, store)));
        std::vector<std::unique_ptr<vellumcrest_user_activity>> activities;
        ASSERT_TRUE(IsOk(store->activities(activities)));
        ASSERT_EQ(activities.size(), 1u);
        EXPECT_FALSE(activities[0]->online) << "told offline when the server stopped";
        activities[0]->online = true;
        ASSERT_TRUE(IsOk(store->put_activity(*activities[0])));
    }
    ASSERT_TRUE(IsOk(vc::office::office_server::start_on_folder(folder, {}, server)));
    std::vector<std::unique_ptr<vellumcrest_user_activity>> activities;
    ASSERT_TRUE(IsOk(server->store().activities(activities)));
    ASSERT_EQ(activities.size(), 1u);
    EXPECT_FALSE(activities[0]->online);
    // Being offline must also show in the times: the logout may not lie before the login.
    EXPECT_GE(activities[0]->last_logout, activities[0]->last_login);
    server->stop();

    // A refused start must leave the out-parameter empty, so a caller cannot mistake it for a
    // running server.
    std::unique_ptr<vc::office::office_server> none;
    EXPECT_TRUE(
        vc::test::IsRefused(vc::office::office_server::start_on_folder(dir.path() / "missing", {}, none)));
    EXPECT_FALSE(none);
}

TEST(OfficeServe, AnUnknownFaultNameIsABadCommandLine)
{
    vc::office::serve_options options;
    options.faults = {"no_such_fault"};
    EXPECT_EQ(vc::office::serve_office(options), 2);
    // One unacceptable list is refused as a whole, even though its first name matches an
    // office_fault value.
    options.faults = {"size_2", "bad_hmac"};
    EXPECT_EQ(vc::office::serve_office(options), 2);
}

// A name sent by a peer that never logs in reaches the log only printable:
// neither a forged line nor a terminal escape of the sender's choosing.
TEST_F(OfficeServer, AUserNameSentBeforeLoginNeverReachesTheLogRaw)
{
    vc::test::LogCapture log;
    office_test_client peer(server_->port());
    ASSERT_TRUE(peer.handshake());
    msg_cr_login login;
    login.request_id = peer.next_request_id();
    login.office_name = "office";
    // The line break would begin a log line of the sender's own, and ESC [2J tells a terminal to
    // clear its screen.
    login.user_name = "x\n2026-12-17 00:00:00 - alice logged in\x1b[2J";
    ASSERT_TRUE(peer.send(login));
    // The login request is answered although no such user was added. The name stays with the
    // session until the authenticate step fails and is logged there.
    ASSERT_TRUE(peer.receive_as<msg_sr_login>());
    msg_cr_authenticate authenticate;
    authenticate.request_id = peer.next_request_id();
    // An empty client challenge: "invalid client challenge from <name>".
    ASSERT_TRUE(peer.send(authenticate));
    EXPECT_TRUE(peer.wait_for_close());
    // Both lines have to be in the log before the loop reads it; otherwise the loop could pass
    // before the name had been written at all.
    ASSERT_TRUE(wait_until([&] { return logged(log, "invalid client challenge") && logged(log, "closed"); }));
    for (const std::string& line : log.messages()) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    }
}

} // namespace

namespace {

TEST_F(OfficeServer, ChangesReachTheOtherLoggedInUsersOverTheWire)
{
    auto alice = login("alice", kAlice);
    auto bob = login("bob", kBob);
    EXPECT_TRUE(alice->receive_as<msg_sn_user_activity>()) << "bob's login";
    auto carol_less = std::make_unique<office_test_client>(server_->port());
    ASSERT_TRUE(carol_less->handshake()) << "connected, not logged in: told nothing";

    msg_cr_change_user_status status;
    status.request_id = alice->next_request_id();
    status.status_text = "on the phone";
    ASSERT_TRUE(alice->send(status));
    auto answer = alice->receive_as<msg_sr_change_user_status>();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->success);

    auto told = bob->receive_as<msg_sn_user_activity>();
    ASSERT_TRUE(told && told->activity);
    EXPECT_EQ(told->activity->username, "alice");
    EXPECT_EQ(told->activity->status_text, "on the phone");
    // A null result after 200 ms means that nothing arrived. Bob has been told by now, so the
    // notice was already on its way to those entitled to it.
    EXPECT_EQ(carol_less->receive(std::chrono::milliseconds(200)), nullptr);
    EXPECT_TRUE(synchronise(*alice)) << "the sender's next answer is its own";
}

TEST_F(OfficeServer, ChatsAndPresenceTravelOverTheWireAndADroppedClientLeaves)
{
    auto alice = login("alice", kAlice);
    auto bob = login("bob", kBob);
    EXPECT_TRUE(alice->receive_as<msg_sn_user_activity>()) << "bob's login";

    auto opened = open_chat_of_alice_and_bob(*alice, "alice");
    ASSERT_TRUE(opened && opened->success);
    auto invited = bob->receive_as<msg_sn_open_chat>();
    ASSERT_TRUE(invited && invited->session);
    EXPECT_EQ(invited->session->get_session_value(), opened->chat_id);

    msg_cr_chat_message line;
    line.request_id = bob->next_request_id();
    line.chat_id = opened->chat_id;
    // The office passes the message on as opaque bytes: alice must receive exactly what bob sent.
    line.message = ClearBuffer("sealed by bob");
    ASSERT_TRUE(bob->send(line));
    EXPECT_TRUE(bob->receive_as<msg_sr_chat_message>());
    auto heard = alice->receive_as<msg_sn_chat_message>();
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->sender, "bob");
    EXPECT_EQ(heard->message, ClearBuffer("sealed by bob"));

    bob.reset(); // the socket closes without a word
    // The lost connection gives alice two notices, one that bob left the chat and one that he is
    // offline, though he sent neither a leave nor a logout.
    auto left = alice->receive_as<msg_sn_leave_chat>();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->user_name, "bob");
    EXPECT_EQ(left->chat_id, opened->chat_id);
    auto offline = alice->receive_as<msg_sn_user_activity>();
    ASSERT_TRUE(offline && offline->activity);
    EXPECT_EQ(offline->activity->username, "bob");
    EXPECT_FALSE(offline->activity->online);
    EXPECT_TRUE(synchronise(*alice));
}

} // namespace
