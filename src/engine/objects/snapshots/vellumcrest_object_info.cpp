/*
 * Holds a snapshot of an object's state for readers, in groups of fields that may or may not have
 * been filled in. Each getter names the presence flag of its group and goes through require, so
 * reading a group the snapshot lacks is fatal instead of returning a default that looks like real
 * data. The getters hand out references or plain pointers into the snapshot, not copies. clear
 * empties the snapshot so that it can be filled again, and the getters then fail until their flags
 * are set anew.
 */
#include "engine/objects/snapshots/vellumcrest_object_info.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

// Puts the id into the same reset state that clear gives it, so a new snapshot and a cleared one
// agree on it.
vellumcrest_object_info::vellumcrest_object_info()
{
    unique_id.reset();
}

vellumcrest_object_info::~vellumcrest_object_info() = default;

// Resets values and presence flags together, so that old data is not reported as present. A field
// added to the snapshot needs a line here too, or its old value survives into the next fill.
// References from the getters then show the reset values, and pointers to the held objects must
// not be used any more.
void vellumcrest_object_info::clear()
{
    audits.DeleteAll();
    versions.DeleteAll();
    header_object.reset();
    metadata_object.reset();
    private_data_object.reset();

    // With no flag left, a getter called before the next fill ends in require's fatal error.
    presence_flags = 0;
    object_type = 0;
    object_id = 0;
    timestamp = 0;
    creator_name.clear();
    create_time = 0;
    modifier_name.clear();
    modify_time = 0;
    is_locked = false;
    is_locked_locally = false;
    is_locked_remotely = false;
    lock_user_name.clear();
    lock_time = 0;
    current_user_permissions = 0;
    share_list.remove_all();
    // The list carries a timestamp of its own beside the share_list_timestamp field, so both are
    // set to zero. Setting it after remove_all makes zero the final value.
    share_list.set_share_list_timestamp(0);
    share_list_timestamp = 0;
    share_list_modifier_name.clear();
    share_list_modify_time = 0;
    share_list_signature.clear();
    unique_id.reset();
    header_metadata_size = 0;
    header_signature.clear();
    last_complete_version_id = 0;
    last_complete_version_creator_name.clear();
    last_complete_version_create_time = 0;
    current_version_id = 0;
    has_incomplete_version = false;
    current_version_time = 0.0;
    is_uploading = false;
    last_synchronized_version_id = 0;
    is_unsynchronized = false;
    transfer_fraction = 0.0;
    is_synchronizing = false;
    versions_size = 0;
    unsynchronized_versions_size = 0;
}

// The getter passes its own name, so the fatal error points at the field that was asked for and
// not at this shared helper. Callers unsure whether a group was filled test has(flag) first.
void vellumcrest_object_info::require(std::uint32_t flag, const char* getter) const
{
    if (!has(flag))
        VC_FATAL(getter);
}

// The result refers to the member itself; a caller that needs the value after clear or after the
// snapshot is gone must copy it.
const std::int64_t& vellumcrest_object_info::get_create_time() const
{
    require(kCreation, "vellumcrest_object_info::get_create_time");
    return create_time;
}

// This and the other lock getters share one flag, so the lock fields are present or absent as a
// group. A false result therefore means a known state, not a missing one.
const bool& vellumcrest_object_info::get_is_locked_locally() const
{
    require(kLock, "vellumcrest_object_info::get_is_locked_locally");
    return is_locked_locally;
}

const bool& vellumcrest_object_info::get_is_locked_remotely() const
{
    require(kLock, "vellumcrest_object_info::get_is_locked_remotely");
    return is_locked_remotely;
}

const std::string& vellumcrest_object_info::get_lock_username() const
{
    require(kLock, "vellumcrest_object_info::get_lock_username");
    return lock_user_name;
}

const std::int64_t& vellumcrest_object_info::get_lock_time() const
{
    require(kLock, "vellumcrest_object_info::get_lock_time");
    return lock_time;
}

// Guarded by a flag separate from the share list's, so a snapshot can carry the current user's
// permissions without the list they belong to.
const std::uint32_t& vellumcrest_object_info::get_current_user_permissions() const
{
    require(kCurrentUserPermissions, "vellumcrest_object_info::get_current_user_permissions");
    return current_user_permissions;
}

const vellumcrest_object_share_list& vellumcrest_object_info::get_share_list() const
{
    require(kShareList, "vellumcrest_object_info::get_share_list");
    return share_list;
}

// The snapshot keeps ownership: callers must not delete the object or hold the pointer past clear.
// The flag check does not look at the pointer, so a set flag with no object stored yields null.
vellumcrest_serialized_object* vellumcrest_object_info::get_header_object() const
{
    require(kHeaderObject, "vellumcrest_object_info::get_header_object");
    return header_object.get();
}

vellumcrest_serialized_object* vellumcrest_object_info::get_metadata_object() const
{
    require(kMetadataObject, "vellumcrest_object_info::get_metadata_object");
    return metadata_object.get();
}

// The array holds pointers to version records that clear deletes, so neither the array's elements
// nor pointers copied from it may be used afterwards.
const CSmartArray<vellumcrest_object_version_info*>& vellumcrest_object_info::get_versions() const
{
    require(kVersions, "vellumcrest_object_info::get_versions");
    return versions;
}

// This getter and those down to the unsynchronized size depend on the version summary flag, not on
// the versions flag, so the summary can be read when the version array was not requested.
const std::uint32_t& vellumcrest_object_info::get_last_complete_version_id() const
{
    require(kVersionSummary, "vellumcrest_object_info::get_last_complete_version_id");
    return last_complete_version_id;
}

const std::string& vellumcrest_object_info::get_last_complete_version_create_username() const
{
    require(kVersionSummary, "vellumcrest_object_info::get_last_complete_version_create_username");
    return last_complete_version_creator_name;
}

const std::uint32_t& vellumcrest_object_info::get_current_version_id() const
{
    require(kVersionSummary, "vellumcrest_object_info::get_current_version_id");
    return current_version_id;
}

const bool& vellumcrest_object_info::get_has_incomplete_version() const
{
    require(kVersionSummary, "vellumcrest_object_info::get_has_incomplete_version");
    return has_incomplete_version;
}

// Returns a writable reference, so a caller can update the flag in place. The presence check
// applies to writes as well: the flag cannot be set through here on a snapshot without a version
// summary.
bool& vellumcrest_object_info::get_is_uploading()
{
    require(kVersionSummary, "vellumcrest_object_info::get_is_uploading");
    return is_uploading;
}

const bool& vellumcrest_object_info::get_is_uploading() const
{
    require(kVersionSummary, "vellumcrest_object_info::get_is_uploading");
    return is_uploading;
}

const std::uint32_t& vellumcrest_object_info::get_last_synchronized_version_id() const
{
    require(kVersionSummary, "vellumcrest_object_info::get_last_synchronized_version_id");
    return last_synchronized_version_id;
}

const bool& vellumcrest_object_info::get_is_unsynchronized() const
{
    require(kVersionSummary, "vellumcrest_object_info::get_is_unsynchronized");
    return is_unsynchronized;
}

// Writable in place like the uploading flag, while the const overload below gives read access to
// the same member under the same check.
bool& vellumcrest_object_info::get_is_synchronizing()
{
    require(kVersionSummary, "vellumcrest_object_info::get_is_synchronizing");
    return is_synchronizing;
}

const bool& vellumcrest_object_info::get_is_synchronizing() const
{
    require(kVersionSummary, "vellumcrest_object_info::get_is_synchronizing");
    return is_synchronizing;
}

const std::uint64_t& vellumcrest_object_info::get_versions_size() const
{
    require(kVersionSummary, "vellumcrest_object_info::get_versions_size");
    return versions_size;
}

const std::uint64_t& vellumcrest_object_info::get_unsynchronized_versions_size() const
{
    require(kVersionSummary, "vellumcrest_object_info::get_unsynchronized_versions_size");
    return unsynchronized_versions_size;
}

// Has a presence flag of its own, apart from those of the header and metadata objects, so having
// either of them says nothing about this one.
vellumcrest_serialized_object* vellumcrest_object_info::get_private_data_object() const
{
    require(kPrivateData, "vellumcrest_object_info::get_private_data_object");
    return private_data_object.get();
}
