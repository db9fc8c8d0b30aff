#pragma once
// The SMTP client's channel over a TCP socket: the host's name (or its
// IPv4 or IPv6 address, as the "SMTP Server" option may give it) resolved to
// every address it has, tried in the resolver's order, and every connect,
// write and read waited for under poll until its limit. With a stop, every
// wait also ends at the whole send's limit or at once on a cancel.
#include "platform/vc_socket.h"
#include "ui/messages/mail/smtp_channel.h"
#include "ui/messages/mail/smtp_send_stop.h"

#include <memory>

namespace vc::mail {

class TcpSmtpChannel final : public SmtpChannel
{
public:
    explicit TcpSmtpChannel(std::shared_ptr<const SmtpSendStop> stop = nullptr) : stop_(std::move(stop)) {}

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
    vc::platform::TcpSocket socket_;
};

} // namespace vc::mail
