/*
 * Runs the wizard page on which the user edits a notification mail and sends it with Finish. The
 * text is generated when the page is set up and again when the user confirms a change of the
 * sensitive box. Finish checks the subject, then hands the mail to the mail program, which answers
 * at once, or starts an SMTP send, which ends later in OnSendEnded. sending_ ties this together:
 * while it is set a send is under way, further Finish calls are turned down and the controls are
 * locked.
 */
#include "ui/messages/email_notification/email_notification_page_message.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/session_ports/central_interface.h"
#include "ui/documents/requests/email_notification_params.h"
#include "ui/messages/email_notification/email_notification_services.h"
#include "ui/messages/email_notification/email_notification_wizard.h"
#include "ui/messages/mail/email_transport.h"
#include "ui/messages/mail/mail_launcher.h"
#include "ui/messages/mail/mime_message.h"
#include "ui/messages/smtp_mail_sender.h"
#include "ui/messages/smtp_sending.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns the control it was given, so it can wrap a new control inside the constructor's
// initializer list. The id also becomes the object name in decimal, which lets findChild find the
// control.
template <typename Control> Control* Identified(Control* control, int id)
{
    SetControlId(control, id);
    control->setObjectName(QString::number(id));
    return control;
}

} // namespace

EmailNotificationPageMessage::EmailNotificationPageMessage(EMAIL_NOTIFICATION_PARAMS& params,
                                                           EmailNotificationServices& services,
                                                           const QStringList& addresses,
                                                           const QStringList& display_names)
    : PropertyPage(kEmailNotificationCaption), params_(params), services_(services), addresses_(addresses),
      display_names_(display_names), subject_(Identified(new QLineEdit(this), kIdEmailSubject)),
      body_(Identified(new QPlainTextEdit(this), kIdEmailBody)),
      sensitive_(Identified(new QCheckBox(QStringLiteral("Display sensitive information"), this),
                            kIdEmailSensitive)),
      send_status_(new QLabel(this)), send_progress_(new QProgressBar(this)),
      cancel_send_(new QPushButton(QStringLiteral("Cancel"), this))
{
    resize(460, 300);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Subject:"), this));
    layout->addWidget(subject_);
    layout->addWidget(new QLabel(QStringLiteral("Body:"), this));
    layout->addWidget(body_, 1);
    layout->addWidget(sensitive_);
    auto* send_line = new QHBoxLayout;
    send_status_->setObjectName(QString::fromLatin1(kEmailSendStatusName));
    send_status_->setWordWrap(true);
    send_status_->hide();
    send_progress_->setRange(0, 0); // busy: SMTP tells nothing of how far it is
    send_progress_->setTextVisible(false);
    send_progress_->hide();
    cancel_send_->setObjectName(QString::fromLatin1(kEmailCancelSendName));
    // A push button in a dialog is auto-default unless told otherwise, so Enter could press Cancel
    // instead of the wizard's own button.
    cancel_send_->setAutoDefault(false);
    cancel_send_->hide();
    send_line->addWidget(send_status_, 1);
    send_line->addWidget(send_progress_);
    send_line->addWidget(cancel_send_);
    layout->addLayout(send_line);
    // clicked comes from the user's action alone. With toggled, the setChecked in OnInitDialog
    // would raise the prompt about lost changes before the page is even filled.
    connect(sensitive_, &QCheckBox::clicked, this, [this] { OnSensitiveClicked(); });
    // Cancelling leaves sending_ set: OnSendEnded clears it and unlocks the page when the send
    // reports its end.
    connect(cancel_send_, &QPushButton::clicked, this, [this] {
        if (sending_ != nullptr)
            sending_->Cancel();
    });
    KeepDesignedSize();
}

EmailNotificationPageMessage::~EmailNotificationPageMessage() = default;

void EmailNotificationPageMessage::OnInitDialog()
{
    // The box must be set before GenerateMessage, which reads it to choose the text.
    sensitive_->setChecked(true);
    GenerateMessage();
}

bool EmailNotificationPageMessage::OnSetActive()
{
    if (PropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(PropertySheet::kWizBack | PropertySheet::kWizFinish);
    return true;
}

// Replaces subject and body outright, so edits made by the user are lost; OnSensitiveClicked asks
// first for that reason.
void EmailNotificationPageMessage::GenerateMessage()
{
    const EmailNotificationText text = GenerateEmailNotificationText(
        params_.ItemKind, params_.ItemNames, params_.ItemPaths, sensitive_->isChecked(), services_.sender);
    subject_->setText(text.subject);
    body_->setPlainText(text.body);
}

void EmailNotificationPageMessage::OnSensitiveClicked()
{
    if (services_.prompter.Prompt(
            this,
            QStringLiteral("You will lose any changes you have made to the message if you "
                           "continue.\n\nDo you wish to continue?"),
            QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::YesNo) == PromptAnswer::Yes)
        GenerateMessage();
}

// True lets the wizard finish, false keeps the page open. The SMTP path returns false even when
// the send has started, because the sheet is then closed from OnSendEnded.
bool EmailNotificationPageMessage::OnWizardFinish()
{
    // One Finish, one mail: the send under way answers for this one too.
    if (sending_ != nullptr)
        return false;
    const QString subject = subject_->text().trimmed();
    // The edit field keeps lines apart by LF; the mail's lines end in CR LF.
    QString body = body_->toPlainText().trimmed();
    // Pairs are reduced to LF first, since replacing LF directly would turn an existing CR LF into
    // CR CR LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    if (subject.isEmpty()) {
        last_warning_ = {QStringLiteral("Invalid Subject"),
                         QStringLiteral("You must provide a subject for the message.")};
        subject_->setFocus();
        ShowBalloonAtControl(subject_, last_warning_.title, last_warning_.text, this);
        return false;
    }
    VC_CHECK(addresses_.size() == display_names_.size(), "EmailNotificationPageMessage::OnWizardFinish");
    // Read at each Finish that gets this far, so a changed option counts from the next attempt on.
    const vc::mail::EmailTransport transport =
        vc::mail::ReadEmailTransport(params_.CentralInterface->GetUserOptions().Local().email_transport,
                                     "EmailNotificationPageMessage::OnWizardFinish");
    if (transport == vc::mail::EmailTransport::kSmtp)
        return SendMime(subject, body);
    // This matters to the mail program path alone; SMTP has branched off above and needs no such
    // program.
    if (!services_.launcher.IsAvailable()) {
        services_.prompter.Prompt(
            this, QStringLiteral("No e-mail program is available.\n\nThis email cannot be sent."),
            QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::Ok);
        LogMessage("EmailNotificationPageMessage::OnWizardFinish - no e-mail program is available.");
        return false;
    }
    return SendThroughMailProgram(subject, body);
}

bool EmailNotificationPageMessage::SendThroughMailProgram(const QString& subject, const QString& body)
{
    // The mail program takes plain addresses: no display names. It refuses
    // anything else; the page stays, as after any failure.
    vc::mail::MailLaunch mail;
    mail.subject = subject;
    mail.body = body;
    mail.addresses = addresses_;
    const vc::Status launched = services_.launcher.Launch(mail);
    // Success means the mail program took the mail, not that the mail was sent, and it finishes
    // the wizard.
    if (launched.is_ok())
        return true;
    LogMessageFormat("EmailNotificationPageMessage::SendThroughMailProgram - the mail program failed (%s)",
                     launched.reason().c_str());
    services_.prompter.Prompt(this, QStringLiteral("Error creating email."), QStringLiteral("Vellumcrest"),
                              PromptIcon::Error, PromptButtons::Ok);
    return false;
}

bool EmailNotificationPageMessage::SendMime(const QString& subject, const QString& body)
{
    auto mail = std::make_unique<vc::mail::CMIMEMessage>();
    mail->SetSender(services_.sender.email_address.toStdString(), services_.sender.full_name.toStdString());
    mail->SetSubject(subject.toStdString());
    mail->SetBody(body.toStdString());
    // Every recipient a To recipient, without display names.
    mail->AddRecipientList(addresses_.join(u';').toStdString(), vc::mail::kTo);
    // Closing the sheet during a send has to drop that send. The page may start several sends in
    // turn, after a failure or a cancel, and the unique connection keeps AbandonSend from being
    // connected once more for each; this works with a member function, not with a lambda.
    if (PropertySheet* sheet = Sheet())
        connect(sheet, &QDialog::finished, this, &EmailNotificationPageMessage::AbandonSend,
                Qt::UniqueConnection);
    // OnSendEnded takes the object out of sending_, so the end must be reported after this
    // assignment, not from within StartSend.
    sending_ = services_.smtp.StartSend(
        std::move(mail), [this](const vc::mail::SmtpSendResult& result) { OnSendEnded(result); });
    ShowSending(true);
    return false;
}

void EmailNotificationPageMessage::OnSendEnded(const vc::mail::SmtpSendResult& result)
{
    // The object that reported the end goes once this call is over.
    std::unique_ptr<vc::messages::SmtpSending> ended = std::move(sending_);
    // Must come before the branches below: it clears and hides the status label, which would wipe
    // out the cancelled text set there.
    ShowSending(false);
    if (result.sent) {
        // Ending the dialog emits finished and so calls AbandonSend, which finds sending_ already
        // empty and does nothing.
        if (PropertySheet* sheet = Sheet())
            sheet->EndDialog(kIdWizFinish);
    } else if (result.cancelled) {
        LogMessage("EmailNotificationPageMessage::OnSendEnded - the user cancelled the send.");
        send_status_->setText(QString::fromLatin1(vc::messages::SmtpMailSender::CancelledText(result)));
        send_status_->show();
    } else {
        services_.prompter.Prompt(this, QString::fromStdString(vc::mail::SmtpFailureMessage(result)),
                                  QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::Ok);
    }
    // Destroying the object here would pull it away while its own callback is still running;
    // deleteLater leaves that to the event loop.
    ended.release()->deleteLater();
}

// Switches the page between editing and sending. The fields are locked during a send so that the
// text on screen stays the text being sent, and a button set of 0 takes away both Back and Finish.
void EmailNotificationPageMessage::ShowSending(bool sending)
{
    send_status_->setText(sending ? QStringLiteral("Sending the email...") : QString());
    send_status_->setVisible(sending);
    send_progress_->setVisible(sending);
    cancel_send_->setVisible(sending);
    cancel_send_->setEnabled(sending);
    subject_->setEnabled(!sending);
    body_->setEnabled(!sending);
    sensitive_->setEnabled(!sending);
    if (PropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(sending ? 0 : PropertySheet::kWizBack | PropertySheet::kWizFinish);
}

void EmailNotificationPageMessage::AbandonSend()
{
    if (sending_ == nullptr)
        return;
    // Dropped directly rather than through deleteLater, as this runs from the sheet's finished
    // signal and not from the send's own report.
    sending_.reset();
    ShowSending(false);
}
