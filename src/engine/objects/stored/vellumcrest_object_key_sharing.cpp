// The object key given to every reader of the share list, and the current
// user's copy taken back from such a record into the local object key.
//
// Members are users of the office; a member the local database does not
// know, or who has never logged in and so has no key set yet, cannot receive
// the key. That is not a fault of the program: the change is refused with a
// text the user interface shows, and the object stays as it was.
#include "engine/foundation/containers/vellumcrest_sorted_search.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_source.h"

#include <string>
#include <utility>
#include <vector>

namespace permission = vc::share_permission;

namespace {

constexpr const char* kShareObjectKey = "vellumcrest_object::share_object_key";
constexpr const char* kFetchKey = "vellumcrest_object::fetch_key";

// A reader who can receive the key: public copy of the user and the key
// index of the key set valid at the key timestamp.
struct reader
{
    std::unique_ptr<vellumcrest_user> user;
    std::int32_t key_index = vellumcrest_user::kNoKeyIndex;
};

// Writes to out only once all three checks have passed, so a refusal leaves it as it was. The
// function name passed in goes into the refusal, which lets both callers of collect_readers report
// under their own name.
vc::Status find_reader(const std::string& name, std::int64_t key_timestamp,
                       const vellumcrest_user_source& users, const char* function, reader& out)
{
    std::unique_ptr<vellumcrest_user> user = users.fetch_user(name);
    if (!user)
        return vc::refuse(function, "\"" + name + "\" is not a known user of the office");
    if (!user->has_key_sets())
        return vc::refuse(function, "\"" + name + "\" has not logged in yet and cannot receive the object");
    std::int32_t key_index = vellumcrest_user::kNoKeyIndex;
    if (!user->find_encryption_public_key_by_timestamp(key_timestamp, key_index))
        return vc::refuse(function, "\"" + name + "\" has no key valid at the time of the change");
    out.user = std::move(user);
    out.key_index = key_index;
    return vc::Status::ok();
}

bool is_reader(std::int32_t word)
{
    return permission::grants(word, permission::kRead);
}

// Stops at the first reader who cannot receive the key; out may then already hold the earlier
// ones, so callers drop it on a refusal. Readers keep the order of the share list: with entries A
// (read), B (no read) and C (read), out becomes A, C.
vc::Status collect_readers(const vellumcrest_object_share_list& share_list, std::int64_t key_timestamp,
                           const vellumcrest_user_source& users, const char* function,
                           std::vector<reader>& out)
{
    for (int i = 0; i < share_list.get_entry_count(); ++i) {
        const auto& entry = share_list.get_entry(i);
        if (!is_reader(entry.get_permissions()))
            continue;
        reader found;
        if (vc::Status status = find_reader(entry.get_name(), key_timestamp, users, function, found); !status)
            return status;
        out.push_back(std::move(found));
    }
    return vc::Status::ok();
}

// Relies on the records being sorted by recipient name. share_object_key adds them in share list
// order, so that order carries over to the lookup here.
template <class Keys> int find_key_index(const Keys& keys, const std::string& member_name)
{
    return vellumcrest_find_sorted_name(
        keys, member_name, nullptr,
        [](const vellumcrest_object_key& key) -> const std::string& { return key.get_recipient_name(); });
}

} // namespace

// A trial run of the first step of share_object_key, through the same collect_readers, with the
// readers found thrown away. The answer holds for the sharing itself only with the same list,
// users and key timestamp, since the timestamp decides which key index each reader gets.
vc::Status vellumcrest_object::check_readers_can_receive_key(const vellumcrest_object_share_list& share_list,
                                                             std::int64_t key_timestamp,
                                                             const vellumcrest_user_source& users)
{
    std::vector<reader> readers;
    return collect_readers(share_list, key_timestamp, users,
                           "vellumcrest_object::check_readers_can_receive_key", readers);
}

// Turns the one locally wrapped key into one record per reader. Everything that can be refused
// happens on local variables, and the members are written only at the end, so a refusal leaves the
// object with its local key and no records.
vc::Status vellumcrest_object::share_object_key(vellumcrest_crypto_manager& crypto,
                                                vellumcrest_user& current_user, std::int64_t key_timestamp,
                                                const vellumcrest_user_source& users)
{
    // The key is held either as the local copy or as records. Calling this without the first or
    // with the second already there is a caller's error, hence fatal and not a refusal.
    if (local_object_key_.GetSize() == 0 || !object_keys_.empty())
        VC_FATAL(kShareObjectKey);
    std::vector<reader> readers;
    if (vc::Status status = collect_readers(share_list_, key_timestamp, users, kShareObjectKey, readers);
        !status)
        return status;
    // Index i means the same reader in readers, public_keys and shared; the loop that builds the
    // records depends on that.
    std::vector<ClearBuffer> public_keys;
    public_keys.reserve(readers.size());
    for (const reader& r : readers)
        public_keys.push_back(r.user->get_encryption_public_key(r.key_index));

    symmetric_key object_key;
    if (vc::Status status = unwrap_local_object_key(crypto, current_user, object_key); !status)
        return status;
    std::vector<vellumcrest_crypto_manager::shared_key> shared;
    if (vc::Status status = crypto.share_symmetric_key(object_key, public_keys, shared); !status)
        return vc::refuse(kShareObjectKey,
                          "a member's key does not accept the object key: " + status.reason());
    // A differing count would break the pairing by index below and could read past the end of
    // shared.
    if (shared.size() != readers.size())
        VC_FATAL(kShareObjectKey);

    object_keys_type records;
    records.reserve(readers.size());
    for (std::size_t i = 0; i < readers.size(); ++i) {
        auto record = std::make_unique<vellumcrest_object_key>();
        record->set_recipient_name(readers[i].user->get_username());
        record->set_sharer_name(current_user.get_username());
        record->set_recipient_key_index(readers[i].key_index);
        // The sharer's index is the one the local key was held under, so it has to be read before
        // local_key_index_ is reset below.
        record->set_sharer_key_index(local_key_index_);
        record->get_shared_key() = std::move(shared[i]);
        records.push_back(std::move(record));
    }
    // From here on the key is reachable only through the records. The current user has one only if
    // the share list grants them read, and fetch_key is the way back to a local copy.
    object_keys_ = std::move(records);
    local_object_key_ = ClearBuffer();
    local_key_index_ = kNoKeyIndex;
    return vc::Status::ok();
}

// The reverse of share_object_key: finds the current user's record in source, opens it and stores
// the result as this object's local key. Members change only after the key has opened, so each
// refusal leaves the object untouched.
vc::Status vellumcrest_object::fetch_key(vellumcrest_crypto_manager& crypto, vellumcrest_user& current_user,
                                         const vellumcrest_user_source& users,
                                         const vellumcrest_object& source)
{
    // A missing record is allowed here because source can come from outside; it ends in a refusal,
    // where find_key would otherwise be fatal.
    const vellumcrest_object_key* record = source.find_key(current_user.get_username(), true);
    if (record == nullptr)
        return vc::refuse(kFetchKey, "no object key for the current user");
    const std::unique_ptr<vellumcrest_user> sharer = users.fetch_user(record->get_sharer_name());
    if (!sharer)
        return vc::refuse(kFetchKey, "unknown sharer");
    if (!sharer->is_valid_key_index(record->get_sharer_key_index()))
        return vc::refuse(kFetchKey, "invalid sharer key index");
    // The index comes from the record, so it is checked before it selects any of the current
    // user's keys.
    const std::int32_t key_index = record->get_recipient_key_index();
    if (!current_user.is_valid_key_index(key_index))
        return vc::refuse(kFetchKey, "invalid member key index");

    // Received into a local buffer, so that a shared key that does not open cannot overwrite the
    // local key already held.
    ClearBuffer wrapped;
    if (vc::Status status = crypto.receive_shared_symmetric_key(
            current_user.get_encryption_public_key(key_index), record->get_shared_key(),
            current_user.get_encryption_key(crypto, key_index),
            current_user.get_local_database_symmetric_key(crypto, key_index), wrapped);
        !status)
        return vc::refuse(kFetchKey, "the shared object key does not open");
    local_object_key_ = std::move(wrapped);
    // Must be the same index whose local database key was passed above, as the stored bytes and
    // this index are used together.
    local_key_index_ = key_index;
    object_keys_.clear();
    return vc::Status::ok();
}

// Copies each record, since every object owns its own through unique_ptr. The list is built aside
// and then moved in, so the old records stay until all copies are made.
void vellumcrest_object::copy_object_keys(const vellumcrest_object& source)
{
    object_keys_type copies;
    copies.reserve(source.object_keys_.size());
    for (const auto& key : source.object_keys_)
        copies.push_back(std::make_unique<vellumcrest_object_key>(*key));
    object_keys_ = std::move(copies);
}

// Reuses the const lookup; casting const away is sound because this overload runs only on a
// non-const object.
vellumcrest_object_key* vellumcrest_object::find_key(const std::string& member_name, bool allow_missing)
{
    return const_cast<vellumcrest_object_key*>(std::as_const(*this).find_key(member_name, allow_missing));
}

// With allow_missing the caller must handle null; without it a missing record ends in a fatal
// error. The pointer belongs to object_keys_ and is lost when the records are replaced or cleared.
const vellumcrest_object_key* vellumcrest_object::find_key(const std::string& member_name,
                                                           bool allow_missing) const
{
    const int index = find_key_index(object_keys_, member_name);
    if (index >= 0)
        return object_keys_[static_cast<std::size_t>(index)].get();
    if (!allow_missing)
        VC_FATAL_TEXT("vellumcrest_object::find_key", "missing key");
    return nullptr;
}
