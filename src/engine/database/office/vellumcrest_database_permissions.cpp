// The questions the user interface asks about stored objects before it
// offers a command: what the current local user may do with one, which
// objects of a kind are stored, and which were removed in this session.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"

// Answers come from the index, from a map of removed ids and from the share lists of stored
// objects, each read under the lock. The permission questions give two answers: the return value
// says whether the object is stored, and allowed says whether the user has the right. When the
// object is missing, allowed is not set, so callers must test the return value first. Apart from
// the lock override, these questions are thin wrappers that pass a share-list predicate to
// check_current_user_permission.
void vellumcrest_database::fetch_object_ids(std::uint32_t kind, std::vector<std::uint64_t>& out) const
{
    CriticalSectionLock held(&critical_section_);
    // A missing index is fatal, since an empty result would look like a database with no objects
    // of this kind.
    if (!index_)
        VC_FATAL("vellumcrest_database::fetch_object_ids");
    index_->get_object_ids_by_type(kind, out);
}

// Only the map in memory changes; the stored object is not touched. Marking the same id twice has
// no further effect.
void vellumcrest_database::mark_object_removed(std::uint64_t object_id)
{
    CriticalSectionLock held(&critical_section_);
    removed_objects_.SetAt(object_id, true);
}

bool vellumcrest_database::is_object_removed(std::uint64_t object_id) const
{
    CriticalSectionLock held(&critical_section_);
    // Presence of the key is the answer; the value stored with it is not read.
    return removed_objects_.PLookup(object_id) != nullptr;
}

// check points to a const predicate of the share list that takes a user name. For
// current_user_can_delete it is can_delete, called with the current local user's name.
bool vellumcrest_database::check_current_user_permission(
    std::uint64_t object_id, bool& allowed,
    bool (vellumcrest_object_share_list::*check)(std::string_view) const)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(object_id);
    if (!object)
        return false;
    allowed = (object->share_list().*check)(fetch_current_local_user().get_username());
    return true;
}

bool vellumcrest_database::current_user_can_lock(std::uint64_t object_id, bool& allowed)
{
    return check_current_user_permission(object_id, allowed, &vellumcrest_object_share_list::can_lock);
}

// Does not use the shared helper because a second rule applies: without the override right, the
// answer depends on who holds the lock.
bool vellumcrest_database::current_user_can_override_lock(const std::string& user_name,
                                                          std::uint64_t object_id, bool& allowed)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(object_id);
    if (!object)
        return false;
    if (object->share_list().can_override_lock(fetch_current_local_user().get_username())) {
        allowed = true;
        return true;
    }
    // Releasing a lock one holds oneself goes through the same door.
    std::string lock_user;
    std::int64_t lock_time = 0;
    std::uint64_t lock_token = 0;
    // The holder's name is compared only if get_lock_state reports a lock. With a lock held by
    // ann, user_name ann gives true and ben gives false; an unlocked object gives false. The
    // comparison uses the name passed in.
    allowed = object->get_lock_state(lock_user, lock_time, lock_token) && lock_user == user_name;
    return true;
}

bool vellumcrest_database::current_user_can_modify_metadata(std::uint64_t object_id, bool& allowed)
{
    return check_current_user_permission(object_id, allowed,
                                         &vellumcrest_object_share_list::can_modify_metadata);
}

bool vellumcrest_database::current_user_can_edit_properties(std::uint64_t object_id, bool& allowed)
{
    return check_current_user_permission(object_id, allowed,
                                         &vellumcrest_object_share_list::can_edit_properties);
}

bool vellumcrest_database::current_user_can_create_version(std::uint64_t object_id, bool& allowed)
{
    return check_current_user_permission(object_id, allowed,
                                         &vellumcrest_object_share_list::can_create_version);
}

bool vellumcrest_database::current_user_can_rollback_version(std::uint64_t object_id, bool& allowed)
{
    return check_current_user_permission(object_id, allowed,
                                         &vellumcrest_object_share_list::can_rollback_version);
}

bool vellumcrest_database::current_user_can_delete(std::uint64_t object_id, bool& allowed)
{
    return check_current_user_permission(object_id, allowed, &vellumcrest_object_share_list::can_delete);
}

// A further question of this kind needs only a predicate of the same signature and a wrapper like
// this one; the helper takes the lock.
bool vellumcrest_database::current_user_can_modify_share_list(std::uint64_t object_id, bool& allowed)
{
    return check_current_user_permission(object_id, allowed,
                                         &vellumcrest_object_share_list::can_modify_share_list);
}
