#pragma once
// The notification mail's generated subject and body: who sends it, from
// which office, and, when the user lets sensitive information show, the
// names (and folders) of the documents or the subjects of the messages.
#include <QString>
#include <QStringList>

#include <cstdint>

struct EmailNotificationSender
{
    QString user_name;
    QString full_name;
    QString email_address;
    QString office_name;
};

struct EmailNotificationText
{
    QString subject;
    QString body;
};

// Fatal for a kind other than documents or messages (our own callers).
EmailNotificationText GenerateEmailNotificationText(std::int32_t kind, const QStringList& names,
                                                    const QStringList& folders, bool sensitive,
                                                    const EmailNotificationSender& sender);
