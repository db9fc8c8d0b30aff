// The Versions command: a document's versions in the versions dialog, their
// descriptions changed and the document rolled back under a lock.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/locks/lock_requests.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/engine_port.h"

namespace {

// Lets the user change a document's version descriptions and roll the document back, first
// settling whether this run may write or only look. An online run that may write needs the
// document locked locally; without that lock it hands the step number to QueueDocumentEditLock and
// returns before any dialog is shown. Otherwise it fetches a fuller snapshot, shows the dialog
// over it and turns the answers into queued actions. The metadata change goes before the
// roll-back, both under one owner, and a run that changes nothing may give the lock back instead.
constexpr std::int32_t kVersionsStep = 42;
constexpr std::uint32_t kVersionsLockMask =
    vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary;
// Wider than the mask of the lock check, because the dialog works on this snapshot and the new
// metadata is later taken out of its version entries.
constexpr std::uint32_t kVersionsDialogMask =
    vellumcrest_object_info::kLock | vellumcrest_object_info::kCurrentUserPermissions |
    vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kVersions |
    vellumcrest_object_info::kVersionSummary | vellumcrest_object_info::kVersionMetadata;

const char* const kNoLockPermission = "You cannot lock this document because you do not have sufficient "
                                      "permissions.\n\nDo you wish to view the versions in read-only mode?";
const char* const kLockedNonLocally = "You cannot lock this document because you have it locked "
                                      "non-locally.\n\nDo you wish to view the versions in read-only mode?";
const char* const kVersionsLockedByOther = "You cannot lock this document because it is locked by another "
                                           "user.\n\nDo you wish to view the versions in read-only mode?";
const char* const kNoVersionPermission =
    "You do not have sufficient permissions to edit the versions of this "
    "document.\n\nDo you wish to continue in read-only mode?";
const char* const kOfflineVersions =
    "You are currently in offline mode and so cannot edit the versions.\n\nIf "
    "you choose to continue, the versions will be read-only.\n\nDo you wish "
    "to continue?\n";

// The result points at the entry held by the snapshot, not at a copy, and is not const although
// the snapshot is: the caller moves the metadata out through it. Empty slots are skipped, and null
// means no version has that number.
vellumcrest_object_version_info* FindVersion(const vellumcrest_object_info& info, std::uint32_t version)
{
    for (int i = 0; i < info.versions.GetSize(); ++i)
        if (info.versions[i] != nullptr && info.versions[i]->version_id == version)
            return info.versions[i];
    return nullptr;
}

// Whether the document has a version numbered below the number.
bool HasVersionBelow(const vellumcrest_object_info& info, std::uint32_t number)
{
    for (int i = 0; i < info.versions.GetSize(); ++i) {
        const vellumcrest_object_version_info* version = info.versions[i];
        // Strictly below: with versions 3, 4 and 5, the number 4 gives true and 3 gives false, as
        // nothing would remain under 3.
        if (version != nullptr && version->version_id < number)
            return true;
    }
    return false;
}

} // namespace

// True means that a request was queued: a lock, an unlock or the changes themselves. Closing the
// dialog without changes therefore returns true only if it led to an unlock.
bool CDocInterface::EditDocumentVersions(std::int64_t id, bool read_only, bool* keep_lock)
{
    if (IsLockedOut() || id == 0)
        return false;
    if (IsOnlineStrict()) {
        // Declared outside the block because the test for a local lock further down reads it
        // again; that test runs only when read_only is still false, and then it has been filled.
        vellumcrest_object_info lock_info;
        if (!read_only) {
            bool may_lock = false;
            if (!FetchObjectInfo(lock_info, false, id, kVersionsLockMask) ||
                !ports_.engine.can_lock_object(id, may_lock))
                return false;
            const char* refusal = nullptr;
            // A missing right to lock outranks a lock held elsewhere. For a remote lock the user
            // name decides the wording: the user's own lock on another machine, or somebody
            // else's.
            if (!may_lock)
                refusal = kNoLockPermission;
            else if (lock_info.get_is_locked_remotely())
                refusal = QString::fromStdString(lock_info.get_lock_username()) == GetCurrentUserName()
                              ? kLockedNonLocally
                              : kVersionsLockedByOther;
            if (refusal != nullptr) {
                if (!AskYesWhileSessionUp(refusal))
                    return false;
                read_only = true;
            }
        }
        // Passed over once the lock question was answered with yes, so the user is asked at most
        // one read-only question in a run.
        if (!read_only) {
            bool may_edit = false;
            bool may_0x200 = false;
            if (!ports_.engine.has_object_permissions_0x1c0(id, may_edit) ||
                !ports_.engine.has_object_permission_0x200(id, may_0x200))
                return false;
            if (!may_edit) {
                if (!AskYesWhileSessionUp(kNoVersionPermission))
                    return false;
                read_only = true;
            }
        }
        if (!read_only && !lock_info.get_is_locked_locally())
            return QueueDocumentEditLock(id, kVersionsStep, QString());
    } else if (!AgreeToReadOnlyOffline(kOfflineVersions, read_only)) {
        return false;
    }

    vellumcrest_object_info info;
    DocVersionsDlgParams params;
    int result = kIdCancel;
    {
        // The inner block ends the wait cursor before the dialog opens. The snapshot and the
        // parameters stay outside it, since the dialog is given a pointer to the snapshot.
        const WaitCursor wait(ports_.waits);
        if (!FetchObjectInfo(info, true, id, kVersionsDialogMask))
            return false;
        params.controller = this;
        params.info = &info;
        params.read_only = read_only;
        params.main_window = ports_.dialog_parent;
    }
    result = ports_.dialogs.DocVersions(params);
    if (result == kKilledResult || !IsSessionUp())
        return false;

    // The lock is released only for a caller that passed keep_lock pointing at false, and only if
    // the document is not open for editing. It is read after the dialog has closed, so a value set
    // meanwhile counts.
    const bool no_unlock = keep_lock == nullptr || *keep_lock || IsOpenForEditing(id);
    vc::shell::ActionPump& pump = ports_.central.Pump();
    // Nothing to send: the lock the edit took goes again.
    const auto unlock_unchanged = [&] {
        if (no_unlock || read_only || !EnqueueDocumentUnlock(0, id))
            return false;
        pump.PostPumpActions();
        return true;
    };
    // The dialog's point and the office's roll-back mean the same: the
    // oldest version to remove, which goes with every newer one. A point
    // that is none of the document's versions, or that would leave no
    // version at all, removes nothing.
    std::uint32_t point = params.rollback_point;
    // With versions 3, 4 and 5, point 4 is accepted and leaves version 3; point 3 would leave
    // nothing and point 7 does not exist, so both become 0. Description changes are still sent in
    // that case.
    if (point != 0 && (FindVersion(info, point) == nullptr || !HasVersionBelow(info, point))) {
        LogMessageFormat("CDocInterface::EditDocumentVersions: version %u of document %lld cannot be the "
                         "oldest removed, no roll-back",
                         point, static_cast<long long>(id));
        point = 0;
    }
    if (result != kIdOk || (params.changed_versions.empty() && point == 0))
        return unlock_unchanged();
    // The point was already reduced to 0 if it was unusable, so what arrives here is a real
    // change, which a read-only run has no lock to carry out.
    if (read_only)
        VC_FATAL_TEXT("CDocInterface::EditDocumentVersions", "a read-only versions dialog returned changes");

    std::vector<std::int32_t> numbers;
    std::vector<std::unique_ptr<vellumcrest_serialized_object>> metadata;
    // With point 4 and changed versions 2 and 5, only version 2 is sent on.
    for (const std::uint32_t number : params.changed_versions) {
        // The roll-back removes this version anyway.
        if (point != 0 && number >= point)
            continue;
        vellumcrest_object_version_info* version = FindVersion(info, number);
        if (version == nullptr)
            VC_FATAL_TEXT("CDocInterface::EditDocumentVersions", "a changed version is not the document's");
        if (version->metadata_object == nullptr) {
            LogMessageFormat(
                "CDocInterface::EditDocumentVersions: version %u of document %lld has no metadata", number,
                static_cast<long long>(id));
            continue;
        }
        numbers.push_back(static_cast<std::int32_t>(number));
        // Kept in step with the numbers: entry i of one list belongs to entry i of the other. The
        // move empties the snapshot's pointer, so a number listed twice would take the branch for
        // missing metadata the second time.
        metadata.push_back(std::move(version->metadata_object));
    }

    // Every changed version may have been skipped above, which leaves as little to send as an
    // untouched dialog.
    if (numbers.empty() && point == 0)
        return unlock_unchanged();
    const std::uint32_t owner = pump.NewOwnerID();
    bool queued = false;
    if (!numbers.empty()) {
        auto modify = std::make_unique<Action>();
        // With a roll-back to follow, this action is told to keep the lock whatever the caller
        // wanted, because the roll-back still needs it. The roll-back, being last, gets the plain
        // no_unlock.
        modify->SetModifyVersionMetadata(owner, vc::documents::kDocumentKind, id, info.timestamp,
                                         no_unlock || point != 0, numbers, std::move(metadata), nullptr);
        modify->start_text = QStringLiteral("Updating version metadata...");
        modify->completion_text = QStringLiteral("Version metadata update complete");
        if (!pump.EnqueueAction(std::move(modify), true))
            return false;
        queued = true;
    }
    if (point != 0) {
        auto rollback = std::make_unique<Action>();
        rollback->SetRollbackVersion(owner, vc::documents::kDocumentKind, id, no_unlock,
                                     static_cast<std::int32_t>(point), nullptr);
        rollback->start_text = QStringLiteral("Rolling back versions...");
        rollback->completion_text = QStringLiteral("Version rollback complete");
        // The two changes stand or fall together: if the roll-back cannot be queued, the metadata
        // action already waiting under the same owner is failed too, and the pump message is not
        // posted.
        if (!pump.EnqueueAction(std::move(rollback), true)) {
            if (queued)
                pump.OwnerFailed(owner);
            return false;
        }
        queued = true;
    }
    if (queued)
        pump.PostPumpActions();
    return queued;
}
