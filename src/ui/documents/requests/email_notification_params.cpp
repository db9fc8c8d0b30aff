/*
 * Words the notice about users left out of a notification, and gathers a notification's items and
 * recipients.
 */
#include "ui/documents/requests/email_notification_params.h"

#include <utility>

QString UsersLeftOutNotice(const QStringList& left_out)
{
    // A shorter list is taken whole. With two names over the limit, the names up to the limit are
    // listed and a last line counts the other 2.
    QStringList lines = left_out.mid(0, kMostUsersNamedLeftOut);
    if (left_out.size() > kMostUsersNamedLeftOut)
        lines.append(QString::fromLatin1(kMoreUsersLeftOut).arg(left_out.size() - kMostUsersNamedLeftOut));
    return QString::fromLatin1(kUsersLeftOutOfNotification).arg(lines.join(QLatin1Char('\n')));
}

EMAIL_NOTIFICATION_PARAMS::EMAIL_NOTIFICATION_PARAMS(CCentralInterface* central, std::int32_t kind,
                                                     QStringList names, QStringList paths)
    : CentralInterface(central), ItemKind(kind), ItemNames(std::move(names)), ItemPaths(std::move(paths))
{}

// Recipients keep the order of the calls; nothing is merged, so adding a user twice gives two
// entries.
void EMAIL_NOTIFICATION_PARAMS::AddRecipient(const QString& user_name, const QString& full_name,
                                             const QString& email_address, bool on_every_share_list)
{
    auto recipient = std::make_unique<RECIP>();
    recipient->UserName = user_name;
    recipient->FullName = full_name;
    recipient->EmailAddress = email_address;
    recipient->OnEveryShareList = on_every_share_list;
    Recipients.push_back(std::move(recipient));
}
