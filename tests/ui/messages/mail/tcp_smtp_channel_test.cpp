// The SMTP channel reaches a server by every kind of address the "SMTP
// Server" option accepts: an IPv4 or IPv6 address as text (the option's
// brackets already taken off) connects, and what is sent arrives. A host
// name whose lookup hangs holds nobody past a cancel or the whole send's limit.
#include "platform/vc_unique_fd.h"
#include "ui/messages/mail/smtp_server_address.h"
#include "ui/messages/mail/tcp_smtp_channel.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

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

// A name server that does not answer until the test lets it; it says when
// it was asked and when it has answered.
class HangingResolver
{
public:
    int Resolve()
    {
        std::unique_lock<std::mutex> hold(lock_);
        asked_ = true;
        changed_.notify_all();
        // Bounded, so that a channel that waits for it still lets the test end.
        changed_.wait_for(hold, std::chrono::seconds(10), [this] { return released_; });
        answered_ = true;
        changed_.notify_all();
        return EAI_AGAIN;
    }
    void WaitAsked()
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return asked_; });
    }
    bool Answered()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return answered_;
    }
    // Lets the lookup end and waits for it: nothing of the test is used after.
    void ReleaseAndWaitAnswered()
    {
        std::unique_lock<std::mutex> hold(lock_);
        released_ = true;
        changed_.notify_all();
        changed_.wait(hold, [this] { return answered_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool asked_ = false;
    bool released_ = false;
    bool answered_ = false;
};

TEST(TcpSmtpChannel, ACancelOrTheWholeSendLimitEndsAHangingLookup)
{
    struct Case
    {
        const char* what;
        std::chrono::milliseconds whole_send;
        bool cancel;
    };
    const Case cases[] = {{"cancelled", std::chrono::minutes(10), true},
                          {"whole send limit", std::chrono::milliseconds(50), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HangingResolver resolver;
        const auto stop = std::make_shared<vc::mail::SmtpSendStop>(c.whole_send);
        vc::mail::TcpSmtpChannel channel(
            stop, [&resolver](const std::string&, std::uint16_t, std::vector<vc::platform::StreamEndpoint>&) {
                return resolver.Resolve();
            });
        std::thread canceller([&] {
            if (!c.cancel)
                return;
            resolver.WaitAsked();
            stop->Cancel();
        });
        EXPECT_EQ(channel.Open("mail.example.org", 25, std::chrono::minutes(1)),
                  vc::mail::ChannelOpen::connect_failed);
        EXPECT_FALSE(resolver.Answered()) << "the channel waited for the lookup";
        resolver.ReleaseAndWaitAnswered();
        canceller.join();
    }
}

} // namespace
