#pragma once
// The SMTP client's channel over a TCP socket: the host's name (or its
// IPv4 or IPv6 address, as the "SMTP Server" option may give it) resolved to
// every address it has, tried in the resolver's order, and every connect,
// write and read waited for under poll until its limit.
#include "platform/vc_socket.h"
#include "ui/messages/mail/smtp_channel.h"

namespace vc::mail {

class TcpSmtpChannel final : public SmtpChannel
{
public:
    ChannelOpen Open(const std::string& host, int port, std::chrono::milliseconds limit) override;
    bool Send(std::string_view bytes, std::chrono::milliseconds limit) override;
    bool Receive(std::string& bytes, std::chrono::milliseconds limit) override;
    void Close() override { socket_.close(); }
    std::string LocalHostName() const override;

private:
    vc::platform::TcpSocket socket_;
};

} // namespace vc::mail
