// A version's encrypted metadata and its keys, all wrapped under the object key.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/versions/vellumcrest_object_version.h"

#include <string>

// Fills metadata_key_ and encrypted_metadata_ together, replacing what they held. The metadata
// signature is made over encrypted_metadata_, so sign_metadata has to run after this call, not
// before it.
void vellumcrest_object_version::set_metadata(vellumcrest_crypto_manager& crypto,
                                              vellumcrest_serialized_object* metadata,
                                              const symmetric_key& object_key)
{
    if (metadata == nullptr)
        VC_FATAL("vellumcrest_object_version::set_metadata");
    ClearBuffer serialized;
    serialize_object_to_array(metadata, serialized);
    // The metadata is encrypted under a key of its own, and only that key is wrapped with the
    // object key. This is what lets rewrap_keys change the object key without touching
    // encrypted_metadata_.
    crypto.indirect_encrypt_buffer_with_symmetric_key(object_key, serialized, metadata_key_,
                                                      encrypted_metadata_);
}

// Undoes set_metadata in two steps, decrypting and then rebuilding the object. A null result
// stands for failure in either step; only the log line tells the two apart, and the status's own
// reason is not passed on.
std::unique_ptr<vellumcrest_serialized_object>
vellumcrest_object_version::get_metadata(vellumcrest_crypto_manager& crypto, const symmetric_key& object_key,
                                         vellumcrest_object_builder builder,
                                         std::uint32_t expected_class_tag) const
{
    // Another client encrypted the metadata: whatever does not open or read
    // leaves the caller without metadata, never without the process.
    static constexpr const char* kFunction = "vellumcrest_object_version::get_metadata";
    ClearBuffer serialized;
    if (vc::Status status = crypto.indirect_decrypt_buffer_with_symmetric_key(
            object_key, metadata_key_, encrypted_metadata_, serialized);
        !status) {
        LogMessage(std::string(kFunction) + ": metadata does not open");
        return nullptr;
    }
    std::unique_ptr<vellumcrest_serialized_object> metadata;
    // Decrypted bytes may still not form a valid object, so the reader that returns a status is
    // used here, with the class tag the caller expects.
    if (vc::Status status = try_serialize_object_from_array(serialized.GetSize(), serialized.GetData(),
                                                            builder, expected_class_tag, metadata);
        !status) {
        LogMessage(std::string(kFunction) + ": metadata does not read");
        return nullptr;
    }
    return metadata;
}

// Makes the version's content key once and stores only its wrapped form; the plain key ends with
// this call, and users get it back through get_datastream_key.
void vellumcrest_object_version::generate_datastream_key(vellumcrest_crypto_manager& crypto,
                                                         const symmetric_key& object_key)
{
    // A second key would overwrite the wrapped first one, and content encrypted under the first
    // could then no longer be opened through this version.
    if (datastream_key_.GetSize() != 0)
        VC_FATAL("vellumcrest_object_version::generate_datastream_key");
    symmetric_key datastream_key;
    crypto.make_symmetric_key(object_key, datastream_key);
    crypto.encrypt_symmetric_key_with_symmetric_key(object_key, datastream_key, datastream_key_);
}

// Asking before generate_datastream_key has run is a caller's error and fatal, while a stored key
// that does not open is reported through the status.
vc::Status vellumcrest_object_version::get_datastream_key(vellumcrest_crypto_manager& crypto,
                                                          const symmetric_key& object_key,
                                                          symmetric_key& out) const
{
    if (datastream_key_.GetSize() == 0)
        VC_FATAL("vellumcrest_object_version::get_datastream_key");
    return crypto.decrypt_symmetric_key_with_symmetric_key(datastream_key_, object_key, out);
}

// Moves the version to a new object key by re-wrapping its two keys. The encrypted metadata stays
// byte for byte the same, and neither signature digest takes in the key fields, so both signatures
// still cover the same data afterwards.
vc::Status vellumcrest_object_version::rewrap_keys(vellumcrest_crypto_manager& crypto,
                                                   const symmetric_key& old_object_key,
                                                   const symmetric_key& new_object_key)
{
    // Both keys are re-wrapped before either field changes, so that a key
    // that does not open leaves the version as it was.
    ClearBuffer metadata_key;
    if (vc::Status status = crypto.reencrypt_symmetric_key_with_symmetric_key(new_object_key, old_object_key,
                                                                              metadata_key_, metadata_key);
        !status)
        return status;
    ClearBuffer datastream_key;
    if (vc::Status status = crypto.reencrypt_symmetric_key_with_symmetric_key(
            new_object_key, old_object_key, datastream_key_, datastream_key);
        !status)
        return status;

    metadata_key_ = metadata_key;
    datastream_key_ = datastream_key;
    return vc::Status::ok();
}
