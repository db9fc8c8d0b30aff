/*
 * Manages the life of an Action, which carries a request together with the resources it owns, and
 * fills it in for the different action types. The data sits in ActionFields, and Action adds the
 * release: moving, assigning and destroying go through Reset, which calls ReleaseOwned before it
 * returns the fields to their defaults. The Set methods store type, owner and kind through
 * SetHead, then that type's arguments, taking over what comes as unique_ptr. Those that append a
 * single id expect a fresh or reset action.
 */
#include "ui/shell/actions/action.h"

#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "engine/storage/streams/vellumcrest_data_streams.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"

#include <unistd.h>

#include <utility>

// Defaulted here, below the includes, where the types held by unique_ptr are complete, as
// destroying them requires.
ActionFields::ActionFields() = default;
ActionFields::ActionFields(ActionFields&&) noexcept = default;
ActionFields& ActionFields::operator=(ActionFields&&) noexcept = default;
ActionFields::~ActionFields() = default;

// Moving other into ActionFields takes the base part alone, so engine_parameters can still be
// moved afterwards. open_handles must be cleared before other.Reset(), which could otherwise close
// handles that now belong to this action.
Action::Action(Action&& other) noexcept
    : ActionFields(std::move(other)), engine_parameters(std::move(other.engine_parameters))
{
    // Moved-from lists may keep their elements; the source must own nothing.
    other.open_handles.clear();
    other.Reset();
}

Action& Action::operator=(Action&& other) noexcept
{
    if (this != &other) {
        // Runs before the fields are overwritten, since assigning over open_handles would drop the
        // numbers without closing them. On self-assignment it would wipe the source, hence the
        // test above.
        Reset();
        ActionFields::operator=(std::move(other));
        engine_parameters = std::move(other.engine_parameters);
        other.open_handles.clear();
        other.Reset();
    }
    return *this;
}

Action::~Action()
{
    Reset();
}

void Action::ReleaseOwned()
{
    // Follow-ups first and one at a time, so a chain is released depth first.
    while (!follow_ups.empty()) {
        // With follow-ups B and C, where C holds D, C is taken from the back and frees D on its
        // way out, then B goes, and this action's own handles come last. The pointer leaves the
        // list before its destructor runs.
        std::unique_ptr<Action> follow_up = std::move(follow_ups.back());
        follow_ups.pop_back();
        follow_up.reset();
    }
    // A negative number stands for no open handle and is skipped.
    for (const int handle : open_handles)
        if (handle >= 0)
            ::close(handle);
    open_handles.clear();
    recovery_passphrase.Empty();
    for (ObfuscatedString& passphrase : temporary_passphrases)
        passphrase.Empty();
}

void Action::Reset()
{
    // Has to come first: the assignment below would lose the handles unclosed.
    ReleaseOwned();
    static_cast<ActionFields&>(*this) = ActionFields();
    engine_parameters = EngineParameters();
}

void Action::SetHead(std::int32_t action_type, std::uint32_t owner, std::int64_t kind)
{
    type = action_type;
    owner_id = owner;
    object_kind = kind;
}

void Action::SetPrivateData(std::uint32_t owner, std::int64_t kind, const Ids& ids,
                            std::vector<std::unique_ptr<PrivateDataChange>> changes)
{
    SetHead(8, owner, kind);
    object_ids = ids;
    private_data_changes = std::move(changes);
}

void Action::SetCreateObjects(std::uint32_t owner, std::int64_t kind, std::vector<CreateObjectEntry> objects,
                              bool ids_pending_flag)
{
    SetHead(9, owner, kind);
    create_parameters = std::move(objects);
    ids_pending = ids_pending_flag;
}

void Action::SetLock(std::uint32_t owner, std::int64_t kind, const Ids& ids)
{
    SetHead(10, owner, kind);
    object_ids = ids;
}

void Action::SetUnlock(std::uint32_t owner, std::int64_t kind, const Ids& ids)
{
    SetHead(11, owner, kind);
    object_ids = ids;
}

void Action::SetModifyMetadata(std::uint32_t owner, std::int64_t kind, const Ids& ids,
                               const std::vector<std::uint64_t>& stored_timestamps,
                               std::vector<MetadataChangeEntry> changes)
{
    SetHead(12, owner, kind);
    object_ids = ids;
    timestamps = stored_timestamps;
    metadata_changes = std::move(changes);
}

void Action::SetModifySharelist(std::uint32_t owner, std::int64_t kind, const Ids& ids,
                                const std::vector<std::uint64_t>& stored_timestamps,
                                std::vector<ShareListChangeEntry> changes)
{
    SetHead(13, owner, kind);
    object_ids = ids;
    timestamps = stored_timestamps;
    share_list_changes = std::move(changes);
}

void Action::SetCreateVersion(std::uint32_t owner, std::int64_t kind, std::int64_t id,
                              std::uint64_t timestamp, std::uint32_t argument, std::uint32_t base,
                              std::unique_ptr<vellumcrest_serialized_object> version,
                              std::unique_ptr<vellumcrest_serialized_object> metadata,
                              bool version_pending_flag)
{
    SetHead(16, owner, kind);
    // Appended, not assigned: an action that already held an id would end up with two, whereas
    // SetLock replaces the list.
    object_ids.push_back(id);
    timestamps.push_back(timestamp);
    version_argument = argument;
    version_base = base;
    version_object = std::move(version);
    version_metadata = std::move(metadata);
    version_pending = version_pending_flag;
}

void Action::SetModifyVersionMetadata(
    std::uint32_t owner, std::int64_t kind, std::int64_t id, std::uint64_t timestamp, bool keep_lock,
    const std::vector<std::int32_t>& versions,
    std::vector<std::unique_ptr<vellumcrest_serialized_object>> metadata_list,
    std::unique_ptr<vellumcrest_serialized_object> metadata)
{
    SetHead(17, owner, kind);
    object_ids.push_back(id);
    timestamps.push_back(timestamp);
    version_flag = keep_lock;
    version_numbers = versions;
    version_metadata_list = std::move(metadata_list);
    version_metadata = std::move(metadata);
}

void Action::SetRollbackVersion(std::uint32_t owner, std::int64_t kind, std::int64_t id, bool keep_lock,
                                std::int32_t version, std::unique_ptr<vellumcrest_serialized_object> metadata)
{
    SetHead(18, owner, kind);
    object_ids.push_back(id);
    version_flag = keep_lock;
    version_numbers.push_back(version);
    version_metadata = std::move(metadata);
}

void Action::SetUploadVersion(std::uint32_t owner, std::int64_t kind, std::int64_t id, std::int32_t version,
                              bool upload_request, std::unique_ptr<ConstructorInputStream> source,
                              const QString& path, bool keep_lock, bool upload, bool transfer,
                              bool version_pending_flag)
{
    SetHead(19, owner, kind);
    object_ids.push_back(id);
    version_numbers.push_back(version);
    upload_request_flag = upload_request;
    source_stream = std::move(source);
    // Asks source_stream, because source is null after the move. For a null stream or one of
    // another kind the cast gives null, and source_cut keeps its value.
    if (const auto* file = dynamic_cast<const FileConstructorInputStream*>(source_stream.get()))
        source_cut = file->ShortReadFlag();
    source_path = path;
    version_flag = keep_lock;
    upload_flag = upload;
    transfer_flag = transfer;
    version_pending = version_pending_flag;
}

void Action::SetDownloadVersions(std::uint32_t owner, std::int64_t kind, std::int64_t id, bool transfer)
{
    SetHead(21, owner, kind);
    object_ids.push_back(id);
    transfer_flag = transfer;
}

void Action::SetRecoveryMaterialForReset(std::uint32_t owner, const QString& account, std::int64_t value)
{
    // Passing object_kind back in leaves the kind as it was. The type set here is the one
    // ContinueAccountRecovery routes to the password-reset wizard.
    SetHead(26, owner, object_kind);
    account_name = account;
    recovery_value = value;
}

void Action::SetRecoveryMaterialForRecovery(std::uint32_t owner, const QString& account, std::int64_t value)
{
    SetHead(27, owner, object_kind);
    account_name = account;
    recovery_value = value;
}

void Action::SetRecoveryMaterialForDisclosure(std::uint32_t owner, const QString& account, std::int64_t value)
{
    // Differs from the two setters above in the type alone. Name lists and pass phrase are left
    // untouched, so callers add them separately.
    SetHead(28, owner, object_kind);
    account_name = account;
    recovery_value = value;
}
