// Typed record reads and writes: the number always comes from the record
// numbers by the record's key, never from the record object.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/core/vellumcrest_database_reading.h"
#include "engine/database/index/vellumcrest_unique_id_match.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/versions/vellumcrest_cached_reconstructed_version.h"

namespace {
constexpr std::uint32_t kNoRecord = vellumcrest_database_index::kNoRecord;
} // namespace

// Reads a record through its cache and turns a failed read into a log line and an empty pointer,
// so callers need to test the pointer. Only damaged_record_seen_ is set: one unreadable record
// does not count as index damage, and refuse_change goes on allowing writes.
template <typename T>
vellumcrest_record_pointer<T> vellumcrest_database::fetch_cached(vellumcrest_record_cache<T>& cache,
                                                                 const char* function, std::uint32_t number)
{
    vellumcrest_record_pointer<T> out;
    // Its index no longer names the records.
    if (unusable_)
        return out;
    if (vc::Status status = cache.try_fetch(number, *store_, out); !status) {
        LogMessageFormat("%s: record %u does not read", function, number);
        damaged_record_seen_ = true;
        out.release();
    }
    return out;
}

// Records that the index and the datastore disagree. Setting index_damaged_ is the heavier step,
// because refuse_change turns down keyed writes and removals for as long as it is set.
void vellumcrest_database::note_misfiled_record(const char* function, std::uint32_t number, const char* what)
{
    LogMessageFormat("%s: record %u holds another %s than its index entry names", function, number, what);
    damaged_record_seen_ = true;
    index_damaged_ = true;
}

// Used by the fetch methods when the record found belongs to another key. The caller gets an empty
// pointer and never the foreign record. The damage is noted before the rebuild starts, and the
// template argument merely picks the type of the empty pointer.
template <typename T>
vellumcrest_record_pointer<T> vellumcrest_database::refuse_misfiled(const char* function,
                                                                    std::uint32_t number, const char* what)
{
    note_misfiled_record(function, number, what);
    rebuild_damaged_index(function);
    return {};
}

// Guards a write or removal against hitting someone else's record. The index gave the number, so
// the stored record is read and asked whether it carries the expected key. True means the change
// may go ahead, false that it must be dropped.
template <typename T, typename Holds>
bool vellumcrest_database::record_holds_key(vellumcrest_record_cache<T>& cache, const char* function,
                                            std::uint32_t number, const char* what, const Holds& holds)
{
    // kNoRecord means there is nothing to overwrite yet. A record written in the running
    // transaction was put there by this same code, so it is not read and compared again.
    if (number == kNoRecord || store_->written_in_transaction(number))
        return true;
    // A record that does not read holds no one's key any more.
    const auto stored = fetch_cached(cache, function, number);
    // An unreadable record passes, which lets a fresh write under the same key replace it.
    if (!stored || holds(*stored))
        return true;
    note_misfiled_record(function, number, what);
    LogMessageFormat("%s: refused: the database index is damaged", function);
    // The change is refused even though a rebuild follows, because the caller still has the number
    // it looked up before.
    rebuild_damaged_index(function);
    return false;
}

// If the entry for object 12, version 3 names record 40, but record 40 holds version 4 of that
// object, writing there would destroy version 4. The comparison fails and the change is refused.
bool vellumcrest_database::holds_cached_version(const char* function, std::uint32_t number,
                                                std::uint64_t object_id, std::uint32_t version_id)
{
    return record_holds_key(caches_.cached_versions, function, number, "version",
                            [&](const vellumcrest_cached_reconstructed_version& stored) {
                                return stored.object_id == object_id && stored.version_id == version_id;
                            });
}

// Private data is keyed by user and object together, so a record of the same object that belongs
// to another user does not match.
bool vellumcrest_database::holds_private_data(const char* function, std::uint32_t number,
                                              const std::string& user_name, std::uint64_t object_id)
{
    return record_holds_key(caches_.object_private_data, function, number, "object's private data",
                            [&](const vellumcrest_object_private_data& stored) {
                                return stored.get_object_id() == object_id &&
                                       stored.get_username() == user_name;
                            });
}

// True means refused, so callers return on it. It looks at the flags alone and reads no record,
// which is why the writes call it before any lookup.
bool vellumcrest_database::refuse_change(const char* function) const
{
    if (!index_damaged_ && !unusable_)
        return false;
    LogMessageFormat("%s: refused: the database index is damaged", function);
    return true;
}

// Hands out a separate object, so what a caller changes in it takes effect only through
// write_office_data. require_open has to come before office_data_ is used.
std::unique_ptr<vellumcrest_office_data> vellumcrest_database::fetch_office_data() const
{
    require_open("vellumcrest_database::fetch_office_data");
    auto out = std::make_unique<vellumcrest_office_data>();
    office_data_->copy(*out);
    return out;
}

void vellumcrest_database::write_office_data(const vellumcrest_office_data& record)
{
    if (!index_ || !office_data_)
        VC_FATAL("vellumcrest_database::write_office_data");
    // A caller may pass the held object itself, and then there is nothing to copy.
    if (&record != office_data_.get())
        record.copy(*office_data_);
    // The contents may differ now, so an earlier check no longer counts.
    office_data_checked_ = false;
    std::uint32_t number = index_->office_data_record();
    vc::database::write_object_record(*store_, *office_data_, number);
    // The write takes the number by reference and may set it, so the index gets the value from
    // after the write.
    index_->set_office_data_record(number);
}

// As with the office data, the caller gets its own object and the held one changes through
// write_share_groups.
std::unique_ptr<vellumcrest_share_groups> vellumcrest_database::fetch_share_groups() const
{
    require_open("vellumcrest_database::fetch_share_groups");
    auto out = std::make_unique<vellumcrest_share_groups>();
    share_groups_->copy(*out);
    return out;
}

void vellumcrest_database::write_share_groups(const vellumcrest_share_groups& record)
{
    if (!index_ || !share_groups_)
        VC_FATAL("vellumcrest_database::write_share_groups");
    if (&record != share_groups_.get())
        record.copy(*share_groups_);
    // As for the office data, the result of an earlier check is dropped along with the old
    // contents.
    share_groups_checked_ = false;
    std::uint32_t number = index_->share_groups_record();
    vc::database::write_object_record(*store_, *share_groups_, number);
    index_->set_share_groups_record(number);
}

// Returns a clone, so changing the result leaves the cached user alone until write_user is called.
// Null stands for an unknown name, an unreadable record and a record of another user alike.
std::unique_ptr<vellumcrest_user> vellumcrest_database::fetch_user(const std::string& name)
{
    require_open("vellumcrest_database::fetch_user_cached");
    const std::uint32_t number = index_->lookup_user_record(name);
    if (number == kNoRecord)
        return nullptr;
    const auto stored = fetch_cached(caches_.users, "vellumcrest_database::fetch_user", number);
    // The index is not taken at its word: the record has to carry the requested name, or one user
    // would be handed out as another.
    if (stored && stored->get_username() != name) {
        refuse_misfiled<vellumcrest_user>("vellumcrest_database::fetch_user", number, "user");
        return nullptr;
    }
    return stored ? stored->clone() : nullptr;
}

// The order matters: refuse while the index is damaged, look the number up, make sure the record
// there is this user's, write, and only then update the index.
void vellumcrest_database::write_user(vellumcrest_user& user)
{
    require_open("vellumcrest_database::write_user");
    constexpr const char* kFunction = "vellumcrest_database::write_user";
    if (refuse_change(kFunction))
        return;
    std::uint32_t number = index_->lookup_user_record(user.get_username());
    if (!record_holds_key(caches_.users, kFunction, number, "user", [&](const vellumcrest_user& stored) {
            return stored.get_username() == user.get_username();
        }))
        return;
    caches_.users.write(user, number, *store_);
    // A signer's keys may have changed.
    forget_signature_checks();
    // For a new user the number is kNoRecord until the write has run, so updating the index any
    // earlier would file the user under no record.
    index_->update_user_index(user.get_username(), static_cast<std::uint64_t>(user.get_timestamp()), number);
}

vellumcrest_record_pointer<vellumcrest_object> vellumcrest_database::fetch_object(std::uint64_t object_id)
{
    require_open("vellumcrest_database::fetch_object_cached");
    // Copies waiting in unwritten_verifications_ come before the datastore, whose record is older
    // than they are.
    if (const auto unwritten = unwritten_verifications_.find(object_id);
        unwritten != unwritten_verifications_.end())
        return unwritten->second;
    const auto entry = index_->objects().find(object_id);
    if (entry == index_->objects().end())
        return {};
    const std::uint32_t number = entry->second.record_number;
    auto stored = fetch_cached(caches_.objects, "vellumcrest_database::fetch_object", number);
    // The type is compared as well as the id, because the index keeps both; an entry with the
    // right id but an outdated type also counts as damage.
    if (stored &&
        (stored->get_object_id() != object_id || stored->get_object_type() != entry->second.object_type))
        return refuse_misfiled<vellumcrest_object>("vellumcrest_database::fetch_object", number, "object");
    return stored;
}

void vellumcrest_database::write_object(vellumcrest_object& object)
{
    constexpr const char* kFunction = "vellumcrest_database::write_object";
    require_open(kFunction);
    if (refuse_change(kFunction))
        return;
    std::uint32_t number = index_->lookup_object_record(object.get_object_id());
    if (!record_holds_key(caches_.objects, kFunction, number, "object",
                          [&](const vellumcrest_object& stored) {
                              return stored.get_object_id() == object.get_object_id();
                          }))
        return;
    // What is written now is newer than a check's unwritten copy.
    unwritten_verifications_.erase(object.get_object_id());
    // The id is dropped from both collections only after the refusals above, so a write that is
    // turned down leaves the earlier copy and check result in force.
    checked_objects_.erase(object.get_object_id());
    caches_.objects.write(object, number, *store_);
    // A null unique id is passed with approximation 0, and the flag keeps it apart from a real
    // approximation of 0.
    const bool null_id = object.unique_id().is_null();
    index_->update_object_index(object.get_object_id(), object.get_timestamp(), object.get_object_type(),
                                null_id, null_id ? 0 : object.unique_id().get_approximation(), number);
}

void vellumcrest_database::remove_object(std::uint64_t object_id)
{
    constexpr const char* kFunction = "vellumcrest_database::remove_object";
    require_open(kFunction);
    if (refuse_change(kFunction))
        return;
    const std::uint32_t number = index_->lookup_object_record(object_id);
    // kNoRecord is tested separately because record_holds_key answers true for it, which suits a
    // new record but would let a removal run without one.
    if (number == kNoRecord || !record_holds_key(caches_.objects, kFunction, number, "object",
                                                 [&](const vellumcrest_object& stored) {
                                                     return stored.get_object_id() == object_id;
                                                 }))
        return;
    unwritten_verifications_.erase(object_id);
    checked_objects_.erase(object_id);
    caches_.objects.remove(number, *store_);
    // The entry goes together with the record, so that no later lookup is led to a number whose
    // record is gone.
    index_->remove_object_index(object_id);
}

// Returns the cached record itself and not a clone, unlike fetch_user. An empty pointer covers
// both no entry and a record that could not be used.
vellumcrest_record_pointer<vellumcrest_object_private_data>
vellumcrest_database::fetch_object_private_data(const std::string& user_name, std::uint64_t object_id)
{
    require_open("vellumcrest_database::fetch_object_private_data_cached");
    const std::uint32_t number = index_->lookup_object_private_data_record(user_name, object_id);
    if (number == kNoRecord)
        return {};
    auto stored =
        fetch_cached(caches_.object_private_data, "vellumcrest_database::fetch_object_private_data", number);
    // Both parts of the key must match, since the index entry is for one user's data on one
    // object.
    if (stored && (stored->get_object_id() != object_id || stored->get_username() != user_name))
        return refuse_misfiled<vellumcrest_object_private_data>(
            "vellumcrest_database::fetch_object_private_data", number, "object's private data");
    return stored;
}

void vellumcrest_database::write_object_private_data(vellumcrest_object_private_data& record)
{
    constexpr const char* kFunction = "vellumcrest_database::write_object_private_data";
    require_open(kFunction);
    if (refuse_change(kFunction))
        return;
    std::uint32_t number =
        index_->lookup_object_private_data_record(record.get_username(), record.get_object_id());
    // Checked before the cache is touched, so a refused write changes neither cache, datastore nor
    // index.
    if (!holds_private_data(kFunction, number, record.get_username(), record.get_object_id()))
        return;
    caches_.object_private_data.write(record, number, *store_);
    index_->update_object_private_data_index(record.get_username(), record.get_object_id(),
                                             record.get_timestamp(), number);
}

// A version is found by object id and version id together, and the record must repeat both before
// it is handed out.
vellumcrest_record_pointer<vellumcrest_cached_reconstructed_version>
vellumcrest_database::fetch_cached_reconstructed_version(std::uint64_t object_id, std::uint32_t version_id)
{
    require_open("vellumcrest_database::fetch_cached_reconstructed_version_cached");
    const std::uint32_t number = index_->lookup_cached_reconstructed_version_record(object_id, version_id);
    if (number == kNoRecord)
        return {};
    auto stored = fetch_cached(caches_.cached_versions,
                               "vellumcrest_database::fetch_cached_reconstructed_version", number);
    if (stored && (stored->object_id != object_id || stored->version_id != version_id))
        return refuse_misfiled<vellumcrest_cached_reconstructed_version>(
            "vellumcrest_database::fetch_cached_reconstructed_version", number, "version");
    return stored;
}

void vellumcrest_database::write_cached_reconstructed_version(
    vellumcrest_cached_reconstructed_version& record)
{
    constexpr const char* kFunction = "vellumcrest_database::write_cached_reconstructed_version";
    require_open(kFunction);
    if (refuse_change(kFunction))
        return;
    std::uint32_t number =
        index_->lookup_cached_reconstructed_version_record(record.object_id, record.version_id);
    if (!holds_cached_version(kFunction, number, record.object_id, record.version_id))
        return;
    // The write may give a new record its number, which the index update on the next line then
    // files.
    caches_.cached_versions.write(record, number, *store_);
    index_->update_cached_reconstructed_version_index(record.object_id, record.version_id, number);
}

void vellumcrest_database::remove_cached_reconstructed_version(std::uint64_t object_id,
                                                               std::uint32_t version_id)
{
    constexpr const char* kFunction = "vellumcrest_database::remove_cached_reconstructed_version";
    require_open(kFunction);
    if (refuse_change(kFunction))
        return;
    const std::uint32_t number = index_->lookup_cached_reconstructed_version_record(object_id, version_id);
    // As in remove_object, a missing record ends the call here, because the key check alone would
    // let kNoRecord through.
    if (number == kNoRecord || !holds_cached_version(kFunction, number, object_id, version_id))
        return;
    caches_.cached_versions.remove(number, *store_);
    index_->remove_cached_reconstructed_version_index(object_id, version_id);
}

// Removes the versions of one object that the index lists for this request; kept_version_id goes
// into that lookup. On return, removed names the versions that are really gone, which can be fewer
// than the lookup found.
void vellumcrest_database::remove_cached_reconstructed_versions(std::uint64_t object_id,
                                                                std::uint32_t kept_version_id,
                                                                std::vector<std::uint32_t>& removed)
{
    constexpr const char* kFunction = "vellumcrest_database::remove_cached_reconstructed_versions";
    require_open(kFunction);
    if (refuse_change(kFunction))
        return;
    std::vector<std::uint32_t> numbers;
    index_->lookup_cached_reconstructed_version_records(object_id, kept_version_id, removed, numbers);
    // The two lists run in parallel: removed[i] is the version stored in record numbers[i].
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (!holds_cached_version(kFunction, numbers[i], object_id, removed[i])) {
            // If the lookup gave versions 2, 3 and 5 and the record for 3 turns out to hold
            // something else, removed is cut to just 2. Version 5 is not tried, because the
            // remaining numbers came from the index now known to be damaged.
            removed.resize(i);
            return;
        }
        caches_.cached_versions.remove(numbers[i], *store_);
        index_->remove_cached_reconstructed_version_index(object_id, removed[i]);
    }
}

// Persistent states have no cache: each call reads the datastore and the caller owns the result.
// The handling otherwise follows fetch_cached and refuse_misfiled, with null for every case in
// which no usable record was found.
std::unique_ptr<vellumcrest_persistent_state>
vellumcrest_database::fetch_persistent_state(std::uint32_t state_id)
{
    require_open("vellumcrest_database::fetch_persistent_state");
    const std::uint32_t number = index_->lookup_persistent_state_record(state_id);
    if (number == kNoRecord)
        return nullptr;
    std::unique_ptr<vellumcrest_persistent_state> out;
    if (unusable_)
        return nullptr;
    if (!vc::database::read_typed_record(*store_, number, out)) {
        LogMessageFormat("vellumcrest_database::fetch_persistent_state: record %u does not read", number);
        // An unreadable state does not mark the index as damaged; only a record with a different
        // state id does that, further down.
        damaged_record_seen_ = true;
        return nullptr;
    }
    if (out->get_state_id() != state_id) {
        note_misfiled_record("vellumcrest_database::fetch_persistent_state", number, "state");
        rebuild_damaged_index("vellumcrest_database::fetch_persistent_state");
        return nullptr;
    }
    // The number is set for the caller's information; write_persistent_state looks it up again by
    // state id.
    out->set_record_number(number);
    return out;
}

void vellumcrest_database::write_persistent_state(vellumcrest_persistent_state& record)
{
    constexpr const char* kFunction = "vellumcrest_database::write_persistent_state";
    require_open(kFunction);
    if (refuse_change(kFunction))
        return;
    std::uint32_t number = index_->lookup_persistent_state_record(record.get_state_id());
    // As record_holds_key, for the uncached states: what this transaction
    // wrote is its own and not read again.
    if (number != kNoRecord && !store_->written_in_transaction(number)) {
        std::unique_ptr<vellumcrest_persistent_state> stored;
        // The write is refused only if the old record reads and has another state id. One that
        // does not read is overwritten, so a damaged state can be replaced by saving it anew.
        if (vc::database::read_typed_record(*store_, number, stored) &&
            stored->get_state_id() != record.get_state_id()) {
            note_misfiled_record(kFunction, number, "state");
            LogMessageFormat("%s: refused: the database index is damaged", kFunction);
            rebuild_damaged_index(kFunction);
            return;
        }
    }
    vc::database::write_object_record(*store_, record, number);
    // The number may have been set by the write just before, so the index is updated last.
    index_->update_persistent_state_index(record.get_state_id(), number);
}

std::uint64_t
vellumcrest_database::fetch_matching_object_unique_id(const vellumcrest_object_unique_id& unique_id)
{
    require_open("vellumcrest_database::fetch_matching_object_unique_id");
    // The index is given only an approximation of each unique id, which different ids can share,
    // so the search also receives the object cache and the datastore.
    return find_object_by_unique_id(*index_, unique_id, caches_.objects, *store_);
}
