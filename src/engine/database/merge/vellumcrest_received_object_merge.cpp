#include "engine/database/merge/vellumcrest_received_object_merge.h"

#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/merge/vellumcrest_received_trail_check.h"
#include "engine/objects/audits/vellumcrest_audit_action.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <memory>

namespace vc::database {

namespace {

constexpr const char* kFunction = "vellumcrest_database::merge_local_objects";

vc::Status refuse_object(std::uint64_t object_id, const std::string& reason)
{
    return vc::refuse(kFunction, "object " + std::to_string(object_id) + " refused: " + reason);
}

// The lock this client took (its token is local: the office keeps none),
// named by its holder and time.
struct held_lock
{
    std::string user;
    std::int64_t time = 0;
    std::uint64_t token = 0;

    bool same_lock(const held_lock& other) const { return user == other.user && time == other.time; }
};

held_lock lock_taken_here(const vellumcrest_object& object)
{
    held_lock out;
    if (!object.get_lock_state(out.user, out.time, out.token))
        out = {};
    return out;
}

bool starts_with_create(const vellumcrest_object& change)
{
    return !change.audits().empty() && change.audits().front()->get_action_code() ==
                                           static_cast<std::uint32_t>(vellumcrest_audit_action::create);
}

// The unique id the application derives from the decrypted header must be
// the one the object carries (null flag, length and bytes).
vc::Status check_unique_id_matches_header(const vellumcrest_object_merge_request& request,
                                          vellumcrest_user& current_user, const vellumcrest_object& target)
{
    std::unique_ptr<vellumcrest_serialized_object> header;
    const std::uint32_t header_class = request.header_class(target.get_object_type());
    if (vc::Status status =
            target.get_header(request.crypto, current_user, request.builder, header_class, header);
        !status)
        return vc::Status::refused("header does not open: " + status.reason());
    vellumcrest_object_unique_id expected;
    if (!request.unique_id(target.get_object_type(), *header, expected))
        return vc::Status::refused("no unique id for the header");
    const vellumcrest_object_unique_id& carried = target.unique_id();
    if (expected.is_null() != carried.is_null() ||
        expected.get_value().GetSize() != carried.get_value().GetSize() || !expected.is_equal(carried))
        return vc::Status::refused("invalid unique id");
    return vc::Status::ok();
}

// Only the audits the change brought are checked (the change names where to
// stop); with the current user's cached verifications while its key is valid.
vc::Status check_change_signatures(vellumcrest_database& database,
                                   const vellumcrest_object_merge_request& request,
                                   vellumcrest_user& current_user, vellumcrest_object& target,
                                   const vellumcrest_object& received)
{
    if (current_user.has_valid_key(request.key_lifetime))
        return target.check_signatures_with_caching(request.crypto, database.users(), current_user,
                                                    &received);
    return target.check_signatures(request.crypto, database.users(), &received);
}

// A whole copy of a stored object carries on from it and, as a whole,
// passes the signature checks, whatever part of it the merge then takes.
vc::Status check_whole_copy(vellumcrest_database& database, const vellumcrest_object_merge_request& request,
                            vellumcrest_user& current_user, const vellumcrest_object& stored,
                            const vellumcrest_object& received)
{
    if (vc::Status status = check_received_trail_continues_stored(stored, received); !status)
        return status;
    const std::unique_ptr<vellumcrest_object> checked = received.clone();
    if (vc::Status status = check_change_signatures(database, request, current_user, *checked, received);
        !status)
        return vc::Status::refused("invalid signature: " + status.reason());
    return vc::Status::ok();
}

// The change merged into its target (a new object for a Create of an object
// not stored, else a clone of the stored one) and checked, signatures
// included. A whole object sent again must carry on from the stored copy
// and is merged as the change it makes to it: a stored copy never goes back
// to an older one, in whole or in part. A change whose list leaves the
// current user without access is merged as the office merges it: no key is
// opened (the user received none), and the header, which only that key
// opens, is not read. Only a change that passed every check decides that
// access is lost; the object is then removed instead of written. A batch may
// skip the signature checks for speed only for objects new to this client: a
// copy nobody signed must not cost the user the object, its private data and
// its file, nor replace in any part a copy the user had (reads would refuse
// the object from then on).
vc::Status merge_into_target(vellumcrest_database& database, const vellumcrest_object_merge_request& request,
                             vellumcrest_user& current_user, const vellumcrest_object& received,
                             received_object_merge& out)
{
    std::unique_ptr<vellumcrest_object> target;
    std::unique_ptr<vellumcrest_object> continuation;
    const vellumcrest_object* change = &received;
    held_lock kept;
    const auto stored = database.fetch_object(received.get_object_id());
    const bool replaces_stored = static_cast<bool>(stored);
    if (stored && starts_with_create(received)) {
        if (vc::Status status = check_whole_copy(database, request, current_user, *stored, received); !status)
            return status;
        received_continuation split;
        if (vc::Status status = split_received_continuation(*stored, received, split); !status)
            return status;
        if (split.change->audits().empty()) {
            out.result = received_object_result::merged;
            return vc::Status::ok();
        }
        // A whole object sent again (a synchronisation after a change this
        // client did not see answered) keeps this client's lock token.
        kept = lock_taken_here(*stored);
        target = std::move(split.base);
        continuation = std::move(split.change);
        change = continuation.get();
    } else if (stored) {
        target = stored->clone();
    } else if (starts_with_create(received)) {
        target = std::make_unique<vellumcrest_object>();
    } else {
        if (database.is_object_removed(received.get_object_id())) {
            out.result = received_object_result::passed_over;
            return vc::Status::ok();
        }
        return vc::Status::refused("missing object");
    }

    const std::string& user_name = current_user.get_username();
    const bool loses_access =
        change->audits_change_share_list() && share_list_denies_access(change->share_list(), user_name);
    bool versions_removed = false;
    if (vc::Status status =
            loses_access
                ? target->merge_served_change(request.crypto, database.users(), *change, versions_removed)
                : target->merge_change(request.crypto, database.users(), &current_user, *change, false,
                                       versions_removed);
        !status)
        return vc::Status::refused("merge refused: " + status.reason());
    if (vc::Status status = target->unique_id().check_well_formed(); !status)
        return vc::Status::refused("malformed unique id");
    if (!loses_access && target->audits_change_metadata())
        if (vc::Status status = check_unique_id_matches_header(request, current_user, *target); !status)
            return status;
    if (!request.skip_signature_check || loses_access || replaces_stored)
        if (vc::Status status = check_change_signatures(database, request, current_user, *target, *change);
            !status)
            return vc::Status::refused("invalid signature: " + status.reason());

    if (loses_access) {
        // The merged list is the received one whenever the change touched it.
        if (!share_list_denies_access(target->share_list(), user_name))
            return vc::Status::refused("the merged share list is not the one received");
        out.result = received_object_result::access_lost;
        return vc::Status::ok();
    }
    if (kept.token != 0 && lock_taken_here(*target).same_lock(kept))
        target->set_lock_token(kept.token);
    database.write_object(*target);
    out.result = received_object_result::merged;
    out.versions_removed = versions_removed;
    if (versions_removed)
        out.total_versions_size = target->get_total_versions_size();
    return vc::Status::ok();
}

} // namespace

bool share_list_denies_access(const vellumcrest_object_share_list& list, const std::string& user_name)
{
    return !list.can_read(user_name);
}

received_object_merge merge_received_object(vellumcrest_database& database,
                                            const vellumcrest_object_merge_request& request,
                                            vellumcrest_user& current_user,
                                            std::uint64_t last_known_timestamp,
                                            const vellumcrest_object& received)
{
    received_object_merge out;
    const std::uint64_t object_id = received.get_object_id();
    if (object_id == 0) {
        out.refusal_reason = "no object id";
        (void)refuse_object(object_id, out.refusal_reason);
        return out;
    }
    if (received.get_timestamp() < last_known_timestamp) {
        out.refusal_reason = "older than the last-known object timestamp";
        (void)refuse_object(object_id, out.refusal_reason);
        return out;
    }
    if (vc::Status status = merge_into_target(database, request, current_user, received, out); !status) {
        (void)refuse_object(object_id, status.reason());
        out = received_object_merge{};
        out.refusal_reason = status.reason();
    }
    return out;
}

vc::Status check_received_private_data(vellumcrest_database& database, const std::string& current_user_name,
                                       const vellumcrest_object_private_data& record)
{
    static constexpr const char* kPrivateData = "vellumcrest_database::merge_local_object_private_data";
    const std::string object = "private data of object " + std::to_string(record.get_object_id());
    if (record.get_username() != current_user_name)
        return vc::refuse(kPrivateData, object + " refused: invalid username");
    if (!database.fetch_object(record.get_object_id()))
        return vc::refuse(kPrivateData, object + " refused: invalid id");
    if (record.get_timestamp() == 0)
        return vc::refuse(kPrivateData, object + " refused: invalid timestamp");
    return vc::Status::ok();
}

} // namespace vc::database
