#pragma once
// The wizard's second page: the generated subject and body, editable, and
// the "Display sensitive information" box that generates them again (after
// asking, as the user's edits are lost). Finish sends the mail to the
// addresses the first page chose; a failure keeps the page so the user may
// retry or cancel.
//
// By SMTP the mail goes off the user-interface thread: the page shows the
// send with a busy bar and its own Cancel, the fields and the wizard's Back
// and Finish rest meanwhile (one Finish sends one mail), and the rest of the
// program keeps working. The sheet ends when the mail has gone; a cancel or
// a failure keeps the page. Ending the wizard cancels a send under way.
#include "ui/components/dialogs/property_page.h"
#include "ui/messages/mail/smtp_send.h"

#include <QStringList>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vc::messages {
class SmtpSending;
}
struct EMAIL_NOTIFICATION_PARAMS;
struct EmailNotificationServices;

inline constexpr int kIdEmailSubject = 1439;
inline constexpr int kIdEmailBody = 1173;
inline constexpr int kIdEmailSensitive = 1472;
// The send's line: its state and the button that cancels it.
inline constexpr const char* kEmailSendStatusName = "emailSendStatus";
inline constexpr const char* kEmailCancelSendName = "emailCancelSend";

class EmailNotificationPageMessage : public PropertyPage
{
    Q_OBJECT

public:
    // The last balloon a field got, kept for whoever looks at the page.
    struct FieldWarning
    {
        QString title;
        QString text;
    };

    EmailNotificationPageMessage(EMAIL_NOTIFICATION_PARAMS& params, EmailNotificationServices& services,
                                 const QStringList& addresses, const QStringList& display_names);
    ~EmailNotificationPageMessage() override;

    QLineEdit* Subject() const { return subject_; }
    QPlainTextEdit* Body() const { return body_; }
    QCheckBox* Sensitive() const { return sensitive_; }
    const FieldWarning& LastWarning() const { return last_warning_; }
    // An SMTP send is under way.
    bool IsSending() const { return sending_ != nullptr; }
    QLabel* SendStatus() const { return send_status_; }
    QPushButton* CancelSend() const { return cancel_send_; }

    bool OnSetActive() override;
    bool OnWizardFinish() override;

protected:
    void OnInitDialog() override;

private:
    void GenerateMessage();
    void OnSensitiveClicked();
    // Starts the send; false, as the page stays until the send has ended.
    bool SendMime(const QString& subject, const QString& body);
    void OnSendEnded(const vc::mail::SmtpSendResult& result);
    // The fields, Back and Finish rest while a send is under way.
    void ShowSending(bool sending);
    // The wizard ended: a send under way is cancelled and forgotten.
    void AbandonSend();
    bool SendThroughMailProgram(const QString& subject, const QString& body);

    EMAIL_NOTIFICATION_PARAMS& params_;
    EmailNotificationServices& services_;
    const QStringList& addresses_;
    const QStringList& display_names_;
    QLineEdit* subject_;
    QPlainTextEdit* body_;
    QCheckBox* sensitive_;
    QLabel* send_status_;
    QProgressBar* send_progress_;
    QPushButton* cancel_send_;
    FieldWarning last_warning_;
    std::unique_ptr<vc::messages::SmtpSending> sending_;
};
