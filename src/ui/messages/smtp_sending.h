#pragma once
// A mail on its way by SMTP, as the user-interface thread sees it: the send
// runs on its own thread and its end is delivered here, on this object's
// thread, through `on_end`. Dropping the object cancels the send and
// forgets it: `on_end` is never called afterwards, and the send's thread
// ends by itself without touching this side.
#include "ui/messages/mail/smtp_send.h"

#include <QObject>

#include <functional>
#include <memory>

namespace vc::mail {
class SmtpSendJob;
}

namespace vc::messages {

class SmtpSending final : public QObject
{
public:
    using EndHandler = std::function<void(const vc::mail::SmtpSendResult&)>;

    explicit SmtpSending(EndHandler on_end);
    ~SmtpSending() override;
    SmtpSending(const SmtpSending&) = delete;
    SmtpSending& operator=(const SmtpSending&) = delete;

    // Hands the object the job whose end it reports (once).
    void Follow(std::shared_ptr<vc::mail::SmtpSendJob> job);
    // Ends the send's waits at once; `on_end` then reports it cancelled
    // (or sent, when the mail had gone already).
    void Cancel();
    bool Ended() const { return ended_; }

    // The job's listener: posts the end to this object.
    std::function<void()> EndPoster();

private:
    void OnJobEnded();

    EndHandler on_end_;
    std::shared_ptr<vc::mail::SmtpSendJob> job_;
    bool ended_ = false;
};

} // namespace vc::messages
