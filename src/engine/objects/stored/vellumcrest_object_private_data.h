#pragma once
// One user's private data for one object (class tag 17, a record): the
// owner's notes, flags and similar data, serialized and encrypted under a
// fresh key that is wrapped under the owner's private-data key, so that only
// the owner reads it. A record with both buffers empty and timestamp 0 (made
// locally, never stored by the server) stands for no private data.
//
// Private data comes back from the server: reading it never ends the
// process. Buffers that do not fit together, a key index that names none of
// the owner's key sets, a package that does not open and bytes that do not
// read all give null with a trace-log line, and the caller falls back to
// having none. Storing a null object is fatal, and so is an owner without
// key sets: the program only stores data it made for its own user.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/records/vellumcrest_record.h"

#include <cstdint>
#include <memory>
#include <string>

class vellumcrest_user;

class vellumcrest_object_private_data : public vellumcrest_serialized_object, public vellumcrest_record
{
public:
    static constexpr std::uint32_t kClassTag = 17;
    static constexpr std::int32_t kNoKeyIndex = -1;

    vellumcrest_object_private_data() = default;
    vellumcrest_object_private_data(const vellumcrest_object_private_data&) = default;
    vellumcrest_object_private_data& operator=(const vellumcrest_object_private_data&) = default;
    ~vellumcrest_object_private_data() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // A new record (not stored, not held) with copies of all seven fields.
    std::unique_ptr<vellumcrest_object_private_data> clone() const;

    // Serializes the object (required) and encrypts it under a fresh key
    // wrapped under the owner's newest private-data key; the key index is the
    // owner's newest. Fatal when the owner has no key set.
    void set_private_data(vellumcrest_crypto_manager& crypto, vellumcrest_user& owner,
                          vellumcrest_serialized_object* object);
    // The object back, read with the builder and required to be of the class
    // tag; the caller owns it. Null without a log line when the record stands
    // for no private data, null with one when it does not open or read.
    std::unique_ptr<vellumcrest_serialized_object> get_private_data(vellumcrest_crypto_manager& crypto,
                                                                    vellumcrest_user& owner,
                                                                    vellumcrest_object_builder builder,
                                                                    std::uint32_t expected_class_tag) const;

    std::uint64_t get_object_id() const { return object_id_; }
    void set_object_id(std::uint64_t object_id) { object_id_ = object_id; }
    // The server's timestamp of this private data; 0 until the server stored it.
    std::uint64_t get_timestamp() const { return timestamp_; }
    void set_timestamp(std::uint64_t timestamp) { timestamp_ = timestamp; }
    // The owner.
    const std::string& get_username() const { return user_name_; }
    void set_username(const std::string& name) { user_name_ = name; }
    // The time of the last change.
    std::int64_t get_time() const { return time_; }
    void set_time(std::int64_t time) { time_ = time; }
    // The owner's key set whose private-data key wraps the data key.
    std::int32_t get_key_index() const { return key_index_; }
    const ClearBuffer& get_data_key() const { return data_key_; }
    const ClearBuffer& get_encrypted_data() const { return encrypted_data_; }

private:
    std::uint64_t object_id_ = 0;
    std::uint64_t timestamp_ = 0;
    std::string user_name_;
    std::int64_t time_ = 0;
    std::int32_t key_index_ = kNoKeyIndex;
    ClearBuffer data_key_;
    ClearBuffer encrypted_data_;
};
