#pragma once
// Reading objects of the object model from bytes, as the database and the
// merges do: one envelope through the engine's object builder, refused with
// the logged reason when it does not read.
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "support/serializable_test_objects.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vc::test {

using Bytes = std::vector<std::uint8_t>;

template <class T> vc::Status read_envelope(const Bytes& envelope, std::unique_ptr<T>& out)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    vc::Status status =
        try_serialize_object_from_array(static_cast<std::uint32_t>(envelope.size()), envelope.data(),
                                        &vellumcrest_engine_serializer::object_builder, T::kClassTag, object);
    out.reset(dynamic_cast<T*>(object.release()));
    return status;
}

// The object part of an envelope (class tag, version, fields) read back.
template <class T> vc::Status read_object_bytes(const Bytes& object_bytes, std::unique_ptr<T>& out)
{
    return read_envelope(envelope(object_bytes), out);
}

// Bytes joined in order.
inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const Bytes& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

} // namespace vc::test
