#pragma once
// The input of the e-mail notification wizard: the items a Send Email
// Notification command chose (documents or messages) and the users it
// proposes as recipients. The documents and messages commands fill it, the
// wizard reads it; the record owns its recipients and lists, and names the
// central interface only to read the sender's details through it.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class CCentralInterface;

// Told once when a share list names users the engine no longer has (removed
// from the office since): the others are still offered; %1 is one name a line.
inline constexpr char kUsersLeftOutOfNotification[] =
    "These users are no longer known here and are left out of the e-mail notification:\n\n%1";
// A share list is another user's and may name any number of users: the
// notice names this many at most, then counts the rest on a line of its own.
inline constexpr qsizetype kMostUsersNamedLeftOut = 20;
inline constexpr char kMoreUsersLeftOut[] = "and %1 more";

// The notice for the users left out, named in the order given.
QString UsersLeftOutNotice(const QStringList& left_out);

struct EMAIL_NOTIFICATION_PARAMS
{
    // What the items are.
    enum ItemKind : std::int32_t { kNoItems = 0, kDocuments = 1, kMessages = 2 };

    // One proposed recipient.
    struct RECIP
    {
        QString UserName;
        QString FullName;
        QString EmailAddress;
        // On the share list of every selected item (for one document: on its
        // share list); the wizard pre-selects such recipients.
        bool OnEveryShareList = false;
    };

    EMAIL_NOTIFICATION_PARAMS() = default;
    // names and paths run in parallel: each document's name and its folders
    // joined with backslashes (messages leave the paths empty).
    EMAIL_NOTIFICATION_PARAMS(CCentralInterface* central, std::int32_t kind, QStringList names,
                              QStringList paths);
    EMAIL_NOTIFICATION_PARAMS(const EMAIL_NOTIFICATION_PARAMS&) = delete;
    EMAIL_NOTIFICATION_PARAMS& operator=(const EMAIL_NOTIFICATION_PARAMS&) = delete;
    // The recipients go first (declared last), then both lists.
    ~EMAIL_NOTIFICATION_PARAMS() = default;

    // Appends a recipient holding copies of the texts; a null text stays empty.
    void AddRecipient(const QString& user_name, const QString& full_name, const QString& email_address,
                      bool on_every_share_list);

    CCentralInterface* CentralInterface = nullptr; // not owned
    std::int32_t ItemKind = kNoItems;
    QStringList ItemNames;
    QStringList ItemPaths;
    // In the order they were added.
    std::vector<std::unique_ptr<RECIP>> Recipients;
};
