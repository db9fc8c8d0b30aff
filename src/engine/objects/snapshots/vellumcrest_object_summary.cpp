/*
 * Copies the lock and version summary of a filled snapshot into a plain value that owns its
 * strings and so can outlive the snapshot. Values with a checked getter are taken through it, so a
 * snapshot filled without the lock or version summary flag ends in a fatal error instead of a
 * summary of default values.
 */
#include "engine/objects/snapshots/vellumcrest_object_summary.h"

#include "engine/objects/snapshots/vellumcrest_object_info.h"

vellumcrest_object_summary vellumcrest_object_summary::of(const vellumcrest_object_info& info)
{
    vellumcrest_object_summary summary;
    // The snapshot's id is unsigned and the summary's signed; ids up to 2^63 - 1 keep their value.
    summary.object_id = static_cast<std::int64_t>(info.object_id);
    // A new summary has stored false, so this line tells a filled one from a default one.
    summary.stored = true;
    summary.object_type = info.object_type;
    summary.timestamp = info.timestamp;
    summary.is_locked = info.is_locked;
    summary.is_locked_locally = info.get_is_locked_locally();
    summary.is_locked_remotely = info.get_is_locked_remotely();
    summary.lock_user_name = info.get_lock_username();
    summary.lock_time = info.get_lock_time();
    summary.last_complete_version_id = info.get_last_complete_version_id();
    summary.last_complete_version_creator_name = info.get_last_complete_version_create_username();
    summary.last_complete_version_create_time = info.last_complete_version_create_time;
    summary.current_version_id = info.get_current_version_id();
    summary.has_incomplete_version = info.get_has_incomplete_version();
    summary.current_version_time = info.current_version_time;
    summary.is_uploading = info.get_is_uploading();
    summary.last_synchronized_version_id = info.get_last_synchronized_version_id();
    summary.is_unsynchronized = info.get_is_unsynchronized();
    summary.transfer_fraction = info.transfer_fraction;
    summary.is_synchronizing = info.get_is_synchronizing();
    summary.versions_size = info.get_versions_size();
    summary.unsynchronized_versions_size = info.get_unsynchronized_versions_size();
    return summary;
}
