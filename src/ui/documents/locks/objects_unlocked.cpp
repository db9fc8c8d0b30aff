// The unlock request completed: what becomes of the documents' local files.
// A pending upload is abandoned with its work file; a checked-out work file
// becomes a read-only copy, or is wiped when the request asked for that; the
// documents whose changed files were discarded get fresh read-only copies.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/local_folders/local_folders.h"

void CDocInterface::ServerResponseObjectsUnlocked(const Action& request)
{
    DisplayDocument(request.object_ids);

    CDocState& state = GetStateObject();
    QStringList to_wipe;
    std::vector<std::int64_t> touched;
    for (const std::int64_t id : request.object_ids) {
        std::uint32_t version = 0;
        bool locked = false;
        std::string path;
        const bool has_work = state.GetWorkInfo(id, version, locked, path);
        CDocState::UploadInfo upload;
        if (state.GetUploadInfo(id, upload)) {
            // The upload's version went with the lock.
            state.RemoveUpload(id);
            if (has_work) {
                to_wipe.append(QString::fromStdString(path));
                state.RemoveWork(id);
            }
            touched.push_back(id);
            continue;
        }
        if (!has_work)
            continue;
        touched.push_back(id);
        if (!locked)
            continue;
        if (!FileExists(path)) {
            state.RemoveWork(id);
        } else if (request.upload_flag) {
            // The record stays until a later look finds the file gone.
            to_wipe.append(QString::fromStdString(path));
        } else {
            if (!SetFileReadOnly(path, true))
                LogMessageFormat("CDocInterface::ServerResponseObjectsUnlocked: the work file could not be "
                                 "made read-only - %s",
                                 path.c_str());
            state.SetWorkLocked(id, false);
        }
    }
    if (!to_wipe.isEmpty())
        ports_.folders.DeleteFilesSecurely(to_wipe, false);
    DisplayDocument(touched);

    if (!request.extra_ids.empty()) {
        WorkWithDocuments(request.extra_ids, nullptr);
        DisplayDocument(request.extra_ids);
    }
}
