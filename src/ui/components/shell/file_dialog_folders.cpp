/*
 * Keeps one process-wide table from purpose to folder, written when a choice is remembered and
 * read for the next dialog, with no locking.
 */
#include "ui/components/shell/file_dialog_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

QHash<QString, QString>& FoldersByPurpose()
{
    static QHash<QString, QString> folders;
    return folders;
}

} // namespace

QString FileDialogStartFolder(const QString& purpose)
{
    const QString kept = FoldersByPurpose().value(purpose);
    if (!kept.isEmpty() && QFileInfo(kept).isDir())
        return kept;
    return QDir::homePath();
}

void RememberFileDialogFolder(const QString& purpose, const QString& chosen_path)
{
    if (chosen_path.isEmpty())
        return;
    // The parent is stored, so "/home/u/a.pdf" leaves "/home/u"; a later choice for the same
    // purpose replaces it.
    FoldersByPurpose().insert(purpose, QFileInfo(chosen_path).absolutePath());
}
