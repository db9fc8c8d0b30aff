/*
 * Encrypts one user's private object into the record and restores it. Storing serializes the
 * object into a clear buffer, lets the crypto manager fill the wrapped key and the encrypted
 * bytes, and notes which of the owner's key sets did the wrapping. Reading checks the record, asks
 * the owner for the key of that same index and undoes the two steps in reverse order. Object id,
 * timestamp, user name and time play no part in the encryption and are set separately through
 * their setters.
 */
#include "engine/objects/stored/vellumcrest_object_private_data.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/users/vellumcrest_user.h"

vellumcrest_object_private_data::~vellumcrest_object_private_data() = default;

void vellumcrest_object_private_data::bufferize(vellumcrest_serializer& serializer)
{
    // The order of these calls is the layout of the serialized record; swapping two of them would
    // make records written earlier read back wrongly.
    serializer.bufferize(object_id_);
    serializer.bufferize(timestamp_);
    serializer.bufferize(user_name_);
    serializer.bufferize_raw64(time_);
    serializer.bufferize(key_index_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(data_key_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(encrypted_data_));
}

std::unique_ptr<vellumcrest_object_private_data> vellumcrest_object_private_data::clone() const
{
    return std::make_unique<vellumcrest_object_private_data>(*this);
}

void vellumcrest_object_private_data::set_private_data(vellumcrest_crypto_manager& crypto,
                                                       vellumcrest_user& owner,
                                                       vellumcrest_serialized_object* object)
{
    static constexpr const char* kFunction = "vellumcrest_object_private_data::set_private_data";
    if (object == nullptr || !owner.has_key_sets())
        VC_FATAL(kFunction);
    // Read once, so that the key fetched for wrapping and the index kept in the record cannot
    // differ.
    const std::int32_t key_index = owner.get_key_index();
    ClearBuffer serialized;
    serialize_object_to_array(object, serialized);
    crypto.indirect_encrypt_buffer_with_symmetric_key(owner.get_private_data_symmetric_key(crypto, key_index),
                                                      serialized, data_key_, encrypted_data_);
    key_index_ = key_index;
}

std::unique_ptr<vellumcrest_serialized_object>
vellumcrest_object_private_data::get_private_data(vellumcrest_crypto_manager& crypto, vellumcrest_user& owner,
                                                  vellumcrest_object_builder builder,
                                                  std::uint32_t expected_class_tag) const
{
    const bool no_key = data_key_.GetSize() == 0;
    const bool no_data = encrypted_data_.GetSize() == 0;
    // The timestamp separates the two empty cases: with both buffers empty, timestamp 0 returns
    // quietly here, while timestamp 5 goes on to the next test and is logged as inconsistent.
    if (no_key && no_data && timestamp_ == 0)
        return nullptr;
    if (no_key || no_data) {
        LogMessage("vellumcrest_object_private_data::get_private_data: inconsistent private data");
        return nullptr;
    }
    // The index is a field of the record, so it is checked before it selects a key from the owner.
    if (!owner.is_valid_key_index(key_index_)) {
        LogMessage("vellumcrest_object_private_data::get_private_data: invalid key index");
        return nullptr;
    }
    ClearBuffer serialized;
    if (!crypto.indirect_decrypt_buffer_with_symmetric_key(
            owner.get_private_data_symmetric_key(crypto, key_index_), data_key_, encrypted_data_,
            serialized)) {
        LogMessage("vellumcrest_object_private_data::get_private_data: private data does not open");
        return nullptr;
    }
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (!try_serialize_object_from_array(serialized.GetSize(), serialized.GetData(), builder,
                                         expected_class_tag, object)) {
        LogMessage("vellumcrest_object_private_data::get_private_data: private data does not read");
        return nullptr;
    }
    return object;
}
