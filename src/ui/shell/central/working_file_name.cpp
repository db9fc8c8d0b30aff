// Where the working copy of a document lies, and its folders.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_path_names.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"
#include "ui/shell/central/central_interface.h"

#include <cerrno>
#include <climits>
#include <string>
#include <sys/stat.h>

namespace vc::shell {

namespace {

constexpr const char* kPathTooLongText =
    "The directory path for this document is too long:\n    %1\n\nThe directory for a given document is made "
    "up a combination of\nthe database path and the document folders.\n\nIn order to view or edit this "
    "document, you must shorten one of those elements.";
constexpr const char* kUnusableNameText =
    "The name or a folder of this document cannot be used as a file name on this computer:\n    %1";
constexpr const char* kFolderFailedText =
    "Fatal error: Unable to create temporary folder.\nGetLastError = %1";

bool IsSafeName(const QString& name)
{
    return vc::IsSafePathName(name.toStdString());
}

// 0 when every folder from below the working folder down to the document's
// own is a real folder, not a link or a file; else the errno value to report.
int CheckFoldersBelow(const std::string& working_folder, const QStringList& folder_names)
{
    std::string folder = working_folder;
    for (const QString& name : folder_names) {
        folder += name.toStdString();
        struct stat status
        {
        };
        if (::lstat(folder.c_str(), &status) != 0)
            return errno;
        if (!S_ISDIR(status.st_mode))
            return ENOTDIR;
        folder += '/';
    }
    return 0;
}

} // namespace

bool CentralInterface::CreateWorkingFileName(QString& path, const QString& document_name,
                                             const QStringList& folder_names)
{
    path.clear();
    bool names_safe = IsSafeName(document_name);
    for (const QString& name : folder_names)
        names_safe = names_safe && IsSafeName(name);
    if (!names_safe) {
        LogMessage("CCentralInterface::CreateWorkingFileName - a document or folder name is not a file name");
        ShowMessageBox(QString::fromLatin1(kUnusableNameText).arg(document_name), PromptIcon::Warning);
        return false;
    }
    // open() refuses a name beyond the limit on one name, whatever the path.
    if (document_name.toUtf8().size() > NAME_MAX) {
        LogMessage(
            "CCentralInterface::CreateWorkingFileName - the document name is too long for a file name");
        ShowMessageBox(QString::fromLatin1(kUnusableNameText).arg(document_name), PromptIcon::Warning);
        return false;
    }

    const QString working_folder = ports_.folders.GetWorkingFolder(false);
    if (working_folder.isEmpty() || !working_folder.endsWith('/')) {
        LogMessage("CCentralInterface::CreateWorkingFileName - no working folder");
        return false;
    }
    QString folder = working_folder;
    for (const QString& name : folder_names)
        folder += name + '/';

    int error = MakeDirectoryTree(folder.toStdString(), vc::platform::real_file_system());
    if (error == 0)
        error = CheckFoldersBelow(working_folder.toStdString(), folder_names);
    if (error == ENAMETOOLONG) {
        ShowMessageBox(QString::fromLatin1(kPathTooLongText).arg(document_name), PromptIcon::None);
        return false;
    }
    if (error != 0) {
        // The disk or the permissions refused it: this document cannot be
        // worked with, the program goes on.
        ShowMessageBox(QString::fromLatin1(kFolderFailedText).arg(error), PromptIcon::Error);
        LogMessageFormat(
            "CCentralInterface::CreateWorkingFileName - BuildDirectoryStructure returned false - "
            "GetLastError = %d",
            error);
        return false;
    }
    // The full path can pass the limit though each folder did not.
    const QString file_path = folder + document_name;
    if (file_path.toStdString().size() >= PATH_MAX) {
        ShowMessageBox(QString::fromLatin1(kPathTooLongText).arg(document_name), PromptIcon::None);
        return false;
    }
    path = file_path;
    return true;
}

} // namespace vc::shell
