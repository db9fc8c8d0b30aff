// Reads arbitrary bytes as a serialized object through the engine's object
// builder (every engine class registered so far) plus the tests' rich object
// (tests/support), which uses every field coding. Whatever reads successfully
// must write out, read back and write out again to the same length (the bytes
// themselves may differ: an ObfuscatedString draws a new mask whenever it is
// read).
//
// Input: a first byte with the low bit set is taken as a whole envelope as
// it stands; otherwise the rest of the input is wrapped in an envelope with a
// correct checksum, so that mutations reach the object readers.
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "fatal_input_capture.h"
#include "support/serializable_test_objects.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<vellumcrest_serialized_object> fuzz_builder(std::uint32_t tag)
{
    if (tag == vc::test::RichObject::kTag)
        return std::make_unique<vc::test::RichObject>();
    return vellumcrest_engine_serializer::object_builder(tag);
}

// Reads one envelope; null when the input is refused.
std::unique_ptr<vellumcrest_serialized_object> read_object(const std::uint8_t* data, std::size_t size)
{
    vellumcrest_serialization_buffer buffer;
    buffer.append(data, static_cast<std::uint32_t>(size));
    vellumcrest_serializer serializer(&buffer, &fuzz_builder);
    std::unique_ptr<vellumcrest_serialized_object> object;
    try {
        serializer.deserialize();
        serializer.dynamic_debufferize(object);
    } catch (const vellumcrest_serialization_exception& refused) {
        if (object)
            std::abort(); // a failed read must not hand out an object
        if (refused.reason().empty())
            std::abort(); // every refusal names its reason
        return nullptr;
    }
    if (!object)
        std::abort();
    return object;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size == 0 || size > (1u << 20))
        return 0;
    std::vector<std::uint8_t> input;
    if (data[0] & 1) {
        input.assign(data, data + size);
    } else {
        input = vc::test::envelope(data + 1, size - 1);
    }
    std::unique_ptr<vellumcrest_serialized_object> object = read_object(input.data(), input.size());
    if (!object)
        return 0;
    const auto written = vc::test::serialize_to_bytes(*object);
    std::unique_ptr<vellumcrest_serialized_object> again = read_object(written.data(), written.size());
    if (!again || again->get_class_tag() != object->get_class_tag() ||
        vc::test::serialize_to_bytes(*again).size() != written.size())
        std::abort();
    return 0;
}
