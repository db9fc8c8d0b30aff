/*
 * Runs forbidden uses of the transport client as death tests and, beside them, checks the
 * permitted life of a transport key: one for each connection, gone after close. Each table entry
 * pairs a lambda that makes the wrong call with the name of the function concerned.
 */
#include "engine/protocol/transport/vellumcrest_transport_client.h"
#include "support/fatal_cases.h"

#include <gtest/gtest.h>

namespace {

// A client connected to a loopback listener (the connection is never served).
struct connected_client
{
    // Declared before the client, so it is destroyed after it and the port stays open for the
    // client's whole life.
    vc::platform::TcpListener listener;
    client transport;

    connected_client()
    {
        transport.set_options(0, "", 0, "", "", "127.0.0.1", listener.port(), 600);
        if (!transport.client_connect())
            std::abort();
    }
};

const vc::test::FatalCase kMisuses[] = {
    {"options changed while connected",
     [] {
         connected_client c;
         c.transport.set_options(0, "", 0, "", "", "127.0.0.1", 1, 600);
     },
     "client::set_options"},
    {"a second connect while connected",
     [] {
         connected_client c;
         c.transport.client_connect();
     },
     "client::client_connect"},
    {"a second transport key in one connection",
     [] {
         connected_client c;
         c.transport.set_transport_security_level(0);
         // Only this second call is the misuse; the first makes the connection's one key.
         c.transport.set_transport_security_level(0);
     },
     "client::set_transport_security_level"},
    {"an unknown proxy type",
     [] {
         client transport;
         // The expected text names the event thread: set_options takes the unknown type, and the
         // failure comes once a connection is attempted.
         transport.set_options(3, "127.0.0.1", 1, "", "", "127.0.0.1", 1, 600);
         transport.client_connect();
     },
     "client_event_thread"},
};

TEST(TransportClientDeathTest, MisusesAreFatal)
{
    // This style starts the test program afresh for each death test instead of only forking, which
    // matters with a client that runs its own thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vc::test::expect_fatal_cases(kMisuses);
}

TEST(TransportClient, TransportKeyIsMadeOncePerConnectionAndGoesAtClose)
{
    vc::platform::TcpListener listener;
    client transport;
    // The second round reuses the client, so a key left over from the first would show at the
    // is_set() check.
    for (int connection = 0; connection < 2; ++connection) {
        transport.set_options(0, "", 0, "", "", "127.0.0.1", listener.port(), 600);
        ASSERT_TRUE(transport.client_connect());
        EXPECT_FALSE(transport.get_transport_key().is_set());
        transport.set_transport_security_level(0);
        EXPECT_EQ(transport.get_transport_security_level(), 0);
        EXPECT_TRUE(transport.get_transport_key().is_set());
        EXPECT_GT(transport.get_transport_key_data().GetSize(), 0u);
        transport.close();
        EXPECT_TRUE(transport.is_closed());
        EXPECT_EQ(transport.get_transport_key_data().GetSize(), 0u);
    }
}

} // namespace
