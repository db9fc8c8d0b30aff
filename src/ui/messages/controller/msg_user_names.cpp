// The user names of the local database, for the search form's lists.
#include "ui/messages/controller/msg_interface.h"
#include "ui/shell/ports/engine_port.h"

#include <QStringList>

#include <string>
#include <vector>

QStringList CMsgInterface::GetUserNames() const
{
    QStringList names;
    if (!IsSessionOnline() && !IsSessionOffline())
        return names;
    std::vector<std::string> found;
    if (!ports_.engine.get_usernames(found))
        return names;
    for (const std::string& name : found)
        names.append(QString::fromStdString(name));
    return names;
}
