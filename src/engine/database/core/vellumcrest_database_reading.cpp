/*
 * Moves single objects between the datastore and memory: reading gives a status that can be
 * refused, writing serializes into a buffer first and hands the bytes over whole.
 */
#include "engine/database/core/vellumcrest_database_reading.h"
#include "engine/database/index/vellumcrest_record_reading.h"

#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"

namespace vc::database {

vc::Status read_any_record(vellumcrest_datastore& store, std::uint32_t number,
                           std::unique_ptr<vellumcrest_serialized_object>& out)
{
    // The inner reason is kept, but the refusal carries one function name for every failed read.
    if (vc::Status status = read_record_object(store, number, out); !status)
        return vc::refuse("vellumcrest_database::read_record", status.reason());
    return vc::Status::ok();
}

void write_object_record(vellumcrest_datastore& store, vellumcrest_serialized_object& object,
                         std::uint32_t& number)
{
    ClearBuffer bytes;
    serialize_object_to_array(&object, bytes);
    // The number goes in by address, so a caller that passed kNoRecord can learn the new record's
    // number.
    store.write_record(&number, static_cast<std::uint32_t>(bytes.GetSize()), bytes.GetData());
}

} // namespace vc::database
