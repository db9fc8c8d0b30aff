/*
 * Turns the stored bytes of one record into an object. The datastore yields pointer and size, a
 * buffer is set over them, and the serializer reads that buffer and builds the object into out.
 * Serializer exceptions stop here and become a refusal.
 */
#include "engine/database/index/vellumcrest_record_reading.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <string>

namespace vc::database {

vc::Status read_record_object(vellumcrest_datastore& store, std::uint32_t number,
                              std::unique_ptr<vellumcrest_serialized_object>& out)
{
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    store.read_record(number, &data, &size);
    try {
        // Read only: the buffer holds the record and no room to grow.
        vellumcrest_serialization_buffer buffer;
        buffer.assign(data, size);
        vellumcrest_serializer serializer(&buffer, &vellumcrest_engine_serializer::object_builder);
        serializer.deserialize();
        serializer.dynamic_debufferize(out);
    } catch (const vellumcrest_serialization_exception& refused) {
        // Drops anything out held, even from before the call, so a refusal never leaves an object
        // behind.
        out.reset();
        return vc::Status::refused("record " + std::to_string(number) +
                                   " does not read: " + refused.reason());
    }
    // Reading can succeed and still yield no object; refusing here lets callers use out unchecked
    // after ok.
    if (!out)
        return vc::Status::refused("record " + std::to_string(number) + " holds no object");
    return vc::Status::ok();
}

} // namespace vc::database
