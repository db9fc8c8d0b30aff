// Host names are looked up away from the caller of client_connect and from
// the transport's own stop handling: a slow name server neither holds the
// caller nor keeps a disconnect from ending the attempt.
#include "engine/protocol/transport/vellumcrest_transport_client.h"
#include "platform/vc_event_fd.h"
#include "platform/vc_socket.h"
#include "recording_client.h"
#include "support/log_capture.h"
#include "support/transport_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using vc::test::client_record;
using vc::test::recording_client;
using vc::test::transport_peer;

constexpr std::int32_t kLookupKeepAlive = 600;
constexpr std::uint32_t kLoopback = 0x7F000001;
// How long a held look-up waits for the test before answering anyway, so that
// a look-up that holds its caller fails the test instead of hanging it.
constexpr auto kHoldLimit = std::chrono::seconds(10);

// A name server the test answers by hand: every look-up waits for release()
// and then answers with the loopback address, or with `error` when set.
class held_name_server
{
public:
    explicit held_name_server(int error = 0) : state_(std::make_shared<state>()) { state_->error = error; }

    vc::transport::host_resolver resolver() const
    {
        return [state = state_](const std::string& host, std::uint32_t& address) {
            std::unique_lock lock(state->mutex);
            state->asked.push_back(host);
            state->changed.notify_all();
            state->changed.wait_for(lock, kHoldLimit, [&] { return state->released; });
            address = kLoopback;
            ++state->answered;
            state->changed.notify_all();
            return state->error;
        };
    }
    bool wait_until_asked(std::size_t count)
    {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, kHoldLimit, [&] { return state_->asked.size() >= count; });
    }
    void release()
    {
        const std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }
    bool wait_until_answered(int count)
    {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, kHoldLimit, [&] { return state_->answered >= count; });
    }
    int answered() const
    {
        const std::lock_guard lock(state_->mutex);
        return state_->answered;
    }
    std::vector<std::string> asked() const
    {
        const std::lock_guard lock(state_->mutex);
        return state_->asked;
    }

private:
    // Shared with look-ups that may outlive the test's own objects.
    struct state
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> asked;
        bool released = false;
        int answered = 0;
        int error = 0;
    };
    std::shared_ptr<state> state_;
};

TEST(TransportClientLookUp, ConnectReturnsWhileTheLookUpIsHeldAndConnectsToItsAnswer)
{
    vc::platform::TcpListener listener;
    held_name_server names;
    recording_client client;
    client.set_options(0, "", 0, "", "", "office.example", listener.port(), kLookupKeepAlive);
    client.set_host_resolver(names.resolver());
    ASSERT_TRUE(client.client_connect());
    // client_connect came back with the look-up still unanswered.
    EXPECT_EQ(names.answered(), 0);
    ASSERT_TRUE(names.wait_until_asked(1));
    EXPECT_EQ(names.asked(), std::vector<std::string>{"office.example"});

    names.release();
    transport_peer peer(listener.accept());
    EXPECT_TRUE(client.wait_until([](const client_record& r) { return r.connects == 1; }));
    client.disconnect();
    EXPECT_TRUE(client.wait_for_disconnect());
}

TEST(TransportClientLookUp, DisconnectDuringTheLookUpEndsAtOnceAndTheLateAnswerConnectsNothing)
{
    vc::platform::TcpListener listener;
    held_name_server names;
    recording_client client;
    // SOCKS4: the proxy's name and the server's are both looked up.
    client.set_options(1, "proxy.example", listener.port(), "", "", "office.example", 4433, kLookupKeepAlive);
    client.set_host_resolver(names.resolver());
    ASSERT_TRUE(client.client_connect());
    ASSERT_TRUE(names.wait_until_asked(1));

    client.disconnect();
    // Ended while the name server still holds the answer.
    ASSERT_TRUE(client.wait_for_disconnect());
    client.wait_for_event_thread();
    EXPECT_EQ(names.answered(), 0);
    EXPECT_TRUE(client.is_closed());

    names.release();
    ASSERT_TRUE(names.wait_until_answered(2));
    const client_record record = client.snapshot();
    EXPECT_EQ(record.connects, 0);
    EXPECT_EQ(record.connect_failures, 0);
    EXPECT_EQ(record.disconnects, 1);
    EXPECT_FALSE(record.remote);
    EXPECT_FALSE(vc::platform::is_readable_now(listener.fd()));

    // The client is free for the next attempt.
    client.set_options(0, "", 0, "", "", "127.0.0.1", listener.port(), kLookupKeepAlive);
    ASSERT_TRUE(client.client_connect());
    transport_peer peer(listener.accept());
    EXPECT_TRUE(client.wait_until([](const client_record& r) { return r.connects == 1; }));
}

// The look-up's own code is said as a look-up failure of the host that failed,
// never read as a system error.
TEST(TransportClientLookUp, AFailedLookUpIsAFailedConnectNamingTheHost)
{
    const struct
    {
        int error;
        int proxy_type; // 0 none, 1 SOCKS4
        const char* failed_host;
    } cases[] = {
        {EAI_NONAME, 0, "no-such-host.example"},
        {EAI_AGAIN, 1, "proxy.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failed_host);
        vc::test::LogCapture log;
        held_name_server names(c.error);
        names.release();
        recording_client client;
        client.set_options(c.proxy_type, c.proxy_type != 0 ? "proxy.example" : "", 1080, "", "",
                           "no-such-host.example", 2222, kLookupKeepAlive);
        client.set_host_resolver(names.resolver());
        ASSERT_TRUE(client.client_connect());
        ASSERT_TRUE(client.wait_for_disconnect());
        client.wait_for_event_thread();
        const client_record record = client.snapshot();
        EXPECT_EQ(record.connects, 0);
        EXPECT_EQ(record.connect_failures, 1);
        EXPECT_EQ(record.disconnects, 1);
        EXPECT_TRUE(record.remote);
        const std::string meaning = vc::platform::lookup_error_text(c.error);
        EXPECT_FALSE(meaning.empty());
        const std::string reason =
            std::string("client_event_thread: name look-up of ") + c.failed_host + " failed: " + meaning;
        EXPECT_EQ(client.get_close_reason(), reason);
        EXPECT_TRUE(log.contains(reason));
        EXPECT_FALSE(log.contains_prefix("client_event_thread: socket error"));
    }
}

// Destroying the client does not wait for the look-up it started, and the
// answer that comes after reaches nothing.
TEST(TransportClientLookUp, AClientDestroyedDuringTheLookUpDoesNotWaitForIt)
{
    held_name_server names;
    auto owned = std::make_unique<recording_client>();
    owned->set_options(1, "proxy.example", 1080, "", "", "office.example", 4433, kLookupKeepAlive);
    owned->set_host_resolver(names.resolver());
    ASSERT_TRUE(owned->client_connect());
    ASSERT_TRUE(names.wait_until_asked(1));
    owned.reset();
    EXPECT_EQ(names.answered(), 0);
    names.release();
    EXPECT_TRUE(names.wait_until_answered(2));
}

TEST(TransportClientLookUp, ConnectAndDisconnectAgainAndAgainWhileEveryLookUpHangs)
{
    vc::platform::TcpListener listener;
    held_name_server names;
    recording_client client;
    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; ++round) {
        client.set_options(0, "", 0, "", "", "office.example", listener.port(), kLookupKeepAlive);
        client.set_host_resolver(names.resolver());
        ASSERT_TRUE(client.client_connect());
        ASSERT_TRUE(names.wait_until_asked(static_cast<std::size_t>(round + 1)));
        client.disconnect();
        ASSERT_TRUE(
            client.wait_until([round](const client_record& r) { return r.disconnects == round + 1; }));
        client.wait_for_event_thread();
        ASSERT_TRUE(client.is_closed());
    }
    names.release();
    ASSERT_TRUE(names.wait_until_answered(kRounds));
    const client_record record = client.snapshot();
    EXPECT_EQ(record.connects, 0);
    EXPECT_EQ(record.connect_failures, 0);
    EXPECT_FALSE(vc::platform::is_readable_now(listener.fd()));
}

// A disconnect racing the answer: whichever wins, one disconnect hook, and the
// client is free again.
TEST(TransportClientLookUp, ADisconnectRacingTheAnswerEndsCleanly)
{
    vc::platform::TcpListener listener;
    recording_client client;
    for (int round = 0; round < 200; ++round) {
        held_name_server names;
        names.release();
        client.set_options(0, "", 0, "", "", "office.example", listener.port(), kLookupKeepAlive);
        client.set_host_resolver(names.resolver());
        ASSERT_TRUE(client.client_connect());
        if (round % 3 == 1)
            std::this_thread::yield();
        client.disconnect();
        ASSERT_TRUE(
            client.wait_until([round](const client_record& r) { return r.disconnects == round + 1; }));
        client.wait_for_event_thread();
        ASSERT_TRUE(client.is_closed());
        // Drain any connection that reached the listener before the stop.
        while (vc::platform::is_readable_now(listener.fd()))
            transport_peer drained(listener.accept());
    }
}

} // namespace
