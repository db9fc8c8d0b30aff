/*
 * Seals a state object and a datastream key under the user's local-database key and opens them
 * again. Each write notes the index of the key it used, and each read picks its key by that index,
 * so a record written before the user got a newer key set still opens with the older key. State
 * and datastream key carry separate indexes because they are written by separate calls. Two ways
 * of reading share the same steps: one ends the program on failure, the other checks the stored
 * index as well and returns a refusal.
 */
#include "engine/objects/stored/vellumcrest_persistent_state.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/users/vellumcrest_user.h"

vellumcrest_persistent_state::~vellumcrest_persistent_state() = default;

// The order of these calls is the layout of the record: moving, adding or dropping one changes how
// stored records are read. Both key indexes travel with the record, since without them the wrapped
// keys could not be matched to a key of the user.
void vellumcrest_persistent_state::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(state_id_);
    serializer.bufferize(key_index_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(state_key_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(encrypted_state_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(stream_check_value_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(stream_key_));
    serializer.bufferize(stream_key_index_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(stream_iv_));
    serializer.bufferize(stream_size_);
}

void vellumcrest_persistent_state::set_persistent_state(vellumcrest_crypto_manager& crypto,
                                                        vellumcrest_user& user,
                                                        vellumcrest_serialized_object* object)
{
    // Checked before anything is changed, so an earlier state is not half replaced by a bad call.
    if (object == nullptr || !user.has_key_sets())
        VC_FATAL("vellumcrest_persistent_state::set_persistent_state");
    // Read once and used both for the key and for the stored index, so the two cannot differ.
    const std::int32_t key_index = user.get_key_index();
    ClearBuffer serialized;
    serialize_object_to_array(object, serialized);
    crypto.indirect_encrypt_buffer_with_symmetric_key(
        user.get_local_database_symmetric_key(crypto, key_index), serialized, state_key_, encrypted_state_);
    // Replaced along with the two buffers: an old index beside new buffers would make the next
    // read pick the wrong key.
    key_index_ = key_index;
}

std::unique_ptr<vellumcrest_serialized_object>
vellumcrest_persistent_state::get_persistent_state(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                                                   vellumcrest_object_builder builder,
                                                   std::uint32_t expected_class_tag) const
{
    static constexpr const char* kFunction = "vellumcrest_persistent_state::get_persistent_state";
    // Both parts are needed: the state key opens the state, and the local-database key opens the
    // state key.
    if (state_key_.GetSize() == 0 || encrypted_state_.GetSize() == 0)
        VC_FATAL(kFunction);
    ClearBuffer serialized;
    if (!crypto.indirect_decrypt_buffer_with_symmetric_key(
            user.get_local_database_symmetric_key(crypto, key_index_), state_key_, encrypted_state_,
            serialized))
        VC_FATAL(kFunction);
    std::unique_ptr<vellumcrest_serialized_object> object;
    serialize_object_from_array(serialized, builder, expected_class_tag, object);
    return object;
}

void vellumcrest_persistent_state::set_datastream_key(vellumcrest_crypto_manager& crypto,
                                                      vellumcrest_user& user, const symmetric_key& key)
{
    if (!user.has_key_sets())
        VC_FATAL("vellumcrest_persistent_state::set_datastream_key");
    const std::int32_t key_index = user.get_key_index();
    crypto.encrypt_symmetric_key_with_symmetric_key(user.get_local_database_symmetric_key(crypto, key_index),
                                                    key, stream_key_);
    // Kept apart from key_index_, so that renewing the datastream key after a key change leaves
    // the state readable, and the other way round.
    stream_key_index_ = key_index;
}

void vellumcrest_persistent_state::get_datastream_key(vellumcrest_crypto_manager& crypto,
                                                      vellumcrest_user& user, symmetric_key& out) const
{
    static constexpr const char* kFunction = "vellumcrest_persistent_state::get_datastream_key";
    if (stream_key_.GetSize() == 0)
        VC_FATAL(kFunction);
    if (!crypto.decrypt_symmetric_key_with_symmetric_key(
            stream_key_, user.get_local_database_symmetric_key(crypto, stream_key_index_), out))
        VC_FATAL(kFunction);
}

vc::Status vellumcrest_persistent_state::read_persistent_state(
    vellumcrest_crypto_manager& crypto, vellumcrest_user& user, vellumcrest_object_builder builder,
    std::uint32_t expected_class_tag, std::unique_ptr<vellumcrest_serialized_object>& out) const
{
    static constexpr const char* kFunction = "vellumcrest_persistent_state::read_persistent_state";
    if (state_key_.GetSize() == 0 || encrypted_state_.GetSize() == 0)
        return vc::refuse(kFunction, "no state stored");
    // The index comes from disk and may name a key set the user does not hold, so it is tested
    // before it is used to fetch a key.
    if (!user.is_valid_key_index(key_index_))
        return vc::refuse(kFunction, "invalid key index");
    ClearBuffer serialized;
    if (vc::Status opened = crypto.indirect_decrypt_buffer_with_symmetric_key(
            user.get_local_database_symmetric_key(crypto, key_index_), state_key_, encrypted_state_,
            serialized);
        !opened)
        return vc::refuse(kFunction, opened.reason());
    // Built in a local pointer and moved to out after the last check, so a state that fails to
    // read leaves the caller's object in place.
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (vc::Status read = try_serialize_object_from_array(serialized.GetSize(), serialized.GetData(), builder,
                                                          expected_class_tag, object);
        !read)
        return vc::refuse(kFunction, read.reason());
    out = std::move(object);
    return vc::Status::ok();
}

vc::Status vellumcrest_persistent_state::read_datastream_key(vellumcrest_crypto_manager& crypto,
                                                             vellumcrest_user& user, symmetric_key& out) const
{
    static constexpr const char* kFunction = "vellumcrest_persistent_state::read_datastream_key";
    if (stream_key_.GetSize() == 0)
        return vc::refuse(kFunction, "no stream key stored");
    // Tests the datastream key's own index; a valid key_index_ says nothing about this one.
    if (!user.is_valid_key_index(stream_key_index_))
        return vc::refuse(kFunction, "invalid key index");
    // Unwrapped into a local key first, so that out keeps its value if the unwrapping fails.
    symmetric_key key;
    if (vc::Status opened = crypto.decrypt_symmetric_key_with_symmetric_key(
            stream_key_, user.get_local_database_symmetric_key(crypto, stream_key_index_), key);
        !opened)
        return vc::refuse(kFunction, opened.reason());
    out = key;
    return vc::Status::ok();
}
