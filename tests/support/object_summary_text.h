#pragma once
// Every field of a lock and version summary on one line, so that a test
// compares two summaries whole and a failure shows where they differ.
#include "engine/objects/snapshots/vellumcrest_object_summary.h"

#include <sstream>
#include <string>

namespace vc::test {

inline std::string describe(const vellumcrest_object_summary& s)
{
    std::ostringstream out;
    out << s.object_id << (s.stored ? " stored" : " absent") << " type " << s.object_type << " ts "
        << s.timestamp << " lock " << s.is_locked << s.is_locked_locally << s.is_locked_remotely << " "
        << s.lock_user_name << " " << s.lock_time << " versions " << s.last_complete_version_id << " "
        << s.last_complete_version_creator_name << " " << s.last_complete_version_create_time << " "
        << s.current_version_id << " " << s.has_incomplete_version << " " << s.current_version_time << " "
        << s.is_uploading << " " << s.last_synchronized_version_id << " " << s.is_unsynchronized << " "
        << s.transfer_fraction << " " << s.is_synchronizing << " " << s.versions_size << " "
        << s.unsynchronized_versions_size;
    return out.str();
}

} // namespace vc::test
