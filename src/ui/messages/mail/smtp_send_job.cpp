/*
 * Runs a send on a detached thread and hands its result back under a lock. Start creates the job
 * and the thread, Run does the send and sorts out why it failed, and End stores the result and
 * calls the listener. The stop is shared with the channel, which is how Cancel and Abandon reach a
 * send in progress.
 */
#include "ui/messages/mail/smtp_send_job.h"

#include "ui/messages/mail/tcp_smtp_channel.h"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace vc::mail {

SmtpSendJob::SmtpSendJob(std::unique_ptr<CMailMessage> message, const SmtpTimeouts& timeouts, Listener on_end)
    : message_(std::move(message)), timeouts_(timeouts),
      stop_(std::make_shared<SmtpSendStop>(timeouts.whole_send)), on_end_(std::move(on_end))
{}

std::shared_ptr<SmtpSendJob> SmtpSendJob::Start(const std::string& host, int port,
                                                std::unique_ptr<CMailMessage> message,
                                                const SmtpTimeouts& timeouts, Listener on_end)
{
    std::shared_ptr<SmtpSendJob> job(new SmtpSendJob(std::move(message), timeouts, std::move(on_end)));
    try {
        // Detached: nothing waits for a server that does not answer; the
        // thread's share keeps what it uses alive until it ends.
        std::thread([job, host, port] {
            pthread_setname_np(pthread_self(), "smtp send");
            job->Run(host, port);
        }).detach();
    } catch (const std::system_error&) {
        // No thread was started, so the end is reported on the caller's thread, before Start
        // returns.
        SmtpSendResult failed;
        failed.error_text = "Not enough memory";
        job->End(failed);
    }
    return job;
}

void SmtpSendJob::Run(const std::string& host, int port)
{
    SmtpSendResult result;
    {
        CSMTP client(host, port, std::make_unique<TcpSmtpChannel>(stop_), timeouts_);
        result = SendThroughSmtp(client, *message_);
    }
    // A mail that was sent stays sent even if a cancel came during QUIT. For a failed one the
    // cancel is looked at first, so it wins when the limit has passed too.
    if (!result.sent && stop_->cancelled())
        result.cancelled = true;
    else if (!result.sent && stop_->Passed())
        result.error_text = kSmtpTooSlowText;
    End(result);
}

void SmtpSendJob::End(SmtpSendResult result)
{
    // Held while the listener runs, so Abandon waits for a call in progress. The listener must
    // therefore not call Ended, Result or Abandon itself: the mutex is not recursive.
    const std::lock_guard<std::mutex> hold(lock_);
    result_ = std::move(result);
    ended_ = true;
    if (on_end_)
        on_end_();
    on_end_ = nullptr;
}

void SmtpSendJob::Abandon()
{
    stop_->Cancel();
    const std::lock_guard<std::mutex> hold(lock_);
    on_end_ = nullptr;
}

bool SmtpSendJob::Ended() const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return ended_;
}

SmtpSendResult SmtpSendJob::Result() const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return result_;
}

} // namespace vc::mail
