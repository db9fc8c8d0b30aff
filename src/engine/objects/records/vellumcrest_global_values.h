#pragma once
// The one record that describes a local database: its type, the user and
// office it belongs to, the magic number its server reported, and how far the
// incremental synchronisation of users, objects and private data has come
// (the server timestamps of the newest changes already merged).
//
// The database reads and writes the numeric fields directly under its own
// lock. Four reserved values travel with the record and mean nothing to the
// client: a new record holds 1 in each, and a record read from disk keeps and
// writes back whatever it read.
//
// Class version 6 adds, at the end, the names of the security officers whose
// office data this database has taken, so that a policy signed by an officer
// never seen before can be pointed out to the user. A version 5 record, as
// older databases hold it, reads with an empty list.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/records/vellumcrest_record.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class vellumcrest_global_values : public vellumcrest_serialized_object, public vellumcrest_record
{
public:
    static constexpr std::uint32_t kClassTag = 1;
    // The only database type the client creates and opens.
    static constexpr std::uint32_t kClientDatabaseType = 1;

    vellumcrest_global_values() = default;
    vellumcrest_global_values(const vellumcrest_global_values&) = default;
    vellumcrest_global_values& operator=(const vellumcrest_global_values&) = default;
    ~vellumcrest_global_values() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 5; }
    std::uint32_t get_class_version() const override { return 6; }
    void bufferize(vellumcrest_serializer& serializer) override;

    std::string get_username() const { return username_; }
    void set_username(const std::string& username) { username_ = username; }
    std::string get_officename() const { return officename_; }
    void set_officename(const std::string& officename) { officename_ = officename; }

    // 0 until the database sets it at creation.
    std::uint32_t database_type = 0;
    // 0 until the database records the value its server reports.
    std::uint64_t magic_number = 0;
    std::uint64_t last_known_user_timestamp = 0;
    std::uint64_t last_known_object_timestamp = 0;
    // Only ever raised.
    std::uint64_t last_known_object_private_data_timestamp = 0;
    // Only ever added to, each name once.
    std::vector<std::string> office_data_signers;

private:
    std::string username_;
    std::string officename_;
    std::array<std::uint64_t, 4> reserved_{1, 1, 1, 1};
};
