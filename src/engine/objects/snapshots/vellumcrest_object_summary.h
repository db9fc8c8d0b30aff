#pragma once
// The lock and the version summary of one stored object, as a snapshot with
// the flags kLock and kVersionSummary holds them: what the user interface
// reads of many objects at once (the offline reduction of cached command
// words, the lock checks before a folder's share lists are edited). One
// summary a requested object, in the order asked; an object that is not
// stored, or not authentic, has stored false and every other field as new.
#include <cstdint>
#include <string>

class vellumcrest_object_info;

struct vellumcrest_object_summary
{
    // The lock and version summary parts of a snapshot filled with both flags.
    static vellumcrest_object_summary of(const vellumcrest_object_info& info);

    std::int64_t object_id = 0;
    bool stored = false;
    std::uint32_t object_type = 0;
    std::uint64_t timestamp = 0;

    // --- the lock, as vellumcrest_object_info's kLock fields ---
    bool is_locked = false;
    bool is_locked_locally = false;
    bool is_locked_remotely = false;
    std::string lock_user_name;
    std::int64_t lock_time = 0;

    // --- the version summary, as vellumcrest_object_info's kVersionSummary fields ---
    std::uint32_t last_complete_version_id = 0;
    std::string last_complete_version_creator_name;
    std::int64_t last_complete_version_create_time = 0;
    std::uint32_t current_version_id = 0;
    bool has_incomplete_version = false;
    double current_version_time = 0.0;
    bool is_uploading = false;
    std::uint32_t last_synchronized_version_id = 0;
    bool is_unsynchronized = false;
    double transfer_fraction = 0.0;
    bool is_synchronizing = false;
    std::uint64_t versions_size = 0;
    std::uint64_t unsynchronized_versions_size = 0;
};
