#pragma once
// A user's live presence as the server reports it (class tag 4, a record):
// online or not, the chosen status text, and the times of the last login,
// activity and logout. The client keeps the latest one per user name and
// copies it into the run-time fields of the user records it hands out.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/records/vellumcrest_record.h"

#include <cstdint>
#include <memory>
#include <string>

class vellumcrest_user_activity : public vellumcrest_serialized_object, public vellumcrest_record
{
public:
    static constexpr std::uint32_t kClassTag = 4;

    vellumcrest_user_activity() = default;
    vellumcrest_user_activity(const vellumcrest_user_activity&) = default;
    vellumcrest_user_activity& operator=(const vellumcrest_user_activity&) = default;
    ~vellumcrest_user_activity() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 4; }
    std::uint32_t get_class_version() const override { return 4; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // A new record (not stored, not held) with every field copied.
    std::unique_ptr<vellumcrest_user_activity> clone() const;

    std::string username;
    std::int64_t last_login = 0;
    // Shown only while the user is online.
    std::int64_t last_activity = 0;
    std::int64_t last_logout = 0;
    // The server's own text and number: kept and copied, not interpreted.
    std::string server_text;
    std::uint32_t server_number = 0;
    std::string status_text;
    bool online = false;
};
