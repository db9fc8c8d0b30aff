#pragma once
// The plain values the office store hands out beside whole records: the
// office's settings (what the greeting tells every client), a user's login
// data, one row of the user list and one entry of the object changes a user
// may see.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

#include <cstdint>
#include <string>

namespace vc::office {

// What the server announces in its greeting. Defaults are those of a new office.
struct office_settings
{
    static constexpr std::int32_t kProtocolVersion = 15;
    static constexpr std::uint32_t kMinimumClientVersion = 0x0300013Eu;

    std::int32_t protocol_version = kProtocolVersion;
    // Client versions: major in bits 24-31, minor in 16-23, build in 0-15.
    std::uint32_t minimum_client_version = kMinimumClientVersion;
    std::uint32_t latest_client_version = kMinimumClientVersion;
    std::string latest_client_comment;
    std::string update_link;
    std::string third_server_text;
    std::int32_t keep_alive_seconds = 30;
    std::int32_t transport_security_level = 2; // 0, 1, 2
};

// What the login round needs of a user: the salt, round count and digest of
// the user's hashed pass phrase, as they were when the record was stored.
struct user_login
{
    std::string user_name;
    bool enabled = false;
    ClearBuffer passphrase_salt;
    std::int32_t passphrase_round_count = 0;
    ClearBuffer login_digest;
};

// One row of the user list (the indexed columns, not the record).
struct user_summary
{
    std::string user_name;
    bool enabled = false;
    bool security_officer = false;
    std::string section;
    std::string subsection;
    std::uint64_t timestamp = 0;
};

// An object changed after some timestamp, as one user sees the change: still
// readable (its share list gives the user the read bit), or taken away from
// the user by that change (the user's entry is marked removed). The audit
// sequence is that of the object's newest audit, for comparing with the one
// the client holds.
struct object_change
{
    std::uint64_t object_id = 0;
    std::uint64_t timestamp = 0;
    std::uint32_t audit_sequence = 0;
    bool readable = false;
};

} // namespace vc::office
