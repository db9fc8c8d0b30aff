// A batch import cut between its file's create and the end of that file's
// upload: the create's success keeps the upload record in memory only (the
// upload runs at once and its end stores the batch's advance), so the next
// session finds the batch at the file whose document was made and never
// completed. Its upload is recorded again as the create's success recorded
// it, and the resumption of uploads takes it up and carries the batch on.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/ports/engine_port.h"

void CDocInterface::RecordInterruptedImportUploads()
{
    CDocState& state = GetStateObject();
    std::vector<std::int64_t> batches;
    state.GetFileIteratorIDs(batches);
    for (const std::int64_t batch : batches) {
        VellumcrestFileIterator* iterator = nullptr;
        DocumentCreateSettings* settings = nullptr;
        state.GetFileIteratorInfo(batch, iterator, settings);
        if (iterator == nullptr || settings == nullptr || iterator->GetIndex() < 0 ||
            iterator->GetIndex() >= iterator->GetPathCount())
            continue;
        std::vector<std::string> folders;
        std::string name;
        std::int64_t existing = 0;
        if (!FindImportDocument(*iterator, *settings, folders, name, existing) || existing == 0)
            continue;
        // A document that only shares the file's id is not the one the batch made.
        QString held_path;
        if (MatchImportDocument(existing, folders, name, held_path) != VellumcrestDocument::PathMatch::kSame)
            continue;
        CDocState::UploadInfo recorded;
        if (state.GetUploadInfo(existing, recorded))
            continue;
        vellumcrest_object_info info;
        if (!ports_.engine.get_object_info(
                existing, vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary, info) ||
            !info.has(vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary))
            continue;
        // Only the document the batch made here: checked out on this machine
        // by its create, its first version never completed. Any other
        // document at that path is the resumed batch's to pass over.
        if (!info.get_is_locked_locally() || !info.get_has_incomplete_version() ||
            info.get_last_complete_version_id() != 0)
            continue;
        state.AddUpload(existing, info.get_current_version_id(), iterator->GetCurrentFileLocalPath(),
                        settings->keep_locked_after_upload, settings->secure_delete_source_files,
                        settings->third_upload_option, batch, 0, 0);
        LogMessageFormat(
            "CDocInterface::RecordInterruptedImportUploads: batch %lld goes on with the upload of "
            "document %lld",
            static_cast<long long>(batch), static_cast<long long>(existing));
    }
}
