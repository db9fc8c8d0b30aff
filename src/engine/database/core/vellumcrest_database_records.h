#pragma once
// The record numbers the database finds its records by, built by reading
// every record of the datastore. A record the database cannot take (one it
// cannot read, an unknown class, a second singleton, a missing singleton) is
// a refusal with the reason, never the end of the process.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class vellumcrest_datastore;

namespace vc::database {

inline constexpr std::uint32_t kNoRecord = 0x80000000u;

struct object_entry
{
    std::uint32_t number = kNoRecord;
    std::uint32_t object_type = 0;
    bool unique_id_null = true;
    std::uint32_t approximation = 0;

    bool operator==(const object_entry& other) const = default;
};

class record_numbers
{
public:
    explicit record_numbers(std::uint32_t database_type) : database_type(database_type) {}

    vc::Status build(vellumcrest_datastore& store);

    void update_user(const std::string& name, std::uint32_t number);
    void update_object(std::uint64_t id, const object_entry& entry);
    void remove_object(std::uint64_t id);
    static std::uint32_t lookup(const std::map<std::string, std::uint32_t>& map, const std::string& key);

    // Equal maps and numbers; used to compare a kept index with a rebuilt one.
    bool operator==(const record_numbers& other) const = default;

    std::uint32_t database_type;
    std::uint32_t global_values = kNoRecord;
    std::uint32_t office_data = kNoRecord;
    std::uint32_t share_groups = kNoRecord;
    std::map<std::string, std::uint32_t> users;
    std::map<std::string, std::uint32_t> user_activities;
    std::map<std::uint64_t, object_entry> objects;
    // Equal approximations keep their order of entry.
    std::multimap<std::uint32_t, std::uint64_t> approximations;
    std::map<std::uint64_t, std::uint32_t> deleted_objects;
    std::map<std::uint32_t, std::uint32_t> persistent_states;
    std::map<std::pair<std::string, std::uint64_t>, std::uint32_t> private_data;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint32_t> cached_versions;
};

} // namespace vc::database
