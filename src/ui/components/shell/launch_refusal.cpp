/*
 * Decides whether a file may be opened through the desktop, from its mode bits, its name and its
 * content. The cheap checks on the file's status come first and the MIME lookups last; the first
 * check that objects supplies the reason. Types are gathered for the path as given and for the
 * path with links resolved, and each is compared with the list of executable types, ancestors
 * included.
 */
#include "ui/components/shell/launch_refusal.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <sys/stat.h>

const QStringList& ExecutableMimeTypes()
{
    static const QStringList types{
        // Programs and libraries.
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-object"),
        QStringLiteral("application/x-core"),
        QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/x-iso9660-appimage"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-ms-shortcut"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-java-jnlp-file"),
        QStringLiteral("application/x-flatpak"),
        QStringLiteral("application/vnd.flatpak"),
        QStringLiteral("application/vnd.flatpak.ref"),
        QStringLiteral("application/x-desktop"),
        // Scripts.
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-csh"),
        QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),
        QStringLiteral("application/x-perl"),
        QStringLiteral("application/x-ruby"),
        QStringLiteral("text/x-lua"),
        QStringLiteral("text/x-tcl"),
        QStringLiteral("application/x-php"),
        QStringLiteral("application/x-awk"),
        QStringLiteral("application/javascript"),
        QStringLiteral("application/x-bat"),
        QStringLiteral("application/x-ms-ne-executable"),
        QStringLiteral("text/x-msdos-batch"),
    };
    return types;
}

namespace {

// The comparison covers the type's aliases, since the database may know a listed type under
// another main name, and its ancestors, so a type derived from a listed one is caught without
// being listed itself.
bool IsOrInheritsExecutable(const QMimeType& type)
{
    // An invalid type has no name to compare; it does not count as executable.
    if (!type.isValid())
        return false;
    const QStringList& executable = ExecutableMimeTypes();
    for (const QString& name : QStringList{type.name()} + type.aliases() + type.allAncestors()) {
        if (executable.contains(name))
            return true;
    }
    return false;
}

} // namespace

QString LaunchRefusalReason(const QString& path)
{
    struct stat status
    {
    };
    // stat follows links, so the mode tested below is that of the target. Any failure of stat, a
    // denied folder for example, is reported as a missing file too.
    if (path.isEmpty() || stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("the file does not exist");
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("not a regular file");
    // One execute bit is enough, whoever it is for: mode 0644 passes, 0654 is refused for the
    // group's bit.
    if ((status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return QStringLiteral("the file is executable");
    // The desktop may judge a linked file by the name at either end.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    const QMimeDatabase database;
    QList<QMimeType> types;
    // A link "notes.txt" to "run.sh" is thus judged under both names.
    for (const QString& name : {path, resolved}) {
        if (name.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive))
            return QStringLiteral("the file is a desktop launcher");
        // Every type whose pattern fits the name is added, not just the best match, so an
        // ambiguous extension is refused when one of its types is executable.
        types += database.mimeTypesForFileName(name);
        types.push_back(database.mimeTypeForFile(name, QMimeDatabase::MatchDefault));
    }
    // Content alone, so that a harmless name cannot hide a recognisable script: "notes.txt"
    // beginning with "#!/bin/sh" is judged by that beginning.
    types.push_back(database.mimeTypeForFile(resolved, QMimeDatabase::MatchContent));
    for (const QMimeType& type : types) {
        if (IsOrInheritsExecutable(type))
            return QStringLiteral("the file is of the executable type ") + type.name();
    }
    return {};
}
