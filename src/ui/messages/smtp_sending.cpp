#include "ui/messages/smtp_sending.h"

#include "ui/messages/mail/smtp_send_job.h"

#include <QMetaObject>

namespace vc::messages {

SmtpSending::SmtpSending(EndHandler on_end) : on_end_(std::move(on_end)) {}

SmtpSending::~SmtpSending()
{
    // Under the job's lock: once this returns, no end is posted here any more;
    // one posted already dies with this object.
    if (job_ != nullptr)
        job_->Abandon();
}

void SmtpSending::Follow(std::shared_ptr<vc::mail::SmtpSendJob> job)
{
    job_ = std::move(job);
}

void SmtpSending::Cancel()
{
    if (job_ != nullptr)
        job_->Cancel();
}

std::function<void()> SmtpSending::EndPoster()
{
    return [this] {
        QMetaObject::invokeMethod(
            this, [this] { OnJobEnded(); }, Qt::QueuedConnection);
    };
}

void SmtpSending::OnJobEnded()
{
    if (ended_ || job_ == nullptr)
        return;
    ended_ = true;
    const vc::mail::SmtpSendResult result = job_->Result();
    if (on_end_)
        on_end_(result);
}

} // namespace vc::messages
