#pragma once
// One object of a server batch taken into the database inside the batch's
// transaction: the checks that decide whether it is merged, removed, passed
// over or refused, and the write of the merged record.
#include "engine/database/merge/vellumcrest_object_merge_request.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <cstdint>
#include <string>

class vellumcrest_database;
class vellumcrest_object;
class vellumcrest_object_private_data;
class vellumcrest_object_share_list;
class vellumcrest_user;

namespace vc::database {

enum class received_object_result {
    merged,
    // The current user lost access: the change passed every check of a
    // merge, and the caller removes the object.
    access_lost,
    // A late change of an object removed in this session.
    passed_over,
    refused,
};

struct received_object_merge
{
    received_object_result result = received_object_result::refused;
    // A rollback removed versions: the datastream file is cut to this size
    // after the commit.
    bool versions_removed = false;
    std::int64_t total_versions_size = 0;
    // Why a refused change was refused (logged as well).
    std::string refusal_reason;
};

// Whether the list leaves the user without access: no entry, a removed entry
// or one without the read bit.
bool share_list_denies_access(const vellumcrest_object_share_list& list, const std::string& user_name);

// The received change checked and merged into its target (a new object for a
// Create of an object not stored, else a clone of the stored one), then
// written. A whole object (its first audit a Create) of a stored one must
// carry on from it and pass its signature checks as a whole, and changes it
// only by the audits after the stored newest one; one that adds none leaves
// the record as it was. Every refusal is logged, naming the object; the
// stored record stays as it was.
received_object_merge merge_received_object(vellumcrest_database& database,
                                            const vellumcrest_object_merge_request& request,
                                            vellumcrest_user& current_user,
                                            std::uint64_t last_known_timestamp,
                                            const vellumcrest_object& received);

// A private-data record from the server may be stored: the current user's,
// of a stored object, stamped by the server.
vc::Status check_received_private_data(vellumcrest_database& database, const std::string& current_user_name,
                                       const vellumcrest_object_private_data& record);

} // namespace vc::database
