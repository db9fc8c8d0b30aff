// Whether a saved index agrees with itself and with the records present.
#include "engine/database/index/vellumcrest_database_index.h"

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

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Passed to vc::refuse with each refusal check_consistent makes, so they all carry one name.
constexpr const char* kCheckConsistent = "vellumcrest_database::index::check_consistent";

// Gathers the record numbers the index names, refusing one named twice or
// one the data file lacks.
class named_records
{
public:
    // Keeps a reference to the set, not a copy, so the caller's set must outlive this object.
    explicit named_records(const std::set<std::uint32_t>& present) : present_(present) {}

    // Tests presence before repetition, so a number reaches named_ only if it is stored. The
    // refusal is built without a function name; check_consistent wraps the reason under its own.
    vc::Status add(std::uint32_t number, const char* what)
    {
        if (present_.count(number) == 0)
            return vc::Status::refused(std::string(what) + " names record " + std::to_string(number) +
                                       ", which is not stored");
        // insert() reports false for a number already taken, whichever entry took it, so a record
        // shared by a user entry and an object entry is caught as well as one repeated within a
        // map.
        if (!named_.insert(number).second)
            return vc::Status::refused("record " + std::to_string(number) + " is named twice");
        return vc::Status::ok();
    }
    // A template because the maps differ in key type; only the mapped value, the record number, is
    // used. Stops at the first refusal.
    template <class Map> vc::Status add_values(const Map& map, const char* what)
    {
        for (const auto& entry : map)
            if (vc::Status status = add(entry.second, what); !status)
                return status;
        return vc::Status::ok();
    }
    std::size_t size() const { return named_.size(); }

private:
    const std::set<std::uint32_t>& present_;
    // Subset of present_ by construction. Equal sizes therefore mean equal sets, which
    // check_consistent relies on to find records left unindexed.
    std::set<std::uint32_t> named_;
};

} // namespace

// Works from the record numbers alone, without reading a record. The checks build on each other:
// the record numbers are proved stored and distinct first, and the comparison of objects with
// their record entries then depends on that.
vc::Status vellumcrest_database_index::check_consistent(const std::set<std::uint32_t>& present) const
{
    const auto refuse = [](const std::string& reason) { return vc::refuse(kCheckConsistent, reason); };
    if (database_type_ == 0)
        return refuse("no database type");
    // What only a server's database indexes.
    if (!users_by_timestamp_.empty() || !user_timestamps_.empty() || !objects_by_timestamp_.empty())
        return refuse("timestamp maps in a client database");
    // The same rule for the maps kept per user: a single filled timestamp map under one user is
    // enough to refuse.
    for (const auto& [name, maps] : private_data_)
        if (!maps.by_timestamp.empty() || !maps.timestamps.empty())
            return refuse("timestamp maps in a client database");

    // One collector serves all the entries below; a separate one per map would miss a record named
    // by two different maps.
    named_records named(present);
    // From here each step runs only while status is good, so the first refusal is the one reported
    // and later steps cannot overwrite its reason.
    vc::Status status = named.add(global_values_record_, "the global values entry");
    if (status)
        status = named.add(office_data_record_, "the office data entry");
    if (status)
        status = named.add(share_groups_record_, "the share groups entry");
    if (status)
        status = named.add_values(persistent_states_, "a persistent state entry");
    if (status)
        status = named.add_values(users_, "a user entry");
    if (status)
        status = named.add_values(user_activities_, "a user activity entry");
    if (status)
        status = named.add_values(deleted_objects_, "a deleted object entry");
    if (status)
        status = named.add_values(cached_versions_, "a cached reconstructed version entry");
    // Testing status in the loop condition skips the loop after an earlier refusal and also ends
    // it at the first refusal inside.
    for (auto user = private_data_.begin(); status && user != private_data_.end(); ++user)
        status = named.add_values(user->second.by_object_id, "an object private data entry");
    for (auto object = objects_.begin(); status && object != objects_.end(); ++object)
        status = named.add(object->second.record_number, "an object entry");
    if (!status)
        return refuse(status.reason());
    // The named numbers are a subset of the present ones, so the subtraction cannot wrap. With 5
    // records stored and 4 named, the reason says 1 is not indexed.
    if (named.size() != present.size())
        return refuse(std::to_string(present.size() - named.size()) + " stored records are not indexed");

    // Each object has its record entry, and each record entry with a unique
    // id its one approximation entry.
    if (object_records_.size() != objects_.size())
        return refuse("object entries and object record entries do not match");
    // Pairs of approximation and record number, worked out from the object records for comparison
    // with what approximations_ holds.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
    for (const auto& [id, object] : objects_) {
        // The objects' record numbers are already known to be distinct, so each successful lookup
        // accounts for a different entry. With the sizes equal, no object record entry can be left
        // without an object.
        const auto record = object_records_.find(object.record_number);
        if (record == object_records_.end())
            return refuse("object " + std::to_string(id) + " has no object record entry");
        // A null unique id adds no pair, so an approximation entry pointing at such an object
        // makes the comparison below fail.
        if (!record->second.unique_id_null)
            expected.emplace_back(record->second.approximation, object.record_number);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found(approximations_.begin(),
                                                               approximations_.end());
    // Objects are walked by id, not by approximation, so the two lists start in different orders.
    // Objects in records 9 and 4 sharing approximation 50 give (50,9),(50,4), which sorts to
    // (50,4),(50,9). Repeated pairs are kept, so a doubled entry is a mismatch too.
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    if (expected != found)
        return refuse("approximation entries do not match the object records");
    return vc::Status::ok();
}

vc::Status vellumcrest_database_index::check_consistent(const vellumcrest_datastore& store) const
{
    // Collects the stored record numbers, then hands them to the overload above, which makes all
    // the decisions. An empty store gives an empty set.
    std::set<std::uint32_t> present;
    std::uint32_t iterator = store.get_record_number_iterator();
    // Each call moves the iterator on until it equals the end value. The end() hint makes
    // insertion cheap when numbers arrive in ascending order and does no harm when they do not.
    while (iterator != vellumcrest_datastore::kIteratorEnd)
        present.insert(present.end(), store.get_next_record_number(iterator));
    return check_consistent(present);
}

namespace {

// The class tag of the object in a record's envelope: the byte 0x01, the
// Adler-32, then the tag as a varint (least significant group first).
bool envelope_class_tag(const std::uint8_t* data, std::uint32_t size, std::uint32_t& tag)
{
    // One marker byte plus the four bytes of the Adler-32.
    constexpr std::uint32_t kTagOffset = 5;
    // The size is tested first, so data is not touched when the record is too short to hold a tag
    // byte.
    if (size <= kTagOffset || data[0] != 0x01)
        return false;
    tag = 0;
    // Seven bits a byte, so a 32-bit tag needs at most five. Bytes AC 02 give 0x2C, then 2 << 7 =
    // 256 is added: tag 300. The clear high bit of 02 ends it.
    for (std::uint32_t i = 0; i < 5 && kTagOffset + i < size; ++i) {
        const std::uint8_t byte = data[kTagOffset + i];
        tag |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0)
            return true;
    }
    // The record ended, or five bytes passed, with the high bit still set. tag then holds a
    // partial value and must not be used.
    return false;
}

} // namespace

// Compares each record's class tag with the class its index entry implies, without building the
// object. A refusal at any step ends the whole check.
vc::Status vellumcrest_database_index::check_record_kinds(vellumcrest_datastore& store) const
{
    constexpr const char* kKindsFunction = "vellumcrest_database::index::check_record_kinds";
    const auto check = [&store](std::uint32_t number, std::uint32_t expected_tag) {
        // Asked before the read, since this method does not depend on check_consistent having run
        // and the index may name a record the store lacks.
        if (!store.get_index() || !store.get_index()->has_record(number))
            return vc::refuse(kKindsFunction, "record " + std::to_string(number) + " is not stored");
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        store.read_record(number, &data, &size);
        std::uint32_t tag = 0;
        // The order matters: tag is compared only once it has been read completely.
        if (!envelope_class_tag(data, size, tag) || tag != expected_tag)
            return vc::refuse(kKindsFunction, "record " + std::to_string(number) + " is not of class " +
                                                  std::to_string(expected_tag));
        return vc::Status::ok();
    };
    const auto check_values = [&check](const auto& map, std::uint32_t expected_tag) {
        for (const auto& entry : map)
            if (vc::Status status = check(entry.second, expected_tag); !status)
                return status;
        return vc::Status::ok();
    };
    vc::Status status = check(global_values_record_, vellumcrest_global_values::kClassTag);
    if (status)
        status = check(office_data_record_, vellumcrest_office_data::kClassTag);
    if (status)
        status = check(share_groups_record_, vellumcrest_share_groups::kClassTag);
    if (status)
        status = check_values(persistent_states_, vellumcrest_persistent_state::kClassTag);
    if (status)
        status = check_values(users_, vellumcrest_user::kClassTag);
    if (status)
        status = check_values(user_activities_, vellumcrest_user_activity::kClassTag);
    if (status)
        status = check_values(deleted_objects_, vellumcrest_deleted_object::kClassTag);
    if (status)
        status = check_values(cached_versions_, vellumcrest_cached_reconstructed_version::kClassTag);
    for (auto user = private_data_.begin(); status && user != private_data_.end(); ++user)
        status = check_values(user->second.by_object_id, vellumcrest_object_private_data::kClassTag);
    for (auto object = objects_.begin(); status && object != objects_.end(); ++object)
        status = check(object->second.record_number, vellumcrest_object::kClassTag);
    // Returned as it is, because check has already given the refusal this method's name.
    return status;
}
