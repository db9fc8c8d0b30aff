// A lock or a document lost to another user, and deletions completed: the
// session's records of the documents go at once, the user is told what was
// lost, and the local files are offered for (or given to) secure deletion;
// a viewing copy the user changed is asked about or kept, never wiped
// unasked.
#include "ui/documents/commands/file_name_part.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/main_frame_port.h"

namespace {

const char* const kLockOverridden =
    "The lock on the following document, which you were %1, has been "
    "overridden:\n\n%2\n\nYour lock was overridden by the following user:\n\n%3";
// The spelling is the message's own.
const char* const kUploadLockOverridden = "The lock on the following document, which you were uploading, has "
                                          "been overriden:\n\n%1\n\nYour lock was "
                                          "overridden by the following user:\n\n%2";
const char* const kDocumentDeleted = "The following document, which you were %1, has been deleted:\n\n%2\n\n"
                                     "Your lock was overridden by the following user:\n\n%3";
const char* const kUploadDeleted = "The following document, which you were uploading, has been deleted:\n\n%1"
                                   "\n\nYour lock was overridden by the following user:\n\n%2";

// A viewing copy the user changed, of a document another user deleted.
const char* const kChangedCopyKept =
    "%1 deleted a document whose viewing copy you changed: the copy stays where "
    "it is, as a file of your own";
const char* const kChangedCopiesKept =
    "%1 deleted documents whose viewing copies you changed: the copies stay "
    "where they are, as files of your own";

QString Activity(bool uploading)
{
    return uploading ? QStringLiteral("uploading") : QStringLiteral("editing");
}

} // namespace

void CDocInterface::ServerNotificationLockOverridden(std::int64_t id, const QString& user_name)
{
    CDocState& state = GetStateObject();
    CDocState::UploadInfo upload;
    std::string work_file;
    if (IsOpenForEditing(id, work_file)) {
        const QString path = QString::fromStdString(work_file);
        state.RemoveWork(id);
        const bool uploading = state.GetUploadInfo(id, upload);
        Ask(QString::fromLatin1(kLockOverridden).arg(Activity(uploading), GetFileNamePart(path), user_name),
            PromptIcon::Warning, PromptButtons::Ok);
        if (uploading)
            state.RemoveUpload(id);
        ports_.folders.SecureDeleteFile(path, true);
    }
    if (state.GetUploadInfo(id, upload)) {
        state.RemoveUpload(id);
        Ask(QString::fromLatin1(kUploadLockOverridden)
                .arg(GetFileNamePart(QString::fromStdString(upload.source_file)), user_name),
            PromptIcon::Warning, PromptButtons::Ok);
    }
    DisplayDocument(id);
}

void CDocInterface::ServerNotificationObjectsDeleted(const std::vector<std::int64_t>& ids,
                                                     const QString& user_name)
{
    // Office user names are one case.
    if (user_name.compare(GetCurrentUserName(), Qt::CaseInsensitive) == 0) {
        ServerResponseObjectsDeleted(ids);
        return;
    }
    CDocState& state = GetStateObject();
    QStringList ask_first;
    // The viewing copies keep their entries until the change check has
    // read what was recorded when each was written.
    std::vector<std::int64_t> viewing_ids;
    QStringList viewing_paths;
    for (const std::int64_t id : ids) {
        CDocState::UploadInfo upload;
        std::uint32_t version = 0;
        bool locked = false;
        std::string work_file;
        if (state.GetWorkInfo(id, version, locked, work_file)) {
            const QString path = QString::fromStdString(work_file);
            if (locked) {
                state.RemoveWork(id);
                const bool uploading = state.GetUploadInfo(id, upload);
                Ask(QString::fromLatin1(kDocumentDeleted)
                        .arg(Activity(uploading), GetFileNamePart(path), user_name),
                    PromptIcon::Warning, PromptButtons::Ok);
                if (uploading)
                    state.RemoveUpload(id);
                ask_first.append(path);
            } else {
                viewing_ids.push_back(id);
                viewing_paths.append(path);
            }
        }
        if (state.GetUploadInfo(id, upload)) {
            state.RemoveUpload(id);
            Ask(QString::fromLatin1(kUploadDeleted)
                    .arg(GetFileNamePart(QString::fromStdString(upload.source_file)), user_name),
                PromptIcon::Warning, PromptButtons::Ok);
        }
    }
    // A viewing copy of a document that is gone, as the program wrote it,
    // holds nothing of the user's. One the user changed does: nobody asked
    // for this deletion here, so no question comes out of the blue (the copy
    // may be open in an editor); it is kept as a file of the user's own, and
    // the status line (and its log) says where.
    QStringList without_asking;
    QStringList kept;
    if (!viewing_ids.empty() &&
        !ReleaseViewingCopies(viewing_ids, viewing_paths, ChangedViewingCopy::Keep, without_asking, &kept))
        return;
    DisplayDocument(ids);
    if (!kept.isEmpty())
        ports_.frame.ShowStatusMessage((kept.size() == 1 ? QString::fromLatin1(kChangedCopyKept)
                                                         : QString::fromLatin1(kChangedCopiesKept))
                                           .arg(user_name),
                                       kept);
    if (!ask_first.isEmpty())
        ports_.folders.DeleteFilesSecurely(ask_first, true);
    if (!without_asking.isEmpty())
        ports_.folders.DeleteFilesSecurely(without_asking, false);
}

void CDocInterface::ServerResponseObjectsDeleted(const std::vector<std::int64_t>& ids)
{
    CDocState& state = GetStateObject();
    QStringList files;
    // The viewing copies keep their entries until the change check has
    // read what was recorded when each was written.
    std::vector<std::int64_t> viewing_ids;
    QStringList viewing_paths;
    for (const std::int64_t id : ids) {
        std::uint32_t version = 0;
        bool locked = false;
        std::string work_file;
        if (!state.GetWorkInfo(id, version, locked, work_file))
            continue;
        if (locked) {
            files.append(QString::fromStdString(work_file));
        } else {
            viewing_ids.push_back(id);
            viewing_paths.append(QString::fromStdString(work_file));
        }
    }
    // The user deleted the documents, so a viewing copy they changed is
    // asked about; the deletion is done, so there is nothing to cancel.
    QStringList viewing_wipe;
    if (!viewing_ids.empty() &&
        !ReleaseViewingCopies(viewing_ids, viewing_paths, ChangedViewingCopy::Ask, viewing_wipe))
        return;
    files += viewing_wipe;
    state.RemoveFromAllStates(ids);
    DisplayDocument(ids);
    if (!files.isEmpty())
        ports_.folders.DeleteFilesSecurely(files, false);
}
