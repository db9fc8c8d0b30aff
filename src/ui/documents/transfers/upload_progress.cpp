// Progress of this user's uploads, and an upload the engine aborted.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/ports/main_frame_port.h"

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

void CDocInterface::ServerResponseUploadAborted(std::int64_t id)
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
    }
    RefreshDocumentRow(id);
}
