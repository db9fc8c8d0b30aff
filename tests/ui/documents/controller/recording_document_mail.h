/*
 * Replaces the controller's mail side with objects that only take notes, so a test can run a mail
 * command and then read what it would have sent. Launcher() returns the same recording launcher
 * each time, and each wizard call is flattened into one WizardRun appended in call order.
 * wizard_answer has to be set before the command runs, because the wizard returns it at once.
 */
#pragma once
// The documents controller's mail for tests: a recording mail launcher and
// a notification wizard that keeps what it was handed and answers as told.
#include "../../messages/recording_mail_launcher.h"
#include "ui/documents/email/document_mail.h"
#include "ui/documents/requests/email_notification_params.h"

#include <ostream>
#include <vector>

namespace vc::test {

class RecordingDocumentMail final : public DocumentMail
{
public:
    struct Recipient
    {
        QString user_name;
        QString full_name;
        QString email_address;
        bool on_every_share_list = false;

        bool operator==(const Recipient&) const = default;
        // GoogleTest finds this by argument-dependent lookup and prints readable recipients when a
        // comparison fails.
        friend void PrintTo(const Recipient& recipient, std::ostream* out)
        {
            *out << recipient.user_name.toStdString() << " (" << recipient.full_name.toStdString() << ", "
                 << recipient.email_address.toStdString() << ")"
                 << (recipient.on_every_share_list ? " on every share list" : "");
        }
    };
    struct WizardRun
    {
        const CCentralInterface* central = nullptr;
        std::int32_t kind = 0;
        QStringList names;
        QStringList paths;
        std::vector<Recipient> recipients;
    };

    vc::mail::MailLauncher& Launcher() override { return launcher; }
    int RunNotificationWizard(EMAIL_NOTIFICATION_PARAMS& params, QWidget* /*parent*/) override
    {
        // The recipients start empty and are filled below, because the parameters reach them
        // through pointers while the record keeps plain values that can be compared.
        WizardRun run{params.CentralInterface, params.ItemKind, params.ItemNames, params.ItemPaths, {}};
        for (const auto& recipient : params.Recipients)
            run.recipients.push_back({recipient->UserName, recipient->FullName, recipient->EmailAddress,
                                      recipient->OnEveryShareList});
        wizard_runs.push_back(std::move(run));
        return wizard_answer;
    }

    vc::mail::test::RecordingMailLauncher launcher;
    std::vector<WizardRun> wizard_runs;
    int wizard_answer = 1;
};

} // namespace vc::test
