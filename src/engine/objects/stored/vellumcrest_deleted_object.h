#pragma once
// The tombstone the server sends when an object is removed (class tag 16, a
// record): the removed object's id, the server's timestamp of the removal,
// the user name, time and share list that travel with it. The database drops
// the object when it applies the tombstone and keeps it no longer than that.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/records/vellumcrest_record.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"

#include <cstdint>
#include <string>

class vellumcrest_deleted_object : public vellumcrest_serialized_object, public vellumcrest_record
{
public:
    static constexpr std::uint32_t kClassTag = 16;

    vellumcrest_deleted_object() = default;
    vellumcrest_deleted_object(const vellumcrest_deleted_object&) = default;
    vellumcrest_deleted_object& operator=(const vellumcrest_deleted_object&) = default;
    ~vellumcrest_deleted_object() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    std::uint64_t get_object_id() const { return object_id_; }
    void set_object_id(std::uint64_t object_id) { object_id_ = object_id; }
    // The server's timestamp of the removal.
    std::uint64_t get_timestamp() const { return timestamp_; }
    void set_timestamp(std::uint64_t timestamp) { timestamp_ = timestamp; }
    const std::string& get_username() const { return user_name_; }
    void set_username(const std::string& name) { user_name_ = name; }
    std::int64_t get_time() const { return time_; }
    void set_time(std::int64_t time) { time_ = time; }
    vellumcrest_object_share_list& get_share_list() { return share_list_; }
    const vellumcrest_object_share_list& get_share_list() const { return share_list_; }

private:
    std::uint64_t object_id_ = 0;
    std::uint64_t timestamp_ = 0;
    std::string user_name_;
    std::int64_t time_ = 0;
    vellumcrest_object_share_list share_list_;
};
