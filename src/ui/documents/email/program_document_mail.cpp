/*
 * Forwards both mail entry points to the program's mail sender: Launcher hands out the sender's
 * own launcher by reference, while each wizard run gathers the user's name, full name, address and
 * office anew and passes the wizard's result back unchanged.
 */
#include "ui/documents/email/program_document_mail.h"

#include "ui/messages/email_notification/email_notification_services.h"
#include "ui/messages/email_notification/email_notification_wizard.h"
#include "ui/messages/program_mail_sender.h"
#include "ui/shell/central/central_interface.h"

vc::mail::MailLauncher& ProgramDocumentMail::Launcher()
{
    return mail_.Launcher();
}

int ProgramDocumentMail::RunNotificationWizard(EMAIL_NOTIFICATION_PARAMS& params, QWidget* parent)
{
    EmailNotificationServices services{{central_.GetCurrentUserName(), central_.GetCurrentUserFullName(),
                                        central_.GetCurrentUserEmail(), central_.GetOfficeName()},
                                       prompter_,
                                       mail_.Launcher(),
                                       mail_.Smtp()};
    return DoEmailNotificationWizard(parent, params, services);
}
