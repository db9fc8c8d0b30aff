/*
 * Answers questions about file types from Qt's MIME database and about folders from
 * QStandardPaths. Names by extension go through one process-wide cache in front of the MIME
 * lookup, and GetShellNewInfo joins such a name with a template file found on disk. On failure the
 * extension functions leave the caller's name and path as they were, while GetSpecialFolderPath
 * hands back an empty path.
 */
#include "ui/components/shell/file_types.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace {

// Gives both spellings one form, so "pdf" and ".pdf" share a cache entry; case is kept.
QString Dotted(const QString& extension)
{
    return extension.startsWith(u'.') ? extension : QStringLiteral(".") + extension;
}

} // namespace

// The lookup must hold a callable: Get calls it without a check, and an empty std::function
// throws.
FileTypeNames::FileTypeNames(Lookup lookup) : lookup_(std::move(lookup)) {}

bool FileTypeNames::Get(const QString& extension, QString& name)
{
    if (extension.isEmpty() || extension == QStringLiteral("."))
        return false;
    const QString key = Dotted(extension);
    const auto cached = found_.constFind(key);
    if (cached != found_.constEnd()) {
        name = cached.value();
        return true;
    }
    // A separate string takes the answer, so a lookup that writes something and then fails does
    // not alter the caller's name.
    QString looked_up;
    if (!lookup_(key, looked_up) || looked_up.isEmpty())
        return false;
    found_.insert(key, looked_up);
    name = looked_up;
    return true;
}

QString FileTypeDescription(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    const QString extension = QFileInfo(path).suffix();
    // The suffix is the part after the last dot. An unknown file without one falls through to the
    // default type's own comment and name.
    if (type.isDefault() && !extension.isEmpty())
        return QStringLiteral("\".%1\"").arg(extension);
    return QStringLiteral("%1 (%2)").arg(type.comment(), type.name());
}

bool LookUpMimeTypeName(const QString& dotted_extension, QString& name)
{
    // The database matches whole file names, so ".pdf" is asked as "x.pdf"; of several matches the
    // first gives the name.
    const QList<QMimeType> types =
        QMimeDatabase().mimeTypesForFileName(QStringLiteral("x") + dotted_extension);
    if (types.isEmpty() || types.first().comment().isEmpty())
        return false;
    name = types.first().comment();
    return true;
}

bool GetFileTypeName(const QString& extension, QString& name)
{
    static FileTypeNames names(&LookUpMimeTypeName);
    return names.Get(extension, name);
}

bool GetShellNewTemplate(const QString& extension, bool& found, QString& template_file)
{
    if (extension.isEmpty() || extension == QStringLiteral("."))
        return false;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TemplatesLocation);
    if (folder.isEmpty())
        return false;
    // Sorted by name so that the choice is repeatable: of "a.odt" and "b.odt" the first is taken.
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + Dotted(extension)},
                                                     QDir::Files | QDir::Readable, QDir::Name);
    if (names.isEmpty())
        return false;
    found = true;
    template_file = QDir(folder).filePath(names.first());
    return true;
}

bool GetShellNewInfo(const QString& extension, QString& display_name, QString& template_file)
{
    QString name;
    if (!GetFileTypeName(extension, name))
        return false;
    bool found = false;
    QString file = template_file;
    if (!GetShellNewTemplate(extension, found, file) || !found)
        return false;
    // Written only after both searches succeeded, so the caller never gets a name without its
    // template.
    display_name = name;
    template_file = file;
    return true;
}

bool GetSpecialFolderPath(int folder_id, QString& path)
{
    QStandardPaths::StandardLocation location;
    switch (folder_id) {
    case kSpecialFolderDocuments:
        location = QStandardPaths::DocumentsLocation;
        break;
    case kSpecialFolderTemplates:
        location = QStandardPaths::TemplatesLocation;
        break;
    case kSpecialFolderDesktop:
        location = QStandardPaths::DesktopLocation;
        break;
    case kSpecialFolderApplicationData:
        location = QStandardPaths::GenericDataLocation;
        break;
    default:
        path.clear();
        return false;
    }
    // Qt does not promise that this folder exists on disk; true means only that a path is known.
    path = QStandardPaths::writableLocation(location);
    return !path.isEmpty();
}
