#pragma once
// What the notification wizard uses of the program: the sender's details,
// the questions and boxes, and the two ways mail leaves (the desktop's mail
// program and the SMTP client to the "SMTP Server").
#include "ui/messages/email_notification/email_notification_message.h"

class Prompter;

namespace vc::mail {
class MailLauncher;
}
namespace vc::messages {
class SmtpMailSender;
}

struct EmailNotificationServices
{
    EmailNotificationSender sender;
    Prompter& prompter;
    vc::mail::MailLauncher& launcher;
    vc::messages::SmtpMailSender& smtp;
};
