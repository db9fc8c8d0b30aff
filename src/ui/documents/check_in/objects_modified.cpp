// Completed version changes of documents: a created version registers the
// upload that fills it, a roll-back replaces the read-only working copy by
// the rolled-back version unless the user changed it and keeps it (or, when
// a check-in dropped an unfinished version, checks the work file in),
// anything else refreshes the rows.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/transfers/shared_checksum_list.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_types.h"
#include "ui/shell/local_folders/local_folders.h"

namespace {

constexpr const char* kObjectsModified = "CDocInterface::ServerResponseObjectsModified";
constexpr std::int32_t kRollBackVersionType = 18;

} // namespace

void CDocInterface::ServerResponseObjectsModified(Action& action)
{
    switch (action.type) {
    case vc::shell::kCreateVersion: {
        if (action.object_ids.size() != 1 || action.version_numbers.size() != 1)
            VC_FATAL(kObjectsModified);
        // A version created without a source file (made by another path than
        // the controller's check-in) has no upload of ours to register.
        if (action.file_paths.isEmpty()) {
            DisplayDocument(action.object_ids);
            return;
        }
        const std::int64_t id = action.object_ids.front();
        GetStateObject().AddUpload(id, static_cast<std::uint32_t>(action.version_numbers.front()),
                                   action.file_paths.front().toStdString(), action.version_flag,
                                   action.upload_flag, action.transfer_flag, action.GetFileIteratorID(),
                                   action.GetBackupJobID(), action.copy_job_id);
        // A check-in's upload rebuilds the work record's list as it reads the file.
        if (const auto pending = check_in_checksums_.find(id); pending != check_in_checksums_.end()) {
            GetStateObject().SetUploadChecksums(id, pending->second);
            check_in_checksums_.erase(pending);
        }
        DisplayDocument(id);
        return;
    }
    case kRollBackVersionType:
        if (action.object_ids.size() != 1)
            VC_FATAL(kObjectsModified);
        if (CheckInAfterDroppedVersion(action))
            return;
        RollBackWorkFile(action.object_ids.front());
        DisplayDocument(action.object_ids.front());
        return;
    default:
        DisplayDocument(action.object_ids);
        return;
    }
}

void CDocInterface::RollBackWorkFile(std::int64_t id)
{
    CDocState& state = GetStateObject();
    bool locked = false;
    if (!state.GetWorkLocked(id, locked))
        return;
    // The controller never rolls back a document the user has checked out.
    if (locked)
        VC_FATAL_TEXT(kObjectsModified, "rollback while being edited");
    std::string path;
    if (!state.GetWorkFilename(id, path))
        VC_FATAL(kObjectsModified);
    const QString reason = QStringLiteral("It must be closed in order to update the file on disk.");
    const QString shown = QString::fromStdString(path);
    const bool free = CanOpenFile(kOpenExclusive, shown, &reason, nullptr);
    if (!free) {
        state.RemoveWork(id);
        return;
    }
    // The user asked for the roll-back, so a copy they changed is asked
    // about; one kept is their own file now, and no fresh copy takes its
    // place.
    QStringList wipe;
    if (!ReleaseViewingCopies({id}, {shown}, ChangedViewingCopy::Ask, wipe) || wipe.isEmpty())
        return;
    ports_.folders.DeleteFilesSecurely(wipe, false);
    // A fresh read-only copy of the version the document now stands on.
    WorkWithDocuments({id}, nullptr);
}
