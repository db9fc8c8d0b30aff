#pragma once
// The e-mail notification wizard: the recipients page lets the user choose
// and correct the addresses, the message page shows the generated subject
// and body for editing and sends the mail on Finish, by the user's
// "E-mail Transport": the SMTP client or the desktop's mail program.
//
// DoEmailNotificationWizard answers 1 when the mail went (Finish), 0 when
// the user cancelled and -2 when the session ended under it. Fatal, for our
// own callers: a record without a recipient, without a name, without a
// central interface, or of documents without a folder per name.
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/popups/registered_popup.h"

#include <QStringList>

class EmailNotificationPageMessage;
class EmailNotificationPageRecipients;
struct EMAIL_NOTIFICATION_PARAMS;
struct EmailNotificationServices;

inline const QString kEmailNotificationCaption = QStringLiteral("Vellumcrest - Email Notification");

class EmailNotificationWizard : public PropertySheet, public RegisteredPropertySheet
{
    Q_OBJECT

public:
    EmailNotificationWizard(QWidget* parent, EMAIL_NOTIFICATION_PARAMS& params,
                            EmailNotificationServices& services);
    ~EmailNotificationWizard() override;

    EmailNotificationPageRecipients* RecipientsPage() const { return recipients_; }
    EmailNotificationPageMessage* MessagePage() const { return message_; }

private:
    EmailNotificationPageRecipients* recipients_;
    EmailNotificationPageMessage* message_;
    // Filled by the recipients page on Next, read by the message page.
    QStringList addresses_;
    QStringList display_names_;
};

int DoEmailNotificationWizard(QWidget* parent, EMAIL_NOTIFICATION_PARAMS& params,
                              EmailNotificationServices& services);
