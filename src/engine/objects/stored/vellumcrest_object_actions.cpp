// The actions on an object as a whole: create, the lock and its release, the
// override, new metadata, share-list changes and leaving the list. Each runs
// on a clone of the stored object; the database sends the change and merges
// what the server returns.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_audit_trail.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <cstdint>

using vc::object_trail::newest_audit;
using vc::object_trail::newest_audit_is;
using vc::object_trail::write_audit;
using action = vellumcrest_audit_action;

namespace {

// A list given by the program itself must pass validate; one that does not
// is the program's own fault.
void require_valid(const vellumcrest_object_share_list& share_list, const char* function)
{
    if (!share_list.validate())
        VC_FATAL(function);
}

} // namespace

vc::Status vellumcrest_object::action_create(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                                             std::int64_t key_timestamp, const vellumcrest_user_source& users,
                                             const vellumcrest_object_share_list& share_list,
                                             std::uint32_t object_type, vellumcrest_serialized_object* header,
                                             vellumcrest_serialized_object* metadata,
                                             const vellumcrest_object_unique_id& unique_id,
                                             std::uint32_t metadata_type,
                                             vellumcrest_serialized_object* first_version_metadata, bool lock)
{
    static constexpr const char* kFunction = "vellumcrest_object::action_create";
    // Creation needs a blank object. An audit, key record or version already present means that
    // the caller reused an object, and the program stops instead of mixing two histories.
    if (!audits_.empty() || !object_keys_.empty() || !versions_.empty())
        VC_FATAL(kFunction);
    require_valid(share_list, kFunction);
    // This comes before the first member is written, so a refusal here leaves the object as blank
    // as it was.
    if (vc::Status status = check_readers_can_receive_key(share_list, key_timestamp, users); !status)
        return status;

    object_type_ = object_type;
    object_id_ = 0;
    timestamp_ = 0;
    share_list.copy(share_list_);
    // The counter starts at 1 and action_modify_share_list stores the old value plus one, so the
    // first change gives 2, whatever number the list passed in carried.
    share_list_.set_share_list_timestamp(1);
    sign_share_list(crypto, user);

    // The object key is random and stays in the clear only in this local variable. The object
    // keeps it encrypted under the user's local database key, and local_key_index_ records which
    // of the user's keys that was, so that a later action can ask for the same one.
    const symmetric_key& local_key = user.get_local_database_symmetric_key(crypto);
    symmetric_key object_key;
    crypto.make_symmetric_key(local_key, object_key);
    crypto.encrypt_symmetric_key_with_symmetric_key(local_key, object_key, local_object_key_);
    local_key_index_ = user.get_key_index();

    set_header_metadata(crypto, object_key, header, metadata);
    unique_id_.assign(unique_id);
    // The signature has to follow both set_header_metadata and the unique id, or it would cover
    // values that are replaced afterwards.
    sign_header_metadata_unique_id(crypto, user);
    write_audit(*this, crypto, user, action::create, vellumcrest_object_audit::kNoVersion, false);

    // A first version forces the lock even when lock is false. With lock false and version
    // metadata given, the create record is followed by a lock record before the version is made;
    // with neither, the new object stays unlocked.
    if (lock || first_version_metadata != nullptr)
        action_lock(crypto, user);
    if (first_version_metadata != nullptr) {
        std::uint32_t version_id = 0;
        if (vc::Status status =
                action_create_version(crypto, user, metadata_type, 0, first_version_metadata, version_id);
            !status)
            return status;
    }
    return share_object_key(crypto, user, key_timestamp, users);
}

void vellumcrest_object::action_lock(vellumcrest_crypto_manager& crypto, vellumcrest_user& user)
{
    // Zero stands for "no lock", so locking an object that already holds a token is a program
    // error and not a refusal.
    if (lock_token_ != 0)
        VC_FATAL_TEXT("vellumcrest_object::action_lock", "invalid lock token");
    std::uint8_t token[8];
    crypto.make_pseudorandom_bytes(sizeof token, true, token);
    // The eight random bytes are read as little-endian, so the same bytes give the same token on
    // every machine: 01 followed by seven zero bytes is 1.
    lock_token_ = vc::load_le64(token);
    write_audit(*this, crypto, user, action::lock, vellumcrest_object_audit::kNoVersion,
                newest_audit_is(*this, action::released_lock));
}

namespace {

// An unfinished upload does not survive an unlock or an override when an
// older version remains to fall back on.
void roll_back_unfinished_version(vellumcrest_object& object, vellumcrest_crypto_manager& crypto,
                                  vellumcrest_user& user)
{
    const auto& versions = object.versions();
    // With versions 1 and 2 where 2 is incomplete, 2 is rolled back and 1 becomes the newest. A
    // single incomplete version stays, since removing it would leave the object with no version at
    // all.
    if (versions.size() >= 2 && !versions.back()->is_complete())
        object.action_rollback_version(crypto, user, versions.back()->get_version_id());
}

} // namespace

void vellumcrest_object::action_unlock(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                                       bool release)
{
    if (lock_token_ == 0)
        VC_FATAL_TEXT("vellumcrest_object::action_unlock", "invalid lock token");
    // The rollback goes first, so that the newest audit looked up next is the one that stands
    // after it.
    roll_back_unfinished_version(*this, crypto, user);
    const vellumcrest_object_audit* newest = newest_audit(*this);
    // A lock counts as released only if release is asked for and the newest record is this same
    // user's lock. If another action was recorded after the lock, or the trail is empty, the plain
    // unlock record is written instead.
    if (release && newest != nullptr && vc::object_trail::is_action(*newest, action::lock) &&
        newest->get_username() == user.get_username())
        write_audit(*this, crypto, user, action::released_lock, vellumcrest_object_audit::kNoVersion, true);
    else
        write_audit(*this, crypto, user, action::unlock, vellumcrest_object_audit::kNoVersion, false);
}

// Unlike action_unlock, this does not require a lock token in the object and writes its own kind
// of record whoever locked it.
void vellumcrest_object::action_override_lock(vellumcrest_crypto_manager& crypto, vellumcrest_user& user)
{
    roll_back_unfinished_version(*this, crypto, user);
    write_audit(*this, crypto, user, action::override_lock, vellumcrest_object_audit::kNoVersion, false);
}

vc::Status vellumcrest_object::action_modify_metadata(vellumcrest_crypto_manager& crypto,
                                                      vellumcrest_user& user,
                                                      vellumcrest_serialized_object* header,
                                                      vellumcrest_serialized_object* metadata,
                                                      const vellumcrest_object_unique_id& unique_id)
{
    static constexpr const char* kFunction = "vellumcrest_object::action_modify_metadata";
    if (header == nullptr)
        return vc::refuse(kFunction, "no header to store");
    if (metadata == nullptr)
        return vc::refuse(kFunction, "no metadata to store");
    symmetric_key object_key;
    // The existing object key is reused, so the version keys and the members' key records still
    // fit. Both null checks and this unwrapping come before the first write, so a refusal changes
    // nothing.
    if (vc::Status status = unwrap_local_object_key(crypto, user, object_key); !status)
        return status;
    set_header_metadata(crypto, object_key, header, metadata);
    unique_id_.assign(unique_id);
    sign_header_metadata_unique_id(crypto, user);
    write_audit(*this, crypto, user, action::modify_metadata, vellumcrest_object_audit::kNoVersion, false);
    return vc::Status::ok();
}

vc::Status vellumcrest_object::action_modify_share_list(vellumcrest_crypto_manager& crypto,
                                                        vellumcrest_user& user, std::int64_t key_timestamp,
                                                        const vellumcrest_user_source& users,
                                                        const vellumcrest_object_share_list& share_list,
                                                        bool combined_view)
{
    static constexpr const char* kFunction = "vellumcrest_object::action_modify_share_list";
    // The new list is made aside, so that a member who cannot receive the
    // key refuses the change before anything of the object moved.
    vellumcrest_object_share_list new_list;
    // Copying runs from the object called to its argument. In the combined view the edits are
    // applied on top of the stored list; otherwise the given list replaces it whole.
    if (combined_view) {
        share_list_.copy(new_list);
        new_list.update_from(share_list);
    } else {
        share_list.copy(new_list);
    }
    new_list.purge_unshared();
    // The counter counts this object's changes, whatever the edited list
    // carried.
    new_list.set_share_list_timestamp(share_list_.get_share_list_timestamp() + 1);
    // Validation waits until after the purge, so that the list is judged in the form that will be
    // stored.
    require_valid(new_list, kFunction);
    if (vc::Status status = check_readers_can_receive_key(new_list, key_timestamp, users); !status)
        return status;

    // Every share-list change gives the object a fresh key, so that members
    // who lost the read permission never receive the key of what follows.
    symmetric_key old_key;
    // The old key is still needed to open the header key and every version key before they are
    // encrypted again under the new one.
    if (vc::Status status = unwrap_local_object_key(crypto, user, old_key); !status)
        return status;
    symmetric_key new_key;
    // The local key is fetched by the stored index, so local_key_index_ stays right for the newly
    // encrypted object key.
    const symmetric_key& local_key = user.get_local_database_symmetric_key(crypto, local_key_index_);
    crypto.make_symmetric_key(local_key, new_key);
    // The new header key is held aside until every version has been rewrapped. An object without a
    // header key skips the step and keeps an empty one.
    ClearBuffer new_header_key;
    if (header_key_.GetSize() != 0) {
        if (vc::Status status = crypto.reencrypt_symmetric_key_with_symmetric_key(
                new_key, old_key, header_key_, new_header_key);
            !status)
            return vc::refuse(kFunction, "the header key does not open: " + status.reason());
    }
    for (const auto& version : versions_) {
        if (vc::Status status = version->rewrap_keys(crypto, old_key, new_key); !status)
            return vc::refuse(kFunction, "a version key does not open: " + status.reason());
    }
    header_key_ = std::move(new_header_key);
    crypto.encrypt_symmetric_key_with_symmetric_key(local_key, new_key, local_object_key_);

    vellumcrest_object_share_list_change change;
    // The change is worked out against the old list, so it must be made before the copy on the
    // next line overwrites share_list_.
    new_list.make_change(share_list_, change);
    new_list.copy(share_list_);
    sign_share_list(crypto, user);
    write_audit(*this, crypto, user, action::modify_share_list, vellumcrest_object_audit::kNoVersion, false,
                &change);
    // Records of the old key are of no use to anyone now.
    object_keys_.clear();
    // The key records are made anew from the stored list, so this has to follow both the copy into
    // share_list_ and the clearing of object_keys_.
    return share_object_key(crypto, user, key_timestamp, users);
}

void vellumcrest_object::action_unshare(vellumcrest_crypto_manager& crypto, vellumcrest_user& user)
{
    // Leaving takes out just the calling user. No new object key is made here and no version is
    // rewrapped, in contrast to action_modify_share_list.
    share_list_.unshare(user.get_username());
    write_audit(*this, crypto, user, action::modify_unshare_list, vellumcrest_object_audit::kNoVersion,
                newest_audit_is(*this, action::released_lock));
}
