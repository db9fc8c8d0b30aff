#include "ui/messages/mail/smtp_server_address.h"

#include <algorithm>
#include <cctype>

namespace vc::mail {

namespace {

constexpr int kHighestPort = 65535;

// The port of the digits, or 0 when they are none or out of range.
int PortOf(const std::string& digits)
{
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return 0;
    const int port = std::stoi(digits);
    return port >= 1 && port <= kHighestPort ? port : 0;
}

} // namespace

SmtpServerAddress ParseSmtpServer(const std::string& option, int default_port)
{
    const SmtpServerAddress whole{option, default_port};
    if (!option.empty() && option.front() == '[') {
        const std::size_t close = option.find(']');
        if (close == std::string::npos)
            return whole;
        const std::string host = option.substr(1, close - 1);
        if (close + 1 == option.size())
            return {host, default_port};
        if (option[close + 1] != ':')
            return whole;
        const int port = PortOf(option.substr(close + 2));
        return port != 0 ? SmtpServerAddress{host, port} : whole;
    }
    const std::size_t colon = option.find(':');
    // No colon: a plain name; more than one: an IPv6 address without a port.
    if (colon == std::string::npos || option.find(':', colon + 1) != std::string::npos)
        return whole;
    const int port = PortOf(option.substr(colon + 1));
    return port != 0 && colon > 0 ? SmtpServerAddress{option.substr(0, colon), port} : whole;
}

} // namespace vc::mail
