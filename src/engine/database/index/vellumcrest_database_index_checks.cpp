// Whether a saved index agrees with itself and with the records present.
#include "engine/database/index/vellumcrest_database_index.h"

#include "engine/storage/datastore/vellumcrest_datastore.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* kFunction = "vellumcrest_database::index::check_consistent";

// Gathers the record numbers the index names, refusing one named twice or
// one the data file lacks.
class named_records
{
public:
    explicit named_records(const std::set<std::uint32_t>& present) : present_(present) {}

    vc::Status add(std::uint32_t number, const char* what)
    {
        if (present_.count(number) == 0)
            return vc::Status::refused(std::string(what) + " names record " + std::to_string(number) +
                                       ", which is not stored");
        if (!named_.insert(number).second)
            return vc::Status::refused("record " + std::to_string(number) + " is named twice");
        return vc::Status::ok();
    }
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
    std::set<std::uint32_t> named_;
};

} // namespace

vc::Status vellumcrest_database_index::check_consistent(const std::set<std::uint32_t>& present) const
{
    const auto refuse = [](const std::string& reason) { return vc::refuse(kFunction, reason); };
    if (database_type_ == 0)
        return refuse("no database type");
    // What only a server's database indexes.
    if (!users_by_timestamp_.empty() || !user_timestamps_.empty() || !objects_by_timestamp_.empty())
        return refuse("timestamp maps in a client database");
    for (const auto& [name, maps] : private_data_)
        if (!maps.by_timestamp.empty() || !maps.timestamps.empty())
            return refuse("timestamp maps in a client database");

    named_records named(present);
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
    for (auto user = private_data_.begin(); status && user != private_data_.end(); ++user)
        status = named.add_values(user->second.by_object_id, "an object private data entry");
    for (auto object = objects_.begin(); status && object != objects_.end(); ++object)
        status = named.add(object->second.record_number, "an object entry");
    if (!status)
        return refuse(status.reason());
    if (named.size() != present.size())
        return refuse(std::to_string(present.size() - named.size()) + " stored records are not indexed");

    // Each object has its record entry, and each record entry with a unique
    // id its one approximation entry.
    if (object_records_.size() != objects_.size())
        return refuse("object entries and object record entries do not match");
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
    for (const auto& [id, object] : objects_) {
        const auto record = object_records_.find(object.record_number);
        if (record == object_records_.end())
            return refuse("object " + std::to_string(id) + " has no object record entry");
        if (!record->second.unique_id_null)
            expected.emplace_back(record->second.approximation, object.record_number);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found(approximations_.begin(),
                                                               approximations_.end());
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    if (expected != found)
        return refuse("approximation entries do not match the object records");
    return vc::Status::ok();
}

vc::Status vellumcrest_database_index::check_consistent(const vellumcrest_datastore& store) const
{
    std::set<std::uint32_t> present;
    std::uint32_t iterator = store.get_record_number_iterator();
    while (iterator != vellumcrest_datastore::kIteratorEnd)
        present.insert(present.end(), store.get_next_record_number(iterator));
    return check_consistent(present);
}
