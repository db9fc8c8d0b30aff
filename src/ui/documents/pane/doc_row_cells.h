#pragma once
// What a document's row shows, worked out from its row record: the images of
// the columns that carry one (indices into the document image strip, -1
// none), the type text and the folder text.
#include "ui/documents/ports/document_row_data.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace vc::documents {

// The columns of the documents list.
enum DocColumn : int {
    kColName = 0,
    kColType = 1,
    kColTasks = 2,
    kColNotes = 3,
    kColFlag = 4,
    kColWorkingFile = 5,
    kColUnreadShareList = 6,
    kColLockedBy = 7,
    kColTotalSize = 8,
    kColDownloadSize = 9,
    kColUpload = 10,
    kColDownload = 11,
    kColAccessLevel = 12,
    kColFolder = 13,
    kColLastModified = 14,
    kColModifiedBy = 15,
    kColStatus = 16,
    kColTimestamp = 17,
};

inline constexpr int kDocColumnCount = 17;
inline constexpr int kDocColumnCountWithTimestamp = 18;

// Images of the document image strip with a meaning in the list.
enum DocImage : std::int32_t {
    kImageNone = -1,
    kImageLockedElsewhere = 5,
    kImageTasksOverdueUnread = 9,
    kImageTasksUnread = 10,
    kImageNotesUnread = 12,
    kImageLockedHere = 13,
    kImageFirstFlag = 23, // flag kinds 1 to 5: 23 to 27
    kImageWorkingFile = 30,
    kImageDownloading = 39,
    kImageDownloadPending = 40,
    kImageUploading = 41,
    kImageUploadPending = 42,
    kImageNotes = 43,
    kImageTasksOverdue = 44,
    kImageTasks = 45,
    kImageUnreadShareList = 50,
};

struct DocRowImages
{
    std::int32_t tasks = kImageNone;
    std::int32_t notes = kImageNone;
    std::int32_t flag = kImageNone;
    std::int32_t working_file = kImageNone;
    std::int32_t unread_share_list = kImageNone;
    std::int32_t locked_by = kImageNone;
    std::int32_t total_size = kImageNone;
    std::int32_t download_size = kImageNone;
};

DocRowImages ComputeRowImages(const DocumentRowData& row);

// The display name of an extension, false when the desktop has none.
using FileTypeNameLookup = std::function<bool(const QString& extension, QString& name)>;

// "File" for a name without '.' or ending in one; else the desktop's name of
// the extension, or the extension in upper case followed by " File".
QString DocumentTypeText(const QString& name, const FileTypeNameLookup& lookup);

// The folder names joined by '\'.
QString DocumentFolderText(const QStringList& folders);

} // namespace vc::documents
