#pragma once
// The program's mail through its own SMTP client. The dialogue blocks, so
// it runs on a thread of its own while the user-interface thread waits in a
// local event loop under the wait cursor: the windows keep painting while a
// slow server answers, but take no input until the send is over (a second
// click on Finish would send the mail twice). Plain SMTP protects nothing it
// carries, so callers give it no secrets.
#include "ui/components/ports/wait_cursor.h"
#include "ui/messages/mail/smtp_send.h"
#include "ui/messages/mail/smtp_timeouts.h"
#include "ui/shell/ports/mail_sender.h"

#include <functional>
#include <string>

namespace vc::messages {

class SmtpMailSender final : public vc::shell::MailSender
{
public:
    // `server` names the server when a mail is sent (the "SMTP Server"
    // option); a port it names after the host goes before `port`.
    explicit SmtpMailSender(std::function<std::string()> server, int port = vc::mail::kSmtpPort,
                            const vc::mail::SmtpTimeouts& timeouts = {},
                            WaitIndicator& indicator = DefaultWaitIndicator());

    // A server is named.
    bool IsAvailable() const override;
    bool ProtectsContent() const override { return false; }
    bool HandsOver() const override { return false; }
    // A refusal's reason is the text the user is shown.
    vc::Status Send(const vc::shell::MailMessage& message) override;
    // Connects, sends and disconnects, off the user-interface thread.
    vc::mail::SmtpSendResult SendMime(vc::mail::CMailMessage& mail);

private:
    std::function<std::string()> server_;
    int port_;
    vc::mail::SmtpTimeouts timeouts_;
    WaitIndicator& indicator_;
};

} // namespace vc::messages
