/*
 * Builds the user's folder path from the frame's user name twice, as list and text, so both
 * spellings must change together.
 */
#include "ui/documents/controller/doc_interface.h"

#include "ui/shell/ports/main_frame_port.h"

void CDocInterface::GetUsersDocumentsFolder(QStringList& folder_names) const
{
    // Drops the caller's earlier entries, leaving exactly two names, outermost first.
    folder_names.clear();
    folder_names.append(QStringLiteral("Users"));
    folder_names.append(ports_.frame.GetUserName() + QStringLiteral("'s documents"));
}

QString CDocInterface::GetUsersDocumentsPath() const
{
    return QStringLiteral("Users\\") + ports_.frame.GetUserName() + QStringLiteral("'s documents");
}
