#pragma once
// The program's mail through its own SMTP client. The dialogue blocks, so it
// runs on a thread of its own (SmtpSendJob), never longer than the whole
// send's limit, and the user may cancel it.
//
// StartSend leaves the waiting to the window that asked: it shows the send
// and its cancel itself, and the rest of the program keeps working. Send (the
// new-user mail, whose caller waits for the answer, once the user manager has
// closed) waits in a local event loop: under the wait cursor for its first
// second, then with a progress window of its own whose Cancel, or closing
// it, cancels. Nothing is modal: the rest of the program keeps working. One
// Send waits at a time; another asked for meanwhile is refused at once, so
// waits never stack and nothing is sent twice.
// Plain SMTP protects nothing it carries, so callers give it no secrets.
#include "ui/components/ports/wait_cursor.h"
#include "ui/messages/mail/mail_message.h"
#include "ui/messages/mail/smtp_send.h"
#include "ui/messages/mail/smtp_timeouts.h"
#include "ui/messages/smtp_sending.h"
#include "ui/shell/ports/mail_sender.h"

#include <functional>
#include <memory>
#include <string>

namespace vc::messages {

// How long Send waits unseen before its progress window shows.
inline constexpr int kSmtpProgressShowDelayMilliseconds = 1000;
// The error text of a Send asked for while another waits.
inline constexpr const char* kAnotherSendWaitsText = "Another email is still being sent";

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
    // Sends and waits for the end; a refusal's reason is the text the user
    // is shown, a cancel is a refusal too.
    vc::Status Send(const vc::shell::MailMessage& message) override;
    // Connects, sends and disconnects off the user-interface thread; the
    // answer reports the end to `on_end` and cancels the send when dropped.
    std::unique_ptr<SmtpSending> StartSend(std::unique_ptr<vc::mail::CMailMessage> mail,
                                           SmtpSending::EndHandler on_end);

    // Cancels the send that Send waits for, if any (the program closes).
    void CancelWaitingSend();

    // The text a cancelled send leaves: one cancelled after the whole
    // message went out may still have reached its recipient.
    static const char* CancelledText(const vc::mail::SmtpSendResult& result)
    {
        return result.data_ended ? "Sending was cancelled after the whole email had gone to the server: "
                                   "it may have been sent."
                                 : "The email was not sent: sending was cancelled.";
    }

private:
    vc::mail::SmtpSendResult SendAndWait(std::unique_ptr<vc::mail::CMailMessage> mail);

    std::function<std::string()> server_;
    int port_;
    vc::mail::SmtpTimeouts timeouts_;
    WaitIndicator& indicator_;
    // The send Send waits for.
    SmtpSending* waiting_ = nullptr;
};

} // namespace vc::messages
