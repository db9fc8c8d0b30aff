// The application's saved state: one record per state id, encrypted for the
// current local user, optionally with the key of a datastream file.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"

// Saves a state that has no datastream: the kNoStream size marks the record as such, and no key,
// check value or iv is set. The record is complete before the transaction begins, so the
// transaction spans just the write.
bool vellumcrest_database::store_persistent_state_record(vellumcrest_crypto_manager& crypto,
                                                         std::uint32_t state_id,
                                                         vellumcrest_serialized_object* state)
{
    CriticalSectionLock held(&critical_section_);
    vellumcrest_persistent_state record;
    record.set_state_id(state_id);
    record.set_stream_size(vellumcrest_persistent_state::kNoStream);
    record.set_persistent_state(crypto, fetch_current_local_user(), state);
    begin_transaction();
    write_persistent_state(record);
    commit_transaction();
    return true;
}

bool vellumcrest_database::set_local_persistent_state(const ClearBuffer& stream_check_value,
                                                      vellumcrest_crypto_manager& crypto,
                                                      std::uint32_t state_id,
                                                      vellumcrest_serialized_object* state,
                                                      const symmetric_key& stream_key,
                                                      const ClearBuffer& stream_iv, std::uint64_t stream_size)
{
    CriticalSectionLock held(&critical_section_);
    // kNoStream is the size stored for a state without a stream, so it cannot also be the size of
    // a real one; a record saved with both would contradict itself.
    if (stream_size == vellumcrest_persistent_state::kNoStream)
        VC_FATAL("vellumcrest_database::set_local_persistent_state");
    vellumcrest_user& user = fetch_current_local_user();
    vellumcrest_persistent_state record;
    record.set_state_id(state_id);
    record.set_stream_size(stream_size);
    record.set_stream_check_value(stream_check_value);
    record.set_stream_iv(stream_iv);
    // The stream key and the state are both set for the same user, so reading either back needs
    // that user again.
    record.set_datastream_key(crypto, user, stream_key);
    record.set_persistent_state(crypto, user, state);
    begin_transaction();
    write_persistent_state(record);
    commit_transaction();
    return true;
}

// False means that fetch_persistent_state gave no record, which covers an unknown state id as well
// as a record that did not read or was filed under the wrong id. The output arguments are then
// left untouched.
bool vellumcrest_database::get_local_persistent_state_object(
    vellumcrest_crypto_manager& crypto, std::uint32_t state_id, vellumcrest_object_builder builder,
    std::uint32_t class_tag, std::unique_ptr<vellumcrest_serialized_object>& state,
    ClearBuffer& stream_check_value, symmetric_key& stream_key, ClearBuffer& stream_iv,
    std::uint64_t& stream_size)
{
    CriticalSectionLock held(&critical_section_);
    const auto record = fetch_persistent_state(state_id);
    if (!record)
        return false;
    vellumcrest_user& user = fetch_current_local_user();
    stream_size = record->get_stream_size();
    if (!record->has_stream()) {
        // Without a stream the outputs are emptied, so that values from an earlier call do not
        // stay with the caller.
        stream_check_value = ClearBuffer();
        stream_iv = ClearBuffer();
        stream_key = symmetric_key();
    } else {
        stream_check_value = record->get_stream_check_value();
        stream_iv = record->get_stream_iv();
        record->get_datastream_key(crypto, user, stream_key);
    }
    state = record->get_persistent_state(crypto, user, builder, class_tag);
    return true;
}

// The variant that reports a failed read as a status. No record is not a failure: the status is ok
// and found is false. When the key or the state cannot be read, found is already true, so the
// status must be looked at first.
vc::Status vellumcrest_database::read_local_persistent_state_object(
    vellumcrest_crypto_manager& crypto, std::uint32_t state_id, vellumcrest_object_builder builder,
    std::uint32_t class_tag, bool& found, std::unique_ptr<vellumcrest_serialized_object>& state,
    ClearBuffer& stream_check_value, symmetric_key& stream_key, ClearBuffer& stream_iv,
    std::uint64_t& stream_size)
{
    CriticalSectionLock held(&critical_section_);
    const auto record = fetch_persistent_state(state_id);
    found = record != nullptr;
    if (!record)
        return vc::Status::ok();
    vellumcrest_user& user = fetch_current_local_user();
    // Key and state are read into locals, so a refusal on either leaves the caller's key, state
    // and stream values as they were.
    symmetric_key key;
    if (record->has_stream()) {
        if (vc::Status opened = record->read_datastream_key(crypto, user, key); !opened)
            return opened;
    }
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (vc::Status read = record->read_persistent_state(crypto, user, builder, class_tag, object); !read)
        return read;
    // Both reads have succeeded by now, and the outputs are filled together.
    stream_size = record->get_stream_size();
    stream_check_value = record->has_stream() ? record->get_stream_check_value() : ClearBuffer();
    stream_iv = record->has_stream() ? record->get_stream_iv() : ClearBuffer();
    stream_key = key;
    state = std::move(object);
    return vc::Status::ok();
}
