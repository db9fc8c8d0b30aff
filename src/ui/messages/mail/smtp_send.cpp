#include "ui/messages/mail/smtp_send.h"

namespace vc::mail {

SmtpSendResult SendThroughSmtp(CSMTP& client, CMailMessage& message)
{
    client.Connect();
    SmtpSendResult result;
    result.sent = client.SendMail(message);
    if (!result.sent) {
        result.error_text = client.GetLastErrorText();
        result.data_ended = client.DataEnded();
    }
    client.Disconnect();
    return result;
}

std::string SmtpFailureMessage(const std::string& error_text)
{
    return "There was an error sending the email.\n\nError:\n" + error_text;
}

} // namespace vc::mail
