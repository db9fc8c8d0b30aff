// Building the index from every record of the datastore.
#include "engine/database/index/vellumcrest_database_index.h"
#include "engine/database/index/vellumcrest_record_reading.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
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

#include <memory>
#include <string>

namespace {

constexpr const char* kFunction = "vellumcrest_database::index::build_indexes";

// The member itself tells whether the record was seen, which works only if it starts as kNoRecord.
// If record 3 sets it and record 8 has the same class, the second call finds 3, refuses, and
// leaves 3 in place.
vc::Status set_singleton(std::uint32_t& member, std::uint32_t number, const char* name)
{
    if (member != vellumcrest_database_index::kNoRecord)
        return vc::Status::refused(std::string("unexpected ") + name + " record");
    member = number;
    return vc::Status::ok();
}

} // namespace

// Adds one record to the maps. The class tag picks the case, and it is what makes each static_cast
// below valid. A refusal leaves the entries of earlier records in place; build_indexes clears
// them.
vc::Status vellumcrest_database_index::index_record(const vellumcrest_serialized_object& record,
                                                    std::uint32_t number)
{
    switch (record.get_class_tag()) {
    case vellumcrest_global_values::kClassTag:
        return set_singleton(global_values_record_, number, "global values");
    case vellumcrest_office_data::kClassTag:
        return set_singleton(office_data_record_, number, "office data");
    case vellumcrest_share_groups::kClassTag:
        return set_singleton(share_groups_record_, number, "share groups");
    case vellumcrest_user::kClassTag: {
        const auto& user = static_cast<const vellumcrest_user&>(record);
        // The check comes before the assignment, which would otherwise replace the number of an
        // earlier user of the same name without a trace.
        if (vc::Status status = check_user_index(user.get_username(), number); !status)
            return status;
        users_[user.get_username()] = number;
        return vc::Status::ok();
    }
    case vellumcrest_user_activity::kClassTag: {
        const auto& activity = static_cast<const vellumcrest_user_activity&>(record);
        if (user_activities_.count(activity.username) != 0)
            return vc::Status::refused("two user activity records of one name");
        user_activities_[activity.username] = number;
        return vc::Status::ok();
    }
    case vellumcrest_cached_reconstructed_version::kClassTag: {
        const auto& version = static_cast<const vellumcrest_cached_reconstructed_version&>(record);
        // The key is the pair of ids, so versions 1 and 2 of one object make two entries; only the
        // same pair met twice is refused.
        if (cached_versions_.count({version.object_id, version.version_id}) != 0)
            return vc::Status::refused("two cached reconstructed version records of one version");
        cached_versions_[{version.object_id, version.version_id}] = number;
        return vc::Status::ok();
    }
    case vellumcrest_object::kClassTag: {
        const auto& object = static_cast<const vellumcrest_object&>(record);
        // The id's form is checked before is_null and get_approximation are asked about it, so a
        // malformed id is refused and never reaches the maps.
        if (vc::Status status = object.unique_id().check_well_formed(); !status)
            return status;
        // update_object_index treats an id indexed under another number as fatal. Two such records
        // in a datastore are bad data, not a program bug, so they are refused before that call.
        if (objects_.count(object.get_object_id()) != 0)
            return vc::Status::refused("two object records of one id");
        const bool null = object.unique_id().is_null();
        // A null unique id has its approximation passed as 0, which the update ignores, and
        // get_approximation is not called for it.
        update_object_index(object.get_object_id(), object.get_timestamp(), object.get_object_type(), null,
                            null ? 0 : object.unique_id().get_approximation(), number);
        return vc::Status::ok();
    }
    case vellumcrest_deleted_object::kClassTag:
        deleted_objects_[static_cast<const vellumcrest_deleted_object&>(record).get_object_id()] = number;
        return vc::Status::ok();
    case vellumcrest_object_private_data::kClassTag: {
        const auto& data = static_cast<const vellumcrest_object_private_data&>(record);
        // The const lookup cannot create an entry for the user, as operator[] would. The user's
        // maps are created by the assignment below, when their first record is accepted.
        if (lookup_object_private_data_record(data.get_username(), data.get_object_id()) != kNoRecord)
            return vc::Status::refused("two object private data records of one object and user");
        private_data_[data.get_username()].by_object_id[data.get_object_id()] = number;
        return vc::Status::ok();
    }
    case vellumcrest_persistent_state::kClassTag:
        persistent_states_[static_cast<const vellumcrest_persistent_state&>(record).get_state_id()] = number;
        return vc::Status::ok();
    // One record of a class without a case above is enough to refuse the whole build.
    default:
        return vc::Status::refused("invalid object type");
    }
}

vc::Status vellumcrest_database_index::build_indexes(vellumcrest_datastore& store)
{
    VC_CHECK(store.is_open() && store.get_index() != nullptr,
             "vellumcrest_datastore::get_record_number_iterator");
    // Called only for its check, which is fatal while the type is 0; the value is not needed. The
    // reset below keeps the type.
    get_database_type();
    // Entries left from an earlier build would make the same records look like duplicates, and a
    // singleton number still set would refuse the first record of its class.
    reset();
    vc::Status status = vc::Status::ok();
    std::uint32_t iterator = store.get_record_number_iterator();
    // The status is tested first, so the first refusal ends the walk and its reason is the one
    // reported.
    while (status && iterator != vellumcrest_datastore::kIteratorEnd) {
        const std::uint32_t number = store.get_next_record_number(iterator);
        std::unique_ptr<vellumcrest_serialized_object> record;
        status = vc::database::read_record_object(store, number, record);
        // The record is used only after a successful read. It is destroyed at the end of each
        // pass, as the index keeps keys and numbers, not objects.
        if (status)
            status = index_record(*record, number);
    }
    // A missing singleton can be known only once every record has been seen. Each test also
    // requires a good status, so an earlier reason is not overwritten: with office data and share
    // groups both missing, office data is reported.
    if (status && global_values_record_ == kNoRecord)
        status = vc::Status::refused("missing global values record");
    if (status && office_data_record_ == kNoRecord)
        status = vc::Status::refused("missing office data record");
    if (status && share_groups_record_ == kNoRecord)
        status = vc::Status::refused("missing share groups record");
    if (status)
        return status;
    // A failed build may have filled some maps, so they are emptied before returning. The reason
    // lives in the status, not in the index, and survives the reset.
    reset();
    return vc::refuse(kFunction, status.reason());
}
