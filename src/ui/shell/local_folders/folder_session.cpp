/*
 * Answers the local folders' questions about the session by passing each one on to the main
 * window, and asks its engine for the user names.
 */
#include "ui/shell/local_folders/folder_session.h"

#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

#include <string>
#include <vector>

namespace vc::shell {

QString MainFrameFolderSession::DataDirectory() const
{
    return frame_.GetDataDirectory();
}

QString MainFrameFolderSession::UserName() const
{
    return frame_.GetUserName();
}

QString MainFrameFolderSession::OfficeName() const
{
    return frame_.GetOfficeName();
}

bool MainFrameFolderSession::UserNames(QStringList& names)
{
    if (!frame_.IsOnline(true) && !frame_.IsOffline(true))
        return false;
    // Collected apart from names, so a failing engine call leaves the caller's list untouched; on
    // success the names are appended.
    std::vector<std::string> found;
    if (!frame_.Engine().get_usernames(found))
        return false;
    for (const std::string& name : found)
        names.append(QString::fromStdString(name));
    return true;
}

} // namespace vc::shell
