// The changes the current local user asks the server for. Each builder runs
// its actions on a clone of the stored object and hands out what they made;
// the stored object moves only when the server's answer is merged.
//
// A change may renew the object's newest audit once, as its first audit
// (merging reproduces a renewal only there). The builders keep to that: a
// lock, a release or an unshare over a released lock is the first action of
// its change; the release that ends a keep-lock builder follows the action's
// own audit and so is always an Unlock; an unshare gives this client's lock
// back as an Unlock first, never as a released lock it would then renew.
#include "engine/database/changes/vellumcrest_object_lock_ownership.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <string>
#include <utility>

namespace {

using vc::database::lock_ownership;

// Which lock states let a builder go on.
enum class lock_rule {
    unlocked,              // nobody holds the lock
    locked,                // somebody holds it
    not_held_by_any_other, // unlocked, or held by this client
    held_by_this_client,
};

vc::Status check_lock_rule(const lock_ownership& lock, lock_rule rule)
{
    switch (rule) {
    case lock_rule::unlocked:
        return lock.locked ? vc::Status::refused("the object is locked") : vc::Status::ok();
    case lock_rule::locked:
        return lock.locked ? vc::Status::ok() : vc::Status::refused("the object is not locked");
    case lock_rule::not_held_by_any_other:
        return !lock.locked || lock.by_this_client
                   ? vc::Status::ok()
                   : vc::Status::refused("the object is locked by another user or client");
    case lock_rule::held_by_this_client:
        return lock.by_this_client ? vc::Status::ok()
                                   : vc::Status::refused("the object is not locked by this client");
    }
    return vc::Status::refused("unknown lock rule");
}

std::uint32_t newest_sequence(const vellumcrest_object& object)
{
    return object.audits().empty() ? 0 : object.audits().back()->get_sequence_number();
}

// The common steps: the stored object, its lock judged, the actions on a
// clone, the change they made.
template <typename Actions>
vc::Status build_change(vellumcrest_database& database, vellumcrest_crypto_manager& crypto,
                        std::uint64_t object_id, lock_rule rule, Actions&& actions,
                        std::unique_ptr<vellumcrest_object>& change)
{
    CriticalSectionLock held(&database.critical_section());
    change.reset();
    const vellumcrest_signature_memo::scope own = database.remember_own_signatures(crypto);
    const auto stored = database.fetch_object(object_id);
    if (!stored)
        return vc::Status::refused("object not stored");
    vellumcrest_user& user = database.fetch_current_local_user();
    const lock_ownership lock = vc::database::judge_lock(*stored, user.get_username());
    if (vc::Status status = check_lock_rule(lock, rule); !status)
        return status;
    const std::unique_ptr<vellumcrest_object> clone = stored->clone();
    const std::uint32_t base_sequence = newest_sequence(*clone);
    if (vc::Status status = actions(*clone, user, lock); !status)
        return status;
    change = clone->get_change(base_sequence);
    return vc::Status::ok();
}

// The builders that need this client's lock: the action, then, unless the
// lock is kept, the lock given back in the same change. An unlock rolls an
// incomplete newest version back when an older one exists; a change that
// would create or continue a version only to roll it back is refused.
template <typename Action>
vc::Status build_locked_change(vellumcrest_database& database, vellumcrest_crypto_manager& crypto,
                               const char* function, std::uint64_t object_id, bool keep_lock, Action&& action,
                               const std::uint32_t* version_id, std::unique_ptr<vellumcrest_object>& change)
{
    return build_change(
        database, crypto, object_id, lock_rule::held_by_this_client,
        [&](vellumcrest_object& clone, vellumcrest_user& user, const lock_ownership&) {
            if (vc::Status status = action(clone, user); !status)
                return status;
            if (keep_lock)
                return vc::Status::ok();
            clone.action_unlock(crypto, user, true);
            if (version_id != nullptr && clone.is_version_rolled_back(*version_id))
                return vc::refuse(function, "giving the lock back would roll back version " +
                                                std::to_string(*version_id) +
                                                "; keep the lock until its last chunk");
            return vc::Status::ok();
        },
        change);
}

} // namespace

vc::Status vellumcrest_database::lock_object_change(vellumcrest_crypto_manager& crypto,
                                                    std::uint64_t object_id,
                                                    std::unique_ptr<vellumcrest_object>& change)
{
    return build_change(
        *this, crypto, object_id, lock_rule::unlocked,
        [&](vellumcrest_object& clone, vellumcrest_user& user, const lock_ownership&) {
            // A token without a lock is left from a lock the server never
            // took; the object must give it up before it can lock again.
            if (clone.get_lock_token() != 0)
                return vc::refuse("vellumcrest_database::lock_object_change",
                                  "the object still holds a lock token");
            clone.action_lock(crypto, user);
            return vc::Status::ok();
        },
        change);
}

vc::Status vellumcrest_database::unlock_object_change(vellumcrest_crypto_manager& crypto,
                                                      std::uint64_t object_id,
                                                      std::unique_ptr<vellumcrest_object>& change)
{
    return build_change(
        *this, crypto, object_id, lock_rule::locked,
        [&](vellumcrest_object& clone, vellumcrest_user& user, const lock_ownership& lock) {
            if (lock.by_this_client)
                clone.action_unlock(crypto, user, true);
            else
                clone.action_override_lock(crypto, user);
            return vc::Status::ok();
        },
        change);
}

vc::Status vellumcrest_database::unshare_object_change(vellumcrest_crypto_manager& crypto,
                                                       std::uint64_t object_id,
                                                       std::unique_ptr<vellumcrest_object>& change)
{
    return build_change(
        *this, crypto, object_id, lock_rule::not_held_by_any_other,
        [&](vellumcrest_object& clone, vellumcrest_user& user, const lock_ownership& lock) {
            if (!clone.share_list().contains(user.get_username()))
                return vc::refuse("vellumcrest_database::unshare_object_change",
                                  "the current user is not on the share list");
            if (lock.by_this_client)
                clone.action_unlock(crypto, user, false);
            clone.action_unshare(crypto, user);
            return vc::Status::ok();
        },
        change);
}

vc::Status vellumcrest_database::modify_metadata_change(
    vellumcrest_crypto_manager& crypto, std::uint64_t object_id, vellumcrest_serialized_object* header,
    vellumcrest_serialized_object* metadata, const vellumcrest_object_unique_id& unique_id, bool keep_lock,
    std::unique_ptr<vellumcrest_object>& change)
{
    return build_locked_change(
        *this, crypto, "vellumcrest_database::modify_metadata_change", object_id, keep_lock,
        [&](vellumcrest_object& clone, vellumcrest_user& user) {
            return clone.action_modify_metadata(crypto, user, header, metadata, unique_id);
        },
        nullptr, change);
}

vc::Status vellumcrest_database::modify_share_list_change(vellumcrest_crypto_manager& crypto,
                                                          std::uint64_t object_id, std::int64_t key_timestamp,
                                                          const vellumcrest_object_share_list& share_list,
                                                          bool combined_view, bool keep_lock,
                                                          std::unique_ptr<vellumcrest_object>& change)
{
    return build_locked_change(
        *this, crypto, "vellumcrest_database::modify_share_list_change", object_id, keep_lock,
        [&](vellumcrest_object& clone, vellumcrest_user& user) {
            return clone.action_modify_share_list(crypto, user, key_timestamp, users(), share_list,
                                                  combined_view);
        },
        nullptr, change);
}

vc::Status vellumcrest_database::create_version_change(vellumcrest_crypto_manager& crypto,
                                                       std::uint64_t object_id, std::uint32_t metadata_type,
                                                       std::uint32_t parent_version_id,
                                                       vellumcrest_serialized_object* metadata,
                                                       std::uint32_t& version_id, bool keep_lock,
                                                       std::unique_ptr<vellumcrest_object>& change)
{
    std::uint32_t created = 0;
    vc::Status status = build_locked_change(
        *this, crypto, "vellumcrest_database::create_version_change", object_id, keep_lock,
        [&](vellumcrest_object& clone, vellumcrest_user& user) {
            return clone.action_create_version(crypto, user, metadata_type, parent_version_id, metadata,
                                               created);
        },
        &created, change);
    if (status)
        version_id = created;
    return status;
}

vc::Status vellumcrest_database::upload_version_chunk_change(
    vellumcrest_crypto_manager& crypto, std::uint64_t object_id, std::uint32_t version_id,
    const ClearBuffer& check_a, const ClearBuffer& check_b, std::int32_t chunk_size, bool last, double time,
    bool keep_lock, std::unique_ptr<vellumcrest_object>& change)
{
    return build_locked_change(
        *this, crypto, "vellumcrest_database::upload_version_chunk_change", object_id, keep_lock,
        [&](vellumcrest_object& clone, vellumcrest_user& user) {
            clone.action_upload_version_chunk(crypto, user, version_id, check_a, check_b, chunk_size, last,
                                              time);
            return vc::Status::ok();
        },
        &version_id, change);
}

vc::Status vellumcrest_database::cut_back_version_upload_change(vellumcrest_crypto_manager& crypto,
                                                                std::uint64_t object_id,
                                                                std::uint32_t version_id, std::int64_t kept,
                                                                std::unique_ptr<vellumcrest_object>& change)
{
    return build_locked_change(
        *this, crypto, "vellumcrest_database::cut_back_version_upload_change", object_id, true,
        [&](vellumcrest_object& clone, vellumcrest_user& user) {
            return clone.action_cut_back_version_upload(crypto, user, version_id, kept);
        },
        &version_id, change);
}

vc::Status vellumcrest_database::modify_version_metadata_change(
    vellumcrest_crypto_manager& crypto, std::uint64_t object_id,
    const std::vector<std::uint32_t>& version_ids,
    const std::vector<vellumcrest_serialized_object*>& metadata, bool keep_lock,
    std::unique_ptr<vellumcrest_object>& change)
{
    return build_locked_change(
        *this, crypto, "vellumcrest_database::modify_version_metadata_change", object_id, keep_lock,
        [&](vellumcrest_object& clone, vellumcrest_user& user) {
            return clone.action_modify_version_metadata(crypto, user, version_ids, metadata);
        },
        nullptr, change);
}

vc::Status vellumcrest_database::rollback_version_change(vellumcrest_crypto_manager& crypto,
                                                         std::uint64_t object_id, std::uint32_t version_id,
                                                         bool keep_lock,
                                                         std::unique_ptr<vellumcrest_object>& change)
{
    return build_locked_change(
        *this, crypto, "vellumcrest_database::rollback_version_change", object_id, keep_lock,
        [&](vellumcrest_object& clone, vellumcrest_user& user) {
            clone.action_rollback_version(crypto, user, version_id);
            return vc::Status::ok();
        },
        nullptr, change);
}
