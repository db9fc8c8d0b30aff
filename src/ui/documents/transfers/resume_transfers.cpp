// Resuming the uploads an earlier session or an aborted request left
// unfinished: the source file is found again (the user picks it when it
// moved), checked against the version's recorded size, and the upload is
// queued again, behind a download when the local copy lacks versions.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/shell/open_regular_file.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/transfers/chunk_bytes.h"
#include "ui/documents/transfers/shared_checksum_list.h"
#include "ui/documents/transfers/unfinished_version_source.h"
#include "ui/documents/transfers/upload_request.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/engine_port.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace resume_transfers_detail {
namespace {

// The first pass needs just the lock and the version summary for its three flags; the second asks
// for the larger parts, which give the name and the recorded size.
constexpr std::int64_t kResumedDocumentKind = 1;
constexpr std::uint32_t kNeedsResumeMask =
    vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary;
constexpr std::uint32_t kResumeMask =
    vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kVersions |
    vellumcrest_object_info::kVersionSummary | vellumcrest_object_info::kVersionMetadata;

// An empty path counts as missing. This tests existence and nothing more, so a directory passes as
// well.
bool SourceExists(const std::string& path)
{
    struct stat status
    {
    };
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

// The cast yields null for a missing header and for one of another type, so both give an empty
// name.
QString DocumentName(const vellumcrest_object_info& info)
{
    const auto* header = dynamic_cast<const VellumcrestDocument*>(info.header_object.get());
    return header != nullptr ? QString::fromStdString(header->GetDocumentName()) : QString();
}

} // namespace
} // namespace resume_transfers_detail

// Works in two passes: the first picks the documents that can be resumed, the second finds, checks
// and queues each source file. True means at least one upload was queued and the run reached its
// end. A run called off midway returns false with cancelled set, even when earlier documents are
// already queued.
bool CDocInterface::ResumeTransfers(const std::vector<std::int64_t>& ids, bool& cancelled,
                                    std::uint32_t owner_id, std::vector<std::int64_t>* changed_sources)
{
    using namespace resume_transfers_detail;
    cancelled = false;
    CDocState& state = GetStateObject();
    vc::documents::CommandOwner owner(ports_.central.Pump(), owner_id);
    const auto call_off = [&] {
        cancelled = true;
        ports_.central.Pump().OwnerFailed(owner.id());
        return false;
    };

    // Only documents locked here with an unfinished newest version and no
    // upload running still need one; a stale record of the others goes.
    std::vector<std::int64_t> resumable;
    // Walking from the back and inserting at the front keeps the caller's order: 5, 7, 9 is
    // visited as 9, 7, 5 and stored as 5, 7, 9. The test comes before the decrement, so the
    // unsigned index ends cleanly at zero and an empty list runs no pass.
    for (std::size_t i = ids.size(); i-- > 0;) {
        const std::int64_t id = ids[i];
        vellumcrest_object_info info;
        // Without an answer nothing is known about the document, so its upload record is left
        // alone.
        if (!FetchObjectInfo(info, true, id, kNeedsResumeMask))
            continue;
        const bool uploading = info.get_is_uploading();
        if (info.get_is_locked_locally() && info.get_has_incomplete_version() && !uploading) {
            resumable.insert(resumable.begin(), id);
            continue;
        }
        CDocState::UploadInfo stale;
        if (!uploading && state.GetUploadInfo(id, stale))
            state.RemoveUpload(id);
    }

    bool queued = false;
    const int count = static_cast<int>(resumable.size());
    const std::uint32_t chunk_size = vc::documents::UploadChunkBytes(ports_.central.GetUserOptions());
    // The position counts from 1 for the texts. Skipped documents keep their number: if the second
    // of three is skipped, the texts say 1 of 3 and 3 of 3.
    for (int position = 1; position <= count; ++position) {
        const std::int64_t id = resumable[static_cast<std::size_t>(position - 1)];
        vellumcrest_object_info info;
        if (!FetchObjectInfo(info, true, id, kResumeMask))
            continue;
        const QString name = DocumentName(info);

        CDocState::UploadInfo upload;
        // Without a record the flags and batch ids below come from a freshly constructed one, not
        // from whatever the failed lookup left behind.
        const bool recorded = state.GetUploadInfo(id, upload);
        if (!recorded)
            upload = CDocState::UploadInfo();
        QString path = QString::fromStdString(upload.source_file);
        // A missing record leads straight to the file picker; a record whose file is gone gets the
        // warning first.
        if (!recorded || !SourceExists(upload.source_file)) {
            if (recorded)
                Ask(QString::asprintf("The file from which this document was originally uploading is not in "
                                      "its original location:\n\n%s",
                                      qUtf8Printable(name)),
                    PromptIcon::Warning, PromptButtons::Ok);
            // Goes in as the document's name and is read back as the path the user picked.
            QString chosen = name;
            const int answer = ports_.dialogs.ChooseResumeFile(chosen, "Select the resume file for: " + name,
                                                               ports_.dialog_parent);
            // The choice counts only in the session it was asked in.
            if (answer != kIdOk || chosen.isEmpty() || !(IsOnlineStrict() || IsOfflineStrict()))
                return call_off();
            path = chosen;
        }

        bool user_cancelled = false;
        const QString reason = QStringLiteral("It must be closed in order to resume uploading it.");
        // A cancel by the user ends the whole run, while any other refusal skips this document and
        // goes on with the next.
        if (!CanOpenFile(kOpenRead, path, &reason, &user_cancelled, ports_.dialog_parent)) {
            if (user_cancelled)
                return call_off();
            continue;
        }

        // The file is opened once, and this same descriptor moves into the request, so the size
        // compared below belongs to the file that is uploaded, even if the path is replaced in
        // between.
        std::uint64_t source_size = 0;
        vc::platform::File source = vc::shell::OpenRegularFileToRead(path.toStdString(), source_size);
        if (!source.is_open()) {
            Ask(QString::asprintf("The following file could not be opened for resuming:\n\n%s",
                                  qUtf8Printable(path)),
                PromptIcon::Warning, PromptButtons::Ok);
            return call_off();
        }
        // A copy job's file carries a metadata trailer besides the content, so its length is not
        // held against the recorded size. For the rest a recorded 1000 bytes needs a file of
        // exactly 1000, and a size that cannot be read counts as a mismatch.
        if (upload.copy_job_id == 0) {
            std::uint64_t recorded_size = 0;
            if (!vc::documents::NewestVersionRecordedSize(info, recorded_size) ||
                recorded_size != source_size) {
                // A caller that can offer another way on (dropping the
                // unfinished version) takes the document back instead.
                if (changed_sources != nullptr) {
                    // The run is not cancelled here; the caller finds the id in its list and the
                    // remaining documents still get their turn.
                    changed_sources->push_back(id);
                    continue;
                }
                cancelled = true;
                Ask(QStringLiteral("File size does not match size of original file."), PromptIcon::Warning,
                    PromptButtons::Ok);
                // Ends like call_off, but closes the descriptor before the pump is told.
                source.close();
                ports_.central.Pump().OwnerFailed(owner.id());
                return false;
            }
        }

        const std::uint32_t version = info.get_current_version_id();
        vc::documents::UploadRequest request;
        request.owner_id = owner.id();
        request.document_id = id;
        request.version = version;
        request.source_path = path;
        request.source = std::move(source);
        request.chunk_size = chunk_size;
        // The flags and batch ids come from the earlier record, so that the finished upload is
        // treated as the first attempt would have been and its backup, import or copy batch can
        // move on.
        request.keep_locked = upload.keep_locked_after_upload;
        request.secure_delete = upload.secure_delete_after_upload;
        request.third_option = upload.third_upload_option;
        request.file_iterator_id = upload.file_iterator_id;
        request.backup_job_id = upload.backup_job_id;
        request.copy_job_id = upload.copy_job_id;
        // The list is rebuilt for the work record; without one the pointer stays null and
        // MakeUploadAction adds no output stream.
        if (state.HasWork(id))
            request.checksums = std::make_shared<vc::documents::SharedChecksumList>();
        // Taken before the request is moved away on the next line. The upload record and the
        // stream then share one holder.
        std::shared_ptr<vc::documents::SharedChecksumList> checksums = request.checksums;
        std::unique_ptr<Action> action = vc::documents::MakeUploadAction(std::move(request));
        action->start_text = QString::asprintf("Beginning document upload (%d of %d): %s...", position, count,
                                               qUtf8Printable(name));
        action->completion_text = QString::asprintf("Document upload complete: %s", qUtf8Printable(name));

        // The download takes the upload's place in the queue and carries it as a follow-up, so one
        // action is queued for the document either way.
        if (info.get_is_unsynchronized()) {
            // The versions the local copy lacks come first; the upload rides along.
            auto download = std::make_unique<Action>();
            download->SetDownloadVersions(owner.id(), kResumedDocumentKind, id, false);
            download->start_text = QString::asprintf("Beginning document download (%d of %d): %s...",
                                                     position, count, qUtf8Printable(name));
            download->completion_text = QString::asprintf("Download complete: %s", qUtf8Printable(name));
            download->follow_ups.push_back(std::move(action));
            action = std::move(download);
        }
        // The upload record is written after the action was accepted, so a refusal leaves the
        // previous record as it was.
        if (!owner.Enqueue(std::move(action), true))
            return call_off();
        queued = true;
        // Stores the path used now, which may be the one just picked, so a later resume looks
        // there first. ServerResponseUploadDequeue reads this record and its checksum holder when
        // the upload ends.
        state.AddUpload(id, version, path.toStdString(), upload.keep_locked_after_upload,
                        upload.secure_delete_after_upload, upload.third_upload_option,
                        upload.file_iterator_id, upload.backup_job_id, upload.copy_job_id);
        state.SetUploadChecksums(id, std::move(checksums));
    }
    owner.PumpIfOwn();
    return queued;
}
