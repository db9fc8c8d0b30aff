/*
 * Passes each folder request straight to LocalFolders and converts the Qt string it answers to
 * UTF-8. Nothing is kept here, so two calls in a row ask LocalFolders twice.
 */
#include "ui/documents/state/doc_state_folders.h"

#include "ui/shell/local_folders/local_folders.h"

namespace vc::documents {

std::string LocalDocStateFolders::GetUserRootFolder()
{
    return folders_.GetUserRootFolder(true).toStdString();
}

std::string LocalDocStateFolders::GetTempFolder()
{
    return folders_.GetTempFolder(true).toStdString();
}

std::string LocalDocStateFolders::GetWorkingFolder()
{
    return folders_.GetWorkingFolder(true).toStdString();
}

std::string LocalDocStateFolders::GetCopyFolder()
{
    return folders_.GetCopyFolder(true).toStdString();
}

} // namespace vc::documents
