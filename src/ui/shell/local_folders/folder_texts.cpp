/*
 * Turns a folder kind and an errno value into the text for the user. The kind selects a pair of
 * strings, and the error decides which of the two is used and what fills its %1.
 */
#include "ui/shell/local_folders/folder_texts.h"

#include <cerrno>

namespace vc::shell {

namespace {

struct FolderTexts
{
    const char* name; // as the too-long text names the folder
    const char* failure;
};

FolderTexts TextsOf(LocalFolderKind kind)
{
    switch (kind) {
    case LocalFolderKind::UserRoot:
        return {"user root", "Fatal error: Unable to create user root folder.\nGetLastError = %1"};
    case LocalFolderKind::Temporary:
        return {"temporary", "Fatal error: Unable to create temporary folder.\nGetLastError = %1"};
    case LocalFolderKind::Working:
        return {"working", "Fatal error: Unable to create working folder.\nGetLastError = %1"};
    case LocalFolderKind::Copy:
        return {"copy", "Fatal error: Unable to create copy folder.\nGetLastError = %1"};
    // Leaves for the return after the switch, which gives the function a result on every path.
    case LocalFolderKind::SecureDeleteTemporary:
        break;
    }
    return {"secure delete temporary",
            "Fatal error: Unable to create secure delete temporary folder.\nGetLastError = %1"};
}

} // namespace

QString FolderFailureText(LocalFolderKind kind, int error)
{
    const FolderTexts texts = TextsOf(kind);
    // arg() replaces both %1 marks with the same name, so Working reads "The working directory
    // path" twice.
    if (error == ENAMETOOLONG)
        return QStringLiteral(
                   "The %1 directory path is too long.\n\nThe %1 directory path is derived from your "
                   "database path,\nso you will have to shorten your database path before using "
                   "Vellumcrest.")
            .arg(QLatin1String(texts.name));
    // The number is an errno value: EACCES, 13 on Linux, ends the text with "GetLastError = 13".
    return QString::fromLatin1(texts.failure).arg(error);
}

} // namespace vc::shell
