/*
 * Turns an UploadRequest into a queueable action: the open source file goes into an input stream,
 * the stream into the action, and the flags and batch ids are copied beside it.
 */
#include "ui/documents/transfers/upload_request.h"

#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "ui/documents/transfers/shared_checksum_list.h"
#include "ui/shell/actions/action.h"

#include <utility>

namespace vc::documents {
namespace {

constexpr std::int64_t kUploadedDocumentKind = 1;

} // namespace

std::unique_ptr<Action> MakeUploadAction(UploadRequest request)
{
    // A nonzero copy job id switches both the stream and the action to copy job handling.
    const bool copy_job = request.copy_job_id != 0;
    auto outputs = std::make_unique<OutputStreamArray>();
    // Without a checksum list the output array stays empty but is still handed over.
    if (request.checksums != nullptr)
        outputs->push_back(SharedChecksumList::MakeStream(request.checksums));
    // A copy job's version file carries its metadata trailer, which the
    // stream reads and uploads with the version.
    auto source = std::make_unique<FileConstructorInputStream>(
        request.chunk_size, 0, static_cast<std::uint64_t>(request.document_id), request.version,
        std::move(outputs), request.source_path.toStdString(), std::move(request.source), copy_job);
    // With a limit of 1000, a file grown to 1200 bytes since is uploaded as its first 1000.
    if (request.recorded_size)
        source->LimitContentLength(*request.recorded_size);

    auto action = std::make_unique<Action>();
    action->SetUploadVersion(request.owner_id, kUploadedDocumentKind, request.document_id,
                             static_cast<std::int32_t>(request.version), copy_job, std::move(source),
                             request.source_path, request.keep_locked, request.secure_delete,
                             request.third_option, false);
    // SetUploadVersion takes no batch ids, so they are set separately; ServerResponseUploadDequeue
    // falls back on them when the upload record is gone.
    action->copy_job_id = request.copy_job_id;
    action->SetFileIteratorID(request.file_iterator_id);
    action->SetBackupJobID(request.backup_job_id);
    return action;
}

} // namespace vc::documents
