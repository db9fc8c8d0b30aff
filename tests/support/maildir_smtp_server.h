#pragma once
// An SMTP server on a free loopback port storing what it accepts in a
// Maildir (Debian's python3-aiosmtpd running
// tests/ui/messages/mail/maildir_smtp_server.py); it ends when its input
// closes, which the destructor does before it waits for it.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vc::test {

class MaildirSmtpServer
{
public:
    explicit MaildirSmtpServer(const std::filesystem::path& maildir);
    ~MaildirSmtpServer();
    MaildirSmtpServer(const MaildirSmtpServer&) = delete;
    MaildirSmtpServer& operator=(const MaildirSmtpServer&) = delete;

    // The server's script in the source tree, as the build names it.
    static std::filesystem::path Script();

    // python3 with aiosmtpd was found.
    bool installed() const { return !python_.empty(); }
    // The port it listens on; 0 when it did not start.
    int port() const { return port_; }

    // The mails stored, read back as a mail program reads them (and removed):
    // subject, from, to, rcpt and body of each.
    std::vector<std::map<std::string, std::string>> ReadBack() const;

private:
    std::string maildir_;
    std::string python_;
    pid_t pid_ = -1;
    int input_ = -1;
    int port_ = 0;
};

} // namespace vc::test
