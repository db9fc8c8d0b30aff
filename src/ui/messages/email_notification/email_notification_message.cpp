/*
 * Composes the subject and body of a notification mail as plain text with CR LF line ends. The
 * body starts with the same opening for both kinds; the kind and the sensitive flag then choose a
 * general sentence or a list of the given names. Nothing is kept between calls, so equal arguments
 * give equal text.
 */
#include "ui/messages/email_notification/email_notification_message.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/documents/requests/email_notification_params.h"

namespace {

QString Opening(const EmailNotificationSender& sender)
{
    // One arg call with all three values replaces the places in a single pass. Chained calls would
    // replace again inside inserted text, so a full name containing "%3" would take in the office
    // name.
    return QStringLiteral(
               "This is a Vellumcrest Notification Email.\r\n\r\nFrom: %1 (%2)\r\nOffice: %3\r\n\r\n")
        .arg(sender.user_name, sender.full_name, sender.office_name);
}

} // namespace

EmailNotificationText GenerateEmailNotificationText(std::int32_t kind, const QStringList& names,
                                                    const QStringList& folders, bool sensitive,
                                                    const EmailNotificationSender& sender)
{
    EmailNotificationText text;
    // A name reaches the subject when it is the sole one; with two names, or with sensitive off,
    // the general title stands.
    text.subject = sensitive && names.size() == 1
                       ? QStringLiteral("Vellumcrest Notification: ") + names.front()
                       : QStringLiteral("Vellumcrest Notification");
    text.body = Opening(sender);
    switch (kind) {
    case EMAIL_NOTIFICATION_PARAMS::kDocuments:
        if (!sensitive) {
            text.body += QStringLiteral("One or more documents, of which you are a share list member, have "
                                        "been changed and may require your attention.");
            break;
        }
        text.body += QStringLiteral("One or more of the following documents, of which you are a share list "
                                    "member, have been changed and may require your attention:\r\n\r\n");
        for (qsizetype i = 0; i < names.size(); ++i) {
            text.body += QStringLiteral("Name: ") + names[i] + QStringLiteral("\r\n");
            // value(i) gives an empty string past the end, so a folder list shorter than the names
            // leaves the folder blank instead of reading out of range.
            text.body += QStringLiteral("Folder: ") + folders.value(i) + QStringLiteral("\r\n\r\n");
        }
        break;
    case EMAIL_NOTIFICATION_PARAMS::kMessages:
        if (!sensitive) {
            text.body += QStringLiteral("You have received one or more new messages that may require your "
                                        "attention.");
            break;
        }
        text.body += QStringLiteral("You have received one or more new messages with the following subjects "
                                    "that may require your attention:\r\n\r\n");
        for (const QString& subject : names)
            text.body += subject + QStringLiteral("\r\n\r\n");
        break;
    default:
        VC_FATAL("EmailNotificationPageMessage::GenerateMessage");
    }
    return text;
}
