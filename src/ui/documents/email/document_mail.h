#pragma once
// What the documents controller uses of the program's mail: the desktop's
// mail program, which takes clear copies of documents as attachments, and
// the notification wizard, which tells the users who share documents by
// ordinary e-mail. The program composes ProgramDocumentMail; tests give
// their own.
class QWidget;
struct EMAIL_NOTIFICATION_PARAMS;

namespace vc::mail {
class MailLauncher;
}

class DocumentMail
{
public:
    virtual ~DocumentMail() = default;

    virtual vc::mail::MailLauncher& Launcher() = 0;
    // 1 when the mail went, 0 when the user cancelled, -2 when the session
    // ended under the wizard.
    virtual int RunNotificationWizard(EMAIL_NOTIFICATION_PARAMS& params, QWidget* parent) = 0;
};
