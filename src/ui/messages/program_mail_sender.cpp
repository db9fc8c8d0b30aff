/*
 * Routes each mail either to the SMTP client or to the desktop's mail program. IsAvailable,
 * HandsOver and Send each ask Transport() anew, so a changed option takes effect at the next call.
 */
#include "ui/messages/program_mail_sender.h"

#include "ui/messages/mail/mailbox_check.h"

namespace vc::messages {

// The lambda captures this, so the sender must stay at its address while smtp_ is in use. The
// launcher is held by reference and must outlive it.
ProgramMailSender::ProgramMailSender(std::function<MailTransportOptions()> options,
                                     vc::mail::MailLauncher& launcher, WaitIndicator& indicator, int port,
                                     const vc::mail::SmtpTimeouts& timeouts)
    : options_(std::move(options)), launcher_(launcher),
      smtp_([this] { return options_().smtp_server; }, port, timeouts, indicator)
{}

vc::mail::EmailTransport ProgramMailSender::Transport() const
{
    return vc::mail::ReadEmailTransport(options_().email_transport, "ProgramMailSender");
}

bool ProgramMailSender::IsAvailable() const
{
    return Transport() == vc::mail::EmailTransport::kSmtp ? smtp_.IsAvailable() : launcher_.IsAvailable();
}

bool ProgramMailSender::HandsOver() const
{
    return Transport() != vc::mail::EmailTransport::kSmtp;
}

vc::Status ProgramMailSender::Send(const vc::shell::MailMessage& message)
{
    // Checked before the transport is chosen, so a refused address reaches neither route.
    if (!vc::mail::IsPlainMailbox(message.to_address))
        return vc::refuse("ProgramMailSender::Send",
                          "not a plain mailbox: \"" + message.to_address.toStdString() + "\"");
    if (Transport() == vc::mail::EmailTransport::kSmtp)
        return smtp_.Send(message);
    // The mail program takes addresses only, without display names.
    vc::mail::MailLaunch mail;
    mail.subject = message.subject;
    mail.body = message.body;
    mail.addresses = {message.to_address};
    // This status concerns the launch only; the user still has to send the mail.
    return launcher_.Launch(mail);
}

} // namespace vc::messages
