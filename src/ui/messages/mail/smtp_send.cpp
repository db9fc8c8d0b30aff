/*
 * Runs a whole send on a client, from connecting to QUIT, and turns the outcome into a result and
 * the text shown for a failure.
 */
#include "ui/messages/mail/smtp_send.h"

namespace vc::mail {

SmtpSendResult SendThroughSmtp(CSMTP& client, CMailMessage& message)
{
    client.Connect();
    SmtpSendResult result;
    result.sent = client.SendMail(message);
    if (!result.sent) {
        // Copied before Disconnect, because a failing QUIT writes its own text over the client's
        // last error.
        result.error_text = client.GetLastErrorText();
        result.data_ended = client.DataEnded();
    }
    client.Disconnect();
    return result;
}

std::string SmtpFailureMessage(const SmtpSendResult& result)
{
    const std::string opening = result.data_ended
                                    ? "There was an error sending the email after the whole email had "
                                      "gone to the server: it may have been sent."
                                    : "There was an error sending the email.";
    return opening + "\n\nError:\n" + result.error_text;
}

} // namespace vc::mail
