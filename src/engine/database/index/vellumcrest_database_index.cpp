/*
 * Keeps maps in memory from names and ids to record numbers and answers lookups from them, with
 * kNoRecord for a missing entry. An object is spread over three maps, by id, by record number and
 * by approximation, which have to change together; update_object_index and remove_object_index see
 * to that. The check functions report a conflict as a refusal, while the matching updates treat
 * the same conflict as fatal. same_entries compares two indexes by what they say, not by the order
 * in which they were filled.
 */
#include "engine/database/index/vellumcrest_database_index.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <algorithm>

namespace {

// Serves the maps whose value is the record number itself. It uses find, so asking for a missing
// key adds no entry.
template <class Map, class Key> std::uint32_t number_or_none(const Map& map, const Key& key)
{
    const auto found = map.find(key);
    return found == map.end() ? vellumcrest_database_index::kNoRecord : found->second;
}

// Lets one check serve two kinds of caller: those that can handle a refusal call the check
// themselves, while an update that meets the same conflict ends here.
void fatal_if(const vc::Status& status, const char* function)
{
    if (!status)
        VC_FATAL_TEXT(function, status.reason().c_str());
}

} // namespace

vellumcrest_database_index::~vellumcrest_database_index() = default;

void vellumcrest_database_index::set_database_type(std::uint32_t type)
{
    // Zero means that no type has been set yet. Setting the same type again is allowed, changing
    // it is fatal.
    if (database_type_ != 0 && database_type_ != type)
        VC_FATAL("vellumcrest_database::index::set_database_type");
    database_type_ = type;
}

std::uint32_t vellumcrest_database_index::get_database_type() const
{
    // Asking before a type was set is fatal, so callers do not have to handle zero.
    if (database_type_ == 0)
        VC_FATAL("vellumcrest_database::index::get_database_type");
    return database_type_;
}

// The database type is left as it is, so an index that is filled again must still be of the same
// type. Positions from lookup_first_object_by_unique_id must not be used after this.
void vellumcrest_database_index::reset()
{
    global_values_record_ = kNoRecord;
    office_data_record_ = kNoRecord;
    share_groups_record_ = kNoRecord;
    persistent_states_.clear();
    users_.clear();
    users_by_timestamp_.clear();
    user_timestamps_.clear();
    user_activities_.clear();
    objects_.clear();
    approximations_.clear();
    objects_by_timestamp_.clear();
    object_records_.clear();
    deleted_objects_.clear();
    cached_versions_.clear();
    private_data_.clear();
}

// Indexing the same record again is no conflict: with "ann" at record 7, number 7 passes and
// number 9 is refused.
vc::Status vellumcrest_database_index::check_user_index(const std::string& user_name,
                                                        std::uint32_t number) const
{
    const auto found = users_.find(user_name);
    if (found != users_.end() && found->second != number)
        return vc::Status::refused("two user records of one name");
    return vc::Status::ok();
}

void vellumcrest_database_index::update_user_index(const std::string& user_name, std::uint64_t,
                                                   std::uint32_t number)
{
    // A client database keeps no user timestamps; the timestamp is the
    // server's, which a server database would index.
    fatal_if(check_user_index(user_name, number), "vellumcrest_database::index::update_user_index");
    users_[user_name] = number;
}

// There is no separate check function for activities, so a caller cannot learn of a conflict
// beforehand without looking the record up.
void vellumcrest_database_index::update_user_activity_index(const std::string& user_name,
                                                            std::uint32_t number)
{
    const auto found = user_activities_.find(user_name);
    if (found != user_activities_.end() && found->second != number)
        VC_FATAL("vellumcrest_database::index::update_user_activity_index");
    user_activities_[user_name] = number;
}

// An unknown id passes. For a known one, the record number must be the same and its entry by
// number must exist.
vc::Status vellumcrest_database_index::check_object_index(std::uint64_t object_id, std::uint32_t number) const
{
    const auto found = objects_.find(object_id);
    if (found == objects_.end())
        return vc::Status::ok();
    if (found->second.record_number != number)
        return vc::Status::refused("two object records of one id");
    // update_object_index reads this entry with at(), which would throw if it were missing.
    if (object_records_.count(number) == 0)
        return vc::Status::refused("object without its record entry");
    return vc::Status::ok();
}

// With the first entry of an equal key as the hint, the new one goes in front of it: numbers 4 and
// then 9 under one key are walked as 9, 4.
void vellumcrest_database_index::insert_approximation(std::uint32_t approximation, std::uint32_t number)
{
    // Before the entries already there with the same key, as reading does.
    approximations_.emplace_hint(approximations_.lower_bound(approximation), approximation, number);
}

// Several records can share an approximation, so the entry is found by its number as well; erasing
// by key alone would also drop the entries of other objects. If the pair is not there, the maps
// contradict each other, which is fatal. `function` names the caller in that message.
void vellumcrest_database_index::erase_approximation(std::uint32_t approximation, std::uint32_t number,
                                                     const char* function)
{
    auto [entry, end] = approximations_.equal_range(approximation);
    for (; entry != end; ++entry) {
        if (entry->second == number) {
            approximations_.erase(entry);
            return;
        }
    }
    VC_FATAL(function);
}

void vellumcrest_database_index::update_object_index(std::uint64_t object_id, std::uint64_t timestamp,
                                                     std::uint32_t object_type, bool unique_id_null,
                                                     std::uint32_t approximation, std::uint32_t number)
{
    const char* const function = "vellumcrest_database::index::update_object_index";
    fatal_if(check_object_index(object_id, number), function);
    // The old approximation is known only from the record entry, so it has to be taken out of the
    // map before that entry is overwritten below. Otherwise a lookup by the old value would still
    // lead to this record.
    if (objects_.count(object_id) != 0) {
        const object_record_entry& old = object_records_.at(number);
        if (!old.unique_id_null)
            erase_approximation(old.approximation, number, function);
    }
    objects_[object_id] = object_entry{object_type, number};
    // A null unique id gets no entry in the approximation map, so it cannot be found that way.
    // Storing 0 in place of the caller's value makes two such records equal in same_entries,
    // whatever was passed in.
    if (unique_id_null)
        approximation = 0;
    else
        insert_approximation(approximation, number);
    object_records_[number] = object_record_entry{timestamp, unique_id_null, approximation};
}

// Takes an object out of all three maps. An unknown id is accepted and changes nothing, but a
// known id without its record entry is fatal.
void vellumcrest_database_index::remove_object_index(std::uint64_t object_id)
{
    const char* const function = "vellumcrest_database::index::remove_object_index";
    const auto found = objects_.find(object_id);
    if (found == objects_.end())
        return;
    // The number is copied first because erasing the entry makes `found` unusable.
    const std::uint32_t number = found->second.record_number;
    objects_.erase(found);
    const auto record = object_records_.find(number);
    if (record == object_records_.end())
        VC_FATAL(function);
    // Only a unique id that is not null was entered by approximation; looking for another would
    // end in the fatal error of erase_approximation. The record entry still holds the key here, so
    // it is erased last.
    if (!record->second.unique_id_null)
        erase_approximation(record->second.approximation, number, function);
    object_records_.erase(record);
}

// A later number replaces an earlier one without a conflict check, unlike the number of a live
// object.
void vellumcrest_database_index::update_deleted_object_index(std::uint64_t object_id, std::uint32_t number)
{
    deleted_objects_[object_id] = number;
}

void vellumcrest_database_index::update_cached_reconstructed_version_index(std::uint64_t object_id,
                                                                           std::uint32_t version_id,
                                                                           std::uint32_t number)
{
    // The object id comes first in the key, so the versions of one object lie next to each other,
    // which the range walk in lookup_cached_reconstructed_version_records needs.
    const auto key = std::make_pair(object_id, version_id);
    const auto found = cached_versions_.find(key);
    if (found != cached_versions_.end() && found->second != number)
        VC_FATAL("vellumcrest_database::index::update_cached_reconstructed_version_index");
    cached_versions_[key] = number;
}

void vellumcrest_database_index::remove_cached_reconstructed_version_index(std::uint64_t object_id,
                                                                           std::uint32_t version_id)
{
    // Erasing a key that is not there does nothing, so no lookup is needed first.
    cached_versions_.erase(std::make_pair(object_id, version_id));
}

void vellumcrest_database_index::update_object_private_data_index(const std::string& user_name,
                                                                  std::uint64_t object_id, std::uint64_t,
                                                                  std::uint32_t number)
{
    // The timestamp maps are a server database's; a client database leaves them empty.
    std::map<std::uint64_t, std::uint32_t>& by_id = private_data_[user_name].by_object_id;
    const auto found = by_id.find(object_id);
    if (found != by_id.end() && found->second != number)
        VC_FATAL("vellumcrest_database::index::update_object_private_data_index");
    by_id[object_id] = number;
}

void vellumcrest_database_index::remove_object_private_data_index(const std::string& user_name,
                                                                  std::uint64_t object_id)
{
    // Uses find and not the index operator, so that a removal for an unknown user does not create
    // empty maps. A known user's maps stay even when the last entry goes.
    const auto user = private_data_.find(user_name);
    if (user != private_data_.end())
        user->second.by_object_id.erase(object_id);
}

void vellumcrest_database_index::update_persistent_state_index(std::uint32_t state_id, std::uint32_t number)
{
    persistent_states_[state_id] = number;
}

std::uint32_t vellumcrest_database_index::lookup_user_record(const std::string& user_name) const
{
    return number_or_none(users_, user_name);
}

std::uint32_t vellumcrest_database_index::lookup_user_activity_record(const std::string& user_name) const
{
    return number_or_none(user_activities_, user_name);
}

std::uint32_t vellumcrest_database_index::lookup_object_record(std::uint64_t object_id) const
{
    // The value here also holds the object type, so number_or_none does not fit.
    const auto found = objects_.find(object_id);
    return found == objects_.end() ? kNoRecord : found->second.record_number;
}

std::uint32_t vellumcrest_database_index::lookup_deleted_object_record(std::uint64_t object_id) const
{
    return number_or_none(deleted_objects_, object_id);
}

std::uint32_t vellumcrest_database_index::lookup_object_private_data_record(const std::string& user_name,
                                                                            std::uint64_t object_id) const
{
    const auto user = private_data_.find(user_name);
    // A missing user and a missing object give the same answer, kNoRecord.
    return user == private_data_.end() ? kNoRecord : number_or_none(user->second.by_object_id, object_id);
}

std::uint32_t
vellumcrest_database_index::lookup_cached_reconstructed_version_record(std::uint64_t object_id,
                                                                       std::uint32_t version_id) const
{
    return number_or_none(cached_versions_, std::make_pair(object_id, version_id));
}

std::uint32_t vellumcrest_database_index::lookup_persistent_state_record(std::uint32_t state_id) const
{
    return number_or_none(persistent_states_, state_id);
}

void vellumcrest_database_index::get_usernames(std::vector<std::string>& out) const
{
    // The results are appended, so a list with entries from an earlier call would mix the two; it
    // has to come in empty.
    VC_CHECK(out.empty(), "vellumcrest_database::index::get_usernames");
    out.reserve(users_.size());
    for (const auto& [name, number] : users_)
        out.push_back(name);
}

void vellumcrest_database_index::get_object_ids_by_type(std::uint32_t object_type,
                                                        std::vector<std::uint64_t>& out) const
{
    VC_CHECK(out.empty(), "vellumcrest_database::index::get_object_ids_by_type");
    // There is no map by type, so this walks over all objects and its cost grows with their
    // number, not with the number of matches.
    for (const auto& [id, entry] : objects_)
        if (entry.object_type == object_type)
            out.push_back(id);
}

void vellumcrest_database_index::lookup_cached_reconstructed_version_records(
    std::uint64_t object_id, std::uint32_t kept_version_id, std::vector<std::uint32_t>& version_ids,
    std::vector<std::uint32_t>& numbers) const
{
    VC_CHECK(numbers.empty(), "vellumcrest_database::index::lookup_cached_reconstructed_version_records");
    // Version 0 is the lowest possible, so the walk starts at the object's first version and stops
    // at the next object. With keys (5,2), (5,7) and (6,1), object 5 and kept version 7, only
    // version 2 is returned.
    for (auto entry = cached_versions_.lower_bound(std::make_pair(object_id, 0u));
         entry != cached_versions_.end() && entry->first.first == object_id; ++entry) {
        if (entry->first.second == kept_version_id)
            continue;
        // Both lists grow together, so when they come in empty, the same position in each
        // describes the same cached version.
        version_ids.push_back(entry->first.second);
        numbers.push_back(entry->second);
    }
}

// Returns a range and not one number, since several records can share an approximation. The
// position holds iterators into the map: erasing the entry it points to makes it unusable, so the
// walk should be finished before objects are updated or removed.
vellumcrest_database_index::unique_id_position
vellumcrest_database_index::lookup_first_object_by_unique_id(std::uint32_t approximation) const
{
    const auto [first, end] = approximations_.equal_range(approximation);
    return unique_id_position{first, end};
}

// The state of the walk is in the caller's position, so the index stays const and several walks
// can run side by side. At the end `number` keeps its old value.
bool vellumcrest_database_index::get_next_object_record_by_unique_id(unique_id_position& position,
                                                                     std::uint32_t& number) const
{
    if (position.next == position.end)
        return false;
    number = position.next->second;
    ++position.next;
    return true;
}

namespace {

// Each approximation's record numbers, sorted: the walk order of equal keys
// is not part of what an index says.
std::multimap<std::uint32_t, std::uint32_t> sorted(const vellumcrest_database_index::approximation_map& map)
{
    // Pairs are ordered by approximation and then by number, and the new map keeps that order for
    // equal keys. An index that walks 5 as 9, 4 and one that walks it as 4, 9 both become 4, 9, so
    // the comparison by position finds them equal.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries(map.begin(), map.end());
    std::sort(entries.begin(), entries.end());
    return {entries.begin(), entries.end()};
}

// A user whose private data was all removed keeps empty maps, which a
// rebuild does not make: they say nothing.
std::map<std::string, vellumcrest_database_index::private_data_maps>
without_empty(const std::map<std::string, vellumcrest_database_index::private_data_maps>& users)
{
    // Works on a copy, so a comparison leaves the index as it is. A user counts as soon as one of
    // the three maps has an entry.
    std::map<std::string, vellumcrest_database_index::private_data_maps> kept;
    for (const auto& [name, maps] : users)
        if (!maps.by_object_id.empty() || !maps.by_timestamp.empty() || !maps.timestamps.empty())
            kept.emplace(name, maps);
    return kept;
}

} // namespace

bool vellumcrest_database_index::same_entries(const vellumcrest_database_index& other) const
{
    // Two members are compared in a normalized form, the approximations and the private data; the
    // others have to match directly. The single values come first, so a difference there ends the
    // comparison before any map is copied. A new member has to be added here, or a difference in
    // it goes unnoticed.
    return database_type_ == other.database_type_ && global_values_record_ == other.global_values_record_ &&
           office_data_record_ == other.office_data_record_ &&
           share_groups_record_ == other.share_groups_record_ &&
           persistent_states_ == other.persistent_states_ && users_ == other.users_ &&
           users_by_timestamp_ == other.users_by_timestamp_ && user_timestamps_ == other.user_timestamps_ &&
           user_activities_ == other.user_activities_ && objects_ == other.objects_ &&
           sorted(approximations_) == sorted(other.approximations_) &&
           objects_by_timestamp_ == other.objects_by_timestamp_ && object_records_ == other.object_records_ &&
           deleted_objects_ == other.deleted_objects_ && cached_versions_ == other.cached_versions_ &&
           without_empty(private_data_) == without_empty(other.private_data_);
}
