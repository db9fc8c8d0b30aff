#pragma once
// Shared by the database tests: a base folder, file snapshots, and records
// written straight into a database's datastore to make damaged databases.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace vc::test {

inline constexpr const char* kUser = "alice";
inline constexpr const char* kOffice = "acme";
inline constexpr std::uint32_t kType = vellumcrest_global_values::kClientDatabaseType;

// Every regular file below a folder with its bytes, by relative path.
inline std::map<std::string, std::string> tree_snapshot(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> out;
    if (!std::filesystem::exists(folder))
        return out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        out[std::filesystem::relative(entry.path(), folder).string()] = bytes.str();
    }
    return out;
}

inline std::string serialized(vellumcrest_serialized_object& object)
{
    ClearBuffer bytes;
    serialize_object_to_array(&object, bytes);
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

// Appends raw records to a closed database's data file in one transaction.
inline void append_records(const std::filesystem::path& data_file, const std::vector<std::string>& records)
{
    vellumcrest_datastore store;
    std::unique_ptr<vellumcrest_serialized_object> caller;
    if (!store.open(data_file.string(), false, caller))
        throw std::runtime_error("datastore does not open");
    store.begin_transaction();
    for (const auto& bytes : records) {
        std::uint32_t number = vellumcrest_datastore::kNoRecord;
        store.write_record(&number, static_cast<std::uint32_t>(bytes.size()), bytes.data());
    }
    store.commit_transaction(nullptr);
    store.close(nullptr);
}

// A base folder holding a fresh, closed database of kUser in kOffice.
class DatabaseFolder
{
public:
    DatabaseFolder()
    {
        vellumcrest_database database;
        if (!database.create_database(base(), kType, kOffice, kUser))
            throw std::runtime_error("create failed");
    }
    std::string base() const { return temp_.path().string(); }
    std::filesystem::path folder() const { return temp_.path() / kUser / kOffice; }
    std::filesystem::path data_file() const { return folder() / vellumcrest_database::kDataFileName; }

private:
    TempDir temp_;
};

} // namespace vc::test
