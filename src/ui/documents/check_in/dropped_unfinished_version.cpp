// A check-in whose work file changed (cut or grown) while its new version
// uploaded: that version can never be completed from the file, and no new
// version can follow it. The user may drop it and check the file in as it
// is now: the unfinished version is rolled back with the lock kept, and
// once that is done the check-in of the document starts again.
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/check_in/check_in_upload.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"

namespace {

const char* const kDroppedVersionChangedFile =
    "The following file changed while its new version was uploading, so that version cannot be "
    "completed:\n\n%1";
const char* const kDroppedVersionQuestion =
    "\n\nDo you wish to drop the unfinished version and check in the file as it is now?";
const char* const kDroppedVersionCannotCheckIn = "\n\nThis document cannot be checked in.";

} // namespace

bool CDocInterface::OfferToDropUnfinishedVersion(std::int64_t id)
{
    vellumcrest_object_info info;
    if (!FetchObjectInfo(info, true, id, vellumcrest_object_info::kVersionSummary))
        return false;
    CDocState::UploadInfo upload;
    const bool recorded = GetStateObject().GetUploadInfo(id, upload);
    std::string work_file;
    const bool checked_out = IsOpenForEditing(id, work_file);
    const QString shown = QString::fromStdString(recorded ? upload.source_file : work_file);
    const QString changed = QString::fromLatin1(kDroppedVersionChangedFile).arg(shown);
    // Only the work file can be checked in instead, and only over a complete
    // version the roll-back leaves (without one the document has nothing to
    // go back to: Undo Check Out deletes it).
    if (!checked_out || !info.get_has_incomplete_version() || info.get_last_complete_version_id() == 0) {
        Ask(changed + QString::fromLatin1(kDroppedVersionCannotCheckIn), PromptIcon::Warning,
            PromptButtons::Ok);
        return false;
    }
    if (Ask(changed + QString::fromLatin1(kDroppedVersionQuestion), PromptIcon::Question,
            PromptButtons::YesNo) != PromptAnswer::Yes ||
        !IsSessionUp())
        return false;

    vc::documents::CommandOwner owner(ports_.central.Pump(), 0);
    auto rollback = std::make_unique<Action>();
    rollback->SetRollbackVersion(owner.id(), kCheckInDocumentKind, id, true,
                                 static_cast<std::int32_t>(info.get_current_version_id()), nullptr);
    // The work file the check-in goes on with once the version is gone.
    rollback->file_paths = QStringList{QString::fromStdString(work_file)};
    rollback->start_text = QStringLiteral("Dropping the unfinished version...");
    rollback->completion_text = QStringLiteral("Unfinished version dropped");
    if (!owner.Enqueue(std::move(rollback), true)) {
        ports_.central.Pump().OwnerFailed(owner.id());
        return false;
    }
    owner.PumpIfOwn();
    return true;
}

bool CDocInterface::CheckInAfterDroppedVersion(const Action& rollback)
{
    if (rollback.file_paths.size() != 1 || rollback.object_ids.size() != 1)
        return false;
    const std::int64_t id = rollback.object_ids.front();
    std::string work_file;
    if (!IsOpenForEditing(id, work_file) || QString::fromStdString(work_file) != rollback.file_paths.front())
        return false;
    // The work file was checked out from the version the document now
    // stands on again: it stays as the user left it.
    DisplayDocument(id);
    CheckIn({id}, false, 0);
    return true;
}
