#pragma once
// The SMTP client's channel over a TCP socket: the host's name (or its
// IPv4 or IPv6 address, as the "SMTP Server" option may give it) resolved to
// every address it has, tried in the resolver's order, and every connect,
// write and read waited for under poll until its limit. With a stop, every
// wait also ends at the whole send's limit or at once on a cancel; the
// host's lookup too, which cannot be interrupted, so it runs on a thread of
// its own that nobody waits for once the wait has ended.
#include "platform/vc_socket.h"
#include "ui/messages/mail/smtp_channel.h"
#include "ui/messages/mail/smtp_send_stop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vc::mail {

class TcpSmtpChannel final : public SmtpChannel
{
public:
    // Looks a host up as resolve_stream_endpoints does (tests put in one that hangs).
    using Resolver = std::function<int(const std::string& host, std::uint16_t port,
                                       std::vector<vc::platform::StreamEndpoint>& endpoints)>;

    explicit TcpSmtpChannel(std::shared_ptr<const SmtpSendStop> stop = nullptr,
                            Resolver resolve = vc::platform::resolve_stream_endpoints)
        : stop_(std::move(stop)), resolve_(std::move(resolve))
    {}

    ChannelOpen Open(const std::string& host, int port, std::chrono::milliseconds limit) override;
    bool Send(std::string_view bytes, std::chrono::milliseconds limit) override;
    bool Receive(std::string& bytes, std::chrono::milliseconds limit) override;
    void Close() override { socket_.close(); }
    std::string LocalHostName() const override;

private:
    // The deadline of a wait of `limit` from now, within the whole send's.
    std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::milliseconds limit) const;
    bool Stopped() const { return stop_ != nullptr && stop_->cancelled(); }
    bool WaitFor(short events, std::chrono::steady_clock::time_point deadline) const;

    std::shared_ptr<const SmtpSendStop> stop_;
    Resolver resolve_;
    vc::platform::TcpSocket socket_;
};

} // namespace vc::mail
