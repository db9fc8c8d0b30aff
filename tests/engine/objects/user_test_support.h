#pragma once
// Shared pieces of the user tests: reading objects back through the engine's
// object builder, and the user record's stored layout written field by field,
// so that tests can build records the engine itself would never write (as
// they may arrive from outside).
#include "engine/crypto/keys/vellumcrest_hashed_passphrase.h"
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/crypto/keys/vellumcrest_master_keys.h"
#include "engine/crypto/keys/vellumcrest_passphrase_key.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes write_bytes(vellumcrest_serialized_object& object)
{
    ClearBuffer bytes;
    serialize_object_to_array(&object, bytes);
    return Bytes(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

// Reads one envelope through the engine's builder as a T; the refusal when
// it does not read.
template <class T> vc::Status read_as(const Bytes& bytes, std::unique_ptr<T>& out)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    vc::Status status =
        try_serialize_object_from_array(static_cast<std::uint32_t>(bytes.size()), bytes.data(),
                                        &vellumcrest_engine_serializer::object_builder, T::kClassTag, object);
    out.reset(dynamic_cast<T*>(object.release()));
    return status;
}

template <class T> std::unique_ptr<T> round_trip(vellumcrest_serialized_object& object)
{
    std::unique_ptr<T> read;
    if (!read_as(write_bytes(object), read))
        return nullptr;
    return read;
}

// The stored layout of a user record (class tag 2), any field settable and
// the class version choosable.
class UserLayout : public vellumcrest_serialized_object
{
public:
    std::uint32_t get_class_tag() const override { return vellumcrest_user::kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 1; }
    std::uint32_t get_class_version() const override { return class_version; }
    void bufferize(vellumcrest_serializer& s) override
    {
        s.bufferize(username);
        s.bufferize(timestamp);
        s.bufferize(private_data_number);
        s.bufferize(officename);
        s.bufferize(full_name);
        s.bufferize(description);
        s.bufferize(email);
        s.bufferize(phone);
        s.bufferize(enabled);
        s.bufferize(security_officer);
        s.bufferize(section_path);
        s.bufferize(static_cast<vellumcrest_serialized_object&>(hashed_passphrase));
        s.bufferize(static_cast<vellumcrest_serialized_object&>(passphrase_key));
        s.bufferize(static_cast<vellumcrest_serialized_object&>(passphrase_history));
        s.bufferize_raw64(passphrase_history_times);
        s.bufferize(security_level);
        s.bufferize(static_cast<vellumcrest_serialized_object&>(master_keys));
        s.bufferize(key_sets);
        s.bufferize(static_cast<vellumcrest_serialized_object&>(private_data_key));
        s.bufferize(private_data_key_index);
        s.bufferize(static_cast<vellumcrest_serialized_object&>(private_data));
    }

    std::uint32_t class_version = 2;
    std::string username = "alice";
    std::int64_t timestamp = 0;
    std::uint32_t private_data_number = 0;
    std::string officename = "office";
    std::string full_name;
    std::string description;
    std::string email;
    std::string phone;
    bool enabled = true;
    bool security_officer = false;
    std::vector<std::string> section_path;
    vellumcrest_hashed_passphrase hashed_passphrase;
    vellumcrest_passphrase_key passphrase_key;
    ClearBuffer passphrase_history;
    std::vector<std::uint64_t> passphrase_history_times;
    std::int32_t security_level = -1;
    vellumcrest_master_keys master_keys;
    std::vector<std::unique_ptr<vellumcrest_key_set>> key_sets;
    ClearBuffer private_data_key;
    std::int32_t private_data_key_index = -1;
    ClearBuffer private_data;
};

// A user read from a layout; null (with the refusal in status) when refused.
inline std::unique_ptr<vellumcrest_user> read_user(UserLayout& layout, vc::Status* status = nullptr)
{
    std::unique_ptr<vellumcrest_user> user;
    vc::Status result = read_as(write_bytes(layout), user);
    if (status)
        *status = result;
    return user;
}

} // namespace vc::test
