#include "ui/messages/smtp_mail_sender.h"

#include "ui/messages/mail/mime_message.h"
#include "ui/messages/mail/smtp_send_job.h"
#include "ui/messages/mail/smtp_server_address.h"
#include "ui/shell/dialogs/input_blocker.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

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
    const vc::mail::SmtpSendResult result = SendAndWait(std::move(mail));
    if (result.sent)
        return vc::Status::ok();
    if (result.cancelled) {
        (void)vc::refuse("SmtpMailSender::Send", "cancelled by the user");
        return vc::Status::refused(CancelledText(result));
    }
    // The log gets one line; the caller shows the whole text.
    (void)vc::refuse("SmtpMailSender::Send", result.error_text);
    return vc::Status::refused(vc::mail::SmtpFailureMessage(result.error_text));
}

std::unique_ptr<SmtpSending> SmtpMailSender::StartSend(std::unique_ptr<vc::mail::CMailMessage> mail,
                                                       SmtpSending::EndHandler on_end)
{
    const vc::mail::SmtpServerAddress server = vc::mail::ParseSmtpServer(server_(), port_);
    auto sending = std::make_unique<SmtpSending>(std::move(on_end));
    sending->Follow(vc::mail::SmtpSendJob::Start(server.host, server.port, std::move(mail), timeouts_,
                                                 sending->EndPoster()));
    return sending;
}

vc::mail::SmtpSendResult SmtpMailSender::SendAndWait(std::unique_ptr<vc::mail::CMailMessage> mail)
{
    const WaitCursor wait(indicator_);
    vc::mail::SmtpSendResult result;
    QEventLoop loop;
    const std::unique_ptr<SmtpSending> sending =
        StartSend(std::move(mail), [&](const vc::mail::SmtpSendResult& ended) {
            result = ended;
            loop.quit();
        });
    // Unseen at first, as a modal window would be: a short send shows nothing.
    auto no_input = std::make_unique<InputBlocker>();
    // A window of its own: a parent could be deleted under this wait.
    QProgressDialog progress(QStringLiteral("Sending the email..."), QStringLiteral("Cancel"), 0, 0);
    progress.setWindowTitle(QStringLiteral("Vellumcrest"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.reset(); // no showing of its own: the timer below decides
    // Cancel, Escape and closing the window all cancel the send.
    QObject::connect(&progress, &QProgressDialog::canceled, sending.get(), [&sending] { sending->Cancel(); });
    QObject::connect(&progress, &QDialog::rejected, sending.get(), [&sending] { sending->Cancel(); });
    QTimer show_delay;
    show_delay.setSingleShot(true);
    QObject::connect(&show_delay, &QTimer::timeout, &progress, [&] {
        no_input.reset();
        progress.setRange(0, 0);
        progress.show();
    });
    show_delay.start(kSmtpProgressShowDelayMilliseconds);
    if (!sending->Ended())
        loop.exec();
    return result;
}

} // namespace vc::messages
