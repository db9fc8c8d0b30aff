#pragma once
// The "SMTP Server" option as the SMTP client reaches it: a host name or
// address, optionally followed by ":port" (an IPv6 address with a port goes
// in brackets, "[::1]:2525"). Mail servers often listen on a port other than
// 25 (a submission port, a relay of the user's own), and without the port in
// the option such a server could not be used at all. A port that is not a
// number from 1 to 65535 is no port: the whole text stays the host, so the
// connection fails with the usual message instead of going somewhere else.
#include <string>

namespace vc::mail {

struct SmtpServerAddress
{
    std::string host;
    int port = 0;
    bool operator==(const SmtpServerAddress&) const = default;
};

SmtpServerAddress ParseSmtpServer(const std::string& option, int default_port);

} // namespace vc::mail
