#include "engine/database/core/vellumcrest_database_reading.h"

#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/serialization/vellumcrest_serialization_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"

namespace vc::database {

vc::Status read_any_record(vellumcrest_datastore& store, std::uint32_t number,
                           std::unique_ptr<vellumcrest_serialized_object>& out)
{
    out.reset();
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    store.read_record(number, &data, &size);
    try {
        vellumcrest_serialization_buffer buffer;
        buffer.append(data, size);
        vellumcrest_serializer serializer(&buffer, &vellumcrest_engine_serializer::object_builder);
        serializer.deserialize();
        serializer.dynamic_debufferize(out);
    } catch (const vellumcrest_serialization_exception&) {
        out.reset();
    }
    if (!out)
        return vc::refuse("vellumcrest_database::read_record",
                          "record " + std::to_string(number) + " does not deserialize");
    return vc::Status::ok();
}

void write_object_record(vellumcrest_datastore& store, vellumcrest_serialized_object& object,
                         std::uint32_t& number)
{
    ClearBuffer bytes;
    serialize_object_to_array(&object, bytes);
    store.write_record(&number, static_cast<std::uint32_t>(bytes.GetSize()), bytes.GetData());
}

} // namespace vc::database
