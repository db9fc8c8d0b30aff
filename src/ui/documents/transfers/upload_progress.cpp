// Progress of this user's uploads, and an upload the engine aborted.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/transfers/unfinished_version_source.h"
#include "ui/shell/ports/main_frame_port.h"

namespace {

constexpr std::uint32_t kAbortedVersionParts = vellumcrest_object_info::kVersionSummary |
                                               vellumcrest_object_info::kVersions |
                                               vellumcrest_object_info::kVersionMetadata;

const char* const kChangedWhileUploading =
    "The following file changed while it was uploading, so its new version was not completed:\n\n%1";
const char* const kCheckInAgain =
    "\n\nCheck the document in again to drop the unfinished version and check in the file as it is now.";

} // namespace

void CDocInterface::ServerResponseUploadProgress(std::int64_t id, std::uint32_t version, double progress)
{
    // Both come from the request record the upload was sent with.
    if (id == 0 || version == 0)
        VC_FATAL("CDocInterface::ServerResponseUploadProgress");
    DisplayDocument(id, false, &progress);
}

void CDocInterface::ServerNotificationUploadProgress(std::int64_t id, double progress)
{
    // The id is the office's: a report about no document is dropped.
    if (id == 0) {
        LogMessage("CDocInterface::ServerNotificationUploadProgress: a report without a document ignored");
        return;
    }
    DisplayDocument(id, false, &progress);
}

void CDocInterface::ServerResponseUploadAborted(std::int64_t id, bool source_cut)
{
    CDocState& state = GetStateObject();
    CDocState::UploadInfo upload;
    if (state.GetUploadInfo(id, upload)) {
        // The record stays for a later resume. The work file's list was not
        // rebuilt: empty, the file counts as changed.
        state.SetUploadActive(id, false);
        state.SetUploadChecksums(id, nullptr);
        if (state.HasWork(id)) {
            state.GetWorkChecksum(id).clear();
            state.Store();
        }
        const QString name = GetHeaderName(id);
        ports_.frame.ShowStatusMessage(name.isEmpty() ? QStringLiteral("Upload aborted")
                                                      : QStringLiteral("Upload aborted: %1").arg(name),
                                       {});
        // A file cut or grown while it was read can never finish its
        // version: a resume would only refuse it. The user learns why and
        // what a check-in offers; a backup run reports the file at once and
        // goes on (nothing else would carry it on); a copy or an import
        // reports it in its own way. The upload's own read settles it when
        // it found the file cut, whatever stands at the path by now
        // (removed, a pipe, rewritten to its old length); an upload that
        // ended for another reason looks at the file as it is now.
        vellumcrest_object_info info;
        const bool source_changed =
            FetchObjectInfo(info, true, id, kAbortedVersionParts) && info.get_has_incomplete_version() &&
            (source_cut || vc::documents::SourceChangedSinceVersion(info, upload.source_file));
        if (source_changed && upload.backup_job_id != 0)
            EndChangedBackupUpload(id, upload.backup_job_id, upload.source_file);
        else if (source_changed && upload.copy_job_id == 0 && upload.file_iterator_id == 0)
            Ask(QString::fromLatin1(kChangedWhileUploading).arg(QString::fromStdString(upload.source_file)) +
                    (IsOpenForEditing(id) ? QString::fromLatin1(kCheckInAgain) : QString()),
                PromptIcon::Warning, PromptButtons::Ok);
    }
    RefreshDocumentRow(id);
}
