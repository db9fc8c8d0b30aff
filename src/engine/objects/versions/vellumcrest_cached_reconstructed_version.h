#pragma once
// A full copy of one version rebuilt from its chain of delta versions, kept
// in an encrypted cache file of the local database so that it need not be
// rebuilt again (class tag 14, a record). The database creates it with a new
// key and IV, fills it chunk by chunk and closes it with the last chunk.
//
// The cache file's key is kept wrapped under the local user's local-database
// key of the recorded key index. A record read from disk is never trusted
// further than that: a key index the user does not hold or a key that does
// not unwrap is refused with the logged reason.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/records/vellumcrest_record.h"

#include <cstdint>
#include <memory>

class vellumcrest_user;

class vellumcrest_cached_reconstructed_version : public vellumcrest_serialized_object,
                                                 public vellumcrest_record
{
public:
    static constexpr std::uint32_t kClassTag = 14;
    static constexpr std::int32_t kNoKeyIndex = -1;
    // The stored size of a cached version the database has not set up yet.
    static constexpr std::int64_t kNoStoredSize = -1;

    using symmetric_key =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data>;

    vellumcrest_cached_reconstructed_version() = default;
    vellumcrest_cached_reconstructed_version(const vellumcrest_cached_reconstructed_version&) = delete;
    vellumcrest_cached_reconstructed_version&
    operator=(const vellumcrest_cached_reconstructed_version&) = delete;
    ~vellumcrest_cached_reconstructed_version() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // A new record (not stored, not held) with every serialized field.
    std::unique_ptr<vellumcrest_cached_reconstructed_version> clone() const;

    // A new cache-file key in the context of the user's newest local-database
    // key, kept wrapped under it with that key set's index; out receives the
    // new key, open. Fatal when the record already has a key or the user has
    // no key set.
    void generate_datastream_key(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                                 symmetric_key& out);
    // The cache-file key unwrapped under the user's local-database key of the
    // recorded key index (the user's master keys open). Refused when the user
    // holds no key set of that index or the key does not unwrap; fatal when
    // the record has no key.
    vc::Status get_datastream_key(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                                  symmetric_key& out) const;

    // The end value of the encrypted cache file, stored with the last chunk.
    const ClearBuffer& get_closing_value() const { return closing_value_; }
    void set_buffer(const ClearBuffer& closing_value) { closing_value_ = closing_value; }
    const ClearBuffer& get_wrapped_datastream_key() const { return datastream_key_; }
    std::int32_t get_key_index() const { return key_index_; }

    // The object and version whose full content the cache holds.
    std::uint64_t object_id = 0;
    std::uint32_t version_id = 0;
    // The cache file's IV (16 random bytes).
    ClearBuffer iv;
    // Bytes of the cache file written so far.
    std::int64_t stored_size = kNoStoredSize;
    // Set by the last chunk.
    bool complete = false;

private:
    ClearBuffer closing_value_;
    ClearBuffer datastream_key_;
    std::int32_t key_index_ = kNoKeyIndex;
};
