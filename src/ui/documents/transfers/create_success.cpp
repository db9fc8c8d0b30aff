// A completed creation request: the first upload of every new document,
// queued at the head so that it runs next, with its upload record.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/transfers/chunk_bytes.h"
#include "ui/documents/transfers/shared_checksum_list.h"
#include "ui/documents/transfers/upload_request.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/options/user_options.h"

#include <algorithm>

namespace {

constexpr const char* kCreateSuccess = "CDocInterface::ServerResponseCreateSuccess";

QString CreatedDocumentName(const Action& action, std::size_t index)
{
    if (index >= action.create_parameters.size())
        return {};
    const auto* header =
        dynamic_cast<const VellumcrestDocument*>(action.create_parameters[index].header.get());
    return header != nullptr ? QString::fromStdString(header->GetDocumentName()) : QString();
}

} // namespace

void CDocInterface::ServerResponseCreateSuccess(Action& action)
{
    CDocState& state = GetStateObject();
    const std::int64_t file_iterator_id = action.GetFileIteratorID();
    const std::int64_t backup_job_id = action.GetBackupJobID();
    // A creation without a first version (or without files) has nothing to
    // upload: its documents are only shown.
    if (action.file_paths.isEmpty() || action.version_numbers.empty()) {
        DisplayDocument(action.object_ids, action.document_flag);
        return;
    }
    // The ids are the office's answer: one that does not fit the request
    // starts no upload, and the documents stay as the office made them.
    const auto file_count = static_cast<std::size_t>(action.file_paths.size());
    const bool single_expected = file_iterator_id != 0 || action.copy_job_id != 0;
    if (action.object_ids.size() != file_count || (single_expected && file_count != 1) ||
        std::find(action.object_ids.begin(), action.object_ids.end(), 0) != action.object_ids.end()) {
        LogMessageFormat("%s: %zu created ids for %zu source files; no upload queued", kCreateSuccess,
                         action.object_ids.size(), file_count);
        DisplayDocument(action.object_ids, false);
        return;
    }

    const auto version = static_cast<std::uint32_t>(action.version_numbers.front());
    const std::uint32_t chunk_size = vc::documents::UploadChunkBytes(ports_.central.GetUserOptions());
    state.SetStoringSuspended(true);
    for (std::size_t i = file_count; i-- > 0;) {
        const std::int64_t id = action.object_ids[i];
        const QString path = action.file_paths[static_cast<qsizetype>(i)];
        const std::string source = path.toStdString();

        vc::documents::UploadRequest request;
        if (state.IsInWorkFolder(source) && backup_job_id == 0) {
            // The file the user created the document from is its work file,
            // checked out; the upload fills in its checksum list.
            state.AddWork(id, version, true, source, {});
            request.checksums = std::make_shared<vc::documents::SharedChecksumList>();
        }
        if (action.copy_job_id != 0)
            state.SetCopyJobDocID(action.copy_job_id, id);

        // A batch import's file outside the work folder: its upload runs next
        // and its end stores the batch's advance. Until then a restart finds
        // the document made without a complete version at the batch's stored
        // position and records the upload again, so this record needs no
        // store of its own.
        const bool rebuilt_on_restart = file_iterator_id != 0 && backup_job_id == 0 &&
                                        action.copy_job_id == 0 && request.checksums == nullptr;

        request.owner_id = action.owner_id;
        request.document_id = id;
        request.version = version;
        request.source_path = path;
        if (i < action.open_handles.size() && action.open_handles[i] >= 0) {
            request.source = vc::platform::File(action.open_handles[i]);
            action.open_handles[i] = -1;
        }
        request.chunk_size = chunk_size;
        request.keep_locked = action.version_flag;
        request.secure_delete = action.upload_flag;
        request.third_option = action.transfer_flag;
        request.file_iterator_id = file_iterator_id;
        request.backup_job_id = backup_job_id;
        request.copy_job_id = action.copy_job_id;
        // A backup's file may have grown since the step measured it for the
        // version's recorded size.
        if (backup_job_id != 0 && i < action.create_parameters.size()) {
            const auto* recorded = dynamic_cast<const VellumcrestDocumentVersionMetadata*>(
                action.create_parameters[i].first_version_metadata.get());
            if (recorded != nullptr)
                request.recorded_size = recorded->Size;
        }
        std::shared_ptr<vc::documents::SharedChecksumList> checksums = request.checksums;

        std::unique_ptr<Action> upload = vc::documents::MakeUploadAction(std::move(request));
        if (backup_job_id == 0)
            upload->completion_text =
                QString::asprintf("Document created: %s", qUtf8Printable(CreatedDocumentName(action, i)));
        // At the head, last document first: the first document's upload runs next.
        if (!ports_.central.Pump().EnqueueAction(std::move(upload), false))
            LogMessageFormat("%s: the upload of document %lld was refused", kCreateSuccess,
                             static_cast<long long>(id));
        if (rebuilt_on_restart)
            state.AddUploadWithoutStore(id, version, source, action.version_flag, action.upload_flag,
                                        action.transfer_flag, file_iterator_id);
        else
            state.AddUpload(id, version, source, action.version_flag, action.upload_flag,
                            action.transfer_flag, file_iterator_id, backup_job_id, action.copy_job_id);
        state.SetUploadChecksums(id, std::move(checksums));
    }
    state.SetStoringSuspended(false);
    if (state.IsStorePending())
        state.Store();

    action.open_handles.clear();
    // The document flag of a creation asks for the new document to be shown.
    DisplayDocument(action.object_ids, action.document_flag);
}
