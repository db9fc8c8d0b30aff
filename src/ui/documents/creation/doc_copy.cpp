// Copy...: new documents made from the newest complete versions of existing
// ones. The versions are written in clear into a fresh folder of the user's
// temporary folder and that folder is imported; the import's temporary-folder
// branch names colliding copies "Copy of", "Copy (2) of" and so on. History,
// notes and share lists stay with the originals.
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/local_folders/local_folders.h"

#include <QDir>

namespace {

const char* const kCopySubFolders = "Do you wish to copy all sub-folders as well?";

} // namespace

bool CDocInterface::CopyDocumentsCommand()
{
    std::vector<std::int64_t> ids;
    QStringList folder_path;
    const bool folder_selected = IsDocumentTreeSelection(true);
    if (folder_selected) {
        if (!CollectSelectedFolderDocuments(kCopySubFolders, ids, folder_path))
            return false;
    } else {
        const WaitCursor wait(ports_.waits);
        View().GetSelectedObjectIDs(ids);
    }
    if (ids.empty())
        return false;
    return CopyDocuments(ids, folder_selected ? &folder_path : nullptr, QString());
}

bool CDocInterface::CopyDocuments(const std::vector<std::int64_t>& ids, const QStringList* folder_path,
                                  const QString& target_folder)
{
    if (state_ == nullptr || IsLockedOut() || !IsOnlineStrict())
        return false;
    std::vector<std::int64_t> idle;
    {
        const WaitCursor wait(ports_.waits);
        SelectCompleteDocuments(ids, idle, true, false);
    }
    if (idle.empty())
        return false;
    const bool made_target = target_folder.isEmpty();
    const QString target = made_target ? ports_.folders.MakeUniqueTempSubdir() : target_folder;
    if (target.isEmpty())
        return false;
    const QStringList* path = folder_path != nullptr && !folder_path->isEmpty() ? folder_path : nullptr;
    bool written = false;
    if (ExportDocuments(idle, path, target, &written, ExportMode::Copy))
        return true;
    if (written)
        return ImportDirectory(target, QStringLiteral("Vellumcrest - Copy Documents"));
    // Nothing was written and nothing waits for the folder.
    if (made_target)
        QDir().rmdir(target);
    return false;
}
