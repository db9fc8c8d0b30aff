#pragma once
// One stored state of a shared object's content: the datastream (the content
// bytes, encrypted, uploaded and downloaded in chunks) and the version
// metadata the application defines (a serialized object, kept encrypted),
// with the keys, sizes and the two signatures that make the version
// authentic. Embedded in the object's version list; not a record.
//
// No key is held in clear: the metadata's per-buffer key and the datastream
// key are wrapped under the object key. The metadata signature covers the
// encrypted metadata bytes (re-encrypting the same metadata needs a new
// signature); the datastream signature covers the complete flag and the two
// datastream checks, and for a delta version also the parent's, so that it
// covers the chain back to the full version.
//
// Versions come from the server and other users: wrapped keys that do not
// open, metadata that does not read and signatures that do not hold are
// refused with the logged reason. Misuse by the program itself (a null
// metadata object, a second datastream key, a missing key or parent, a
// synchronized size above the datastream size) is fatal.
//
// Two flags that are never serialized remember successful verifications with
// caching; they are false after construction, after reading and in every copy.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>

class vellumcrest_user;

class vellumcrest_object_version : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 13;
    // Offset and size of a version that has no datastream position yet.
    static constexpr std::int64_t kNoDatastreamPosition = -1;

    using symmetric_key =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data>;

    vellumcrest_object_version() = default;
    // Copies carry every serialized field and no verified flag.
    vellumcrest_object_version(const vellumcrest_object_version& other);
    vellumcrest_object_version& operator=(const vellumcrest_object_version& other);
    ~vellumcrest_object_version() override = default; // the buffers zero themselves

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // --- Plain fields ------------------------------------------------------------
    // With the object type, selects the class of the metadata object.
    std::uint32_t get_metadata_type() const { return metadata_type_; }
    void set_metadata_type(std::uint32_t type) { metadata_type_ = type; }
    // Unique within the object, increasing along its version list.
    std::uint32_t get_version_id() const { return version_id_; }
    void set_version_id(std::uint32_t id) { version_id_ = id; }
    // 0 for a full version; else the version this one is a delta against.
    std::uint32_t get_parent_version_id() const { return parent_version_id_; }
    void set_parent_version_id(std::uint32_t id) { parent_version_id_ = id; }
    bool is_delta() const { return parent_version_id_ != 0; }

    // The protected datastream's metadata block (check A) and the MAC over
    // its encrypted bytes (check B), both supplied with the last chunk.
    const ClearBuffer& get_datastream_check_a() const { return datastream_check_a_; }
    void set_datastream_check_a(const ClearBuffer& check) { datastream_check_a_ = check; }
    const ClearBuffer& get_datastream_check_b() const { return datastream_check_b_; }
    void set_datastream_check_b(const ClearBuffer& check) { datastream_check_b_ = check; }
    // The IV of the datastream encryption (16 random bytes).
    const ClearBuffer& get_datastream_iv() const { return datastream_iv_; }
    void set_datastream_iv(const ClearBuffer& iv) { datastream_iv_ = iv; }

    // Position of the version's bytes in the object's local datastream file.
    std::int64_t get_datastream_offset() const { return datastream_offset_; }
    void set_datastream_offset(std::int64_t offset) { datastream_offset_ = offset; }
    // Bytes uploaded so far; the final size once complete.
    std::int64_t get_datastream_size() const { return datastream_size_; }
    void set_datastream_size(std::int64_t size) { datastream_size_ = size; }
    // Bytes of the datastream held in the local database.
    std::int64_t get_synchronized_datastream_size() const { return synchronized_datastream_size_; }
    // Fatal ("invalid size") when size is above the datastream size (as
    // signed numbers).
    void set_synchronized_datastream_size(std::int64_t size);
    // OLE date of the last uploaded chunk.
    double get_create_time() const { return create_time_; }
    void set_create_time(double time) { create_time_ = time; }
    bool is_complete() const { return complete_; }
    void set_complete(bool complete) { complete_ = complete; }

    // The encrypted metadata and its wrapped per-buffer key.
    const ClearBuffer& get_encrypted_metadata() const { return encrypted_metadata_; }
    const ClearBuffer& get_metadata_key() const { return metadata_key_; }
    // The datastream key wrapped under the object key.
    const ClearBuffer& get_wrapped_datastream_key() const { return datastream_key_; }

    const vellumcrest_digital_signature& get_metadata_signature() const { return metadata_signature_; }
    const vellumcrest_digital_signature& get_datastream_signature() const { return datastream_signature_; }
    bool is_metadata_verified() const { return metadata_verified_; }
    bool is_datastream_verified() const { return datastream_verified_; }

    // --- Metadata and keys ---------------------------------------------------------
    // Serializes the object (required) and encrypts it under a fresh key
    // wrapped under the object key.
    void set_metadata(vellumcrest_crypto_manager& crypto, vellumcrest_serialized_object* metadata,
                      const symmetric_key& object_key);
    // The metadata object back, read with the builder and required to be of
    // the class tag; the caller owns it. Null with a trace-log line when the
    // key does not unwrap, the package does not open or the bytes do not read.
    std::unique_ptr<vellumcrest_serialized_object> get_metadata(vellumcrest_crypto_manager& crypto,
                                                                const symmetric_key& object_key,
                                                                vellumcrest_object_builder builder,
                                                                std::uint32_t expected_class_tag) const;

    // A new datastream key in the object key's context, kept wrapped under
    // it. Fatal when the version already has one.
    void generate_datastream_key(vellumcrest_crypto_manager& crypto, const symmetric_key& object_key);
    // The datastream key unwrapped under the object key; refused when it does
    // not open. Fatal when the version has none.
    vc::Status get_datastream_key(vellumcrest_crypto_manager& crypto, const symmetric_key& object_key,
                                  symmetric_key& out) const;

    // The metadata key and the datastream key re-wrapped from the old to the
    // new object key. Refused, with both fields as they were, when either
    // does not open under the old key.
    vc::Status rewrap_keys(vellumcrest_crypto_manager& crypto, const symmetric_key& old_object_key,
                           const symmetric_key& new_object_key);

    // --- Copies used when changes are built and merged ---------------------------
    // Each copies from this version into target and leaves target's other
    // fields alone; none of them gives target a verified flag.
    // Every serialized field; both verified flags of target cleared.
    void copy(vellumcrest_object_version& target) const;
    // Metadata type, ids, datastream offset and size, the synchronized size
    // when asked (otherwise target's, cut to the new size: an upload cut back
    // leaves none of the bytes beyond), create time and complete; from a
    // complete version also the two checks and the datastream signature
    // (which clears target's datastream verified flag).
    void copy_upload_state(vellumcrest_object_version& target, bool with_synchronized_size) const;
    // Metadata type, ids, encrypted metadata, metadata key, metadata
    // signature and complete; clears target's metadata verified flag.
    void copy_metadata(vellumcrest_object_version& target) const;
    // Version id, metadata key and datastream key.
    void copy_keys(vellumcrest_object_version& target) const;

    // --- Signatures -----------------------------------------------------------------
    // The security level's curve hash over the encrypted metadata bytes.
    void calculate_metadata_digest(vellumcrest_crypto_manager& crypto, std::int32_t security_level,
                                   ClearBuffer& out) const;
    // The signer (the local user, master keys open) signs the metadata digest
    // with its newest key set at the current time.
    void sign_metadata(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer);
    // The signature must name the signer and one of its key sets and verify
    // under that key set's public signing key; key_index receives the key
    // index the signature names.
    vc::Status verify_metadata_signature(vellumcrest_crypto_manager& crypto, const vellumcrest_user& signer,
                                         std::int32_t& key_index);
    // The same, remembered under the verifying user's cached-verification key
    // (of the index the signature's cache names, else its newest); the
    // verifier is the local user, its master keys open. The result becomes
    // the metadata verified flag.
    vc::Status verify_metadata_signature_with_caching(vellumcrest_crypto_manager& crypto,
                                                      const vellumcrest_user& signer,
                                                      vellumcrest_user& verifier, std::int32_t& key_index);

    // The security level's curve hash over the complete flag (one byte),
    // check A and check B, then for a delta version the parent's complete
    // byte, checks and datastream signature values (hash_values). Fatal for a
    // delta version without its parent.
    void calculate_datastream_digest(vellumcrest_crypto_manager& crypto, std::int32_t security_level,
                                     const vellumcrest_object_version* parent, ClearBuffer& out) const;
    // As sign_metadata over the datastream digest; fatal for a delta version
    // without its parent.
    void sign_datastream(vellumcrest_crypto_manager& crypto, const vellumcrest_object_version* parent,
                         vellumcrest_user& signer);
    // As the metadata checks over the datastream digest; fatal for a delta
    // version without its parent. The caching form sets the datastream
    // verified flag to the result.
    vc::Status verify_datastream_signature(vellumcrest_crypto_manager& crypto, const vellumcrest_user& signer,
                                           const vellumcrest_object_version* parent, std::int32_t& key_index);
    vc::Status verify_datastream_signature_with_caching(vellumcrest_crypto_manager& crypto,
                                                        const vellumcrest_user& signer,
                                                        vellumcrest_user& verifier,
                                                        const vellumcrest_object_version* parent,
                                                        std::int32_t& key_index);

private:
    void copy_serialized_fields(const vellumcrest_object_version& other);

    std::uint32_t metadata_type_ = 0;
    std::uint32_t version_id_ = 0;
    std::uint32_t parent_version_id_ = 0;
    ClearBuffer encrypted_metadata_;
    ClearBuffer metadata_key_;
    ClearBuffer datastream_check_a_;
    ClearBuffer datastream_check_b_;
    ClearBuffer datastream_key_;
    ClearBuffer datastream_iv_;
    std::int64_t datastream_offset_ = kNoDatastreamPosition;
    std::int64_t datastream_size_ = kNoDatastreamPosition;
    std::int64_t synchronized_datastream_size_ = 0;
    double create_time_ = 0.0;
    bool complete_ = false;
    vellumcrest_digital_signature metadata_signature_;
    vellumcrest_digital_signature datastream_signature_;

    // Not serialized.
    bool metadata_verified_ = false;
    bool datastream_verified_ = false;
};
