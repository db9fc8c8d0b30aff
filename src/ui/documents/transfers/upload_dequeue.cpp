// A finished upload: its record is forgotten, the batch it belongs to moves
// on, and the document's work file follows the version it became.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/transfers/shared_checksum_list.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/documents_area.h"

namespace {

constexpr const char* kUploadDequeue = "CDocInterface::ServerResponseUploadDequeue";

} // namespace

void CDocInterface::ServerResponseUploadDequeue(Action& action)
{
    // The record is our own upload request: exactly one document.
    if (action.object_ids.size() != 1 || action.object_ids.front() == 0)
        VC_FATAL(kUploadDequeue);
    const std::int64_t id = action.object_ids.front();
    CDocState& state = GetStateObject();

    std::int64_t file_iterator_id = action.GetFileIteratorID();
    std::int64_t backup_job_id = action.GetBackupJobID();
    std::int64_t copy_job_id = action.copy_job_id;
    std::shared_ptr<vc::documents::SharedChecksumList> checksums;
    CDocState::UploadInfo upload;
    const bool recorded = state.GetUploadInfo(id, upload);
    if (recorded) {
        checksums = state.GetUploadChecksums(id);
        state.RemoveUpload(id);
        file_iterator_id = upload.file_iterator_id;
        backup_job_id = upload.backup_job_id;
        copy_job_id = upload.copy_job_id;
        if (upload.secure_delete_after_upload) {
            ports_.folders.SecureDeleteFile(QString::fromStdString(upload.source_file), false);
            if (state.HasWork(id))
                state.RemoveWork(id);
        }
    } else {
        // The office's unlock, override or deletion was handled first and
        // took the record: nothing says the source may go, so it stays.
        LogMessageFormat(
            "%s: document %lld finished uploading without its upload record; the source file is kept",
            kUploadDequeue, static_cast<long long>(id));
    }

    if (backup_job_id != 0)
        ContinueBackupUpload(backup_job_id, recorded ? upload.source_file : action.source_path.toStdString());
    else if (file_iterator_id != 0)
        ports_.central.Documents().ImportNextFile(file_iterator_id, action.owner_id);
    else if (copy_job_id != 0)
        ports_.central.Documents().CopyNextFile(copy_job_id, false);

    if (state.HasWork(id)) {
        std::vector<std::uint32_t> finished;
        if (checksums != nullptr && checksums->CopyFinished(finished))
            state.GetWorkChecksum(id) = std::move(finished);
        vellumcrest_object_info info;
        if (!FetchObjectInfo(info, true, id,
                             vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary))
            return;
        bool locked = false;
        state.GetWorkLocked(id, locked);
        if (!locked) {
            // An undo or a lock loss made it a viewing copy meanwhile; it keeps
            // the version it was written from.
            LogMessageFormat("%s: the work file of document %lld is no longer checked out; left as it is",
                             kUploadDequeue, static_cast<long long>(id));
        } else {
            state.SetWorkVersionID(id, info.get_last_complete_version_id());
            if (!info.get_is_locked_locally()) {
                // The engine unlocked it after the upload (keep locked was not
                // set): the file is a read-only copy of the new version.
                std::string path;
                state.GetWorkFilename(id, path);
                if (!SetFileReadOnly(path, true))
                    LogMessageFormat("%s: the work file could not be made read-only - %s", kUploadDequeue,
                                     path.c_str());
                state.SetWorkLocked(id, false);
            }
        }
    }
    DisplayDocument(id);
}
