#pragma once
// Databases for the datastream and version-content tests: an open database of
// a user with real keys, objects written straight into it, and a look at its
// files.
#include "database_test_support.h"

#include "engine/database/core/vellumcrest_database.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored_object_test_support.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/versions/vellumcrest_cached_reconstructed_version.h"
#include "support/key_session.h"
#include "support/status_assertions.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file_bytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes pattern(std::size_t size, std::uint8_t seed)
{
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(seed + i * 7);
    return out;
}

// The crypto session and the user every datastream database belongs to.
struct DatastreamKeys
{
    KeySession session;
    vellumcrest_crypto_manager& crypto = session.crypto;
    std::unique_ptr<vellumcrest_user> user = make_user_with_keys(crypto, kUser, "alice's pass phrase");
};

// An open database in a fresh folder, with the keys' user as its current
// local user.
class DatastreamDatabase
{
public:
    explicit DatastreamDatabase(DatastreamKeys& keys,
                                vc::platform::FileSystem& fs = vc::platform::real_file_system())
        : database_(std::make_unique<vellumcrest_database>(fs))
    {
        open(keys);
    }

    void open(DatastreamKeys& keys)
    {
        if (!database_->open_database(folder_.base(), kType, kOffice, kUser, false))
            throw std::runtime_error("open failed");
        database_->set_current_local_user(keys.user->clone());
    }
    // Closes and opens again with a fresh object over the file system.
    void reopen(DatastreamKeys& keys, vc::platform::FileSystem& fs = vc::platform::real_file_system())
    {
        database_ = std::make_unique<vellumcrest_database>(fs);
        open(keys);
    }

    vellumcrest_database& operator*() { return *database_; }
    vellumcrest_database* operator->() { return database_.get(); }
    std::unique_ptr<vellumcrest_database>& holder() { return database_; }
    std::string base() const { return folder_.base(); }
    std::filesystem::path folder() const { return folder_.folder(); }
    std::filesystem::path datastreams() const { return folder() / vellumcrest_database::kDatastreamsFolder; }

    void write(vellumcrest_object& object)
    {
        database_->begin_transaction();
        database_->write_object(object);
        database_->commit_transaction();
    }

    std::string version_file(std::uint64_t object_id)
    {
        std::string path;
        EXPECT_TRUE(database_->make_version_datastream_file_path(object_id, path));
        return path;
    }

private:
    DatabaseFolder folder_;
    std::unique_ptr<vellumcrest_database> database_;
};

// An object of the given versions (offsets, sizes, synchronized sizes as
// given) with a Create audit.
inline std::unique_ptr<vellumcrest_object> stored_object(std::uint64_t object_id,
                                                         std::initializer_list<VersionSpec> versions)
{
    auto object = make_object({{vellumcrest_audit_action::create}}, versions);
    object->set_object_id(object_id);
    object->set_timestamp(1);
    return object;
}

} // namespace vc::test
