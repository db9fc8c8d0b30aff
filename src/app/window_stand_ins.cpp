/*
 * Refuses each message handed to it, with a status that names the message's subject.
 */
#include "app/window_stand_ins.h"

namespace vc::app {

vc::Status UnavailableMailSender::Send(const shell::MailMessage& message)
{
    return vc::refuse("UnavailableMailSender::Send",
                      "no mail transport for the message \"" + message.subject.toStdString() + "\"");
}

} // namespace vc::app
