#pragma once
// Reading one record of the datastore into an object of the engine's
// classes. The datastore's files come from the disk: a record that does not
// deserialize, or is of another class than expected, is a refusal.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>

class vellumcrest_datastore;

namespace vc::database {

vc::Status read_any_record(vellumcrest_datastore& store, std::uint32_t number,
                           std::unique_ptr<vellumcrest_serialized_object>& out);

template <typename T>
vc::Status read_typed_record(vellumcrest_datastore& store, std::uint32_t number, std::unique_ptr<T>& out)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (vc::Status status = read_any_record(store, number, object); !status)
        return status;
    if (object->get_class_tag() != T::kClassTag)
        return vc::refuse("vellumcrest_database::read_record", "invalid object type");
    out.reset(static_cast<T*>(object.release()));
    return vc::Status::ok();
}

// Serializes the object and writes it under number (kNoRecord: a new one).
void write_object_record(vellumcrest_datastore& store, vellumcrest_serialized_object& object,
                         std::uint32_t& number);

} // namespace vc::database
