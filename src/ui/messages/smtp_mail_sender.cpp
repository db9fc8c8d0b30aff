#include "ui/messages/smtp_mail_sender.h"

#include "ui/messages/mail/mime_message.h"
#include "ui/messages/mail/smtp_send_job.h"
#include "ui/messages/mail/smtp_server_address.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <optional>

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
    return vc::Status::refused(vc::mail::SmtpFailureMessage(result));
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
    vc::mail::SmtpSendResult result;
    // One wait at a time: a send asked for from inside this wait's loop
    // would hold the first wait under its own until it ended.
    if (waiting_ != nullptr) {
        result.error_text = kAnotherSendWaitsText;
        return result;
    }
    std::optional<WaitCursor> wait;
    wait.emplace(indicator_);
    // A window of its own, modal to nothing: the rest of the program keeps
    // working meanwhile, and a parent could be deleted under this wait. It
    // does not keep the program running once its other windows are closed.
    QProgressDialog progress(QStringLiteral("Sending the email..."), QStringLiteral("Cancel"), 0, 0);
    progress.setWindowTitle(QStringLiteral("Vellumcrest"));
    progress.setWindowModality(Qt::NonModal);
    progress.setAttribute(Qt::WA_QuitOnClose, false);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.reset(); // no showing of its own: the timer below decides
    QTimer show_delay;
    show_delay.setSingleShot(true);
    QEventLoop loop;
    bool ended = false;
    const std::unique_ptr<SmtpSending> sending =
        StartSend(std::move(mail), [&](const vc::mail::SmtpSendResult& end) {
            result = end;
            ended = true;
            // The wait shows no more, even while a window opened meanwhile
            // holds this wait's loop under its own.
            show_delay.stop();
            wait.reset();
            progress.hide();
            loop.quit();
        });
    waiting_ = sending.get();
    // Cancel, Escape and closing the window all cancel the send.
    QObject::connect(&progress, &QProgressDialog::canceled, sending.get(), [&sending] { sending->Cancel(); });
    QObject::connect(&progress, &QDialog::rejected, sending.get(), [&sending] { sending->Cancel(); });
    // The program's end leaves no send behind.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, sending.get(),
                     [&sending] { sending->Cancel(); });
    QObject::connect(&show_delay, &QTimer::timeout, &progress, [&] {
        // A short send shows only the wait cursor; a long one shows its
        // progress instead.
        wait.reset();
        progress.setRange(0, 0);
        progress.show();
    });
    show_delay.start(kSmtpProgressShowDelayMilliseconds);
    if (!ended)
        loop.exec();
    waiting_ = nullptr;
    // Left early by the program's end: the send is cancelled as the sending
    // object goes.
    if (!ended)
        result.cancelled = true;
    return result;
}

void SmtpMailSender::CancelWaitingSend()
{
    if (waiting_ != nullptr)
        waiting_->Cancel();
}

} // namespace vc::messages
