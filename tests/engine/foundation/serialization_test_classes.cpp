#include "serialization_test_classes.h"

#include <algorithm>
#include <zlib.h>

namespace vc::test {

std::unique_ptr<vellumcrest_serialized_object> test_builder(std::uint32_t tag)
{
    switch (tag) {
    case 25:
        return std::make_unique<EmptyObject>();
    case Counter::kTag:
        return std::make_unique<Counter>();
    case Nest::kTag:
        return std::make_unique<Nest>();
    case AllFields::kTag:
        return std::make_unique<AllFields>();
    case ClearBuffer::kClassTag:
        return std::make_unique<ClearBuffer>();
    default:
        vellumcrest_serializer::fail("test_builder: unknown class tag");
    }
}

std::vector<std::uint8_t> envelope(const std::vector<std::uint8_t>& body)
{
    const auto sum = static_cast<std::uint32_t>(adler32_z(1, body.data(), body.size()));
    std::vector<std::uint8_t> result(5 + body.size());
    result[0] = 0x01;
    for (int i = 0; i < 4; ++i)
        result[1 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    std::copy(body.begin(), body.end(), result.begin() + 5);
    return result;
}

std::vector<std::uint8_t> serialize_to_bytes(vellumcrest_serialized_object& object)
{
    vellumcrest_serialization_buffer buffer;
    vellumcrest_serializer serializer(&buffer);
    serializer.serialize(&object);
    return {buffer.data(), buffer.data() + buffer.used_length()};
}

std::vector<std::uint8_t> object_bytes(vellumcrest_serialized_object& object)
{
    const auto bytes = serialize_to_bytes(object);
    return {bytes.begin() + 5, bytes.end()};
}

} // namespace vc::test
