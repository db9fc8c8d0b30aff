#pragma once
// How the program sends one message by SMTP: connect (a failed connect
// shows as "Must be connected" from the send), send, then QUIT whatever
// happened. The whole sequence blocks; the program runs it off the
// user-interface thread (SmtpSendJob).
#include "ui/messages/mail/smtp.h"

#include <string>

namespace vc::mail {

constexpr int kSmtpPort = 25;

struct SmtpSendResult
{
    bool sent = false;
    std::string error_text; // the client's last error text when not sent
    bool cancelled = false; // not sent because the user cancelled
    // Not known to be sent, yet the whole message went out: the server may
    // have taken it without its answer coming back.
    bool data_ended = false;
};

SmtpSendResult SendThroughSmtp(CSMTP& client, CMailMessage& message);

// The text the user is shown when a send failed; one that failed after the
// whole message went out says that it may have been sent all the same.
std::string SmtpFailureMessage(const SmtpSendResult& result);

} // namespace vc::mail
