/*
 * Turns one document record into what its row displays, without touching the list or keeping
 * state. The images start as none and each is set from its own fields of the record, while the
 * texts come from the name and the folder list.
 */
#include "ui/documents/pane/doc_row_cells.h"

namespace vc::documents {

namespace {

// Strips the unread bit, so a state is matched by its value whether or not it has been read.
constexpr std::uint32_t kStateMask = ~DocumentRowData::kUnreadBit;

bool IsRunning(double progress)
{
    // Exactly 0 counts as still pending, while exactly 1 still counts as running.
    return progress > 0.0 && progress <= 1.0;
}

std::int32_t TasksImage(std::uint32_t state)
{
    const bool unread = (state & DocumentRowData::kUnreadBit) != 0;
    switch (state & kStateMask) {
    case 1:
    case 2:
        return unread ? kImageTasksUnread : kImageTasks;
    case 3:
        return unread ? kImageTasksOverdueUnread : kImageTasksOverdue;
    default:
        return kImageNone;
    }
}

std::int32_t NotesImage(std::uint32_t state)
{
    if ((state & kStateMask) == 0)
        return kImageNone;
    return (state & DocumentRowData::kUnreadBit) != 0 ? kImageNotesUnread : kImageNotes;
}

} // namespace

DocRowImages ComputeRowImages(const DocumentRowData& row)
{
    DocRowImages images;
    images.tasks = TasksImage(row.tasks_state);
    images.notes = NotesImage(row.notes_state);
    // Kind 5 gives 23 + 5 - 1 = 27; a kind outside 1 to 5 shows no flag.
    if (row.flag_kind >= 1 && row.flag_kind <= 5)
        images.flag = kImageFirstFlag + row.flag_kind - 1;
    if (row.working_file)
        images.working_file = kImageWorkingFile;
    if (row.unread_share_list)
        images.unread_share_list = kImageUnreadShareList;
    // The local lock is tested first, so it wins when both fields are set.
    if (row.locked_here)
        images.locked_by = kImageLockedHere;
    else if (row.locked)
        images.locked_by = kImageLockedElsewhere;
    if (row.upload_pending)
        images.total_size = IsRunning(row.upload_progress) ? kImageUploading : kImageUploadPending;
    if (row.download_pending)
        images.download_size = IsRunning(row.download_progress) ? kImageDownloading : kImageDownloadPending;
    return images;
}

QString DocumentTypeText(const QString& name, const FileTypeNameLookup& lookup)
{
    // The last dot decides: "a.tar.gz" is looked up as "gz".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot + 1 >= name.size())
        return QStringLiteral("File");
    const QString extension = name.mid(dot + 1);
    QString type_name;
    if (lookup && lookup(extension, type_name) && !type_name.isEmpty())
        return type_name;
    return extension.toUpper() + QStringLiteral(" File");
}

QString DocumentFolderText(const QStringList& folders)
{
    return folders.join(QLatin1Char('\\'));
}

} // namespace vc::documents
