/*
 * Describes one encrypted cache file and keeps its key only in wrapped form.
 * generate_datastream_key makes the key once, wraps it under the user's local-database key and
 * records which key index was used; get_datastream_key later unwraps it with the key of that same
 * index. Serialization and cloning carry the wrapped key and its index together, since one is of
 * no use without the other.
 */
#include "engine/objects/versions/vellumcrest_cached_reconstructed_version.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/objects/users/vellumcrest_user.h"

vellumcrest_cached_reconstructed_version::~vellumcrest_cached_reconstructed_version() = default;

// The order of the calls is the stored layout, so moving a field would make existing records read
// wrongly.
void vellumcrest_cached_reconstructed_version::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(object_id);
    serializer.bufferize(version_id);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(closing_value_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(datastream_key_));
    serializer.bufferize(key_index_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(iv));
    serializer.bufferize(stored_size);
    serializer.bufferize(complete);
}

// Copying is deleted for this class, so the clone starts from a default-constructed record and
// takes the fields one by one. A field added to bufferize must be added here too, or clones would
// silently carry its default.
std::unique_ptr<vellumcrest_cached_reconstructed_version>
vellumcrest_cached_reconstructed_version::clone() const
{
    auto copy = std::make_unique<vellumcrest_cached_reconstructed_version>();
    copy->object_id = object_id;
    copy->version_id = version_id;
    copy->closing_value_ = closing_value_;
    copy->datastream_key_ = datastream_key_;
    copy->key_index_ = key_index_;
    copy->iv = iv;
    copy->stored_size = stored_size;
    copy->complete = complete;
    return copy;
}

void vellumcrest_cached_reconstructed_version::generate_datastream_key(vellumcrest_crypto_manager& crypto,
                                                                       vellumcrest_user& user,
                                                                       symmetric_key& out)
{
    // An empty wrapped key means that none has been made. Replacing an existing one would leave
    // data encrypted under the old key unreadable.
    if (datastream_key_.GetSize() != 0)
        VC_FATAL("vellumcrest_cached_reconstructed_version::generate_datastream_key");
    const std::int32_t key_index = user.get_key_index();
    const symmetric_key& local_database_key = user.get_local_database_symmetric_key(crypto, key_index);
    symmetric_key datastream_key;
    crypto.make_symmetric_key(local_database_key, datastream_key);
    crypto.encrypt_symmetric_key_with_symmetric_key(local_database_key, datastream_key, datastream_key_);
    // The index is recorded because the user may gain newer key sets: a key wrapped under index 2
    // is still unwrapped with index 2 after index 3 becomes the newest.
    key_index_ = key_index;
    out = datastream_key;
}

vc::Status vellumcrest_cached_reconstructed_version::get_datastream_key(vellumcrest_crypto_manager& crypto,
                                                                        vellumcrest_user& user,
                                                                        symmetric_key& out) const
{
    static constexpr const char* kFunction = "vellumcrest_cached_reconstructed_version::get_datastream_key";
    if (datastream_key_.GetSize() == 0)
        VC_FATAL(kFunction);
    if (!user.is_valid_key_index(key_index_))
        return vc::refuse(kFunction, "invalid key index");
    return crypto.decrypt_symmetric_key_with_symmetric_key(
        datastream_key_, user.get_local_database_symmetric_key(crypto, key_index_), out);
}
