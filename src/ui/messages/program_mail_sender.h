#pragma once
// The program's mail, by the user's "E-mail Transport" option, read at each
// use: 0 hands it to the desktop's mail program (the user sends it from the
// compose window), 1 sends it through the program's SMTP client to the
// "SMTP Server" on port 25. Neither protects what it carries: the mail
// program is unknown and plain SMTP is not encrypted. A recipient that is not
// a plain mailbox is refused whatever the transport.
#include "ui/components/ports/wait_cursor.h"
#include "ui/messages/mail/email_transport.h"
#include "ui/messages/mail/mail_launcher.h"
#include "ui/messages/smtp_mail_sender.h"
#include "ui/shell/ports/mail_sender.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vc::messages {

// The two options as they stand when the mail goes.
struct MailTransportOptions
{
    std::int32_t email_transport = 0;
    std::string smtp_server;
};

class ProgramMailSender final : public vc::shell::MailSender
{
public:
    ProgramMailSender(std::function<MailTransportOptions()> options, vc::mail::MailLauncher& launcher,
                      WaitIndicator& indicator = DefaultWaitIndicator(), int port = vc::mail::kSmtpPort,
                      const vc::mail::SmtpTimeouts& timeouts = {});

    // A mail program found, or a server named.
    bool IsAvailable() const override;
    bool ProtectsContent() const override { return false; }
    // The mail program's transport.
    bool HandsOver() const override;
    vc::Status Send(const vc::shell::MailMessage& message) override;

    vc::mail::EmailTransport Transport() const;
    vc::mail::MailLauncher& Launcher() { return launcher_; }
    SmtpMailSender& Smtp() { return smtp_; }

private:
    std::function<MailTransportOptions()> options_;
    vc::mail::MailLauncher& launcher_;
    SmtpMailSender smtp_;
};

} // namespace vc::messages
