#pragma once
// An application state object the client keeps in its local database under a
// numeric id (class tag 18, a record): serialized and encrypted under a fresh
// key wrapped under the current user's local-database key, optionally with a
// datastream file of its own whose key, IV, check value and size the record
// carries. A record without datastream holds a stream size with all bits set.
//
// Only this client writes these records, for its own user: a missing object,
// a user without key sets, an empty buffer where a key or state is required,
// and state that does not open or read are fatal errors of the program (the
// read_ functions refuse the last instead, for records read back from disk).
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/records/vellumcrest_record.h"

#include <cstdint>
#include <memory>

class vellumcrest_user;

class vellumcrest_persistent_state : public vellumcrest_serialized_object, public vellumcrest_record
{
public:
    static constexpr std::uint32_t kClassTag = 18;
    static constexpr std::int32_t kNoKeyIndex = -1;
    // The stream size of a state without datastream.
    static constexpr std::uint64_t kNoStream = ~std::uint64_t{0};
    using symmetric_key =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data>;

    vellumcrest_persistent_state() = default;
    vellumcrest_persistent_state(const vellumcrest_persistent_state&) = default;
    vellumcrest_persistent_state& operator=(const vellumcrest_persistent_state&) = default;
    ~vellumcrest_persistent_state() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 3; }
    std::uint32_t get_class_version() const override { return 3; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Serializes the object (required) and encrypts it under a fresh key
    // wrapped under the user's newest local-database key.
    void set_persistent_state(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                              vellumcrest_serialized_object* object);
    // The state object back, read with the builder and required to be of the
    // class tag; the caller owns it.
    std::unique_ptr<vellumcrest_serialized_object>
    get_persistent_state(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                         vellumcrest_object_builder builder, std::uint32_t expected_class_tag) const;

    // Keeps the datastream file's key wrapped under the user's newest
    // local-database key.
    void set_datastream_key(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                            const symmetric_key& key);
    // The datastream file's key unwrapped.
    void get_datastream_key(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                            symmetric_key& out) const;

    // The same two reads for a record that came back from disk, where a
    // damaged file or a key set the user no longer holds is no fault of the
    // program: a refusal (logged) instead of a fatal error, out unchanged.
    vc::Status read_persistent_state(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                                     vellumcrest_object_builder builder, std::uint32_t expected_class_tag,
                                     std::unique_ptr<vellumcrest_serialized_object>& out) const;
    vc::Status read_datastream_key(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                                   symmetric_key& out) const;

    // The database sets these directly.
    std::uint32_t get_state_id() const { return state_id_; }
    void set_state_id(std::uint32_t state_id) { state_id_ = state_id; }
    const ClearBuffer& get_stream_check_value() const { return stream_check_value_; }
    void set_stream_check_value(const ClearBuffer& value) { stream_check_value_ = value; }
    // 16 random bytes of the datastream file's encryption.
    const ClearBuffer& get_stream_iv() const { return stream_iv_; }
    void set_stream_iv(const ClearBuffer& iv) { stream_iv_ = iv; }
    std::uint64_t get_stream_size() const { return stream_size_; }
    void set_stream_size(std::uint64_t size) { stream_size_ = size; }
    bool has_stream() const { return stream_size_ != kNoStream; }

    std::int32_t get_key_index() const { return key_index_; }
    std::int32_t get_stream_key_index() const { return stream_key_index_; }

private:
    std::uint32_t state_id_ = 0;
    std::int32_t key_index_ = kNoKeyIndex;
    ClearBuffer state_key_;
    ClearBuffer encrypted_state_;
    ClearBuffer stream_check_value_;
    ClearBuffer stream_key_;
    std::int32_t stream_key_index_ = kNoKeyIndex;
    ClearBuffer stream_iv_;
    std::uint64_t stream_size_ = kNoStream;
};
