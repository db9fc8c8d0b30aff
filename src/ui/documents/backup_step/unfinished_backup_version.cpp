/*
 * Finds a document's newest version when its upload was left incomplete, and queues either the
 * upload or a rollback of it. Both queue functions take the finder's result, whose flags decide
 * whether a download of the versions is queued too. They work under a CommandOwner, report a
 * failed enqueue with OwnerFailed, and touch the upload entry in CDocState only once queuing has
 * succeeded, just before PumpIfOwn.
 */
#include "ui/documents/backup_step/unfinished_backup_version.h"

#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/state/doc_state.h"
#include "ui/documents/transfers/chunk_bytes.h"
#include "ui/documents/transfers/upload_request.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/ports/engine_port.h"

namespace vc::documents {

namespace {

constexpr std::int64_t kBackupDocumentKind = 1;
constexpr std::uint32_t kUnfinishedVersionParts = vellumcrest_object_info::kVersionSummary |
                                                  vellumcrest_object_info::kVersions |
                                                  vellumcrest_object_info::kVersionMetadata;

} // namespace

std::optional<UnfinishedBackupVersion> FindUnfinishedBackupVersion(vc::shell::EnginePort& engine,
                                                                   std::int64_t document)
{
    vellumcrest_object_info info;
    // An incomplete version whose upload is still running is not reported.
    if (!engine.get_object_info(document, kUnfinishedVersionParts, info) || !info.has_incomplete_version ||
        info.is_uploading)
        return std::nullopt;
    const auto& versions = info.get_versions();
    // Must come before the lookup of the last entry, as size minus one is no valid index in an
    // empty list.
    if (versions.GetSize() == 0)
        return std::nullopt;
    const vellumcrest_object_version_info* newest = versions[versions.GetSize() - 1];
    // The last entry is accepted only if it is also the document's current version; when the two
    // disagree, nothing is reported.
    if (newest == nullptr || newest->complete || newest->version_id != info.current_version_id)
        return std::nullopt;
    const auto* metadata =
        dynamic_cast<const VellumcrestDocumentVersionMetadata*>(newest->metadata_object.get());
    // The cast gives null for absent metadata and for metadata of another type alike; without it
    // there is no size to report.
    if (metadata == nullptr)
        return std::nullopt;
    // Filled by position, so the order must match the struct's fields.
    return UnfinishedBackupVersion{newest->version_id, metadata->Size, info.is_unsynchronized,
                                   versions.GetSize() == 1};
}

bool QueueUnfinishedVersionUpload(vc::shell::ActionPump& pump, CDocState& state, const COptions& options,
                                  std::int64_t document, const UnfinishedBackupVersion& unfinished,
                                  BackupSource source)
{
    CommandOwner owner(pump, 0);
    UploadRequest request;
    request.owner_id = owner.id();
    request.document_id = document;
    request.version = unfinished.version;
    request.source_path = QString::fromStdString(source.path);
    // Moves only the file out of source; its path, name and job are still read below.
    request.source = std::move(source.file);
    request.chunk_size = UploadChunkBytes(options);
    request.keep_locked = true;
    request.backup_job_id = source.job;
    std::unique_ptr<Action> action = MakeUploadAction(std::move(request));
    action->start_text = QString::asprintf("Backing up %s...", source.name.c_str());
    if (unfinished.download_first) {
        auto download = std::make_unique<Action>();
        download->SetDownloadVersions(owner.id(), kBackupDocumentKind, document, false);
        download->SetBackupJobID(source.job);
        // The upload becomes a follow-up of the download, so only the download is enqueued here
        // and the upload waits on it.
        download->follow_ups.push_back(std::move(action));
        action = std::move(download);
    }
    if (!owner.Enqueue(std::move(action), true)) {
        pump.OwnerFailed(owner.id());
        return false;
    }
    // Recorded after the enqueue, so a failed one leaves no entry for an upload that was not
    // queued.
    state.AddUpload(document, unfinished.version, source.path, true, false, false, 0, source.job, 0);
    owner.PumpIfOwn();
    return true;
}

bool QueueUnfinishedVersionRollback(vc::shell::ActionPump& pump, CDocState& state, std::int64_t document,
                                    const UnfinishedBackupVersion& unfinished, std::int64_t job)
{
    // The answer of a rollback replaces a checked-out document's work file,
    // which must never happen under its editor: such a document keeps its
    // version until the editing ends.
    bool work_locked = false;
    // Returns before an owner exists, so nothing has been queued or needs reporting as failed.
    if (state.GetWorkLocked(document, work_locked) && work_locked)
        return false;
    CommandOwner owner(pump, 0);
    auto action = std::make_unique<Action>();
    action->SetRollbackVersion(owner.id(), kBackupDocumentKind, document, true,
                               static_cast<std::int32_t>(unfinished.version), nullptr);
    action->SetBackupJobID(job);
    bool queued = owner.Enqueue(std::move(action), true);
    // Here the download comes after the rollback as an action of its own. When the rolled back
    // version was the only one, no other is left to fetch, so the download is skipped.
    if (queued && unfinished.download_first && !unfinished.only_version) {
        auto download = std::make_unique<Action>();
        download->SetDownloadVersions(owner.id(), kBackupDocumentKind, document, false);
        download->SetBackupJobID(job);
        queued = owner.Enqueue(std::move(download), true);
    }
    // Holds the result of the last enqueue tried, so this one check covers both actions.
    if (!queued) {
        pump.OwnerFailed(owner.id());
        return false;
    }
    CDocState::UploadInfo upload;
    // The upload's entry goes only now, because a rollback that could not be queued must leave it
    // in place.
    if (state.GetUploadInfo(document, upload))
        state.RemoveUpload(document);
    owner.PumpIfOwn();
    return true;
}

} // namespace vc::documents
