// The "SMTP Server" option's host and port: a port after the host is used,
// anything that is not a port leaves the text whole as the host.
#include "ui/messages/mail/smtp_server_address.h"

#include <gtest/gtest.h>

namespace {

using vc::mail::ParseSmtpServer;
using vc::mail::SmtpServerAddress;

TEST(SmtpServerAddress, APortAfterTheHostIsUsedAndAnythingElseStaysTheHost)
{
    const struct
    {
        const char* option;
        SmtpServerAddress expected;
    } cases[] = {
        {"mail.example.com", {"mail.example.com", 25}},
        {"mail.example.com:587", {"mail.example.com", 587}},
        {"127.0.0.1:2525", {"127.0.0.1", 2525}},
        {"[::1]:2525", {"::1", 2525}},
        {"[::1]", {"::1", 25}},
        {"::1", {"::1", 25}},
        {"fe80::1:25", {"fe80::1:25", 25}},
        // Not a port: the text is the host, and connecting fails as usual.
        {"mail.example.com:", {"mail.example.com:", 25}},
        {"mail.example.com:0", {"mail.example.com:0", 25}},
        {"mail.example.com:65536", {"mail.example.com:65536", 25}},
        {"mail.example.com:25x", {"mail.example.com:25x", 25}},
        {"mail.example.com:-25", {"mail.example.com:-25", 25}},
        {":2525", {":2525", 25}},
        {"[::1]x", {"[::1]x", 25}},
        {"[::1", {"[::1", 25}},
        {"", {"", 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(ParseSmtpServer(c.option, 25), c.expected);
    }
}

} // namespace
