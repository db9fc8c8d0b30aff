// The user's private data (the serialized user options), kept encrypted under
// a fresh key wrapped under one key set's private-data key.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/users/vellumcrest_user.h"

// Seals a serialized options object into the user's record and opens it again. Writing encrypts
// with the newest key set's private-data key and records that set's index beside the ciphertext;
// reading goes by the recorded index, so data written before a newer key set arrived is still
// opened with the key it was written under. The wrapped key, the data and the index therefore
// belong together. A null object is fatal when writing, whereas reading answers the
// inconsistencies it detects with a log line and a null pointer.
void vellumcrest_user::set_private_data(vellumcrest_crypto_manager& crypto,
                                        vellumcrest_serialized_object* object)
{
    static constexpr const char* kFunction = "vellumcrest_user::set_private_data";
    if (object == nullptr)
        VC_FATAL(kFunction);
    const std::int32_t key_index = newest_key_index(kFunction);
    ClearBuffer serialized;
    serialize_object_to_array(object, serialized);
    crypto.indirect_encrypt_buffer_with_symmetric_key(get_private_data_symmetric_key(crypto, key_index),
                                                      serialized, private_data_key_, private_data_);
    // Set from the same local index that chose the key above; any other value would make
    // get_private_data ask the wrong key set.
    private_data_key_index_ = key_index;
}

std::unique_ptr<vellumcrest_serialized_object>
vellumcrest_user::get_private_data(vellumcrest_crypto_manager& crypto, vellumcrest_object_builder builder,
                                   std::uint32_t expected_class_tag)
{
    const bool no_key = private_data_key_.GetSize() == 0;
    const bool no_data = private_data_.GetSize() == 0;
    // Nothing stored is a normal state and is not logged. Empty buffers with a nonzero number, say
    // 3, fall through to the next test and are logged as inconsistent.
    if (no_key && no_data && private_data_number_ == 0)
        return nullptr;
    if (no_key || no_data) {
        LogMessage("vellumcrest_user::get_private_data: inconsistent private data");
        return nullptr;
    }
    if (!is_valid_key_index(private_data_key_index_)) {
        LogMessage("vellumcrest_user::get_private_data: invalid key index");
        return nullptr;
    }
    ClearBuffer serialized;
    if (!crypto.indirect_decrypt_buffer_with_symmetric_key(
            get_private_data_symmetric_key(crypto, private_data_key_index_), private_data_key_, private_data_,
            serialized)) {
        LogMessage("vellumcrest_user::get_private_data: private data does not open");
        return nullptr;
    }
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (!try_serialize_object_from_array(serialized.GetSize(), serialized.GetData(), builder,
                                         expected_class_tag, object)) {
        LogMessage("vellumcrest_user::get_private_data: private data does not read");
        return nullptr;
    }
    return object;
}
