#pragma once
// One SMTP send on a thread of its own, which the user-interface thread
// starts, may cancel, and hears the end of. The thread holds a share of the
// job (the client, the message and the stop), so the side that started it
// may go away at any time: it abandons the job (a cancel, and its listener
// forgotten), and the thread ends by itself soon after without touching
// anything of that side. The whole send ends by the timeouts' whole_send
// limit at the latest.
#include "ui/messages/mail/mail_message.h"
#include "ui/messages/mail/smtp_send.h"
#include "ui/messages/mail/smtp_send_stop.h"
#include "ui/messages/mail/smtp_timeouts.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vc::mail {

// The error text of a send that the whole send's limit ended.
inline constexpr const char* kSmtpTooSlowText = "The server did not finish in time";

class SmtpSendJob
{
public:
    // Called once on the send's own thread when the send has ended; it only
    // posts to the side that listens.
    using Listener = std::function<void()>;

    // Connects, sends and disconnects on a new thread.
    static std::shared_ptr<SmtpSendJob> Start(const std::string& host, int port,
                                              std::unique_ptr<CMailMessage> message,
                                              const SmtpTimeouts& timeouts, Listener on_end);
    SmtpSendJob(const SmtpSendJob&) = delete;
    SmtpSendJob& operator=(const SmtpSendJob&) = delete;

    // Ends the send's waits at once; the listener still hears the end.
    void Cancel() { stop_->Cancel(); }
    // A cancel, and the listener is never called after this returns.
    void Abandon();
    bool Ended() const;
    // Once ended: what became of the mail.
    SmtpSendResult Result() const;

private:
    SmtpSendJob(std::unique_ptr<CMailMessage> message, const SmtpTimeouts& timeouts, Listener on_end);
    void Run(const std::string& host, int port);
    void End(SmtpSendResult result);

    std::unique_ptr<CMailMessage> message_;
    SmtpTimeouts timeouts_;
    std::shared_ptr<SmtpSendStop> stop_;
    mutable std::mutex lock_;
    Listener on_end_;
    bool ended_ = false;
    SmtpSendResult result_;
};

} // namespace vc::mail
