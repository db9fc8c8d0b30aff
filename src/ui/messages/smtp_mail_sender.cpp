#include "ui/messages/smtp_mail_sender.h"

#include "ui/messages/mail/mime_message.h"
#include "ui/messages/mail/smtp_server_address.h"
#include "ui/messages/mail/tcp_smtp_channel.h"
#include "ui/shell/dialogs/input_blocker.h"

#include <QEventLoop>
#include <QMetaObject>

#include <memory>
#include <thread>

namespace vc::messages {

SmtpMailSender::SmtpMailSender(std::function<std::string()> server, int port,
                               const vc::mail::SmtpTimeouts& timeouts, WaitIndicator& indicator)
    : server_(std::move(server)), port_(port), timeouts_(timeouts), indicator_(indicator)
{}

bool SmtpMailSender::IsAvailable() const
{
    return !server_().empty();
}

vc::Status SmtpMailSender::Send(const vc::shell::MailMessage& message)
{
    auto mail = std::make_unique<vc::mail::CMIMEMessage>();
    mail->SetSender(message.from_address.toStdString(), message.from_name.toStdString());
    mail->AddRecipient(message.to_address.toStdString(), message.to_name.toStdString());
    mail->SetSubject(message.subject.toStdString());
    mail->SetBody(message.body.toStdString());
    const vc::mail::SmtpSendResult result = SendMime(*mail);
    if (result.sent)
        return vc::Status::ok();
    // The log gets one line; the caller shows the whole text.
    (void)vc::refuse("SmtpMailSender::Send", result.error_text);
    return vc::Status::refused(vc::mail::SmtpFailureMessage(result.error_text));
}

vc::mail::SmtpSendResult SmtpMailSender::SendMime(vc::mail::CMailMessage& mail)
{
    const vc::mail::SmtpServerAddress server = vc::mail::ParseSmtpServer(server_(), port_);
    vc::mail::CSMTP client(server.host, server.port, std::make_unique<vc::mail::TcpSmtpChannel>(), timeouts_);
    vc::mail::SmtpSendResult result;
    const WaitCursor wait(indicator_);
    // A second click on the button that sent would send the mail again.
    const InputBlocker no_input;
    QEventLoop loop;
    std::thread sender([&] {
        result = vc::mail::SendThroughSmtp(client, mail);
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    sender.join();
    return result;
}

} // namespace vc::messages
