/*
 * Maps each help topic to its page name and finds the folder that holds those pages. A candidate
 * folder counts only if the index page is a file in it, so an empty or partial help folder does
 * not hide the installed one.
 */
#include "ui/components/hyperlink/help_pages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef VC_INSTALLED_HELP_FOLDER
// Taken relative to the program's folder, not to the current directory; a build may define another
// value.
#define VC_INSTALLED_HELP_FOLDER "../share/vellumcrest/help"
#endif

QString HelpPageName(HelpTopic topic)
{
    switch (topic) {
    case HelpTopic::Connecting:
        return QStringLiteral("connecting.html");
    case HelpTopic::Documents:
        return QStringLiteral("documents.html");
    case HelpTopic::LocksAndVersions:
        return QStringLiteral("locks-and-versions.html");
    case HelpTopic::SecurityPolicy:
        return QStringLiteral("security-policy.html");
    case HelpTopic::Messages:
        return QStringLiteral("messages.html");
    case HelpTopic::Chat:
        return QStringLiteral("chat.html");
    case HelpTopic::Users:
        return QStringLiteral("users.html");
    case HelpTopic::Options:
        return QStringLiteral("options.html");
    case HelpTopic::Backup:
        return QStringLiteral("backup.html");
    // Index shares the return below with values outside the enumeration, so the function answers a
    // page name for whatever it is given.
    case HelpTopic::Index:
        break;
    }
    return QStringLiteral("index.html");
}

QString FindHelpFolder(const QString& program_folder)
{
    const QDir program(program_folder);
    const QString beside = QDir::cleanPath(program.absoluteFilePath(QStringLiteral("help")));
    const QString installed =
        QDir::cleanPath(program.absoluteFilePath(QStringLiteral(VC_INSTALLED_HELP_FOLDER)));
    // Order matters: when both folders hold an index page, the one beside the program wins.
    for (const QString& folder : {beside, installed}) {
        if (QFileInfo(QDir(folder).filePath(HelpPageName(HelpTopic::Index))).isFile())
            return folder;
    }
    return beside;
}

QString ProgramHelpFolder()
{
    return FindHelpFolder(QCoreApplication::applicationDirPath());
}
