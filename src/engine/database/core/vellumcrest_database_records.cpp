/*
 * Builds an in-memory index from record keys to record numbers by walking the whole datastore
 * once, and keeps its object part current afterwards. Each record is deserialized, sorted by its
 * class tag and entered under the key it carries. Objects sit in two maps that must change
 * together: one by id, and one from the approximation of the unique id back to the object id. A
 * build that is refused leaves the entries made so far, so its result must not be used.
 */
#include "engine/database/core/vellumcrest_database_records.h"

#include "engine/database/core/vellumcrest_database_reading.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/stored/vellumcrest_deleted_object.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/objects/versions/vellumcrest_cached_reconstructed_version.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"

namespace vc::database {

namespace {

constexpr const char* kBuild = "vellumcrest_database::index::build_indexes";

// kNoRecord in the member means that no such record has been met yet, so a second record of the
// class finds a number there and is refused.
vc::Status set_singleton(std::uint32_t& member, std::uint32_t number, const char* reason)
{
    if (member != kNoRecord)
        return vc::refuse(kBuild, reason);
    member = number;
    return vc::Status::ok();
}

template <typename Map, typename Key>
vc::Status set_unique(Map& map, const Key& key, std::uint32_t number, const char* what)
{
    // emplace leaves an existing entry as it is and reports false, which is how a repeated key is
    // noticed without losing the first number.
    if (!map.emplace(key, number).second)
        return vc::refuse(kBuild, std::string("repeated ") + what + " record");
    return vc::Status::ok();
}

object_entry entry_of(const vellumcrest_object& object, std::uint32_t number)
{
    object_entry entry;
    entry.number = number;
    entry.object_type = object.get_object_type();
    entry.unique_id_null = object.unique_id().is_null();
    // A null id gets approximation 0, but a real id might have 0 too, so unique_id_null is what
    // tells them apart.
    entry.approximation = entry.unique_id_null ? 0 : object.unique_id().get_approximation();
    return entry;
}

} // namespace

// Uses find because operator[] would add an entry for each unknown key; an unknown key gives
// kNoRecord.
std::uint32_t record_numbers::lookup(const std::map<std::string, std::uint32_t>& map, const std::string& key)
{
    const auto found = map.find(key);
    return found == map.end() ? kNoRecord : found->second;
}

void record_numbers::update_user(const std::string& name, std::uint32_t number)
{
    users[name] = number;
}

void record_numbers::update_object(std::uint64_t id, const object_entry& entry)
{
    // The old entry must go first, while its approximation is still known. If object 7 changes
    // from approximation 5 to 9, the pair (5, 7) is erased before (9, 7) is added; otherwise a
    // search for 5 would still lead to object 7.
    remove_object(id);
    objects[id] = entry;
    if (!entry.unique_id_null)
        approximations.emplace(entry.approximation, id);
}

void record_numbers::remove_object(std::uint64_t id)
{
    const auto found = objects.find(id);
    if (found == objects.end())
        return;
    if (!found->second.unique_id_null) {
        // Several objects can share one approximation, so the range is searched for the pair with
        // this id and the others stay.
        auto [first, last] = approximations.equal_range(found->second.approximation);
        for (; first != last; ++first)
            if (first->second == id) {
                approximations.erase(first);
                // erase has made the iterator invalid, so the loop must end before it is advanced.
                break;
            }
    }
    objects.erase(found);
}

// Expects a freshly constructed object, since nothing is cleared here: a second run on the same
// one would take its own singletons for repeated records.
vc::Status record_numbers::build(vellumcrest_datastore& store)
{
    std::uint32_t iterator = store.get_record_number_iterator();
    if (iterator == vellumcrest_datastore::kIteratorEnd)
        return vc::refuse(kBuild, "missing global values record");
    while (iterator != vellumcrest_datastore::kIteratorEnd) {
        // This call has to move the iterator on, as nothing else in the loop does.
        const std::uint32_t number = store.get_next_record_number(iterator);
        std::unique_ptr<vellumcrest_serialized_object> object;
        if (vc::Status status = read_any_record(store, number, object); !status)
            return status;
        vc::Status status;
        // The tag settles the class, which is what allows the static_casts in the cases below.
        switch (object->get_class_tag()) {
        case vellumcrest_global_values::kClassTag:
            status = set_singleton(global_values, number, "unexpected global values record");
            break;
        case vellumcrest_user::kClassTag:
            status =
                set_unique(users, static_cast<vellumcrest_user&>(*object).get_username(), number, "user");
            break;
        case vellumcrest_user_activity::kClassTag:
            // Plain assignment: when a key repeats, the record read last wins. Deleted objects and
            // persistent states are entered the same way, unlike the classes that refuse a repeat.
            user_activities[static_cast<vellumcrest_user_activity&>(*object).username] = number;
            break;
        case vellumcrest_share_groups::kClassTag:
            status = set_singleton(share_groups, number, "unexpected share groups record");
            break;
        case vellumcrest_cached_reconstructed_version::kClassTag: {
            const auto& version = static_cast<vellumcrest_cached_reconstructed_version&>(*object);
            status = set_unique(cached_versions,
                                std::make_pair(version.object_id, std::uint64_t{version.version_id}), number,
                                "cached version");
            break;
        }
        case vellumcrest_object::kClassTag: {
            const auto& stored = static_cast<vellumcrest_object&>(*object);
            // Tested here because update_object would quietly replace the earlier entry.
            if (objects.count(stored.get_object_id()) != 0)
                return vc::refuse(kBuild, "repeated object record");
            update_object(stored.get_object_id(), entry_of(stored, number));
            break;
        }
        case vellumcrest_deleted_object::kClassTag:
            deleted_objects[static_cast<vellumcrest_deleted_object&>(*object).get_object_id()] = number;
            break;
        case vellumcrest_object_private_data::kClassTag: {
            const auto& data = static_cast<vellumcrest_object_private_data&>(*object);
            status = set_unique(private_data, std::make_pair(data.get_username(), data.get_object_id()),
                                number, "object private data");
            break;
        }
        case vellumcrest_persistent_state::kClassTag:
            persistent_states[static_cast<vellumcrest_persistent_state&>(*object).get_state_id()] = number;
            break;
        case vellumcrest_office_data::kClassTag:
            status = set_singleton(office_data, number, "unexpected office data record");
            break;
        default:
            return vc::refuse(kBuild, "invalid object type");
        }
        if (!status)
            return status;
    }
    // Records may come in any order, so a missing singleton can be told only after the last one
    // was read.
    if (global_values == kNoRecord)
        return vc::refuse(kBuild, "missing global values record");
    if (office_data == kNoRecord)
        return vc::refuse(kBuild, "missing office data record");
    if (share_groups == kNoRecord)
        return vc::refuse(kBuild, "missing share groups record");
    return vc::Status::ok();
}

} // namespace vc::database
