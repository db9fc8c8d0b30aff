#pragma once
// Reading and writing the user interface's own serialized objects the way the
// engine does: one envelope, read through the front-end object builder.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "ui/shell/types/front_end_object_builder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vc::test {

inline std::vector<std::uint8_t> write_front_end_object(vellumcrest_serialized_object& object)
{
    ClearBuffer bytes;
    serialize_object_to_array(&object, bytes);
    return std::vector<std::uint8_t>(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

// The object of class T the envelope holds, or null when the read is refused.
template <class T> std::unique_ptr<T> read_front_end_object(const std::vector<std::uint8_t>& envelope)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (!try_serialize_object_from_array(static_cast<std::uint32_t>(envelope.size()), envelope.data(),
                                         &VellumcrestFrontEndObjectBuilder, T::kClassTag, object))
        return nullptr;
    return std::unique_ptr<T>(dynamic_cast<T*>(object.release()));
}

} // namespace vc::test
