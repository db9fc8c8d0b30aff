#pragma once
// The action codes of an object's audit trail and the texts the audit page
// shows for them. A code read from outside may be any number: it has an
// empty text unless it is one of the codes below.
#include <cstdint>
#include <string_view>

enum class vellumcrest_audit_action : std::uint32_t {
    create = 1,
    lock = 2,
    unlock = 3,
    // The unlock of a lock that was released; shown without a text.
    released_lock = 4,
    override_lock = 5,
    modify_metadata = 6,
    modify_share_list = 7,
    modify_unshare_list = 8,
    create_version = 9,
    upload_version = 10,
    modify_version_metadata = 11,
    rollback_version = 12,
};

// The text of an action code; empty for 4 and for any code not listed above.
std::string_view get_audit_action_text(std::uint32_t action_code);
