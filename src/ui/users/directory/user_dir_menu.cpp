/*
 * Builds the one popup of the user list's rows: the two messaging entries first, then the two key
 * entries, each carrying its command id from the header.
 */
#include "ui/users/directory/user_dir_menu.h"

namespace vc::users {

MenuDescription UserMenuItems()
{
    return {MenuPopup(QStringLiteral("&User Right Button"),
                      {MenuCommand(QStringLiteral("New &Chat"), kNewChatCommand),
                       MenuCommand(QStringLiteral("Compose New &Message"), kNewMessageCommand),
                       MenuCommand(QStringLiteral("&Sign Key..."), kSignKeyCommand),
                       MenuCommand(QStringLiteral("&Fingerprint..."), kFingerprintCommand)})};
}

} // namespace vc::users
