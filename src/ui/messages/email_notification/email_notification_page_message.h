#pragma once
// The wizard's second page: the generated subject and body, editable, and
// the "Display sensitive information" box that generates them again (after
// asking, as the user's edits are lost). Finish sends the mail to the
// addresses the first page chose; a failure keeps the page so the user may
// retry or cancel.
#include "ui/components/dialogs/property_page.h"

#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
struct EMAIL_NOTIFICATION_PARAMS;
struct EmailNotificationServices;

inline constexpr int kIdEmailSubject = 1439;
inline constexpr int kIdEmailBody = 1173;
inline constexpr int kIdEmailSensitive = 1472;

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

    QLineEdit* Subject() const { return subject_; }
    QPlainTextEdit* Body() const { return body_; }
    QCheckBox* Sensitive() const { return sensitive_; }
    const FieldWarning& LastWarning() const { return last_warning_; }

    bool OnSetActive() override;
    bool OnWizardFinish() override;

protected:
    void OnInitDialog() override;

private:
    void GenerateMessage();
    void OnSensitiveClicked();
    bool SendMime(const QString& subject, const QString& body);
    bool SendThroughMailProgram(const QString& subject, const QString& body);

    EMAIL_NOTIFICATION_PARAMS& params_;
    EmailNotificationServices& services_;
    const QStringList& addresses_;
    const QStringList& display_names_;
    QLineEdit* subject_;
    QPlainTextEdit* body_;
    QCheckBox* sensitive_;
    FieldWarning last_warning_;
};
