#pragma once
// The program's mail for the documents controller: the mail program of the
// program's mail sender, and the notification wizard with the sender's
// details as the session has them when the wizard opens, sending by the
// user's "E-mail Transport" through that sender's launcher or SMTP client.
#include "ui/documents/email/document_mail.h"

class Prompter;

namespace vc::messages {
class ProgramMailSender;
}
namespace vc::shell {
class CentralInterface;
}

class ProgramDocumentMail final : public DocumentMail
{
public:
    ProgramDocumentMail(vc::messages::ProgramMailSender& mail, vc::shell::CentralInterface& central,
                        Prompter& prompter)
        : mail_(mail), central_(central), prompter_(prompter)
    {}

    vc::mail::MailLauncher& Launcher() override;
    int RunNotificationWizard(EMAIL_NOTIFICATION_PARAMS& params, QWidget* parent) override;

private:
    vc::messages::ProgramMailSender& mail_;
    vc::shell::CentralInterface& central_;
    Prompter& prompter_;
};
