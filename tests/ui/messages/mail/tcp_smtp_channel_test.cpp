// The SMTP channel reaches a server by every kind of address the "SMTP
// Server" option accepts: an IPv4 or IPv6 address as text (the option's
// brackets already taken off) connects, and what is sent arrives.
#include "platform/vc_unique_fd.h"
#include "ui/messages/mail/smtp_server_address.h"
#include "ui/messages/mail/tcp_smtp_channel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using vc::platform::UniqueFd;

// A listening socket on the loopback address of a family; invalid where the
// machine has no such loopback.
struct LoopbackListener
{
    explicit LoopbackListener(int family)
    {
        fd.reset(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_storage address{};
        socklen_t length = 0;
        if (family == AF_INET6) {
            auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
            v6.sin6_family = AF_INET6;
            v6.sin6_addr = in6addr_loopback;
            length = sizeof v6;
        } else {
            auto& v4 = reinterpret_cast<sockaddr_in&>(address);
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof v4;
        }
        if (!fd.valid() || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd.get(), 1) != 0 ||
            ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            fd.reset();
            return;
        }
        port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                        : reinterpret_cast<sockaddr_in&>(address).sin_port);
    }

    UniqueFd fd;
    int port = 0;
};

TEST(TcpSmtpChannel, ConnectsToTheServerOptionsIpv4AndIpv6Addresses)
{
    struct Case
    {
        int family;
        const char* option; // the "SMTP Server" option without its port
    };
    const Case cases[] = {{AF_INET, "127.0.0.1"}, {AF_INET6, "[::1]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const LoopbackListener listener(c.family);
        if (!listener.fd.valid()) {
            GTEST_SKIP() << "no loopback address of this family here";
        }
        const vc::mail::SmtpServerAddress server =
            vc::mail::ParseSmtpServer(c.option + std::string(":") + std::to_string(listener.port), 25);
        vc::mail::TcpSmtpChannel channel;
        ASSERT_EQ(channel.Open(server.host, server.port, std::chrono::seconds(30)),
                  vc::mail::ChannelOpen::opened);
        const UniqueFd accepted(::accept(listener.fd.get(), nullptr, nullptr));
        ASSERT_TRUE(accepted.valid());
        ASSERT_TRUE(channel.Send("HELO x\r\n", std::chrono::seconds(30)));
        char received[9] = {};
        ASSERT_EQ(::recv(accepted.get(), received, 8, MSG_WAITALL), 8);
        EXPECT_STREQ(received, "HELO x\r\n");
    }
}

TEST(TcpSmtpChannel, APortOutOfRangeDoesNotConnect)
{
    vc::mail::TcpSmtpChannel channel;
    for (const int port : {0, 65536})
        EXPECT_EQ(channel.Open("::1", port, std::chrono::seconds(30)), vc::mail::ChannelOpen::connect_failed);
}

} // namespace
