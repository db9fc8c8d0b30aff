// The saved form of the database index (see the header for the layout).
#include "engine/database/index/vellumcrest_database_index.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

namespace {

// Value fields of the map entries, in saved order.
void bufferize_value(vellumcrest_serializer& s, std::uint32_t& value)
{
    s.bufferize(value);
}
void bufferize_value(vellumcrest_serializer& s, std::uint64_t& value)
{
    s.bufferize(value);
}
void bufferize_value(vellumcrest_serializer& s, std::string& value)
{
    s.bufferize(value);
}
// A pair key is saved as its two numbers, object id before version id, with nothing between them.
// Reading uses the same two calls, so their order is part of the saved form.
void bufferize_value(vellumcrest_serializer& s, std::pair<std::uint64_t, std::uint32_t>& key)
{
    s.bufferize(key.first);
    s.bufferize(key.second);
}
void bufferize_value(vellumcrest_serializer& s, vellumcrest_database_index::object_entry& entry)
{
    s.bufferize(entry.object_type);
    s.bufferize(entry.record_number);
}
void bufferize_value(vellumcrest_serializer& s, vellumcrest_database_index::object_record_entry& entry)
{
    // All three fields are saved whatever the flag says, so an entry with a null unique id still
    // carries an approximation and reading needs no branch.
    s.bufferize(entry.timestamp);
    s.bufferize(entry.unique_id_null);
    s.bufferize(entry.approximation);
}

// A count written by a careless writer may read as a negative signed number:
// it means no entries.
std::uint32_t read_count(vellumcrest_serializer& s)
{
    const std::uint32_t count = s.read_varint32();
    // 0x7FFFFFFF is the largest count that passes unchanged; 0x80000000 and above give 0.
    return static_cast<std::int32_t>(count) < 0 ? 0 : count;
}

// The overloads of bufferize_value must stay above these templates: for plain integers, lookup
// from a template finds only functions already declared at this point.
template <class Map> void write_map(vellumcrest_serializer& s, const Map& map)
{
    s.write_varint32(static_cast<std::uint32_t>(map.size()));
    for (const auto& [key, value] : map) {
        // The serializer takes non-const references because the same call also reads, so the const
        // key and value are copied first.
        auto key_copy = key;
        auto value_copy = value;
        bufferize_value(s, key_copy);
        bufferize_value(s, value_copy);
    }
}

// A repeated key keeps the value read last.
template <class Map> void read_map(vellumcrest_serializer& s, Map& map)
{
    map.clear();
    for (std::uint32_t remaining = read_count(s); remaining > 0; --remaining) {
        typename Map::key_type key{};
        typename Map::mapped_type value{};
        bufferize_value(s, key);
        bufferize_value(s, value);
        // A plain insert would keep the first value: for the entries (4, 10) and (4, 12), this
        // leaves 4 mapped to 12.
        map.insert_or_assign(std::move(key), std::move(value));
    }
}

template <class Map> void bufferize_map(vellumcrest_serializer& s, Map& map)
{
    if (s.is_writing())
        write_map(s, map);
    else
        read_map(s, map);
}

} // namespace

void vellumcrest_database_index::bufferize(vellumcrest_serializer& s)
{
    // The type is set directly here, without the check in set_database_type, so reading replaces
    // whatever type the index had.
    s.bufferize(database_type_);
    s.bufferize(global_values_record_);
    s.bufferize(office_data_record_);
    s.bufferize(share_groups_record_);
    bufferize_map(s, persistent_states_);
    bufferize_map(s, users_);
    bufferize_map(s, users_by_timestamp_);
    bufferize_map(s, user_timestamps_);
    bufferize_map(s, user_activities_);
    bufferize_map(s, objects_);
    if (s.is_writing()) {
        write_map(s, approximations_);
    } else {
        // The loop below only adds entries, so old ones must go first. read_map cannot serve here,
        // since it would keep one record per approximation: (7, 1) and (7, 2) must both survive,
        // and come back as 2, then 1.
        approximations_.clear();
        for (std::uint32_t remaining = read_count(s); remaining > 0; --remaining) {
            std::uint32_t approximation = 0;
            std::uint32_t number = 0;
            s.bufferize(approximation);
            s.bufferize(number);
            insert_approximation(approximation, number);
        }
    }
    bufferize_map(s, objects_by_timestamp_);
    bufferize_map(s, object_records_);
    bufferize_map(s, deleted_objects_);
    bufferize_map(s, cached_versions_);

    if (s.is_writing()) {
        s.write_varint32(static_cast<std::uint32_t>(private_data_.size()));
        for (auto& [name, maps] : private_data_) {
            std::string name_copy = name;
            s.bufferize(name_copy);
            write_map(s, maps.by_object_id);
            write_map(s, maps.by_timestamp);
            write_map(s, maps.timestamps);
        }
        // Writing must stop here, because the code below clears the live private data before
        // reading.
        return;
    }
    private_data_.clear();
    for (std::uint32_t remaining = read_count(s); remaining > 0; --remaining) {
        std::string name;
        s.bufferize(name);
        private_data_maps maps;
        read_map(s, maps.by_object_id);
        read_map(s, maps.by_timestamp);
        read_map(s, maps.timestamps);
        // A repeated user name replaces all three maps of the earlier entry; they are not merged.
        private_data_.insert_or_assign(std::move(name), std::move(maps));
    }
}
