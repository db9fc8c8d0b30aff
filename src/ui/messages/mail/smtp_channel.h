#pragma once
// The connection the SMTP client talks over: opened to a host and port,
// written and read under a time limit for each call. The program's channel
// is a TCP socket; every wait ends by its limit, so a silent server cannot
// hold a send for ever.
#include <chrono>
#include <string>
#include <string_view>

namespace vc::mail {

enum class ChannelOpen { opened, socket_failed, connect_failed };

class SmtpChannel
{
public:
    virtual ~SmtpChannel() = default;

    virtual ChannelOpen Open(const std::string& host, int port, std::chrono::milliseconds limit) = 0;
    // All of the bytes, or false (a failure, the peer gone or the limit passed).
    virtual bool Send(std::string_view bytes, std::chrono::milliseconds limit) = 0;
    // Appends what has arrived (at least one byte), or false as for Send.
    virtual bool Receive(std::string& bytes, std::chrono::milliseconds limit) = 0;
    virtual void Close() = 0;
    // The name HELO gives for this machine.
    virtual std::string LocalHostName() const = 0;
};

} // namespace vc::mail
